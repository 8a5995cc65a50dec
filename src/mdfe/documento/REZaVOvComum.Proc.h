#pragma once

#include "REZaVOv.Conversao.h"
#include "util/DateTime.h"

#include <QString>

#include <optional>

// The authorisation protocol of one fiscal document and the builder of its processed form
// (the signed document and its protocol wrapped in one group element).
class TProcDFe
{
public:
    // versao: `versao` of the group and of the protocol element; atributoNamespace: the whole
    // attribute text put in the group's start tag (xmlns="..."); tagGrupo: "mdfeProc";
    // tagDocumento: "MDFe" (the protocol is "prot" + it, the key "ch" + it).
    TProcDFe(const QString &versao, const QString &atributoNamespace, const QString &tagGrupo,
             const QString &tagDocumento);
    TProcDFe(const TProcDFe &) = delete;
    TProcDFe &operator=(const TProcDFe &) = delete;

    // The processed document, or an empty text when it cannot be built. With XML_DFe and
    // XML_prot both empty it reads PathDFe and one saved answer (or uses its own members) and
    // fills chDFe, nProt, XML_DFe and XML_prot. Throws Exception when a file it needs is missing
    // or the document file holds no key.
    QString GerarXML();

    // Copies the protocol members of another object, not its construction texts.
    void Assign(const TProcDFe &origem);

    QString PathDFe;
    QString PathRetConsReciDFe;
    QString PathRetConsSitDFe;
    QString Id;
    TZORoTipoAmbiente tpAmb{};
    QString verAplic;
    QString chDFe;
    TDateTime dhRecbto;
    std::optional<int> offsetDhRecbto; // seconds east of UTC, when read with one
    QString nProt;
    QString digVal;
    int cStat = 0;
    QString xMotivo;
    int cMsg = 0;
    QString xMsg;
    QString XML_DFe;
    QString XML_prot;

private:
    QByteArray LerArquivo(const QString &caminho) const;
    QString ElementoProtocolo(const QString &idProtocolo, const QString &infProt,
                              const QString &infFisco) const;
    QString ProtocoloDosMembros() const;
    QString ProtocoloDoRecibo();
    QString ProtocoloDaSituacao();
    QString Envolve() const;

    QString m_versao;
    QString m_atributoNamespace;
    QString m_tagGrupo;
    QString m_tagDocumento;
};

