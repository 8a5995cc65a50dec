#pragma once

#include "ZORoXmlReader.h"

// Fields of an answer read by name from a parsed node, any namespace prefix; a missing node
// or field reads empty.
namespace LeituraRetorno {
inline const TZORoXmlNode *Filho(const TZORoXmlNode *no, const QString &nome)
{
    return no ? no->Childrens().FindAnyNs(nome) : nullptr;
}

inline QString Texto(const TZORoXmlNode *no, const QString &nome)
{
    return ObterConteudoTag(Filho(no, nome), tcStr).toString();
}

inline int Inteiro(const TZORoXmlNode *no, const QString &nome)
{
    return ObterConteudoTag(Filho(no, nome), tcInt).toInt();
}

inline double Decimal(const TZORoXmlNode *no, const QString &nome)
{
    return ObterConteudoTag(Filho(no, nome), tcDe2).toDouble();
}

inline TDateTime Data(const TZORoXmlNode *no, const QString &nome, TZORoTipoCampo tipo = tcDatHor)
{
    return ObterConteudoTag(Filho(no, nome), tipo).value<TDateTime>();
}
} // namespace LeituraRetorno
