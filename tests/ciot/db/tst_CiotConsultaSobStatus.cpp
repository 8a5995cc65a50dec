#include "CiotRotasOperacao.h"

#include "service/cFuncoesModuloCIOT.h"

#include <iostream>

using namespace Qt::StringLiterals;

namespace {

// A declaration's answer was lost: its row is an attempt (Erro, with its identifier) while the
// provider holds the operation. The look-up that Excluir, and then a new generation, make first is
// answered as the table says: the provider's "not held" or its operation found, under a success, a
// client-error or a server-error status. Only the provider's own answer under a status that agrees
// with it counts: "not held" under 2xx lets the row go; under 4xx or 5xx nothing is settled, the row
// stays with the clerk told why, and the generation declares nothing.
enum class TAchado { NaoConsta, Achada };

struct TCasoConsultaSobStatus
{
    TRotaOperacao rota;
    int status;
    TAchado achado;
};

class CiotConsultaSobStatus : public BancoCiotRotasOperacao,
                              public ::testing::WithParamInterface<TCasoConsultaSobStatus>
{
protected:
    // The look-up's answer, in the route's own shape, with the case's status; the next look-up of
    // the route gets it (an eFrete look-up follows its login, answered first).
    void ResponderConsulta(const QString &numero)
    {
        const TCasoConsultaSobStatus &c = GetParam();
        const bool consta = c.achado == TAchado::Achada;
        switch (c.rota) {
        case TRotaOperacao::Agencia:
            m_agencia.Responder("ConsultarCIOTGerado",
                                TAgenciaFalsa::Json(consta ? u"{\"Codigo\":111,\"CodigoIdentificacaoOperacao\":\"%1\","
                                                             u"\"Situacao\":\"Em viagem\"}"_s.arg(numero)
                                                                 .toUtf8()
                                                           : R"({"Codigo":230,"Mensagem":"Operacao nao localizada"})",
                                                    c.status));
            return;
        case TRotaOperacao::Pamcard:
            m_pamcard.Enfileirar(TPamcardFalso::Retorno(
                consta ? TPamcardFalso::TPares{{u"mensagem.codigo"_s, u"0"_s},
                                               {u"mensagem.descricao"_s, u"Viagem encontrada"_s},
                                               {u"viagem.antt.ciot.numero"_s, numero}}
                       : TPamcardFalso::TPares{{u"mensagem.codigo"_s, u"3"_s},
                                               {u"mensagem.descricao"_s, u"Viagem nao encontrada"_s}},
                c.status));
            return;
        case TRotaOperacao::EFrete: break;
        }
        const QByteArray ns = kEFreteRaizTeste.toUtf8() + "/efrete";
        m_efrete.Enfileirar(TEFreteFalso::Envelope("<LoginResponse xmlns=\"" + ns + "\"><LoginResult>"
                                                   + TEFreteFalso::Sucesso("<Token>tok</Token>")
                                                   + "</LoginResult></LoginResponse>"));
        const QByteArray op = "ObterCodigoIdentificacaoOperacaoTransportePorIdOperacaoCliente";
        m_efrete.Enfileirar(TEFreteFalso::Envelope(
            "<" + op + "Response xmlns=\"" + ns + "\"><" + op + "Result>"
                + (consta ? TEFreteFalso::Sucesso("<CodigoIdentificacaoOperacao>" + numero.toUtf8()
                                                  + "</CodigoIdentificacaoOperacao>")
                          : TEFreteFalso::Recusa("Operacao nao encontrada", "3"))
                + "</" + op + "Result></" + op + "Response>",
            c.status));
    }

    void PerderDeclaracao()
    {
        switch (GetParam().rota) {
        case TRotaOperacao::Agencia: m_agencia.PerderResposta("DeclaracaoOperacaoTransporte"); break;
        case TRotaOperacao::EFrete: m_efrete.PerderResposta("AdicionarOperacaoTransporte"); break;
        case TRotaOperacao::Pamcard: m_pamcard.PerderResposta(u"InsertFreightContract"_s); break;
        }
    }
};

TEST_P(CiotConsultaSobStatus, SoARespostaDoProvedorSobStatusCoerenteDizQueNaoTem)
{
    const TCasoConsultaSobStatus &c = GetParam();
    ConfiguraRotaOperacao(c.rota);
    PerderDeclaracao();
    TCiotResultado r;
    EXPECT_FALSE(TqxCiot(0).Gerar(DadosOperacao(), r));
    const QString linha = u"SELECT status || '|' || coalesce(numero_ciot, '') FROM ciot"_s;
    ASSERT_EQ(Valor(linha), u"Erro|"_s) << r.Mensagem.toStdString();
    const int codciot = Valor(u"SELECT codciot FROM ciot"_s).toInt();
    const QString numero = PrimeiroNumeroNoPar(c.rota);
    ASSERT_FALSE(numero.isEmpty());

    ResponderConsulta(numero);
    const QStringList textos = NaLista(codciot, [](DataSource *f) { TmCIOT::Excluir(f); });
    const bool coerente = c.status == 200;
    const QString ditos = textos.join(u" ⏎ "_s);
    if (coerente && c.achado == TAchado::NaoConsta) {
        // The provider's own word that it holds nothing: the attempt goes.
        EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot"_s), u"0"_s) << ditos.toStdString();
    } else if (coerente) {
        // Found: the row takes it.
        EXPECT_EQ(Valor(linha), u"Gerado|"_s + numero) << ditos.toStdString();
        EXPECT_TRUE(ditos.contains(u"O provedor tem a operação deste registro: CIOT "_s + numero))
            << ditos.toStdString();
    } else {
        // An answer its status contradicts settles nothing: the row stays, the clerk is told why.
        EXPECT_EQ(Valor(linha), u"Erro|"_s) << ditos.toStdString();
        EXPECT_TRUE(ditos.contains(u"Não foi possível excluir: a operação "_s)) << ditos.toStdString();
        EXPECT_TRUE(ditos.contains(u"HTTP %1"_s.arg(c.status))) << ditos.toStdString();
        EXPECT_TRUE(ditos.contains(u"não condiz com esse status"_s)) << ditos.toStdString();
        // The next generation asks first, gets the same, and declares nothing.
        ResponderConsulta(numero);
        TCiotResultado depois;
        EXPECT_FALSE(TqxCiot(0).Gerar(DadosOperacao(), depois));
        EXPECT_EQ(Valor(linha), u"Erro|"_s) << depois.Mensagem.toStdString();
        EXPECT_TRUE(depois.Mensagem.contains(u"HTTP %1"_s.arg(c.status))) << depois.Mensagem.toStdString();
    }
    EXPECT_EQ(Pedidos(c.rota, DeclaracaoNoPar(c.rota)), 1);
    std::cout << "[ tabela ] " << NomeRotaOperacao(c.rota) << " | consulta " << c.status << ' '
              << (c.achado == TAchado::Achada ? "achada" : "nao consta") << " | "
              << qPrintable(QString(ditos).replace(u"\r\n"_s, u" ⏎ "_s)) << " | "
              << qPrintable(Valor(u"SELECT coalesce(string_agg(status || '|' || coalesce(numero_ciot, ''), ';'), "
                                  u"'(excluído)') FROM ciot"_s))
              << " | declarações " << Pedidos(c.rota, DeclaracaoNoPar(c.rota)) << '\n';
}

std::vector<TCasoConsultaSobStatus> CasosConsultaSobStatus()
{
    std::vector<TCasoConsultaSobStatus> casos;
    for (const TRotaOperacao rota : {TRotaOperacao::Pamcard, TRotaOperacao::EFrete, TRotaOperacao::Agencia})
        for (const int status : {200, 404, 500})
            for (const TAchado achado : {TAchado::NaoConsta, TAchado::Achada})
                casos.push_back({rota, status, achado});
    return casos;
}

INSTANTIATE_TEST_SUITE_P(Tabela, CiotConsultaSobStatus, ::testing::ValuesIn(CasosConsultaSobStatus()),
                         [](const auto &info) {
                             return std::string(NomeRotaOperacao(info.param.rota)) + '_'
                                 + std::to_string(info.param.status)
                                 + (info.param.achado == TAchado::Achada ? "_achada" : "_nao_consta");
                         });

} // namespace

namespace {
class CiotMotivoDoProvedor : public BancoCiotRotasOperacao
{ };

// Pamcard refuses a cancellation in words of its own: written with named references, or in
// ISO-8859-1 as its head declares. The clerk reads them, and the row keeps them, as Pamcard wrote
// them.
TEST_F(CiotMotivoDoProvedor, RecusaComAcentosLidaEGuardadaComoOProvedorEscreveu)
{
    ConfiguraRotaOperacao(TRotaOperacao::Pamcard);
    TCiotResultado gerado;
    ASSERT_TRUE(TqxCiot(0).Gerar(DadosOperacao(), gerado)) << gerado.Mensagem.toStdString();
    TRespostaFalsa latin1 = TPamcardFalso::Retorno(
        {{u"mensagem.codigo"_s, u"9"_s}, {u"mensagem.descricao"_s, u"Operação não permitida agora"_s}});
    latin1.Corpo = QString::fromUtf8(latin1.Corpo).replace(u"UTF-8"_s, u"ISO-8859-1"_s).toLatin1();
    latin1.ContentType = "text/xml; charset=ISO-8859-1";
    const TRespostaFalsa referencias = TPamcardFalso::Retorno(
        {{u"mensagem.codigo"_s, u"9"_s}, {u"mensagem.descricao"_s, u"Opera&ccedil;&atilde;o n&amp;atilde;o permitida agora"_s}});
    for (const TRespostaFalsa &recusa : {referencias, latin1}) {
        SCOPED_TRACE(recusa.ContentType.toStdString());
        m_pamcard.Enfileirar(recusa);
        TCiotResultado r;
        EXPECT_FALSE(TqxCiot(0).Cancelar(u"MDFe"_s, m_mdfe.codmdfe, gerado.Numero, u"Frete desfeito"_s, r));
        EXPECT_TRUE(r.Mensagem.contains(u"Operação não permitida agora"_s)) << r.Mensagem.toStdString();
        EXPECT_EQ(Valor(u"SELECT status FROM ciot"_s), u"Gerado"_s);
        EXPECT_TRUE(Valor(u"SELECT mensagem_retorno FROM ciot"_s).contains(u"Operação não permitida agora"_s))
            << Valor(u"SELECT mensagem_retorno FROM ciot"_s).toStdString();
    }
}
} // namespace
