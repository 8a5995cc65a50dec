/*
 * Checks how the answer to the query for manifests not yet closed is read. Two helpers build the
 * answer text; tests place it in XmlRetorno, call LerXml and look at the fields and at the list
 * from InfMDFe. That list is a null pointer until a read succeeds, and a failed read keeps the
 * previous one.
 */
#include "servicos/ROZaZEDo.RetConsNaoEnc.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// tpAmb is passed as text so that a test can also give a value the reader refuses.
QString RespostaNaoEncerrados(const QString &tpAmb, const QString &itens)
{
    return u"<retConsMDFeNaoEnc xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"><tpAmb>"_s + tpAmb
        + u"</tpAmb><verAplic>SP-MDFe-1</verAplic><cStat>111</cStat><xMotivo>Consulta não encerrados "
           "localizou MDF-e nessa situação</xMotivo><cUF>35</cUF>"_s
        + itens + u"</retConsMDFeNaoEnc>"_s;
}

// The prefix goes on the infMDFe tags only; the elements inside stay without one.
QString ItemNaoEncerrado(const QString &chave, const QString &prot, const QString &prefixo = {})
{
    return u"<"_s + prefixo + u"infMDFe><chMDFe>"_s + chave + u"</chMDFe><nProt>"_s + prot + u"</nProt></"_s + prefixo
        + u"infMDFe>"_s;
}
} // namespace

TEST(RetConsMDFeNaoEnc, ListaEmOrdemEAcentosEmUtf8)
{
    TRetConsMDFeNaoEnc r;
    r.XmlRetorno = RespostaNaoEncerrados(u"2"_s, ItemNaoEncerrado(u"3524A"_s, u"935240000000001"_s)
                                                     + ItemNaoEncerrado(u"3524B"_s, u"935240000000002"_s));
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.versao, u"3.00"_s);
    EXPECT_EQ(r.tpAmb, taHomologacao);
    EXPECT_EQ(r.verAplic, u"SP-MDFe-1"_s);
    EXPECT_EQ(r.cStat, 111);
    EXPECT_EQ(r.cUF, 35);
    EXPECT_EQ(r.xMotivo, u"Consulta não encerrados localizou MDF-e nessa situação"_s);
    ASSERT_NE(r.InfMDFe(), nullptr);
    ASSERT_EQ(r.InfMDFe()->Count(), 2);
    EXPECT_EQ(r.InfMDFe()->GetItem(0).chMDFe, u"3524A"_s);
    EXPECT_EQ(r.InfMDFe()->GetItem(1).nProt, u"935240000000002"_s);
    // Valid positions for two items are 0 and 1, so 2 is the first that must throw.
    EXPECT_THROW(r.InfMDFe()->GetItem(2), std::exception);
}

TEST(RetConsMDFeNaoEnc, ListaVaziaPrefixoEFalhas)
{
    struct Caso
    {
        const char *nome;
        QString itens;
    };
    for (const Caso &c : {Caso{"none", {}},
                          Caso{"prefixed", ItemNaoEncerrado(u"3524A"_s, u"1"_s, u"mdfe:"_s)}}) {
        SCOPED_TRACE(c.nome);
        TRetConsMDFeNaoEnc r;
        // Declares the mdfe prefix, which keeps the prefixed item well formed. The read succeeds,
        // but an item under that prefix is not counted.
        r.XmlRetorno = RespostaNaoEncerrados(u"1"_s, c.itens).replace(u"<retConsMDFeNaoEnc xmlns"_s,
                                                                      u"<retConsMDFeNaoEnc xmlns:mdfe=\"x\" xmlns"_s);
        ASSERT_TRUE(r.LerXml());
        // A successful read without items gives an empty list, not a null pointer.
        ASSERT_NE(r.InfMDFe(), nullptr);
        EXPECT_EQ(r.InfMDFe()->Count(), 0);
    }

    TRetConsMDFeNaoEnc vazio;
    EXPECT_FALSE(vazio.LerXml());
    EXPECT_EQ(vazio.InfMDFe(), nullptr);

    TRetConsMDFeNaoEnc r;
    r.XmlRetorno = RespostaNaoEncerrados(u"2"_s, ItemNaoEncerrado(u"3524A"_s, u"1"_s));
    ASSERT_TRUE(r.LerXml());
    // An environment of 5 makes the read fail, and the item from the first read must remain. The
    // malformed text further down must leave it there as well.
    r.XmlRetorno = RespostaNaoEncerrados(u"5"_s, {});
    EXPECT_FALSE(r.LerXml());
    ASSERT_NE(r.InfMDFe(), nullptr);
    EXPECT_EQ(r.InfMDFe()->Count(), 1);
    r.XmlRetorno = u"<naoFecha"_s;
    EXPECT_FALSE(r.LerXml());
    EXPECT_EQ(r.InfMDFe()->Count(), 1);
}
