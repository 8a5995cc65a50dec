#pragma once
// Road manifests of a chosen size for the MDF-e benchmarks, and where the schemas are.

#include "REZaVOvUtil.h"
#include "documento/ROZaZEDo.XmlWriter.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>

// A road manifest of the given number of unloading municipalities, each with two CT-e
// carrying a transport unit, a load unit and their seals.
inline void PreencheManifesto(TMDFe &m, int municipios)
{
    using namespace Qt::StringLiterals;
    const TDateTime emissao = TDateTime::Encode(2024, 3, 5, 14, 7, 9);
    m.infMDFe.versao = 3.0;
    m.Ide.cUF = 35;
    m.Ide.modelo = u"58"_s;
    m.Ide.serie = 1;
    m.Ide.nMDF = 123;
    m.Ide.cMDF = 45678;
    m.Ide.dhEmi = emissao;
    m.Ide.verProc = u"Pandrivel"_s;
    m.Ide.UFIni = u"SP"_s;
    m.Ide.UFFim = u"RJ"_s;
    auto &carrega = m.Ide.infMunCarrega.New();
    carrega.cMunCarrega = 3550308;
    carrega.xMunCarrega = u"SAO PAULO"_s;
    m.emit_.CNPJCPF = u"12345678000195"_s;
    m.emit_.IE = u"111222333444"_s;
    m.emit_.xNome = u"TRANSPORTES TESTE LTDA"_s;
    m.rodo.veicTracao.placa = u"ABC1D23"_s;
    m.rodo.veicTracao.tara = 5000;
    auto &condutor = m.rodo.veicTracao.condutor.New();
    condutor.xNome = u"JOSE DA SILVA"_s;
    condutor.CPF = u"12345678909"_s;
    for (int i = 0; i < municipios; ++i) {
        auto &municipio = m.infDoc.infMunDescarga.New();
        municipio.cMunDescarga = 3304557;
        municipio.xMunDescarga = u"RIO DE JANEIRO"_s;
        for (int d = 0; d < 2; ++d) {
            auto &cte = municipio.infCTe.New();
            cte.chCTe = MontarChaveDFe(33, emissao, u"11222333000181"_s, 1, i * 2 + d + 1, 1, 12345678, 57);
            auto &unidade = cte.infUnidTransp.New();
            unidade.idUnidTransp = u"ABC1234"_s;
            unidade.lacUnidTransp.New().nLacre = u"L1"_s;
            auto &carga = unidade.infUnidCarga.New();
            carga.idUnidCarga = u"CONT1"_s;
            carga.lacUnidCarga.New().nLacre = u"L2"_s;
            carga.qtdRat = 1;
        }
    }
    m.tot.qCTe = 2 * municipios;
    m.tot.vCarga = 150000;
    m.tot.qCarga = 25000;
}

// The XML of a manifest of the given number of CT-e keys (two per municipality), with a
// signature block of the right shape (its values are not a real signature) when asked.
inline QByteArray XmlDoManifesto(int chaves, bool comAssinatura)
{
    using namespace Qt::StringLiterals;
    TMDFe mdfe;
    PreencheManifesto(mdfe, chaves / 2);
    // The address and unit the schema requires.
    TenderEmit &ender = mdfe.emit_.enderEmit;
    ender.xLgr = u"RUA DAS FLORES"_s;
    ender.nro = u"100"_s;
    ender.xBairro = u"CENTRO"_s;
    ender.cMun = 3550308;
    ender.xMun = u"SAO PAULO"_s;
    ender.UF = u"SP"_s;
    mdfe.tot.cUnid = uKG;
    TMDFeXmlWriter writer(mdfe);
    writer.GerarXml();
    QByteArray xml = writer.Document().Xml();
    if (comAssinatura) {
        const qsizetype inicio = xml.indexOf("Id=\"") + 4;
        const QByteArray id = xml.mid(inicio, xml.indexOf('"', inicio) - inicio);
        const QByteArray assinatura =
            "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
            "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
            "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
            "<Reference URI=\"#"
            + id
            + "\"><Transforms>"
              "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
              "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
              "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
              "<DigestValue>AAAAAAAAAAAAAAAAAAAAAAAAAAA=</DigestValue></Reference></SignedInfo>"
              "<SignatureValue>"
            + QByteArray(344, 'A') + "</SignatureValue><KeyInfo><X509Data><X509Certificate>" + QByteArray(1200, 'A')
            + "</X509Certificate></X509Data></KeyInfo></Signature>";
        xml.insert(xml.lastIndexOf("</MDFe>"), assinatura);
    }
    return xml;
}

// The MDF-e schemas: PANDRIVEL_SCHEMAS, or the repository's resources/schemas/MDFe in a folder
// above the program.
inline QString PastaSchemasBench()
{
    const QString env = qEnvironmentVariable("PANDRIVEL_SCHEMAS");
    if (!env.isEmpty())
        return QDir::cleanPath(env);
    QDir pasta = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
    do {
        const QString candidata = pasta.absoluteFilePath(QStringLiteral("resources/schemas/MDFe"));
        if (QFileInfo::exists(candidata + QStringLiteral("/mdfe_v3.00.xsd")))
            return candidata;
    } while (pasta.cdUp());
    return {};
}
