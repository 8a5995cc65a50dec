#include "CiotRotasOperacao.h"
#include "FrenteQueEstraga.h"
#include "PortaFechada.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A request that changes what the provider holds reached it, the provider acted, and its answer was
// spoiled on the way back by a front peer: cut, not the service's format, an HTML page with 200, a
// gateway's page or JSON (502, 504, 429), `{}`, `[]`, a JSON string, an envelope with an empty Body,
// a proxy's SOAP fault, or the connection dropped; or it came as the provider wrote it under another
// envelope prefix. The reader decides: only the service's own answer (or its fault) is answered. The
// clerk reads what left, what the look-up right after found and what settles it, never the
// transport's words alone nor an empty text. An action whose answer came unread asks the provider at
// once and the row takes the state it holds; when that look-up goes unanswered too, or the connection
// dropped, the row stays as the request found it (a generation's keeps its declaration) and the next
// action settles it with the one operation. A fault on Cancelar or Encerrar, whoever wrote it, is
// settled by the provider's state at once, the fault's own reason told.
enum class TAcaoEstragada { Gerar, Cancelar, Encerrar };
using TEstrago = TFrenteQueEstraga::TEstrago;

struct TCasoEstragado
{
    TRotaOperacao rota;
    TAcaoEstragada acao;
    TEstrago estrago;
    bool consultaSemResposta = false; // the look-up right after the unread answer is dropped too
    bool soAFrente = false;           // the front answers alone: the request never reaches the provider
    bool consultaVazia = false;       // the look-up right after answers with no CIOT number
};

// What the action makes of the spoiled answer.
enum class TLeituraEsperada {
    Lida,        // the provider's own answer, read
    Falha,       // the fault of a proxy, read as a fault not said to be the provider's
    Ilegivel,    // came and cannot be read: the provider is asked at once
    SemResposta, // nothing came back
};

TLeituraEsperada LeituraEsperada(const TCasoEstragado &c)
{
    const bool soap = c.rota != TRotaOperacao::Agencia;
    if (c.estrago == TEstrago::Queda)
        return TLeituraEsperada::SemResposta;
    if ((soap && c.estrago == TEstrago::OutroPrefixo) || c.estrago == TEstrago::Latin1)
        return TLeituraEsperada::Lida;
    if (soap && c.estrago == TEstrago::FaultDoProxy)
        return TLeituraEsperada::Falha;
    return TLeituraEsperada::Ilegivel;
}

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

    // What the provider names the look-up right after by.
    QByteArray MarcaDaConsulta() const
    {
        const TRotaOperacao rota = GetParam().rota;
        return rota == TRotaOperacao::Agencia ? "ConsultarCIOTGerado"
            : rota == TRotaOperacao::Pamcard  ? "FindFreightContract"
                                              : "ObterCodigoIdentificacaoOperacaoTransporte";
    }

    // Whether the action settles it at once: an answer that came and could not be read, after
    // which the provider is asked what it holds and answers.
    bool AcertaNaHora() const
    {
        return LeituraEsperada(GetParam()) == TLeituraEsperada::Ilegivel && !GetParam().consultaSemResposta
            && !GetParam().soAFrente && !GetParam().consultaVazia;
    }

    // The text the clerk must read, the number named; up to "Detalhe: " when not settled at once.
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
            resolve = u"A próxima ação de cancelar ou encerrar este CIOT reserva o registro outra vez e envia o pedido "
                      u"de novo; se %1 já o tiver cancelado ou encerrado, grava a situação em que %1 o tem."_s.arg(quem);
        }
        if (c.soAFrente || c.consultaVazia)
            return u"Saiu deste computador %1, e a resposta chegou, mas não pôde ser lida; consultado em seguida, %2 "
                   u"%3. %4\r\nDetalhe: "_s.arg(saiu, quem,
                                                c.acao == TAcaoEstragada::Gerar
                                                    ? u"não informou nenhum CIOT dessa operação"_s
                                                    : u"tem o CIOT nº %1 sem cancelamento nem encerramento"_s.arg(numero),
                                                resolve);
        return c.estrago == TEstrago::Queda
            ? u"Saiu deste computador %1, e a resposta não chegou: %2 pode ter atendido o pedido. %3\r\nDetalhe: "_s
                  .arg(saiu, quem, resolve)
            : u"Saiu deste computador %1, e a resposta chegou, mas não pôde ser lida; a consulta feita em seguida %2 "
              u"ficou sem resposta: o pedido pode ter chegado %2 e ter sido atendido. %3\r\nDetalhe: "_s.arg(
                  saiu, ao, resolve);
    }

    // A look-up's answer, in the route's format, that names no CIOT.
    TRespostaFalsa ConsultaSemNumero() const
    {
        switch (GetParam().rota) {
        case TRotaOperacao::Agencia: return TAgenciaFalsa::Json(R"({"Codigo":111,"Mensagem":"Consulta realizada"})");
        case TRotaOperacao::Pamcard:
            return TPamcardFalso::Retorno({{u"mensagem.codigo"_s, u"0"_s}, {u"mensagem.descricao"_s, u"Consulta"_s}});
        case TRotaOperacao::EFrete: break;
        }
        const QByteArray op = "ObterCodigoIdentificacaoOperacaoTransportePorIdOperacaoCliente";
        return TEFreteFalso::Envelope("<" + op + "Response xmlns=\"" + kEFreteRaizTeste.toUtf8() + "/efrete\"><" + op
                                      + "Result>" + TEFreteFalso::Sucesso() + "</" + op + "Result></" + op
                                      + "Response>");
    }

    // Why the answer was not read, as the detail of the text says it; the agency's text of a 5xx
    // status first, whatever the body.
    static void ConfereDetalhe(TRotaOperacao rota, TEstrago estrago, const QString &detalhe)
    {
        EXPECT_FALSE(detalhe.trimmed().isEmpty());
        const bool de502 = estrago == TEstrago::Gateway502 || estrago == TEstrago::JsonGateway502;
        const QString antes = rota == TRotaOperacao::Agencia && de502
            ? u"HTTP 502 (erro do servidor ANTT): Bad Gateway\r\n"_s
            : QString();
        const auto comeca = [&](const QString &inicio) {
            EXPECT_TRUE(detalhe.startsWith(antes + inicio)) << detalhe.toStdString();
        };
        switch (estrago) {
        case TEstrago::Cortada: comeca(u"HTTP 200: a resposta veio cortada."_s); break;
        case TEstrago::Gateway502: comeca(u"HTTP 502: a resposta não é a do serviço (começa com \"<html>"_s); break;
        case TEstrago::JsonGateway502:
            comeca(u"HTTP 502: a resposta não é a do serviço (começa com \"{\"message\":\"Bad Gateway\"}\")."_s);
            break;
        case TEstrago::Html200:
        case TEstrago::NaoDoServico:
        case TEstrago::BodyVazio:
        case TEstrago::JsonVazio: comeca(u"HTTP 200: a resposta não é a do serviço (começa com "_s); break;
        default: break;
        }
    }
};

TEST_P(CiotRespostaEstragada, DizOQueSaiuEOProximoPassoAcertaSemNovaDeclaracao)
{
    const TCasoEstragado &c = GetParam();
    const bool gerar = c.acao == TAcaoEstragada::Gerar;
    const TLeituraEsperada leitura = LeituraEsperada(c);
    QString numero;
    if (!gerar) {
        TCiotResultado r;
        ASSERT_TRUE(TqxCiot(0).Gerar(DadosOperacao(), r)) << r.Mensagem.toStdString();
        numero = r.Numero;
    }
    m_frente->Estragar(Marca(), c.estrago, c.soAFrente);
    if (c.consultaSemResposta)
        m_frente->Estragar(MarcaDaConsulta(), TEstrago::Queda);
    if (c.consultaVazia)
        m_frente->Trocar(MarcaDaConsulta(), ConsultaSemNumero());
    TCiotResultado r;
    const bool feito = Age(numero, r);
    ASSERT_EQ(m_frente->Estragadas(), c.consultaSemResposta || c.consultaVazia ? 2 : 1)
        << "the action's answers were spoiled";
    const QString registro = u"SELECT status || '|' || coalesce(numero_ciot, '') FROM ciot"_s;
    // The provider holds what the action asked for, unless the front answered alone.
    const QString estado = gerar ? u"Gerado"_s : c.acao == TAcaoEstragada::Cancelar ? u"Cancelado"_s : u"Encerrado"_s;
    if (gerar && c.soAFrente)
        EXPECT_EQ(Pedidos(c.rota, DeclaracaoNoPar(c.rota)), 0);
    else if (gerar)
        numero = PrimeiroNumeroNoPar(c.rota);
    // Nothing the clerk reads is a bare envelope or an empty field of one.
    EXPECT_FALSE(r.Mensagem.contains(u"Envelope"_s)) << r.Mensagem.toStdString();
    EXPECT_FALSE(r.Mensagem.contains(u":  - "_s)) << r.Mensagem.toStdString();
    if (leitura == TLeituraEsperada::Lida) {
        // The provider's own answer under another prefix: read as it is.
        EXPECT_TRUE(feito) << r.Mensagem.toStdString();
        EXPECT_FALSE(r.Mensagem.contains(u"não pôde ser lida"_s)) << r.Mensagem.toStdString();
        EXPECT_EQ(Valor(registro), estado + u'|' + numero);
    } else if (leitura == TLeituraEsperada::Falha) {
        // The fault's own reason; a cancellation or closure settled by the provider's state at once.
        // Nothing in it names the provider: who wrote it is not said to be the provider.
        EXPECT_TRUE(r.Mensagem.contains(u"sem a identificação do provedor (pode ter vindo dele ou de um intermediário "
                                        u"no caminho): Tempo de espera do servidor de destino esgotado"_s))
            << r.Mensagem.toStdString();
        EXPECT_FALSE(r.Mensagem.contains(u"Falha informada pelo provedor"_s)) << r.Mensagem.toStdString();
        EXPECT_FALSE(r.Mensagem.contains(u"frente"_s)) << r.Mensagem.toStdString();
        EXPECT_EQ(feito, !gerar) << r.Mensagem.toStdString();
        if (!gerar) {
            EXPECT_TRUE(r.Mensagem.contains(u"ja consta "_s + estado.toLower())) << r.Mensagem.toStdString();
        }
        EXPECT_EQ(Valor(registro), gerar ? u"Erro|"_s : estado + u'|' + numero);
    } else if (AcertaNaHora()) {
        EXPECT_TRUE(feito) << r.Mensagem.toStdString();
        EXPECT_EQ(r.Mensagem, TextoEsperado(numero));
        EXPECT_EQ(Valor(registro), estado + u'|' + numero);
    } else {
        const QString texto = TextoEsperado(numero);
        EXPECT_FALSE(feito);
        EXPECT_TRUE(r.Mensagem.startsWith(texto)) << r.Mensagem.toStdString();
        ConfereDetalhe(c.rota, c.estrago, r.Mensagem.mid(texto.size()));
        EXPECT_FALSE(r.Mensagem.contains(u"recebeu o pedido"_s)) << r.Mensagem.toStdString();
        // The row as the request found it: a generation's keeps the declaration to ask about.
        EXPECT_EQ(Valor(registro), gerar ? u"Erro|"_s : u"Gerado|"_s + numero);
    }
    if (!c.soAFrente) {
        EXPECT_EQ(NoPar(c.rota, numero), estado);
    } else if (!gerar) {
        EXPECT_EQ(NoPar(c.rota, numero), u"Gerado"_s);
    }
    std::cout << "[ tabela ] " << NomeRotaOperacao(c.rota) << " | " << qPrintable(Marca()) << " | "
              << NomeEstrago(c.estrago) << (c.consultaSemResposta ? " + consulta sem resposta" : "")
              << (c.soAFrente ? " + só a frente" : "") << (c.consultaVazia ? " + consulta sem número" : "") << " | "
              << qPrintable(QString(r.Mensagem).replace(u"\r\n"_s, u" ⏎ "_s)) << " | " << qPrintable(Valor(registro))
              << '\n';
    // The next action settles it with the one operation: nothing declared twice, the row as the
    // provider holds it.
    TCiotResultado depois;
    const bool refeito = Age(numero, depois);
    if (gerar && c.soAFrente)
        numero = PrimeiroNumeroNoPar(c.rota);
    const QString noPar = NoPar(c.rota, numero);
    // What the front kept from the provider is done by the next action, once.
    if (c.soAFrente) {
        EXPECT_EQ(noPar, estado);
    }
    if (gerar && (AcertaNaHora() || leitura == TLeituraEsperada::Lida)) {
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
    using enum TAcaoEstragada;
    std::vector<TCasoEstragado> casos;
    const std::vector<TAcaoEstragada> todas{Gerar, Cancelar, Encerrar};
    for (const TRotaOperacao rota : {TRotaOperacao::EFrete, TRotaOperacao::Pamcard, TRotaOperacao::Agencia}) {
        const bool agencia = rota == TRotaOperacao::Agencia;
        // Every route and action: the pages of a web server or a gateway. The agency: a gateway's
        // JSON and what is JSON but not its answer, and the SOAP answers of a proxy; the SOAP routes:
        // their own answer under another prefix, an empty Body and a proxy's fault, which a SOAP
        // route reads as a fault, not as the provider's. A spoil that differs from another only by its status
        // or its bytes goes with one action.
        std::vector<std::pair<TEstrago, std::vector<TAcaoEstragada>>> estragos{
            {TEstrago::Cortada, todas}, {TEstrago::NaoDoServico, todas}, {TEstrago::Html200, todas},
            {TEstrago::Gateway502, todas}, {TEstrago::Queda, todas}};
        if (agencia)
            estragos.insert(estragos.end(), {{TEstrago::JsonGateway502, todas},
                                             {TEstrago::JsonVazio, todas},
                                             {TEstrago::JsonGateway504, {Cancelar}},
                                             {TEstrago::JsonGateway429, {Encerrar}},
                                             {TEstrago::JsonLista, {Gerar}},
                                             {TEstrago::JsonTexto, {Cancelar}},
                                             {TEstrago::FaultDoProxy, {Encerrar}},
                                             {TEstrago::BodyVazio, {Gerar}}});
        else
            estragos.insert(estragos.end(), {{TEstrago::OutroPrefixo, todas},
                                             {TEstrago::BodyVazio, todas},
                                             {TEstrago::FaultDoProxy, todas}});
        // The provider's own answer saying two things, or what its status contradicts, per action;
        // and read whole in the charset its head declares.
        if (agencia)
            estragos.insert(estragos.end(), {{TEstrago::CodigoRepetido, {Gerar}},
                                             {TEstrago::SobStatus502, {Cancelar}},
                                             {TEstrago::MensagemGateway504, {Encerrar}},
                                             {TEstrago::Latin1, {Gerar}}});
        else
            estragos.insert(estragos.end(),
                            {{TEstrago::CopiaVaziaAntes, {rota == TRotaOperacao::EFrete ? Gerar : Cancelar}},
                             {TEstrago::DoisBodies, {rota == TRotaOperacao::EFrete ? Cancelar : Encerrar}},
                             {TEstrago::FaultAoLado, {rota == TRotaOperacao::EFrete ? Encerrar : Gerar}},
                             {TEstrago::SobStatus500, {rota == TRotaOperacao::EFrete ? Gerar : Cancelar}},
                             {TEstrago::Latin1, {rota == TRotaOperacao::EFrete ? Cancelar : Gerar}}});
        for (const TAcaoEstragada acao : todas)
            for (const auto &[estrago, acoes] : estragos)
                if (std::ranges::find(acoes, acao) != acoes.end())
                    casos.push_back({rota, acao, estrago});
        // The look-up right after the unread answer goes unanswered too.
        const TEstrago semConsulta[] = {TEstrago::Cortada, TEstrago::Html200,
                                        agencia ? TEstrago::JsonGateway502 : TEstrago::Gateway502};
        for (const TAcaoEstragada acao : todas)
            casos.push_back({rota, acao, semConsulta[int(acao)], true});
        // Only the front answered: the look-up finds nothing done.
        for (const TAcaoEstragada acao : todas)
            casos.push_back({rota, acao, agencia ? TEstrago::JsonGateway502 : TEstrago::Gateway502, false, true});
        // The look-up answers and names no CIOT: nothing was found.
        casos.push_back({rota, Gerar, TEstrago::Html200, false, false, true});
    }
    return casos;
}

INSTANTIATE_TEST_SUITE_P(Tabela, CiotRespostaEstragada, ::testing::ValuesIn(CasosEstragados()), [](const auto &info) {
    const TCasoEstragado &c = info.param;
    const char *acao = c.acao == TAcaoEstragada::Gerar ? "gerar"
        : c.acao == TAcaoEstragada::Cancelar           ? "cancelar"
                                                       : "encerrar";
    return std::string(NomeRotaOperacao(c.rota)) + '_' + acao + '_' + NomeEstrago(c.estrago)
        + (c.consultaSemResposta ? "_consulta_sem_resposta" : "") + (c.soAFrente ? "_so_a_frente" : "")
        + (c.consultaVazia ? "_consulta_vazia" : "");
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
