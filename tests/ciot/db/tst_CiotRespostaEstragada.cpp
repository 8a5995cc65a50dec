#include "CiotRotasOperacao.h"
#include "FrenteQueEstraga.h"
#include "PortaFechada.h"

#include <iostream>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A request that changes what the provider holds reached it, the provider acted, and its answer was
// spoiled on the way back by a front peer: cut, not the service's format, an HTML page with 200, a
// gateway's 502 page, or the connection dropped. The clerk reads what left, that the provider may
// have acted and what settles it, never the transport's words alone nor an empty text. An action
// whose answer came unread asks the provider at once and the row takes the state it holds; after a
// dropped connection the row stays as the request found it (a generation's keeps its declaration)
// and the next action settles it with the one operation.
enum class TAcaoEstragada { Gerar, Cancelar, Encerrar };
using TEstrago = TFrenteQueEstraga::TEstrago;

struct TCasoEstragado
{
    TRotaOperacao rota;
    TAcaoEstragada acao;
    TEstrago estrago;
};

// The route of the case (its `rota`) configured, its provider behind a front peer (TFrenteQueEstraga).
template<typename TCaso>
class CiotComFrente : public BancoCiotRotasOperacao, public ::testing::WithParamInterface<TCaso>
{
protected:
    void SetUp() override
    {
        BancoCiotRotasOperacao::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        PoeFrente(this->GetParam().rota);
    }

    void PoeFrente(TRotaOperacao rota)
    {
        ConfiguraRotaOperacao(rota);
        m_frente.emplace(Par(rota).Url());
        const QString efrete = m_efrete.Url(u"PefV2"_s);
        const QString pamcard = m_pamcard.Url();
        ASSERT_FALSE(EscreverIniServicosCIOT(PastaBaseTeste(),
                                             rota == TRotaOperacao::EFrete ? m_frente->Url(efrete) : efrete,
                                             rota == TRotaOperacao::Pamcard ? m_frente->Url(pamcard) : pamcard)
                         .isEmpty());
        if (rota == TRotaOperacao::Agencia)
            Executa(u"UPDATE ciot_configuracao SET url_customizada = '%1'"_s.arg(m_frente->Url(m_agencia.Base())));
    }

    std::optional<TFrenteQueEstraga> m_frente;
};

class CiotRespostaEstragada : public CiotComFrente<TCasoEstragado>
{
protected:
    // What the provider names the action's request by.
    QByteArray Marca() const
    {
        const TRotaOperacao rota = GetParam().rota;
        const auto daRota = [rota](const char *agencia, const char *efrete, const char *pamcard) {
            return QByteArray(rota == TRotaOperacao::Agencia      ? agencia
                                  : rota == TRotaOperacao::EFrete ? efrete
                                                                  : pamcard);
        };
        switch (GetParam().acao) {
        case TAcaoEstragada::Cancelar:
            return daRota("CancelamentoOperacaoTransporte", "CancelarOperacaoTransporte", "CancelTrip");
        case TAcaoEstragada::Encerrar:
            return daRota("EncerramentoOperacaoTransporte", "EncerrarOperacaoTransporte", "CloseFreightContract");
        case TAcaoEstragada::Gerar: break;
        }
        return daRota("DeclaracaoOperacaoTransporte", "AdicionarOperacaoTransporte", "InsertFreightContract");
    }

    bool Age(const QString &numero, TCiotResultado &r)
    {
        TqxCiot ciot(0);
        switch (GetParam().acao) {
        case TAcaoEstragada::Cancelar: return ciot.Cancelar(u"MDFe"_s, m_mdfe.codmdfe, numero, u"Frete desfeito"_s, r);
        case TAcaoEstragada::Encerrar: return ciot.Encerrar(u"MDFe"_s, m_mdfe.codmdfe, numero, r);
        case TAcaoEstragada::Gerar: break;
        }
        return ciot.Gerar(DadosOperacao(), r);
    }

    // Whether the action settles it at once: an answer that came and could not be read, after
    // which the provider is asked what it holds.
    bool AcertaNaHora() const { return GetParam().estrago != TEstrago::Queda; }

    // The text the clerk must read, the number named; up to "Detalhe: " unless settled at once.
    QString TextoEsperado(const QString &numero) const
    {
        const TCasoEstragado &c = GetParam();
        const bool agencia = c.rota == TRotaOperacao::Agencia;
        const QString quem = agencia ? u"a ANTT"_s : u"o provedor"_s;
        const QString ao = agencia ? u"à ANTT"_s : u"ao provedor"_s;
        const bool cancelar = c.acao == TAcaoEstragada::Cancelar;
        if (AcertaNaHora() && c.acao == TAcaoEstragada::Gerar)
            return u"Saiu deste computador a declaração da operação de transporte %1, e a resposta chegou, mas não "
                   u"pôde ser lida; consultado em seguida, %2 tem o CIOT nº %3 gerado, e assim ele foi gravado."_s.arg(
                       ao, quem, numero);
        if (AcertaNaHora())
            return u"Saiu deste computador o pedido de %1 do CIOT nº %2 %3, e a resposta chegou, mas não pôde ser lida;"
                   u" consultado em seguida, %4 tem o CIOT nº %2 %5, e assim ele foi gravado."_s.arg(
                       cancelar ? u"cancelamento"_s : u"encerramento"_s, numero, ao, quem,
                       cancelar ? u"cancelado"_s : u"encerrado"_s);
        QString saiu, resolve;
        if (c.acao == TAcaoEstragada::Gerar) {
            saiu = u"a declaração da operação de transporte %1"_s.arg(ao);
            resolve = u"A próxima geração reserva o registro outra vez e pergunta %1 por essa operação antes de "
                      u"declarar de novo."_s.arg(ao);
        } else {
            saiu =
                u"o pedido de %1 do CIOT nº %2 %3"_s.arg(cancelar ? u"cancelamento"_s : u"encerramento"_s, numero, ao);
            resolve = u"A próxima ação de cancelar ou encerrar este CIOT reserva o registro outra vez e grava a "
                      u"situação em que %1 o tem, sem cancelá-lo ou encerrá-lo de novo."_s.arg(quem);
        }
        return c.estrago == TEstrago::Queda
            ? u"Saiu deste computador %1, e a resposta não chegou: %2 pode ter atendido o pedido. %3\r\nDetalhe: "_s
                  .arg(saiu, quem, resolve)
            : u"Saiu deste computador %1, e a resposta chegou, mas não pôde ser lida: %2 recebeu o pedido e pode tê-lo"
              u" atendido. %3\r\nDetalhe: "_s.arg(saiu, quem, resolve);
    }
};

TEST_P(CiotRespostaEstragada, DizOQueSaiuEOProximoPassoAcertaSemNovaDeclaracao)
{
    const TCasoEstragado &c = GetParam();
    const bool gerar = c.acao == TAcaoEstragada::Gerar;
    QString numero;
    if (!gerar) {
        TCiotResultado r;
        ASSERT_TRUE(TqxCiot(0).Gerar(DadosOperacao(), r)) << r.Mensagem.toStdString();
        numero = r.Numero;
    }
    m_frente->Estragar(Marca(), c.estrago);
    TCiotResultado r;
    const bool feito = Age(numero, r);
    ASSERT_EQ(m_frente->Estragadas(), 1) << "the action's answer was spoiled";
    const QString registro = u"SELECT status || '|' || coalesce(numero_ciot, '') FROM ciot"_s;
    if (gerar)
        numero = PrimeiroNumeroNoPar(c.rota);
    const QString texto = TextoEsperado(numero);
    const QString estado = gerar ? u"Gerado"_s : c.acao == TAcaoEstragada::Cancelar ? u"Cancelado"_s : u"Encerrado"_s;
    if (AcertaNaHora()) {
        EXPECT_TRUE(feito) << r.Mensagem.toStdString();
        EXPECT_EQ(r.Mensagem, texto);
        EXPECT_EQ(Valor(registro), estado + u'|' + numero);
    } else {
        EXPECT_FALSE(feito);
        EXPECT_TRUE(r.Mensagem.startsWith(texto)) << r.Mensagem.toStdString();
        const QString detalhe = r.Mensagem.mid(texto.size());
        EXPECT_FALSE(detalhe.trimmed().isEmpty()) << r.Mensagem.toStdString();
        if (c.estrago == TEstrago::Gateway502) {
            EXPECT_TRUE(detalhe.contains(u"502"_s)) << detalhe.toStdString();
        } else if (c.estrago == TEstrago::Html200 || c.estrago == TEstrago::NaoDoServico) {
            EXPECT_TRUE(detalhe.startsWith(u"HTTP 200: a resposta não é "_s)) << detalhe.toStdString();
        } else if (c.estrago == TEstrago::Cortada) {
            EXPECT_TRUE(detalhe.startsWith(u"HTTP 200: a resposta veio cortada."_s)) << detalhe.toStdString();
        }
        // The row as the request found it: a generation's keeps the declaration to ask about.
        EXPECT_EQ(Valor(registro), gerar ? u"Erro|"_s : u"Gerado|"_s + numero);
    }
    // The provider did what was asked.
    EXPECT_EQ(NoPar(c.rota, numero), estado);
    std::cout << "[ tabela ] " << NomeRotaOperacao(c.rota) << " | " << qPrintable(Marca()) << " | "
              << NomeEstrago(c.estrago) << " | " << qPrintable(QString(r.Mensagem).replace(u"\r\n"_s, u" ⏎ "_s))
              << " | " << qPrintable(Valor(registro)) << '\n';
    // The next action settles it with the one operation: nothing declared twice, the row as the
    // provider holds it.
    const QString noPar = NoPar(c.rota, numero);
    TCiotResultado depois;
    const bool refeito = Age(numero, depois);
    if (gerar && AcertaNaHora()) {
        // Recorded already: a second generation declares nothing and names the CIOT in force.
        EXPECT_FALSE(refeito);
        EXPECT_TRUE(depois.Mensagem.contains(numero)) << depois.Mensagem.toStdString();
    } else {
        EXPECT_TRUE(refeito) << depois.Mensagem.toStdString();
    }
    EXPECT_EQ(Valor(registro), noPar + u'|' + numero);
    EXPECT_EQ(NoPar(c.rota, numero), noPar);
    EXPECT_EQ(Pedidos(c.rota, DeclaracaoNoPar(c.rota)), 1);
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot"_s), u"1"_s);
    std::cout << "[ tabela ] retry | " << qPrintable(QString(depois.Mensagem).replace(u"\r\n"_s, u" ⏎ "_s)) << " | "
              << qPrintable(Valor(registro)) << '\n';
}

std::vector<TCasoEstragado> CasosEstragados()
{
    std::vector<TCasoEstragado> casos;
    for (const TRotaOperacao rota : {TRotaOperacao::EFrete, TRotaOperacao::Pamcard, TRotaOperacao::Agencia})
        for (const TAcaoEstragada acao : {TAcaoEstragada::Gerar, TAcaoEstragada::Cancelar, TAcaoEstragada::Encerrar})
            for (const TEstrago estrago :
                 {TEstrago::Cortada, TEstrago::NaoDoServico, TEstrago::Html200, TEstrago::Gateway502, TEstrago::Queda})
                casos.push_back({rota, acao, estrago});
    return casos;
}

INSTANTIATE_TEST_SUITE_P(Tabela, CiotRespostaEstragada, ::testing::ValuesIn(CasosEstragados()), [](const auto &info) {
    const TCasoEstragado &c = info.param;
    const char *acao = c.acao == TAcaoEstragada::Gerar ? "gerar"
        : c.acao == TAcaoEstragada::Cancelar           ? "cancelar"
                                                       : "encerrar";
    return std::string(NomeRotaOperacao(c.rota)) + '_' + acao + '_' + NomeEstrago(c.estrago);
});

// A look-up is an action of its own: what an earlier action of the same provider sent is never
// named as having left before it. Each look-up finds the route's address closed, so nothing of it
// leaves, after a generation of the same facade sent its requests.
enum class TConsultaDaRota { Consultar, ConsultarTentativa };

struct TCasoConsulta
{
    TRotaOperacao rota;
    TConsultaDaRota consulta;
};

class CiotConsultaComecaAcao : public CiotComFrente<TCasoConsulta>
{ };

TEST_P(CiotConsultaComecaAcao, NadaSaiuSemNomearOQueAAcaoAnteriorEnviou)
{
    const TCasoConsulta &c = GetParam();
    const bool tentativa = c.consulta == TConsultaDaRota::ConsultarTentativa;
    TqxCiot ciot(0);
    TCiotResultado gerado;
    // The declaration's answer unread, and the look-up that follows it unanswered: it left, and the
    // row is an attempt to look up.
    if (tentativa) {
        m_frente->Estragar(QByteArray(DeclaracaoNoPar(c.rota).toUtf8()), TEstrago::Html200);
        m_frente->Estragar(c.rota == TRotaOperacao::Agencia   ? "ConsultarCIOTGerado"
                               : c.rota == TRotaOperacao::Pamcard ? "FindFreightContract"
                                                                  : "ObterCodigoIdentificacaoOperacaoTransporte",
                           TEstrago::Queda);
    }
    EXPECT_EQ(ciot.Gerar(DadosOperacao(), gerado), !tentativa) << gerado.Mensagem.toStdString();
    const QString numero = gerado.Numero;
    const qint32 codciot = Valor(u"SELECT codciot FROM ciot"_s).toInt();
    // The front goes, its port held closed: every address of the route refuses.
    const int porta = m_frente->Porta();
    m_frente.reset();
    const TPortaFechada fechada(porta);
    TCiotResultado r;
    EXPECT_FALSE(tentativa ? ciot.ConsultarTentativa(codciot, r)
                           : ciot.Consultar(u"MDFe"_s, m_mdfe.codmdfe, numero, r));
    EXPECT_TRUE(r.Mensagem.contains(u"Nada foi enviado: "_s)) << r.Mensagem.toStdString();
    EXPECT_FALSE(r.Mensagem.contains(u"antes saiu"_s)) << r.Mensagem.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Casos, CiotConsultaComecaAcao,
                         // eFrete and Pamcard have no look-up by number: their look-up is the attempt's.
                         ::testing::Values(TCasoConsulta{TRotaOperacao::EFrete, TConsultaDaRota::ConsultarTentativa},
                                           TCasoConsulta{TRotaOperacao::Pamcard, TConsultaDaRota::ConsultarTentativa},
                                           TCasoConsulta{TRotaOperacao::Agencia, TConsultaDaRota::Consultar},
                                           TCasoConsulta{TRotaOperacao::Agencia, TConsultaDaRota::ConsultarTentativa}),
                         [](const auto &info) {
                             return std::string(NomeRotaOperacao(info.param.rota))
                                 + (info.param.consulta == TConsultaDaRota::Consultar ? "_consultar"
                                                                                      : "_consultar_tentativa");
                         });

} // namespace
