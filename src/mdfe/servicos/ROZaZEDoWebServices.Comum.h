/*
 * Gives the service clients one namespace attribute, one line break and small helpers for log
 * dates, XML declarations and finding a manifest by key.
 */
#pragma once

// What the MDF-e web-service clients share inside the component; not for other code.

#include "REZaVOvUtil.h"
#include "documento/ROZaZEDo.Classes.h"
#include "servicos/ROZaZEDo.Manifestos.h"

#include <QRegularExpression>
#include <QString>

namespace ClientesMDFe {
using namespace Qt::StringLiterals;

inline const QString kNamespace = kNamespaceMDFe.toString();
inline const QString kAtributoNamespace = QStringLiteral("xmlns=\"") + kNamespace + u'"';
inline const QString kCRLF = QStringLiteral("\r\n");

// A zero date gives an empty text, so an unset time is blank in the logs.
inline QString DataHoraTexto(TDateTime dh)
{
    return dh.IsZero() ? QString() : dh.ToDateTime().toString(u"dd/MM/yyyy HH:mm:ss"_s);
}

inline QString SemDeclaracao(QString xml)
{
    static const QRegularExpression declaracao(u"<\\?xml[^>]*\\?>"_s);
    return xml.remove(declaracao);
}

// The pointer aims into lista; null means no match.
inline TManifesto *ManifestoDaChave(TManifestos &lista, const QString &chave)
{
    for (int i = 0; i < lista.Count(); ++i)
        if (lista.Items(i).NumID() == chave)
            return &lista.Items(i);
    return nullptr;
}
} // namespace ClientesMDFe
