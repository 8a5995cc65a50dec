/*
 * Compares complete JSON texts for a result page and an update request, so key order, spacing and
 * null handling are all part of what is checked. The page tests cover a round trip and the
 * ownership of the item list. The request tests cover parsing from request parameters, then gzip
 * and file output, both held against the JSON string asserted just before.
 */
#include "DTO.AtualizacaoApp.h"
#include "DTO.PageResult.h"

#include "TestSupport.h"
#include "qxFuncoesTexto.h"
#include "tst_JsonBrEntidades.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace {
TEST(TPageResult, PaginaVaziaEComItens)
{
    TPageResult<TJsItem> pagina;
    EXPECT_EQ(pagina.ToJSON(), uR"({"items":[],"limit":0,"offset":0,"total_items":0,"has_next_page":false})"_s);

    pagina.Items->Add(ItemDe(1, u"a"_s));
    pagina.Limit = 10;
    pagina.Offset = 20;
    pagina.TotalItems = 31;
    pagina.HasNextPage = true;
    const QString json = pagina.ToJSON();
    EXPECT_EQ(json, uR"({"items":[{"codigo":1,"descricao":"a"}],"limit":10,"offset":20,"total_items":31,"has_next_page":true})"_s);

    TPageResult<TJsItem> lida;
    lida.Parse(json);
    EXPECT_EQ(lida.ToJSON(), json);
}

TEST(TPageResult, SetItems)
{
    TPageResult<TJsItem> pagina;
    pagina.Items->Add(ItemDe(1, u"a"_s));
    TObjectList<TJsItem> *atual = pagina.Items.get();
    // Two unique_ptr objects claim the same list during this call, so SetItems has to recognise
    // the address. Freeing either side would leave Items dangling for the Count below.
    pagina.SetItems(std::unique_ptr<TObjectList<TJsItem>>(atual));   // the list already held
    ASSERT_EQ(pagina.Items.get(), atual);
    EXPECT_EQ(pagina.Items->Count(), 1);

    auto nova = std::make_unique<TObjectList<TJsItem>>();
    nova->Add(ItemDe(2, u"b"_s));
    nova->Add(ItemDe(3, u"c"_s));
    pagina.SetItems(std::move(nova));
    EXPECT_EQ(pagina.Items->Count(), 2);
    EXPECT_EQ((*pagina.Items)[0]->Codigo, 2);
}

TEST(TAtualizacaoApp, ParseUsaAEmpresaDoChamador)
{
    const TParametrosRequisicao params{
        {u"atualizacao"_s, uR"({"dataInicio":"2026-01-02 03:04:05","pagina":2,"empresa_id":7,"qtdpagina":9})"_s}};
    // The JSON carries empresa_id 7 while the caller passes 3, and the caller's value must win.
    // Page 2 and size 9 are taken as sent.
    const auto atualizacao = TAtualizacaoApp<TJsItem>::Parse(params, 3);
    EXPECT_EQ(atualizacao->Empresa_id, 3);
    EXPECT_EQ(atualizacao->Pagina, 2);
    EXPECT_EQ(atualizacao->QtdPagina, 9);
    EXPECT_EQ(atualizacao->DataInicio, TDateTime::Encode(2026, 1, 2, 3, 4, 5));
    EXPECT_EQ(atualizacao->Dados, nullptr);

    // Without the parameter an object still comes back, holding the caller's company and default
    // values.
    const auto semParametro = TAtualizacaoApp<TJsItem>::Parse({}, 4);
    EXPECT_EQ(semParametro->Empresa_id, 4);
    EXPECT_EQ(semParametro->Pagina, 0);
}

TEST(TAtualizacaoApp, JsonGzipEArquivo)
{
    TAtualizacaoApp<TJsItem> atualizacao;
    EXPECT_EQ(atualizacao.ToJSON(),
              uR"({"datainicio":null,"maxdate":null,"pagina":0,"empresa_id":0,"dados":null,"qtdpagina":0,"qtdregistros":0})"_s);

    atualizacao.MaxDate = TDateTime::Encode(2026, 2, 3, 9, 5);
    atualizacao.Pagina = 1;
    atualizacao.Dados = std::make_unique<TObjectList<TJsItem>>();
    atualizacao.Dados->Add(ItemDe(5, u"Açaí"_s));
    atualizacao.Dados->Add(ItemDe(6, u"x"_s));
    const QString json = atualizacao.ToJSON();
    // Rows are joined by a comma and a space, unlike the rest of the text.
    EXPECT_EQ(json, uR"({"datainicio":null,"maxdate":"2026-02-03 09:05:00","pagina":1,"empresa_id":0,)"
                    uR"("dados":[{"codigo":5,"descricao":"Açaí"}, {"codigo":6,"descricao":"x"}],"qtdpagina":0,"qtdregistros":0})"_s);
    EXPECT_EQ(DescompactarTexto(atualizacao.ToGzip()), json);

    const QString nome = atualizacao.SaveToFile(u"Atualizacao"_s);
    EXPECT_TRUE(nome.startsWith(u"Atualizacao_"_s));
    // The returned name is relative to the test base folder, and the file ends in CRLF.
    EXPECT_EQ(LeArquivo(QDir(PastaBaseTeste()).filePath(nome)), (json + u"\r\n"_s).toUtf8());
}
} // namespace
