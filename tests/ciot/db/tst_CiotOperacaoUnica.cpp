#include "CiotRotasOperacao.h"
#include "ConexaoTeste.h"

#include "service/cFuncoesModuloCIOT.h"
#include "service/qxCiotIdGen.h"
#include "service/qxCiotOperacaoUnica.h"

#include "db/DataSource.h"
#include "db/Query.h"
#include "db/TravaSessao.h"
#include "http/HttpCliente.h"
#include "motor/qxMDFe.h"
#include "uDM1.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// One operation per manifest and contractor document, on each route end to end: the facade,
// the real providers, the fake peers over mutual TLS and the manifest's session lock.
class CiotOperacaoUnica : public BancoCiotRotasOperacao
{
protected:
    // One "Confirmar" of a confirmation screen: the request, and the row it names afterwards.
    bool Confirma(TCiotDadosViagem &dados, QString *mensagem = nullptr)
    {
        TqxCiot ciot(0);
        TCiotResultado r;
        const bool ok = ciot.Gerar(dados, r);
        if (ciot.UltimoCodCiot() > 0)
            dados.CodCiotReenvio = ciot.UltimoCodCiot();
        if (mensagem)
            *mensagem = r.Mensagem;
        return ok;
    }

    QString Declaracao(TRotaOperacao rota) const
    {
        return rota == TRotaOperacao::Agencia ? u"DeclaracaoOperacaoTransporte"_s
            : rota == TRotaOperacao::EFrete   ? u"AdicionarOperacaoTransporte"_s
                                              : u"InsertFreightContract"_s;
    }
    QString Consulta(TRotaOperacao rota) const
    {
        return rota == TRotaOperacao::Agencia ? u"ConsultarCIOTGerado"_s
            : rota == TRotaOperacao::EFrete   ? u"ObterCodigoIdentificacaoOperacaoTransportePorIdOperacaoCliente"_s
                                              : u"FindFreightContract"_s;
    }
    // The declaration requests the peer received that carry the identifier.
    QStringList Declaracoes(TRotaOperacao rota, const QString &id = {}) const
    {
        return Pedidos(rota, Declaracao(rota), id);
    }
    // The requests of the operation the peer received that carry the identifier.
    QStringList Pedidos(TRotaOperacao rota, const QString &operacao, const QString &id = {}) const
    {
        QStringList corpos;
        const QList<TRequisicaoRecebida> rs = rota == TRotaOperacao::Agencia ? m_agencia.Requisicoes()
            : rota == TRotaOperacao::EFrete                                  ? m_efrete.Requisicoes()
                                                                             : m_pamcard.Requisicoes();
        const QByteArray op = operacao.toUtf8();
        for (const TRequisicaoRecebida &r : rs) {
            const bool dela = rota == TRotaOperacao::Agencia ? r.Caminho.endsWith("/" + op)
                : rota == TRotaOperacao::EFrete ? r.Cabecalhos.value("soapaction").endsWith("/" + op + "\"")
                                                : r.Corpo.contains("<context>" + op + "</context>");
            if (dela && (id.isEmpty() || r.Corpo.contains(id.toUtf8())))
                corpos << QString::fromUtf8(r.Corpo);
        }
        return corpos;
    }
    // The operations the peer holds, by the client identifier they were declared under: number
    // and state.
    QMap<QString, QString> NoPar(TRotaOperacao rota) const
    {
        const auto estado = [](bool cancelado, bool encerrado) {
            return cancelado ? u"Cancelado"_s : encerrado ? u"Encerrado"_s : u"Gerado"_s;
        };
        QMap<QString, QString> ops;
        if (rota == TRotaOperacao::Agencia) {
            const auto todas = m_agencia.Operacoes();
            for (auto it = todas.cbegin(); it != todas.cend(); ++it)
                ops.insert(it.key(), it->Numero + u'|' + estado(it->Cancelada, it->Encerrada));
        } else if (rota == TRotaOperacao::EFrete) {
            for (const auto &op : m_efrete.Operacoes())
                ops.insert(op.IdCliente, op.Ciot + u'|' + estado(op.Cancelada, op.Encerrada));
        } else {
            for (const auto &c : m_pamcard.Contratos())
                ops.insert(c.IdCliente, c.Ciot + u'|' + estado(c.Cancelado, c.Encerrado));
        }
        return ops;
    }
    // Every row of the manifest: "contractor|identifier|number|status", by key.
    QString Linhas()
    {
        return Valor(u"SELECT string_agg(coalesce(cnpjcpf_contratante, '') || '|' || coalesce(id_operacao, '') || '|' ||"
                     u" coalesce(numero_ciot, '') || '|' || status, ';' ORDER BY codciot) FROM ciot"_s);
    }
    // The peer holds one operation per contractor of the rows, and each row says what the peer
    // holds under its own identifier (number and state); the declaration of a contractor's
    // operation carried that contractor.
    void ConfereUmaPorContratante(TRotaOperacao rota, int contratantes, int recusadas = 0)
    {
        const QMap<QString, QString> ops = NoPar(rota);
        EXPECT_EQ(ops.size(), contratantes) << Linhas().toStdString();
        EXPECT_EQ(Declaracoes(rota).size(), contratantes + recusadas) << Linhas().toStdString();
        const QStringList linhas = Linhas().split(u';');
        EXPECT_EQ(linhas.size(), contratantes) << Linhas().toStdString();
        QSet<QString> donos;
        for (const QString &linha : linhas) {
            const QStringList c = linha.split(u'|');
            ASSERT_EQ(c.size(), 4);
            donos.insert(c[0]);
            EXPECT_EQ(ops.value(c[1]), c[2] + u'|' + c[3]) << linha.toStdString();
            const QStringList declaracoes = Declaracoes(rota, c[1]);
            ASSERT_EQ(declaracoes.size(), 1) << linha.toStdString();
            if (rota != TRotaOperacao::Pamcard) {
                EXPECT_TRUE(declaracoes[0].contains(c[0])) << linha.toStdString();
            }
        }
        EXPECT_EQ(donos.size(), contratantes);
    }

    void PerderDeclaracao(TRotaOperacao rota)
    {
        if (rota == TRotaOperacao::Agencia)
            m_agencia.PerderResposta(Declaracao(rota).toUtf8());
        else if (rota == TRotaOperacao::EFrete)
            m_efrete.PerderResposta(Declaracao(rota).toUtf8());
        else
            m_pamcard.PerderResposta(Declaracao(rota));
    }
    // The next code request (lookup) of the route is refused for a reason other than "not held".
    void RecusarConsulta(TRotaOperacao rota)
    {
        if (rota == TRotaOperacao::Agencia)
            m_agencia.Responder("ConsultarCIOTGerado", TAgenciaFalsa::Json(R"({"Codigo":203,"Mensagem":"Servico inativo"})"));
        else if (rota == TRotaOperacao::EFrete)
            m_efrete.Resultado("ObterCodigoIdentificacaoOperacaoTransportePorIdOperacaoCliente",
                               TEFreteFalso::Recusa("Servico indisponivel", "9"));
        else
            m_pamcard.Enfileirar(TPamcardFalso::Retorno(
                {{u"mensagem.codigo"_s, u"9"_s}, {u"mensagem.descricao"_s, u"Servico indisponivel"_s}}));
    }

    // TmCIOT::Excluir on the row, as the CIOT list calls it, answering "Sim"; the texts shown.
    QStringList Exclui(int codciot)
    {
        return NaLista(codciot, [](DataSource *f) { TmCIOT::Excluir(f); });
    }
};

std::string NomeRotaParam(const ::testing::TestParamInfo<TRotaOperacao> &info)
{
    return NomeRotaOperacao(info.param);
}

class CiotOperacaoUnicaRota : public CiotOperacaoUnica, public ::testing::WithParamInterface<TRotaOperacao>
{ };

// Two workstations open the confirmation for the one waiting contractor. The second confirms
// after the first generated: it is told of the CIOT, nothing is declared.
TEST_P(CiotOperacaoUnicaRota, SegundaEstacaoDepoisDaPrimeira)
{
    const TRotaOperacao rota = GetParam();
    ConfiguraRotaOperacao(rota);
    TCiotDadosViagem primeira = DadosOperacao(), segunda = DadosOperacao();
    QString mensagem;
    ASSERT_TRUE(Confirma(primeira, &mensagem)) << mensagem.toStdString();
    EXPECT_FALSE(Confirma(segunda, &mensagem));
    const QString numero = Valor(u"SELECT numero_ciot FROM ciot"_s);
    EXPECT_EQ(mensagem, u"O contratante 33444555000166 já tem o CIOT %1 (Gerado) neste MDF-e; nenhuma nova operação "
                        u"foi declarada.\r\nPara gerar outro, cancele ou encerre o existente."_s.arg(numero));
    EXPECT_EQ(segunda.CodCiotReenvio, 0);
    ConfereUmaPorContratante(rota, 1);
}

// The first workstation's answer is lost; the second, opened before, confirms: the first one's
// attempt is settled (looked up, not declared again). Then both retry: each is told of the CIOT.
TEST_P(CiotOperacaoUnicaRota, RespostaPerdidaEAsDuasRepetem)
{
    const TRotaOperacao rota = GetParam();
    ConfiguraRotaOperacao(rota);
    TCiotDadosViagem primeira = DadosOperacao(), segunda = DadosOperacao();
    segunda.ValorFrete = 3100; // corrected on the second screen
    PerderDeclaracao(rota);
    QString mensagem;
    EXPECT_FALSE(Confirma(primeira, &mensagem));
    ASSERT_GT(primeira.CodCiotReenvio, 0);
    EXPECT_EQ(Valor(u"SELECT status FROM ciot"_s), u"Erro"_s);
    ASSERT_TRUE(Confirma(segunda, &mensagem)) << mensagem.toStdString();
    EXPECT_EQ(segunda.CodCiotReenvio, primeira.CodCiotReenvio);
    for (TCiotDadosViagem *d : {&primeira, &segunda}) {
        EXPECT_FALSE(Confirma(*d, &mensagem));
        EXPECT_TRUE(mensagem.contains(u"nenhuma nova operação foi declarada"_s)) << mensagem.toStdString();
    }
    ConfereUmaPorContratante(rota, 1);
}

// A generation waits for the manifest's lock; held elsewhere past the wait, nothing is sent.
TEST_P(CiotOperacaoUnicaRota, TravaOcupadaNadaEnviado)
{
    const TRotaOperacao rota = GetParam();
    ConfiguraRotaOperacao(rota);
    TravaSessao outra(*TDM1::GetConn(), TqxMDFe::kClasseTravaMDFe, m_mdfe.codmdfe);
    ASSERT_TRUE(outra.Tentar());
    TqxCiot ciot(0);
    ciot.EsperaTravaMs = 250;
    int esperas = 0;
    ciot.AoAguardarTrava = [&] { ++esperas; };
    TCiotResultado r;
    EXPECT_FALSE(ciot.Gerar(DadosOperacao(), r));
    EXPECT_EQ(r.Mensagem, MensagemTravaCiot());
    EXPECT_GE(esperas, 1);
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot"_s), u"0"_s);
    EXPECT_TRUE(NoPar(rota).isEmpty());
    outra.Liberar();
    TCiotDadosViagem dados = DadosOperacao();
    EXPECT_TRUE(Confirma(dados, &r.Mensagem)) << r.Mensagem.toStdString();
    ConfereUmaPorContratante(rota, 1);
}

// Two contractors of one manifest: each gets its own operation at the peer (its own
// identifier), whatever row the second screen names; a third try for either is refused.
TEST_P(CiotOperacaoUnicaRota, DoisContratantesCadaUmASua)
{
    const TRotaOperacao rota = GetParam();
    ConfiguraRotaOperacao(rota);
    AcrescentaContratante(kSegundoContratante);
    TCiotDadosViagem a = DadosOperacao(), b = DadosOperacao(kSegundoContratante);
    PerderDeclaracao(rota);
    QString mensagem;
    EXPECT_FALSE(Confirma(a, &mensagem));
    b.CodCiotReenvio = a.CodCiotReenvio; // another contractor's attempt is not this one's
    ASSERT_TRUE(Confirma(b, &mensagem)) << mensagem.toStdString();
    EXPECT_NE(b.CodCiotReenvio, a.CodCiotReenvio);
    ASSERT_TRUE(Confirma(a, &mensagem)) << mensagem.toStdString();
    TCiotDadosViagem denovo = DadosOperacao(kSegundoContratante);
    EXPECT_FALSE(Confirma(denovo, &mensagem));
    ConfereUmaPorContratante(rota, 2);
}

// Generated, then retified (or held retified): the pre-check counts the contractor as served,
// and a confirmation opened before is refused without a declaration.
TEST_P(CiotOperacaoUnicaRota, RetificadoContaComoEmVigor)
{
    const TRotaOperacao rota = GetParam();
    ConfiguraRotaOperacao(rota);
    TCiotDadosViagem dados = DadosOperacao(), aberta = DadosOperacao();
    QString mensagem;
    ASSERT_TRUE(Confirma(dados, &mensagem)) << mensagem.toStdString();
    const QString numero = Valor(u"SELECT numero_ciot FROM ciot"_s);
    if (rota == TRotaOperacao::Pamcard) {
        // Pamcard has no retification request: the state as another program left it.
        Executa(u"UPDATE ciot SET status = 'Retificado'"_s);
    } else {
        TqxCiot ciot(0);
        TCiotResultado r;
        ASSERT_TRUE(ciot.Retificar(dados, numero, r)) << r.Mensagem.toStdString();
    }
    ASSERT_EQ(Valor(u"SELECT status FROM ciot"_s), u"Retificado"_s);
    const TCiotValidacaoGeracao v = ValidarGeracaoCiot(m_mdfe.codmdfe);
    EXPECT_FALSE(v.PodeGerar);
    ASSERT_EQ(v.Contratantes.size(), 1);
    EXPECT_TRUE(v.Contratantes[0].TemCiotAtivo);
    EXPECT_EQ(v.Contratantes[0].NumeroCiotAtivo, numero);
    EXPECT_EQ(v.TotalCiotsAtivos, 1);
    EXPECT_FALSE(Confirma(aberta, &mensagem));
    EXPECT_TRUE(mensagem.contains(u"já tem o CIOT %1 (Retificado)"_s.arg(numero))) << mensagem.toStdString();
    EXPECT_EQ(Declaracoes(rota).size(), 1);
    EXPECT_EQ(NoPar(rota).size(), 1);
}

// A cancelled or closed CIOT is never retified: the request is refused before anything leaves
// for the peer (not even a login), and the row keeps what it holds. Before, eFrete sent it.
TEST_P(CiotOperacaoUnicaRota, TerminadoNaoERetificado)
{
    const TRotaOperacao rota = GetParam();
    ConfiguraRotaOperacao(rota);
    const QString ao = rota == TRotaOperacao::Agencia ? u"à ANTT"_s : u"ao provedor"_s;
    for (const bool cancelar : {true, false}) {
        SCOPED_TRACE(cancelar ? "cancelado" : "encerrado");
        Executa(u"DELETE FROM ciot"_s);
        TCiotDadosViagem dados = DadosOperacao();
        QString mensagem;
        ASSERT_TRUE(Confirma(dados, &mensagem)) << mensagem.toStdString();
        const QString numero = Valor(u"SELECT numero_ciot FROM ciot"_s);
        TCiotResultado r;
        TqxCiot ciot(0);
        ASSERT_TRUE(cancelar ? ciot.Cancelar(u"MDFe"_s, m_mdfe.codmdfe, numero, u"Frete desfeito"_s, r)
                             : ciot.Encerrar(u"MDFe"_s, m_mdfe.codmdfe, numero, r))
            << r.Mensagem.toStdString();
        const QString linha = u"SELECT status || '|' || coalesce(mensagem_retorno, '') || '|' || dataalteracao FROM ciot"_s;
        const QString antes = Valor(linha);
        const qsizetype pedidos = rota == TRotaOperacao::Agencia ? m_agencia.Requisicoes().size()
            : rota == TRotaOperacao::EFrete                      ? m_efrete.Requisicoes().size()
                                                                 : m_pamcard.Requisicoes().size();
        const QString estado = cancelar ? u"cancelado"_s : u"encerrado"_s;
        EXPECT_FALSE(ciot.Retificar(dados, numero, r));
        EXPECT_EQ(r.Mensagem, u"O CIOT nº %1 está %2 neste registro, e um CIOT %2 não é retificado: nada foi enviado "
                              u"%3 e o registro não foi alterado."_s.arg(numero, estado, ao));
        EXPECT_EQ(Valor(linha), antes);
        EXPECT_EQ(rota == TRotaOperacao::Agencia ? m_agencia.Requisicoes().size()
                      : rota == TRotaOperacao::EFrete ? m_efrete.Requisicoes().size()
                                                      : m_pamcard.Requisicoes().size(),
                  pedidos);
        EXPECT_EQ(BancoCiotRotasOperacao::NoPar(rota, numero), cancelar ? u"Cancelado"_s : u"Encerrado"_s);
    }
}

INSTANTIATE_TEST_SUITE_P(Rotas, CiotOperacaoUnicaRota,
                         ::testing::Values(TRotaOperacao::Agencia, TRotaOperacao::EFrete, TRotaOperacao::Pamcard),
                         NomeRotaParam);

enum class TSituacaoExcluir { Mantida, Ausente, SemResposta };

struct TCasoExcluir
{
    TRotaOperacao rota;
    TSituacaoExcluir situacao;
};

std::string NomeCasoExcluir(const ::testing::TestParamInfo<TCasoExcluir> &info)
{
    static const char *const situacoes[] = {"mantida", "ausente", "sem_resposta"};
    return std::string(NomeRotaOperacao(info.param.rota)) + "_" + situacoes[int(info.param.situacao)];
}

class CiotOperacaoUnicaExcluir : public CiotOperacaoUnica, public ::testing::WithParamInterface<TCasoExcluir>
{ };

// Excluir of an attempt that may have been declared asks its provider first, then the user
// generates again: one operation at the peer, and a row that says what the peer holds.
TEST_P(CiotOperacaoUnicaExcluir, ExcluirEGerarDeNovo)
{
    const TCasoExcluir &c = GetParam();
    ConfiguraRotaOperacao(c.rota);
    TCiotDadosViagem dados = DadosOperacao();
    int codciot = 0;
    QString id;
    if (c.situacao == TSituacaoExcluir::Ausente) {
        // The attempt was recorded and the declaration never reached the peer.
        if (c.rota == TRotaOperacao::Agencia) {
            m_agencia.Responder("DeclaracaoOperacaoTransporte", TAgenciaFalsa::Json("{}", 503));
            EXPECT_FALSE(Confirma(dados));
        } else {
            // Recorded as the service records it before sending; the peer never saw it.
            codciot = Valor(u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, ipef_usada, status, id_operacao,"
                            u" cnpjcpf_contratante, ambiente_usado, usuario_usado, certificado_usado)"
                            u" SELECT 'MDFe', %1, 'IPEF', ipef, 'Pendente', 'MDFe-%1-900', '33444555000166', ambiente,"
                            u" usuario, certificado_numserie FROM ciot_configuracao RETURNING codciot"_s.arg(
                                m_mdfe.codmdfe))
                          .toInt();
        }
    } else {
        PerderDeclaracao(c.rota);
        EXPECT_FALSE(Confirma(dados));
    }
    if (codciot == 0)
        codciot = Valor(u"SELECT codciot FROM ciot"_s).toInt();
    ASSERT_GT(codciot, 0);
    id = Valor(u"SELECT id_operacao FROM ciot WHERE codciot = %1"_s.arg(codciot));
    if (c.situacao == TSituacaoExcluir::SemResposta)
        RecusarConsulta(c.rota);

    const QStringList ditos = Exclui(codciot);
    ASSERT_GE(ditos.size(), 1);
    EXPECT_EQ(ditos[0], u"Deseja excluir o registro selecionado?"_s);
    const QString restante = Valor(u"SELECT count(*) FROM ciot WHERE codciot = %1"_s.arg(codciot));
    switch (c.situacao) {
    case TSituacaoExcluir::Mantida: {
        const QString numero = NoPar(c.rota).value(id).section(u'|', 0, 0);
        ASSERT_FALSE(numero.isEmpty());
        EXPECT_EQ(ditos.value(1), u"O provedor tem a operação deste registro: CIOT %1 (Gerado).\r\nO registro foi "
                                  u"atualizado com o que o provedor informou e não foi excluído."_s.arg(numero));
        EXPECT_EQ(restante, u"1"_s);
        EXPECT_EQ(Valor(u"SELECT numero_ciot || '|' || status FROM ciot"_s), numero + u"|Gerado"_s);
        break;
    }
    case TSituacaoExcluir::Ausente:
        EXPECT_EQ(ditos.size(), 1) << ditos.join(u"\n"_s).toStdString();
        EXPECT_EQ(restante, u"0"_s);
        break;
    case TSituacaoExcluir::SemResposta:
        EXPECT_TRUE(ditos.value(1).startsWith(
            u"Não foi possível excluir: a operação %1 deste registro pode ter sido declarada e o provedor não "
            u"confirmou que não a tem.\r\n"_s.arg(id)))
            << ditos.value(1).toStdString();
        EXPECT_TRUE(ditos.value(1).endsWith(u"\r\nTente de novo quando o provedor responder."_s));
        EXPECT_EQ(restante, u"1"_s);
        EXPECT_EQ(Valor(u"SELECT status FROM ciot"_s), u"Erro"_s);
        break;
    }

    // The user generates again from a confirmation opened before.
    TCiotDadosViagem nova = DadosOperacao();
    QString mensagem;
    const bool gerou = Confirma(nova, &mensagem);
    EXPECT_EQ(gerou, c.situacao != TSituacaoExcluir::Mantida) << mensagem.toStdString();
    // The agency answered the first declaration with a failure and kept nothing of it.
    ConfereUmaPorContratante(c.rota, 1,
                             c.rota == TRotaOperacao::Agencia && c.situacao == TSituacaoExcluir::Ausente ? 1 : 0);
    EXPECT_EQ(Valor(u"SELECT status FROM ciot"_s), u"Gerado"_s);
}

INSTANTIATE_TEST_SUITE_P(Rotas, CiotOperacaoUnicaExcluir,
                         ::testing::Values(TCasoExcluir{TRotaOperacao::Agencia, TSituacaoExcluir::Mantida},
                                           TCasoExcluir{TRotaOperacao::Agencia, TSituacaoExcluir::Ausente},
                                           TCasoExcluir{TRotaOperacao::Agencia, TSituacaoExcluir::SemResposta},
                                           TCasoExcluir{TRotaOperacao::EFrete, TSituacaoExcluir::Mantida},
                                           TCasoExcluir{TRotaOperacao::EFrete, TSituacaoExcluir::Ausente},
                                           TCasoExcluir{TRotaOperacao::EFrete, TSituacaoExcluir::SemResposta},
                                           TCasoExcluir{TRotaOperacao::Pamcard, TSituacaoExcluir::Mantida},
                                           TCasoExcluir{TRotaOperacao::Pamcard, TSituacaoExcluir::Ausente},
                                           TCasoExcluir{TRotaOperacao::Pamcard, TSituacaoExcluir::SemResposta}),
                         NomeCasoExcluir);

// Excluir of an attempt while another workstation works on the manifest: nothing is asked or
// deleted, and the user is told why.
TEST_F(CiotOperacaoUnica, ExcluirComOManifestoOcupado)
{
    ConfiguraRotaOperacao(TRotaOperacao::EFrete);
    PerderDeclaracao(TRotaOperacao::EFrete);
    TCiotDadosViagem dados = DadosOperacao();
    EXPECT_FALSE(Confirma(dados));
    const int antes = m_efrete.Requisicoes().size();
    TravaSessao outra(*TDM1::GetConn(), TqxMDFe::kClasseTravaMDFe, m_mdfe.codmdfe);
    ASSERT_TRUE(outra.Tentar());
    const int espera = TmCIOT::EsperaTravaMs;
    TmCIOT::EsperaTravaMs = 200;
    const QStringList ditos = Exclui(dados.CodCiotReenvio);
    TmCIOT::EsperaTravaMs = espera;
    EXPECT_EQ(ditos, (QStringList{u"Deseja excluir o registro selecionado?"_s, MensagemTravaCiot()}));
    EXPECT_EQ(m_efrete.Requisicoes().size(), antes);
    EXPECT_EQ(Valor(u"SELECT status FROM ciot"_s), u"Erro"_s);
}

// The same contractor twice on the manifest: one operation for both rows, and the pre-check
// counts both as served.
TEST_F(CiotOperacaoUnica, MesmoContratanteDuasVezesNoManifesto)
{
    ConfiguraRotaOperacao(TRotaOperacao::EFrete);
    Executa(u"INSERT INTO mdfecontratante (codmdfe, codcontratante) VALUES (%1, %2)"_s.arg(m_mdfe.codmdfe)
                .arg(m_mdfe.codcontratante));
    TCiotValidacaoGeracao v = ValidarGeracaoCiot(m_mdfe.codmdfe);
    ASSERT_TRUE(v.PodeGerar);
    ASSERT_EQ(v.Contratantes.size(), 2);
    TCiotDadosViagem primeira = DadosOperacao(), segunda = DadosOperacao();
    QString mensagem;
    ASSERT_TRUE(Confirma(primeira, &mensagem)) << mensagem.toStdString();
    EXPECT_FALSE(Confirma(segunda, &mensagem));
    v = ValidarGeracaoCiot(m_mdfe.codmdfe);
    EXPECT_FALSE(v.PodeGerar);
    const QString numero = Valor(u"SELECT numero_ciot FROM ciot"_s);
    for (const TCiotContratanteValidacao &c : std::as_const(v.Contratantes)) {
        EXPECT_TRUE(c.TemCiotAtivo);
        EXPECT_EQ(c.NumeroCiotAtivo, numero);
    }
    ConfereUmaPorContratante(TRotaOperacao::EFrete, 1);
}

// The pre-check lets the second contractor through; the manifest then loses it. Its generation
// declares nothing: a CIOT goes only to a contractor of the manifest.
TEST_F(CiotOperacaoUnica, ContratanteQueSaiuDoManifestoNadaDeclarado)
{
    ConfiguraRotaOperacao(TRotaOperacao::EFrete);
    AcrescentaContratante(kSegundoContratante);
    TCiotDadosViagem a = DadosOperacao(), b = DadosOperacao(kSegundoContratante);
    QString mensagem;
    ASSERT_TRUE(Confirma(a, &mensagem)) << mensagem.toStdString();
    const TCiotValidacaoGeracao v = ValidarGeracaoCiot(m_mdfe.codmdfe);
    ASSERT_TRUE(v.PodeGerar) << v.MotivoBloqueio.toStdString();
    const qsizetype pedidos = m_efrete.Requisicoes().size();
    Executa(u"DELETE FROM mdfecontratante WHERE codmdfe = %1 AND codcontratante = (SELECT max(codcontratante) FROM"
            u" contratante WHERE cnpjcpf = '%2')"_s.arg(m_mdfe.codmdfe)
                .arg(kSegundoContratante));
    EXPECT_FALSE(Confirma(b, &mensagem));
    EXPECT_EQ(mensagem, u"O contratante %1 não está entre os contratantes deste MDF-e; nenhuma nova operação foi "
                        u"declarada.\r\nConfira os contratantes do MDF-e e tente de novo."_s.arg(kSegundoContratante));
    EXPECT_EQ(m_efrete.Requisicoes().size(), pedidos);
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot"_s), u"1"_s);
}

// A path that skips the check meets the database: a second live row of the pair is refused,
// a row from before (no contractor) counts as the contractor's it was declared for, and so does a
// CIOT recorded as external.
TEST_F(CiotOperacaoUnica, BancoRecusaSegundaOperacaoViva)
{
    const auto insere = [&](const QString &status, const QString &id, const QString &contratante,
                            const QString &rota = u"IPEF"_s) {
        QSqlQuery q(Db());
        const bool ok = q.exec(u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, status, id_operacao,"
                               u" cnpjcpf_contratante) VALUES ('MDFe', %1, '%2', '%3', %4, %5)"_s.arg(m_mdfe.codmdfe)
                                   .arg(rota, status, id.isEmpty() ? u"NULL"_s : u"'"_s + id + u"'"_s,
                                        contratante.isEmpty() ? u"NULL"_s : u"'"_s + contratante + u"'"_s));
        return ok ? QString() : q.lastError().databaseText();
    };
    EXPECT_EQ(insere(u"Erro"_s, u"MDFe-1-a"_s, u"33444555000166"_s), QString());
    const QString recusa = insere(u"Pendente"_s, u"MDFe-1-b"_s, u"33444555000166"_s);
    EXPECT_TRUE(recusa.contains(u"uma segunda não é registrada"_s)) << recusa.toStdString();
    EXPECT_TRUE(insere(u"Gerado"_s, u"X"_s, u"33444555000166"_s).contains(u"segunda"_s));
    // Not live: attempts that never left, and finished operations.
    EXPECT_EQ(insere(u"Erro"_s, QString(), u"33444555000166"_s), QString());
    EXPECT_EQ(insere(u"Cancelado"_s, u"MDFe-1-c"_s, u"33444555000166"_s), QString());
    // A CIOT recorded as external counts as the program's.
    EXPECT_TRUE(insere(u"Gerado"_s, u"EXT"_s, u"33444555000166"_s, u"Externo"_s).contains(u"segunda"_s));
    EXPECT_EQ(insere(u"Gerado"_s, u"MDFe-1-d"_s, kSegundoContratante), QString());
    EXPECT_TRUE(insere(u"Gerado"_s, u"EXT"_s, kSegundoContratante, u"Externo"_s).contains(u"segunda"_s));
    EXPECT_EQ(insere(u"Gerado"_s, u"EXT"_s, u"77888999000111"_s, u"Externo"_s), QString());
    // A row without a contractor in force is the one the older code declared for the manifest's
    // only contractor: that contractor's second live row.
    EXPECT_FALSE(insere(u"Gerado"_s, QString(), QString()).isEmpty());
    EXPECT_FALSE(insere(u"Retificado"_s, QString(), QString()).isEmpty());
    // An update that makes a finished row live again is refused; the live row may change.
    QSqlQuery q(Db());
    EXPECT_FALSE(q.exec(u"UPDATE ciot SET status = 'Gerado' WHERE status = 'Cancelado'"_s));
    EXPECT_TRUE(q.exec(u"UPDATE ciot SET status = 'Gerado', numero_ciot = '1' WHERE id_operacao = 'MDFe-1-a'"_s))
        << q.lastError().text().toStdString();
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot"_s), u"5"_s);
}

// Two workstations as two processes generate for one manifest and contractor at once on the
// agency route: the child holds the manifest's lock while its bridge runs; this process waits
// for it, then finds the child's CIOT. One declaration, one operation, one row.
TEST_F(CiotOperacaoUnica, DuasEstacoesEmDoisProcessos)
{
    ConfiguraRotaOperacao(TRotaOperacao::Agencia);
    const QString pasta = PastaGeradorCiot();
    QProcess filho;
    IniciaEstacaoFilha(filho, pasta);
    ASSERT_TRUE(QFile::exists(pasta + u"/na_ponte"_s)) << filho.readAll().toStdString();

    TqxCiot ciot(0);
    ciot.EsperaTravaMs = 60000;
    bool esperou = false;
    ciot.AoAguardarTrava = [&] {
        if (!esperou) {
            esperou = true;
            QFile f(pasta + u"/segue"_s);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        }
    };
    TCiotResultado r;
    EXPECT_FALSE(ciot.Gerar(DadosOperacao(), r));
    EXPECT_TRUE(esperou);
    ASSERT_TRUE(EsperaProcesso(filho, 60000));
    const QString saida = QString::fromUtf8(filho.readAll());
    EXPECT_TRUE(saida.contains(u"RESULTADO 1 "_s)) << saida.toStdString();
    const QString numero = Valor(u"SELECT numero_ciot FROM ciot"_s);
    EXPECT_EQ(r.Mensagem, u"O contratante 33444555000166 já tem o CIOT %1 (Gerado) neste MDF-e; nenhuma nova operação "
                          u"foi declarada.\r\nPara gerar outro, cancele ou encerre o existente."_s.arg(numero));
    ConfereUmaPorContratante(TRotaOperacao::Agencia, 1);
}

// The server ends this workstation's session after its last statement, right before its
// declaration leaves; another workstation (another process) takes the manifest's lock and
// generates. Nothing of the first reaches the agency and its clerk is told the reservation was
// lost; its next try, under the lock again, finds the other's CIOT. One declaration, one
// operation, one row.
TEST_F(CiotOperacaoUnica, SessaoEncerradaAntesDaDeclaracao)
{
    ConfiguraRotaOperacao(TRotaOperacao::Agencia);
    const QString sessao = PidDaSessao(*TDM1::GetConn());
    QString saida;
    const TCondicaoDoEnvio antes([&](const QString &url) {
        if (!url.endsWith(u"/DeclaracaoOperacaoTransporte"_s) || !saida.isEmpty())
            return;
        EncerraSessaoPeloServidor(sessao, [this](const QString &sql) { return Valor(sql); });
        QProcess filho;
        IniciaProcessoFilho(filho, u"CiotOperacaoUnicaFilho.Gera"_s);
        EXPECT_TRUE(EsperaProcesso(filho, 60000));
        saida = QString::fromUtf8(filho.readAll());
    });
    TCiotDadosViagem dados = DadosOperacao();
    QString mensagem;
    EXPECT_FALSE(Confirma(dados, &mensagem));
    EXPECT_EQ(mensagem, TravaSessao::TextoPerdidaAntesDoEnvio(u"gerar o CIOT"_s));
    EXPECT_TRUE(saida.contains(u"RESULTADO 1 "_s)) << saida.toStdString();
    EXPECT_EQ(Declaracoes(TRotaOperacao::Agencia).size(), 1);

    // The database layer opens a new session by itself; the next try finds the other's CIOT.
    EXPECT_FALSE(Confirma(dados, &mensagem));
    const QString numero = Valor(u"SELECT numero_ciot FROM ciot"_s);
    EXPECT_EQ(mensagem, u"O contratante 33444555000166 já tem o CIOT %1 (Gerado) neste MDF-e; nenhuma nova operação "
                        u"foi declarada.\r\nPara gerar outro, cancele ou encerre o existente."_s.arg(numero));
    ConfereUmaPorContratante(TRotaOperacao::Agencia, 1);
}

// What a workstation that does not take the manifest's lock does between the check under the lock
// and the declaration (while the login leaves): it records an attempt of the contractor whose
// declaration may have left; it stores and cancels another CIOT of the contractor while the
// generation asked for one in place of an ended one; it stores and cancels a CIOT on the row the
// generation screen stands on, while the generation sends another attempt again.
enum class TAntesDaDeclaracao { Tentativa, OutroCiotEncerrado, TelaGravadaECancelada };

struct TCasoAntesDaDeclaracao
{
    const char *nome;
    TAntesDaDeclaracao oQue;
};

class CiotAntesDaDeclaracao : public CiotOperacaoUnica, public ::testing::WithParamInterface<TCasoAntesDaDeclaracao>
{ };

// Read again right before the declaration, what it did is named and nothing is declared. Before,
// the clerk read only the database's refusal of a second live row, or the declaration went.
TEST_P(CiotAntesDaDeclaracao, LidoDeNovoENadaDeclarado)
{
    ConfiguraRotaOperacao(TRotaOperacao::EFrete);
    const TAntesDaDeclaracao oQue = GetParam().oQue;
    const QString insere =
        u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, ipef_usada, status, numero_ciot,"
        u" id_operacao, cnpjcpf_contratante) VALUES ('MDFe', %1, 'IPEF', 'EFRETE', '%2', %3, %4,"
        u" '33444555000166') RETURNING codciot"_s;
    const auto linha = [&](const QString &status, const QString &numero, const QString &id) {
        return Valor(insere.arg(m_mdfe.codmdfe)
                         .arg(status, numero.isEmpty() ? u"NULL"_s : u"'%1'"_s.arg(numero),
                              id.isEmpty() ? u"NULL"_s : u"'%1'"_s.arg(id)))
            .toInt();
    };
    TCiotDadosViagem dados = DadosOperacao();
    if (oQue == TAntesDaDeclaracao::OutroCiotEncerrado) {
        // The clerk asked for a new CIOT in place of the cancelled one.
        linha(u"Cancelado"_s, u"432143214321"_s, u"MDFe-%1-1"_s.arg(m_mdfe.codmdfe));
        dados.NoLugarDoCiot = u"432143214321"_s;
        dados.LinhasNaPergunta = TqxCiotBase::RetratoDoContratante(u"MDFe"_s, m_mdfe.codmdfe, u"33444555000166"_s);
    }
    int tela = 0;
    if (oQue == TAntesDaDeclaracao::TelaGravadaECancelada) {
        // The screen's attempt was refused before it left; another attempt of the contractor may
        // have been declared, and is sent again (the provider holds nothing of it).
        tela = linha(u"Erro"_s, {}, {});
        Executa(u"UPDATE ciot SET ambiente_usado = '2' WHERE codciot = %1"_s.arg(tela));
        linha(u"Erro"_s, {}, u"MDFe-%1-outra"_s.arg(m_mdfe.codmdfe));
        m_efrete.Resultado("ObterCodigoIdentificacaoOperacaoTransportePorIdOperacaoCliente",
                           TEFreteFalso::Recusa("Operacao nao encontrada", "3"));
        dados.CodCiotReenvio = tela;
    }
    bool feito = false;
    const TCondicaoDoEnvio antes([&](const QString &) {
        if (std::exchange(feito, true))
            return;
        switch (oQue) {
        case TAntesDaDeclaracao::Tentativa: linha(u"Erro"_s, {}, u"MDFe-%1-outra"_s.arg(m_mdfe.codmdfe)); break;
        case TAntesDaDeclaracao::OutroCiotEncerrado:
            linha(u"Cancelado"_s, u"765476547654"_s, u"MDFe-%1-9"_s.arg(m_mdfe.codmdfe));
            break;
        case TAntesDaDeclaracao::TelaGravadaECancelada:
            Executa(
                u"UPDATE ciot SET status = 'Cancelado', numero_ciot = '432143214321' WHERE codciot = %1"_s.arg(tela));
            break;
        }
    });
    TqxCiot ciot(0);
    TCiotResultado r;
    EXPECT_FALSE(ciot.Gerar(dados, r));
    ASSERT_TRUE(feito);
    const QString nada = u"Nenhuma nova operação foi declarada; para declarar uma para o contratante 33444555000166 no "
                         u"lugar do CIOT nº %1, cancelado, gere o CIOT de novo."_s;
    switch (oQue) {
    case TAntesDaDeclaracao::Tentativa:
        EXPECT_EQ(r.Mensagem,
                  u"Outra estação registrou enquanto isso uma tentativa de CIOT para o contratante "
                  u"33444555000166 neste documento (operação MDFe-%1-outra), que pode ter sido declarada; "
                  u"nenhuma nova operação foi declarada. A próxima geração pergunta ao provedor por essa "
                  u"operação antes de declarar de novo."_s.arg(m_mdfe.codmdfe));
        EXPECT_EQ(Linhas(), u"33444555000166|MDFe-%1-outra||Erro"_s.arg(m_mdfe.codmdfe));
        break;
    case TAntesDaDeclaracao::OutroCiotEncerrado:
        EXPECT_EQ(r.Mensagem,
                  u"Outra estação gravou o CIOT nº 765476547654 do contratante 33444555000166 neste "
                  u"documento e o cancelou enquanto a pergunta estava aberta: ele consta cancelado. "_s
                      + nada.arg(u"765476547654"_s));
        EXPECT_EQ(ciot.NovaNoLugar().Numero, u"765476547654"_s);
        break;
    case TAntesDaDeclaracao::TelaGravadaECancelada:
        EXPECT_TRUE(
            r.Mensagem.contains(u"Outra estação já gravou neste registro, enquanto isso, o CIOT nº 432143214321 "
                                u"que o provedor emitiu para esta operação, e o cancelou: ele consta "
                                u"cancelado. "_s
                                + nada.arg(u"432143214321"_s)))
            << r.Mensagem.toStdString();
        EXPECT_EQ(ciot.NovaNoLugar().Numero, u"432143214321"_s);
        break;
    }
    EXPECT_EQ(Declaracoes(TRotaOperacao::EFrete).size(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, CiotAntesDaDeclaracao,
    ::testing::Values(TCasoAntesDaDeclaracao{"tentativa_registrada", TAntesDaDeclaracao::Tentativa},
                      TCasoAntesDaDeclaracao{"outro_ciot_encerrado_na_pergunta",
                                             TAntesDaDeclaracao::OutroCiotEncerrado},
                      TCasoAntesDaDeclaracao{"tela_gravada_e_cancelada", TAntesDaDeclaracao::TelaGravadaECancelada}),
    [](const auto &info) { return std::string(info.param.nome); });

// On eFrete the server ends the generation's session after the declaration was answered and its
// number stored, right before the code request. The clerk reads the CIOT number the provider issued
// and that the next try only asks for its code; the next generation does so, with no second
// declaration. A code request the provider refuses then names that CIOT and that nothing new was
// declared (before, the clerk read only the provider's text).
TEST_F(CiotOperacaoUnica, SessaoEncerradaDepoisDaDeclaracao)
{
    ConfiguraRotaOperacao(TRotaOperacao::EFrete);
    const QString sessao = PidDaSessao(*TDM1::GetConn());
    bool encerrada = false;
    const TCondicaoDoEnvio antes([&](const QString &) {
        if (encerrada || Declaracoes(TRotaOperacao::EFrete).size() != 1)
            return;
        encerrada = true;
        EncerraSessaoPeloServidor(sessao, [this](const QString &sql) { return Valor(sql); });
    });
    TCiotDadosViagem dados = DadosOperacao();
    QString mensagem;
    EXPECT_FALSE(Confirma(dados, &mensagem));
    ASSERT_TRUE(encerrada);
    const QString numero = Valor(u"SELECT numero_ciot FROM ciot"_s);
    ASSERT_FALSE(numero.isEmpty());
    EXPECT_EQ(mensagem,
              u"A reserva deste registro para esta estação se perdeu: a conexão com o banco de dados foi encerrada "
              "pelo servidor depois que saiu a declaração da operação de transporte, e o provedor emitiu o CIOT nº %1 "
              "(gravado neste registro); o pedido seguinte para gerar o CIOT não foi enviado. A próxima geração "
              "reserva o registro outra vez e só pede ao provedor o código do CIOT nº %1; nenhuma nova declaração é "
              "feita."_s.arg(numero));
    const int pedidos = m_efrete.Requisicoes().size();

    m_efrete.Resultado("ObterCodigoIdentificacaoOperacaoTransportePorIdOperacaoCliente",
                       TEFreteFalso::Recusa("Servico temporariamente indisponivel", "99"));
    EXPECT_FALSE(Confirma(dados, &mensagem));
    EXPECT_EQ(mensagem,
              u"O provedor não informou o código do CIOT nº %1, já emitido para esta operação; nenhuma "
              u"nova declaração foi enviada.\r\nServico temporariamente indisponivel"_s.arg(numero));
    EXPECT_EQ(Valor(u"SELECT numero_ciot || '|' || status FROM ciot"_s), numero + u"|Erro"_s);
    EXPECT_EQ(Declaracoes(TRotaOperacao::EFrete).size(), 1);

    ASSERT_TRUE(Confirma(dados, &mensagem)) << mensagem.toStdString();
    EXPECT_EQ(Valor(u"SELECT numero_ciot || '|' || status FROM ciot"_s), numero + u"|Gerado"_s);
    EXPECT_EQ(Declaracoes(TRotaOperacao::EFrete).size(), 1);
    EXPECT_GT(m_efrete.Requisicoes().size(), pedidos);
    ConfereUmaPorContratante(TRotaOperacao::EFrete, 1);
}

struct TCasoCodigoRecusado
{
    const char *nome;
    TRotaOperacao rota;
    bool comNumero; // the declaration's answer brings the CIOT number
};

// A code request the provider refuses, on eFrete and Pamcard.
class CiotCodigoRecusado : public CiotOperacaoUnica, public ::testing::WithParamInterface<TCasoCodigoRecusado>
{
protected:
    // The next declaration is accepted with no CIOT number in the answer.
    void AceitaSemNumero(TRotaOperacao rota)
    {
        if (rota == TRotaOperacao::EFrete)
            m_efrete.Resultado("AdicionarOperacaoTransporte", TEFreteFalso::Sucesso());
        else
            m_pamcard.Enfileirar(TPamcardFalso::Retorno({{u"mensagem.codigo"_s, u"0"_s},
                                                         {u"mensagem.descricao"_s, u"Viagem cadastrada"_s},
                                                         {u"viagem.id"_s, u"7001"_s}}));
    }
    // The next code request is refused with the provider's code and text; depoisDaDeclaracao: the
    // one that follows the next declaration (Pamcard answers in the order asked, so the refusal
    // is queued once the declaration was received).
    void RecusaCodigo(TRotaOperacao rota, const QString &texto, const QString &codigo, bool depoisDaDeclaracao)
    {
        if (rota == TRotaOperacao::EFrete) {
            m_efrete.Resultado("ObterCodigoIdentificacaoOperacaoTransportePorIdOperacaoCliente",
                               TEFreteFalso::Recusa(texto.toUtf8(), codigo.toUtf8()));
            return;
        }
        const TRespostaFalsa recusa =
            TPamcardFalso::Retorno({{u"mensagem.codigo"_s, codigo}, {u"mensagem.descricao"_s, texto}});
        if (!depoisDaDeclaracao) {
            m_pamcard.Enfileirar(recusa);
            return;
        }
        m_pamcard.Servidor().SetAoReceber([this, recusa](const TRequisicaoRecebida &r) {
            if (r.Corpo.contains("<context>InsertFreightContract</context>"))
                m_pamcard.Enfileirar(recusa);
        });
    }
    // The code requests the peer received.
    qsizetype Consultas(TRotaOperacao rota) const
    {
        return Pedidos(rota, Consulta(rota)).size();
    }
};

// A code request the provider refuses names what was declared (the CIOT number it issued, else
// the operation's identifier), in this generation or before, and that nothing new was declared;
// the next generation only asks for the code again.
TEST_P(CiotCodigoRecusado, DizOQueFoiDeclarado)
{
    const TCasoCodigoRecusado &c = GetParam();
    ConfiguraRotaOperacao(c.rota);
    const QString indisponivel = u"Servico temporariamente indisponivel"_s;
    TCiotDadosViagem dados = DadosOperacao();
    if (!c.comNumero)
        AceitaSemNumero(c.rota);
    RecusaCodigo(c.rota, indisponivel, u"99"_s, true);
    QString mensagem;
    EXPECT_FALSE(Confirma(dados, &mensagem));
    m_pamcard.Servidor().SetAoReceber({});
    const QString numero = Valor(u"SELECT coalesce(numero_ciot, '') FROM ciot"_s);
    const QString id = Valor(u"SELECT id_operacao FROM ciot"_s);
    ASSERT_FALSE(id.isEmpty());
    ASSERT_EQ(numero.isEmpty(), !c.comNumero) << mensagem.toStdString();
    EXPECT_EQ(mensagem, (c.comNumero ? u"O provedor aceitou a declaração da operação %1 e emitiu o CIOT nº %2, mas "
                                       u"não informou o seu código"_s.arg(id, numero)
                                     : u"O provedor aceitou a declaração da operação %1, mas não informou o código do "
                                       u"CIOT"_s.arg(id))
                            + u"; nenhuma outra declaração foi enviada.\r\n"_s + indisponivel);
    EXPECT_EQ(Valor(u"SELECT status FROM ciot"_s), u"Erro"_s);
    EXPECT_EQ(Declaracoes(c.rota).size(), 1);
    EXPECT_EQ(Consultas(c.rota), 1);

    // Sent again: only the code is asked for.
    const QString naoEncontrada =
        c.rota == TRotaOperacao::EFrete ? u"Operacao nao encontrada"_s : u"Viagem nao encontrada"_s;
    if (c.comNumero)
        RecusaCodigo(c.rota, naoEncontrada, u"3"_s, false);
    else
        RecusaCodigo(c.rota, indisponivel, u"99"_s, false);
    EXPECT_FALSE(Confirma(dados, &mensagem));
    EXPECT_EQ(mensagem, c.comNumero ? u"O provedor não localizou o CIOT nº %1, declarado antes; nenhuma nova "
                                      u"declaração foi enviada.\r\n"_s.arg(numero)
                                          + naoEncontrada
                                    : u"O provedor não informou o código do CIOT da operação %1, declarada antes; "
                                      u"nenhuma nova declaração foi enviada.\r\n"_s.arg(id)
                                          + indisponivel);
    EXPECT_EQ(Valor(u"SELECT coalesce(numero_ciot, '') || '|' || status FROM ciot"_s), numero + u"|Erro"_s);
    EXPECT_EQ(Declaracoes(c.rota).size(), 1);
    EXPECT_EQ(Consultas(c.rota), 2);
}

INSTANTIATE_TEST_SUITE_P(Rotas, CiotCodigoRecusado,
                         ::testing::Values(TCasoCodigoRecusado{"efrete_com_numero", TRotaOperacao::EFrete, true},
                                           TCasoCodigoRecusado{"efrete_sem_numero", TRotaOperacao::EFrete, false},
                                           TCasoCodigoRecusado{"pamcard_com_numero", TRotaOperacao::Pamcard, true},
                                           TCasoCodigoRecusado{"pamcard_sem_numero", TRotaOperacao::Pamcard, false}),
                         [](const auto &info) { return std::string(info.param.nome); });

// The second workstation of CiotOperacaoUnica.DuasEstacoesEmDoisProcessos and
// CiotOperacaoUnica.SessaoEncerradaAntesDaDeclaracao; nothing in a normal run.
TEST(CiotOperacaoUnicaFilho, Gera)
{
    if (qEnvironmentVariable(kModoEstacaoFilhaCiot).isEmpty())
        GTEST_SKIP() << "só roda como processo filho";
    const auto var = VariavelEstacaoFilha;
    TEstacaoFilhaCiot estacao;
    ASSERT_TRUE(estacao.Conecta());
    const int codmdfe = var("CODMDFE").toInt();
    TCiotDadosViagem d;
    LimparDadosViagem(d);
    d.TpDocumento = u"MDFe"_s;
    d.CodDocumento = codmdfe;
    d.DadosConfirmados = true;
    d.CpfCnpjContratado = u"11222333000181"_s;
    d.RNTRCContratado = u"12345678"_s;
    d.CpfCnpjContratante = u"33444555000166"_s;
    d.Placa = u"ABC1D23"_s;
    d.RNTRCVeiculo = u"12345678"_s;
    d.CodMunOrigem = 3550308;
    d.CodMunDestino = 3304557;
    d.DistanciaKm = 430;
    d.CodNaturezaCarga = u"87089990"_s;
    d.PesoCargaKg = 1250.5;
    d.ValorFrete = 3000;
    TCiotResultado r;
    bool ok = false;
    {
        TqxCiot ciot(0);
        ok = ciot.Gerar(d, r);
    }
    RegistraProvedorCiot(TCiotRota::crANTT, {});
    std::printf("RESULTADO %d %s\n", ok ? 1 : 0, r.Mensagem.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace
