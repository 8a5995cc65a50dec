#pragma once

#include "REZaVOv.Conversao.h"
#include "ZORoXmlDocument.h"
#include "ZORoXmlWriter.h"

#include <QString>
#include <QVariant>

#include <memory>

class QIODevice;

// The text of an element converted by its kind (a missing element reads like an empty one):
// QString for the text kinds, int (tcInt), qint64 (tcInt64), double (decimals), TDateTime
// (dates and times), bool (tcBool, tcBoolStr). Integers keep only the digits of the text;
// numbers that cannot be read give 0. A malformed date or time throws Exception.
QVariant ObterConteudoTag(const TZORoXmlNode *no, TZORoTipoCampo tipo);
// The same for the text of an element (trimmed here), read by a reader that walks libxml2's
// tree itself; inteiroComCasas as FloatIsIntString.
QVariant ConverteConteudoTag(const QString &conteudo, TZORoTipoCampo tipo, bool inteiroComCasas = false);
// The attribute's value trimmed; empty for none.
QString ObterConteudoAtributo(const TZORoXmlAttribute *atributo);
// The text of the group's CNPJ child, or of its CPF child when that is empty or missing.
QString ObterCNPJCPFTag(const TZORoXmlNode *grupo);
// Fills URI, DigestValue, SignatureValue and X509Certificate from a Signature element
// (children found by local name); values whose path is missing become empty. Nothing
// happens for no element.
void LerSignature(const TZORoXmlNode *signature, TSignature &assinatura);

// Base of the XML readers: the text to read and the document it is parsed into.
class TZORoXmlReader
{
public:
    TZORoXmlReader();
    virtual ~TZORoXmlReader();
    TZORoXmlReader(const TZORoXmlReader &) = delete;
    TZORoXmlReader &operator=(const TZORoXmlReader &) = delete;

    const QString &Arquivo() const { return m_arquivo; }
    void SetArquivo(const QString &xml) { m_arquivo = xml; }
    TZORoXmlDocument &Document() { return *m_documento; }

    // Reads the file (UTF-8 with or without BOM, else Windows-1252) into Arquivo, each line
    // followed by CR LF. Throws Exception when the file cannot be read.
    bool CarregarArquivo(const QString &caminho);
    // Reads what is left of the stream (UTF-8, else Windows-1252) into Arquivo.
    bool CarregarArquivo(QIODevice &origem);

    virtual QVariant ObterConteudo(const TZORoXmlNode *no, TZORoTipoCampo tipo) const;
    QString ObterCNPJCPF(const TZORoXmlNode *grupo) const;

    // Parses Arquivo into Document and fills the reader's model.
    virtual bool LerXml() = 0;

private:
    QString m_arquivo;
    std::unique_ptr<TZORoXmlDocument> m_documento;
};
