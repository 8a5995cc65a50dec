#pragma once

#include "REZaVOv.Conversao.h"

#include <QString>

#include <optional>

// An NSU as a number: 1 to 15 digits, blanks around them ignored; nothing for any other text.
// The one reading of an NSU, in requests and answers.
std::optional<qulonglong> NumeroNSU(const QString &nsu);
// The NSU as the services write it: 15 digits with leading zeros.
QString TextoNSU(qulonglong valor);

// The distribution request `distDFeInt` of any document family: everything after ultNSU, the
// document of one NSU, or the document of one key. One line, no declaration; the values are
// XML-escaped.
class TDistDFeInt
{
public:
    TDistDFeInt(const QString &versao, const QString &nameSpace, const QString &tagGrupoMsg,
                const QString &tagconsChDFe, const QString &tagchDFe, bool gerarcUFAutor);

    TZORoTipoAmbiente tpAmb = taHomologacao;
    int cUFAutor = 0;
    QString CNPJCPF; // normalised in place by GerarXML
    QString ultNSU;
    QString NSU;
    QString Chave;

    QString GerarXML();
    // Now as "yyyyMMddHHmmss" + "-con-dist-dfe.xml".
    QString ObterNomeArquivo() const;

private:
    QString m_versao, m_nameSpace, m_tagGrupoMsg, m_tagconsChDFe, m_tagchDFe;
    bool m_gerarcUFAutor = false;
};
