#include "../DadosViagemTeste.h"
#include "CiotRotasFixture.h"

#include "util/Relogio.h"

#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

enum class TRotaLegado { Agencia, EFrete, Pamcard };

// Rows as the older code left them, and later years, through the facade on each route: the
// real providers and the fake peers over mutual TLS.
class CiotLegado : public BancoCiotRotas
{
protected:
    void SetUp() override
    {
        BancoCiot::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        PreparaRotas(kBridgeSequencial);
    }

    void ConfiguraLegado(TRotaLegado rota)
    {
        ConfiguraRotaCiot(rota == TRotaLegado::Agencia ? u"ANTT"_s : u"IPEF"_s,
                          rota == TRotaLegado::EFrete        ? u"EFRETE"_s
                              : rota == TRotaLegado::Pamcard ? u"PAMCARD"_s
                                                             : u"Nenhum"_s);
    }

    TCiotDadosViagem DadosLegado() const
    {
        return DadosViagemTeste(m_mdfe.codmdfe, m_mdfe.codcidadeCarrega, m_mdfe.codcidadeDescarga);
    }

    QList<TRequisicaoRecebida> RequisicoesLegado(TRotaLegado rota) const
    {
        return rota == TRotaLegado::Agencia ? m_agencia.Requisicoes()
            : rota == TRotaLegado::EFrete   ? m_efrete.Requisicoes()
                                            : m_pamcard.Requisicoes();
    }
    static QByteArray DeclaracaoLegado(TRotaLegado rota)
    {
        return rota == TRotaLegado::Agencia ? "DeclaracaoOperacaoTransporte"
            : rota == TRotaLegado::EFrete   ? "AdicionarOperacaoTransporte"
                                            : "InsertFreightContract";
    }
    // Declarations the route's fake received.
    int DeclaracoesLegado(TRotaLegado rota) const
    {
        int n = 0;
        const QByteArray op = DeclaracaoLegado(rota);
        for (const TRequisicaoRecebida &r : RequisicoesLegado(rota))
            n += rota == TRotaLegado::Agencia ? r.Caminho.endsWith("/" + op)
                : rota == TRotaLegado::EFrete ? r.Cabecalhos.value("soapaction").endsWith("/" + op + "\"")
                                              : r.Corpo.contains("<context>" + op + "</context>");
        return n;
    }
    // Every operation the route's fake holds: identifier -> "number state".
    QMap<QString, QString> OperacoesLegado(TRotaLegado rota) const
    {
        const auto estado = [](bool cancelado, bool encerrado) {
            return cancelado ? u"Cancelado"_s : encerrado ? u"Encerrado"_s : u"Gerado"_s;
        };
        QMap<QString, QString> ops;
        if (rota == TRotaLegado::Agencia) {
            for (auto it = m_agencia.Operacoes().cbegin(), fim = m_agencia.Operacoes().cend(); it != fim; ++it)
                ops.insert(it.key(), it->Numero + u' ' + estado(it->Cancelada, it->Encerrada));
        } else if (rota == TRotaLegado::EFrete) {
            for (const auto &op : m_efrete.Operacoes())
                ops.insert(op.IdCliente, op.Ciot + u' ' + estado(op.Cancelada, op.Encerrada));
        } else {
            for (const auto &c : m_pamcard.Contratos())
                ops.insert(c.IdCliente, c.Ciot + u' ' + estado(c.Cancelado, c.Encerrado));
        }
        return ops;
    }
    QString ColunaLegado(const QString &coluna, int codciot)
    {
        return Valor(u"SELECT coalesce(%1::text, '') FROM ciot WHERE codciot = %2"_s.arg(coluna).arg(codciot));
    }
    bool GerarLegado(const TCiotDadosViagem &dados, QString *mensagem = nullptr)
    {
        TqxCiot ciot(0);
        TCiotResultado r;
        const bool ok = ciot.Gerar(dados, r);
        if (mensagem)
            *mensagem = r.Mensagem;
        return ok;
    }
    void PerderDeclaracao(TRotaLegado rota)
    {
        if (rota == TRotaLegado::Agencia)
            m_agencia.PerderResposta(DeclaracaoLegado(rota));
        else if (rota == TRotaLegado::EFrete)
            m_efrete.PerderResposta(DeclaracaoLegado(rota));
        else
            m_pamcard.PerderResposta(QString::fromUtf8(DeclaracaoLegado(rota)));
    }
    // What the older code kept of an attempt: no identifier, none of the access data, no
    // moment of its declaration.
    void ComoOCodigoAntigo(int codciot)
    {
        Executa(u"UPDATE ciot SET id_operacao = NULL, ambiente_usado = NULL, usuario_usado = NULL,"
                u" certificado_usado = NULL, url_usada = NULL, data_declaracao = NULL WHERE codciot = %1"_s.arg(
                    codciot));
    }

    // An attempt of the older code whose declaration reached the peer and whose answer was
    // lost: the agency's under the identifier its stored declaration holds, eFrete's and
    // Pamcard's under "MDFe-<manifest>". Returns the row.
    int TentativaAntigaDeclarada(TRotaLegado rota)
    {
        TCiotDadosViagem dados = DadosLegado();
        if (rota != TRotaLegado::Agencia) {
            // The row names the older identifier, so the declaration the fake keeps is under it.
            dados.CodCiotReenvio =
                Valor(u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, ipef_usada, status,"
                      u" cnpjcpf_contratante, id_operacao, ambiente_usado) VALUES ('MDFe', %1, 'IPEF', '%2', 'Erro',"
                      u" '33444555000166', 'MDFe-%1', 'Homologacao') RETURNING codciot"_s.arg(m_mdfe.codmdfe)
                          .arg(rota == TRotaLegado::EFrete ? u"EFRETE"_s : u"PAMCARD"_s))
                    .toInt();
        }
        PerderDeclaracao(rota);
        TqxCiot ciot(0);
        TCiotResultado r;
        EXPECT_FALSE(ciot.Gerar(dados, r));
        const int cod = ciot.UltimoCodCiot();
        EXPECT_EQ(ColunaLegado(u"status"_s, cod), u"Erro"_s);
        EXPECT_EQ(ColunaLegado(u"numero_ciot"_s, cod), QString());
        EXPECT_EQ(DeclaracoesLegado(rota), 1);
        ComoOCodigoAntigo(cod);
        return cod;
    }
    // An attempt of the older code that failed before its declaration left.
    int TentativaAntigaNaoDeclarada(TRotaLegado rota)
    {
        return Valor(u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, ipef_usada, status,"
                     u" cnpjcpf_contratante, mensagem_retorno) VALUES ('MDFe', %1, 'IPEF', '%2', 'Erro',"
                     u" '33444555000166', 'Falha no login') RETURNING codciot"_s.arg(m_mdfe.codmdfe)
                         .arg(rota == TRotaLegado::EFrete ? u"EFRETE"_s : u"PAMCARD"_s))
            .toInt();
    }
};

struct TCasoLegado
{
    const char *nome;
    TRotaLegado rota;
    bool declarada; // the older code's declaration reached the peer
};

class CiotLegadoRota : public CiotLegado, public ::testing::WithParamInterface<TCasoLegado>
{ };

// A "Erro" row the older code wrote (no identifier, no number), retried after the route setting
// changed: a first retry is refused before anything leaves, and the row keeps its route and
// what identifies its declaration; the next one looks the older identifier up on the row's own
// route and provider before declaring anything. The peer ends with one operation, whose number
// and state the row shows.
TEST_P(CiotLegadoRota, TentativaAntigaSemIdentificador)
{
    const TCasoLegado &c = GetParam();
    ConfiguraLegado(c.rota);
    TCiotDadosViagem dados = DadosLegado();
    dados.CodCiotReenvio = c.declarada ? TentativaAntigaDeclarada(c.rota) : TentativaAntigaNaoDeclarada(c.rota);
    ASSERT_GT(dados.CodCiotReenvio, 0);
    const QString idAgencia = c.rota == TRotaLegado::Agencia ? OperacoesLegado(c.rota).firstKey() : QString();
    const QString rotaAntes = ColunaLegado(u"rota_usada"_s, dados.CodCiotReenvio) + u'/'
        + ColunaLegado(u"ipef_usada"_s, dados.CodCiotReenvio);

    // The setting names another route and provider now.
    ConfiguraLegado(c.rota == TRotaLegado::Agencia ? TRotaLegado::EFrete : TRotaLegado::Agencia);
    const TRotaLegado outra = c.rota == TRotaLegado::Agencia ? TRotaLegado::EFrete : TRotaLegado::Agencia;
    // Refused before sending: the agency's certificate is missing, eFrete refuses the login,
    // Pamcard has no token.
    if (c.rota == TRotaLegado::Agencia)
        Executa(u"UPDATE ciot_configuracao SET certificado_numserie = ''"_s);
    else if (c.rota == TRotaLegado::EFrete)
        m_efrete.Resultado("Login", TEFreteFalso::Recusa("Usuario ou senha invalidos", "3"));
    else
        Executa(u"UPDATE ciot_configuracao SET token = ''"_s);
    const qsizetype antes = RequisicoesLegado(c.rota).size();
    QString mensagem;
    EXPECT_FALSE(GerarLegado(dados, &mensagem));
    EXPECT_EQ(ColunaLegado(u"status"_s, dados.CodCiotReenvio), u"Erro"_s);
    EXPECT_EQ(ColunaLegado(u"mensagem_retorno"_s, dados.CodCiotReenvio), mensagem);
    EXPECT_EQ(ColunaLegado(u"rota_usada"_s, dados.CodCiotReenvio) + u'/'
                  + ColunaLegado(u"ipef_usada"_s, dados.CodCiotReenvio),
              rotaAntes);
    if (c.rota == TRotaLegado::Agencia) {
        // Nothing left; the identifier the stored declaration held is the row's own now.
        EXPECT_EQ(RequisicoesLegado(c.rota).size(), antes);
        EXPECT_EQ(ColunaLegado(u"id_operacao"_s, dados.CodCiotReenvio), idAgencia);
    } else if (c.rota == TRotaLegado::EFrete) {
        EXPECT_EQ(RequisicoesLegado(c.rota).size(), antes + 1); // the login alone
    } else {
        EXPECT_EQ(RequisicoesLegado(c.rota).size(), antes);
    }
    EXPECT_EQ(DeclaracoesLegado(c.rota), c.declarada ? 1 : 0);

    Executa(u"UPDATE ciot_configuracao SET certificado_numserie = '%1', token = 'tok-fixo'"_s.arg(
        TPkiTeste::Instancia().SerieCliente));
    ASSERT_TRUE(GerarLegado(dados, &mensagem)) << mensagem.toStdString();

    EXPECT_EQ(DeclaracoesLegado(c.rota), 1);
    EXPECT_TRUE(RequisicoesLegado(outra).isEmpty());
    const QMap<QString, QString> ops = OperacoesLegado(c.rota);
    ASSERT_EQ(ops.size(), 1);
    const QString esperado = c.rota == TRotaLegado::Agencia ? idAgencia
        : c.declarada ? u"MDFe-%1"_s.arg(m_mdfe.codmdfe)
                      // not held under the older identifier: declared under one of the row's own
                      : u"MDFe-%1-%2"_s.arg(m_mdfe.codmdfe).arg(dados.CodCiotReenvio);
    EXPECT_EQ(ops.firstKey(), esperado);
    EXPECT_EQ(ColunaLegado(u"numero_ciot"_s, dados.CodCiotReenvio) + u' '
                  + ColunaLegado(u"status"_s, dados.CodCiotReenvio),
              ops.first());
    EXPECT_EQ(ColunaLegado(u"rota_usada"_s, dados.CodCiotReenvio) + u'/'
                  + ColunaLegado(u"ipef_usada"_s, dados.CodCiotReenvio),
              rotaAntes);
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot"_s), u"1"_s);
}

// The same rows looked up from a CIOT list (Consultar) instead of sent again: the older
// identifier is asked for on the row's own route, nothing is declared, and the row takes what
// the peer holds.
TEST_P(CiotLegadoRota, TentativaAntigaConsultada)
{
    const TCasoLegado &c = GetParam();
    ConfiguraLegado(c.rota);
    const int cod = c.declarada ? TentativaAntigaDeclarada(c.rota) : TentativaAntigaNaoDeclarada(c.rota);
    ConfiguraLegado(c.rota == TRotaLegado::Agencia ? TRotaLegado::Pamcard : TRotaLegado::Agencia);
    TCiotResultado r;
    {
        TqxCiot ciot(0);
        EXPECT_EQ(ciot.ConsultarTentativa(cod, r), c.declarada) << r.Mensagem.toStdString();
    }
    EXPECT_EQ(DeclaracoesLegado(c.rota), c.declarada ? 1 : 0);
    const QMap<QString, QString> ops = OperacoesLegado(c.rota);
    if (c.declarada) {
        ASSERT_EQ(ops.size(), 1);
        EXPECT_EQ(ColunaLegado(u"numero_ciot"_s, cod) + u' ' + ColunaLegado(u"status"_s, cod), ops.first());
    } else {
        EXPECT_TRUE(ops.isEmpty());
        EXPECT_EQ(ColunaLegado(u"numero_ciot"_s, cod) + u' ' + ColunaLegado(u"status"_s, cod), u" Erro"_s);
        EXPECT_TRUE(r.Mensagem.contains(u"não registrou a operação MDFe-%1:"_s.arg(m_mdfe.codmdfe)))
            << r.Mensagem.toStdString();
    }
    EXPECT_EQ(ColunaLegado(u"mensagem_retorno"_s, cod), r.Mensagem);
}

INSTANTIATE_TEST_SUITE_P(Rotas, CiotLegadoRota,
                         ::testing::Values(TCasoLegado{"agencia", TRotaLegado::Agencia, true},
                                           TCasoLegado{"efrete", TRotaLegado::EFrete, true},
                                           TCasoLegado{"pamcard", TRotaLegado::Pamcard, true},
                                           TCasoLegado{"efrete_nao_declarada", TRotaLegado::EFrete, false},
                                           TCasoLegado{"pamcard_nao_declarada", TRotaLegado::Pamcard, false}),
                         [](const auto &info) { return std::string(info.param.nome); });

QDateTime DiaLegado(int ano, int mes, int dia)
{
    return QDateTime(QDate(ano, mes, dia), QTime(10, 0), QTimeZone("America/Sao_Paulo"));
}

// A CIOT declared at the end of one year and retified in the next (a row of this version, and
// one from before the declaration's moment was kept): the cancellation whose answer is lost is
// sent again, refused by the agency (it is cancelled there), and settled by the query of the
// year it was declared in, not the retification's.
TEST_F(CiotLegado, AgenciaRetificadaNoAnoSeguinteCancelamentoPerdido)
{
    for (const bool anterior : {false, true}) {
        SCOPED_TRACE(anterior ? "row from before the moment was kept" : "row of this version");
        Executa(u"DELETE FROM ciot"_s);
        ConfiguraLegado(TRotaLegado::Agencia);
        DefineRelogio([] { return DiaLegado(2026, 12, 30); });
        QString numero;
        int cod = 0;
        {
            TqxCiot ciot(0);
            TCiotResultado r;
            ASSERT_TRUE(ciot.Gerar(DadosLegado(), r)) << r.Mensagem.toStdString();
            numero = r.Numero;
            cod = ciot.UltimoCodCiot();
        }
        if (anterior)
            Executa(u"UPDATE ciot SET data_declaracao = NULL WHERE codciot = %1"_s.arg(cod));
        DefineRelogio([] { return DiaLegado(2027, 1, 5); });
        {
            TqxCiot ciot(0);
            TCiotResultado r;
            ASSERT_TRUE(ciot.Retificar(DadosLegado(), numero, r)) << r.Mensagem.toStdString();
        }
        EXPECT_EQ(ColunaLegado(u"status"_s, cod), u"Retificado"_s);
        EXPECT_TRUE(ColunaLegado(u"request_payload"_s, cod).contains(u"\"DataDeclaracao\":\"2027-01-05"_s));
        m_agencia.PerderResposta("CancelamentoOperacaoTransporte");
        {
            TqxCiot ciot(0);
            TCiotResultado r;
            EXPECT_FALSE(ciot.Cancelar(u"MDFe"_s, m_mdfe.codmdfe, numero, u"Frete desfeito"_s, r));
        }
        EXPECT_EQ(ColunaLegado(u"status"_s, cod), u"Retificado"_s);
        const qsizetype antes = m_agencia.Requisicoes().size();
        TqxCiot ciot(0);
        TCiotResultado r;
        EXPECT_TRUE(ciot.Cancelar(u"MDFe"_s, m_mdfe.codmdfe, numero, u"Frete desfeito"_s, r))
            << r.Mensagem.toStdString();
        QStringList consultas;
        for (const TRequisicaoRecebida &req : m_agencia.Requisicoes().mid(antes))
            if (req.Caminho.endsWith("/ConsultarCIOTGerado"))
                consultas << QString::fromUtf8(req.Corpo);
        ASSERT_EQ(consultas.size(), 1);
        EXPECT_TRUE(consultas.first().contains(u"\"AnoDeclaracao\":2026"_s)) << consultas.first().toStdString();
        const QMap<QString, QString> ops = OperacoesLegado(TRotaLegado::Agencia);
        ASSERT_EQ(ops.size(), anterior ? 2 : 1);
        EXPECT_EQ(ops.last(), numero + u" Cancelado"_s);
        EXPECT_EQ(ColunaLegado(u"numero_ciot"_s, cod) + u' ' + ColunaLegado(u"status"_s, cod), ops.last());
        EXPECT_EQ(ColunaLegado(u"justificativa"_s, cod), u"Frete desfeito"_s);
    }
}

} // namespace
