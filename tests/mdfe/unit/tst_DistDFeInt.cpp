/*
 * Compares the whole text of distribution requests with what is expected. The first test builds a
 * new request for each table row, varying the document, last NSU, NSU and key, and so pins which
 * query group is written and how each value is padded or escaped. The second uses a wrapping
 * element and an author state, and shows that generating the XML also changes the request object.
 */
#include "servicos/REZaVOvComum.DistDFeInt.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {
const QString kNsDistribuicao = u"xmlns=\"http://www.portalfiscal.inf.br/mdfe\""_s;
}

TEST(DistDFeInt, ConsultaDocumentoEEscape)
{
    struct Caso
    {
        const char *nome;
        QString cnpjcpf, ultNSU, nsu, chave, esperado;
    };
    const QString inicio = u"<distDFeInt "_s + kNsDistribuicao + u" versao=\"3.00\"><tpAmb>2</tpAmb>"_s;
    // NSUs are padded to 15 digits, so 123 becomes 000000000000123; a last NSU that is not a
    // number, such as 12a, counts as zero. Twelve digits of document are padded to a 14-digit
    // CNPJ, while an empty document still writes an empty CPF element.
    const Caso casos[] = {
        {"NSU wins over key and last NSU", u"11222333000181"_s, u"5"_s, u"123"_s, u"3524"_s,
         inicio + u"<CNPJ>11222333000181</CNPJ><consNSU><NSU>000000000000123</NSU></consNSU></distDFeInt>"_s},
        {"nothing: everything after zero", u"11222333000181"_s, {}, {}, {},
         inicio + u"<CNPJ>11222333000181</CNPJ><distNSU><ultNSU>000000000000000</ultNSU></distNSU></distDFeInt>"_s},
        {"ten-digit last NSU", u"11222333000181"_s, u"1234567890"_s, {}, {},
         inicio + u"<CNPJ>11222333000181</CNPJ><distNSU><ultNSU>000001234567890</ultNSU></distNSU></distDFeInt>"_s},
        {"last NSU not a number", u"11222333000181"_s, u"12a"_s, {}, {},
         inicio + u"<CNPJ>11222333000181</CNPJ><distNSU><ultNSU>000000000000000</ultNSU></distNSU></distDFeInt>"_s},
        {"punctuated CPF", u"529.982.247-25"_s, {}, {}, {},
         inicio + u"<CPF>52998224725</CPF><distNSU><ultNSU>000000000000000</ultNSU></distNSU></distDFeInt>"_s},
        {"12 digits become a CNPJ", u"123456789012"_s, {}, {}, {},
         inicio + u"<CNPJ>00123456789012</CNPJ><distNSU><ultNSU>000000000000000</ultNSU></distNSU></distDFeInt>"_s},
        {"empty document", {}, {}, {}, {},
         inicio + u"<CPF></CPF><distNSU><ultNSU>000000000000000</ultNSU></distNSU></distDFeInt>"_s},
        {"key escaped", u"11222333000181"_s, {}, {}, u"35<&>"_s,
         inicio
             + u"<CNPJ>11222333000181</CNPJ><consChMDFe><chMDFe>35&lt;&amp;&gt;</chMDFe></consChMDFe></distDFeInt>"_s},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // With these arguments there is no wrapping element, and cUFAutor, though set to 35 below,
        // appears in no expected text.
        TDistDFeInt d(u"3.00"_s, kNsDistribuicao, {}, u"consChMDFe"_s, u"chMDFe"_s, false);
        d.tpAmb = taHomologacao;
        d.cUFAutor = 35;
        d.CNPJCPF = c.cnpjcpf;
        d.ultNSU = c.ultNSU;
        d.NSU = c.nsu;
        d.Chave = c.chave;
        EXPECT_EQ(d.GerarXML(), c.esperado);
    }
}

TEST(DistDFeInt, GrupoEAutor)
{
    TDistDFeInt d(u"1.01"_s, u"xmlns=\"x\""_s, u"nfeDadosMsg"_s, u"consChNFe"_s, u"chNFe"_s, true);
    d.tpAmb = taProducao;
    d.CNPJCPF = u"11.222.333/0001-81"_s;
    // cUFAutor has not been set yet, so its element is left out; once it is 35 it goes between
    // tpAmb and the document.
    EXPECT_EQ(d.GerarXML(), u"<nfeDadosMsg><distDFeInt xmlns=\"x\" versao=\"1.01\"><tpAmb>1</tpAmb><CNPJ>"
                            "11222333000181</CNPJ><distNSU><ultNSU>000000000000000</ultNSU></distNSU></distDFeInt>"
                            "</nfeDadosMsg>"_s);
    // GerarXML strips the punctuation from the field itself, not just from the text it writes.
    EXPECT_EQ(d.CNPJCPF, u"11222333000181"_s);
    d.cUFAutor = 35;
    EXPECT_TRUE(d.GerarXML().contains(u"</tpAmb><cUFAutor>35</cUFAutor><CNPJ>"_s));
    EXPECT_TRUE(d.ObterNomeArquivo().contains(QRegularExpression(u"^\\d{14}-con-dist-dfe\\.xml$"_s)));
}
