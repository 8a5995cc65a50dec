#include "CiotRotasOperacao.h"

#include "service/cFuncoesModuloCIOT.h"
#include "service/qxCiotOperacaoUnica.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// The manifest's own contractor; kSegundoContratante is the other one.
const QString kContratanteA = u"33444555000166"_s;

// Rows the older code left (no contractor of their own), on a database upgraded from there, and
// what a contractor then gets through the routes.
class CiotContratanteDecidido : public BancoCiotRotasOperacao
{
protected:
    bool Gera(const TCiotDadosViagem &dados, QString *mensagem = nullptr, QString *numero = nullptr)
    {
        TqxCiot ciot(0);
        TCiotResultado r;
        const bool ok = ciot.Gerar(dados, r);
        if (mensagem)
            *mensagem = r.Mensagem;
        if (numero)
            *numero = r.Numero;
        return ok;
    }

    // The manifest's contractors become these documents, in this order.
    void ContratantesDoManifesto(const QStringList &documentos)
    {
        Executa(u"DELETE FROM mdfecontratante WHERE codmdfe = %1"_s.arg(m_mdfe.codmdfe));
        for (const QString &documento : documentos) {
            QString cod = Valor(u"SELECT min(codcontratante) FROM contratante WHERE cnpjcpf = '%1'"_s.arg(documento));
            if (cod == u"NULL"_s)
                cod = Valor(u"INSERT INTO contratante (razaosocialnome, cnpjcpf) VALUES ('Contratante %1', '%1')"
                            u" RETURNING codcontratante"_s.arg(documento));
            Executa(u"INSERT INTO mdfecontratante (codmdfe, codcontratante) VALUES (%1, %2)"_s.arg(m_mdfe.codmdfe)
                        .arg(cod));
        }
    }
    int CodigoContratante(const QString &documento)
    {
        return Valor(u"SELECT min(codcontratante) FROM contratante WHERE cnpjcpf = '%1'"_s.arg(documento)).toInt();
    }

    void PerderDeclaracao(TRotaOperacao rota)
    {
        if (rota == TRotaOperacao::Agencia)
            m_agencia.PerderResposta("DeclaracaoOperacaoTransporte");
        else
            m_efrete.PerderResposta("AdicionarOperacaoTransporte");
    }

    // A declaration of the older code for the contractor, its answer lost when `perdida`: the
    // agency's under the identifier its declaration carries, eFrete's under "MDFe-<manifest>".
    // Its row then is as that code left it once VoltaAoCiotAntigo runs. Returns the row.
    int DeclaracaoAntiga(TRotaOperacao rota, const QString &contratante, bool perdida)
    {
        TCiotDadosViagem dados = DadosOperacao(contratante);
        if (rota == TRotaOperacao::EFrete)
            dados.CodCiotReenvio =
                Valor(
                    u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, ipef_usada, status,"
                    u" cnpjcpf_contratante, id_operacao, ambiente_usado) VALUES ('MDFe', %1, 'IPEF', 'EFRETE', 'Erro',"
                    u" '%2', 'MDFe-%1', 'Homologacao') RETURNING codciot"_s.arg(m_mdfe.codmdfe)
                        .arg(contratante))
                    .toInt();
        if (perdida)
            PerderDeclaracao(rota);
        TqxCiot ciot(0);
        TCiotResultado r;
        EXPECT_EQ(ciot.Gerar(dados, r), !perdida) << r.Mensagem.toStdString();
        return ciot.UltimoCodCiot();
    }

    // The operations the route's peer holds, by identifier: "contractor declared for|number".
    QMap<QString, QString> NoPar(TRotaOperacao rota) const
    {
        static const QRegularExpression agencia(uR"re("CpfCnpjContratante"\s*:\s*"(\d*)")re"_s);
        // The first CpfOuCnpj inside the contractor's group.
        static const QRegularExpression efrete(u"<(?:\\w+:)?Contratante>.*?<(?:\\w+:)?CpfOuCnpj>(\\d*)<"_s);
        QMap<QString, QString> numeros;
        QList<TRequisicaoRecebida> requisicoes;
        QByteArray declaracao;
        if (rota == TRotaOperacao::Agencia) {
            const auto ops = m_agencia.Operacoes();
            for (auto it = ops.cbegin(); it != ops.cend(); ++it)
                numeros.insert(it.key(), it->Numero);
            requisicoes = m_agencia.Requisicoes();
            declaracao = "/DeclaracaoOperacaoTransporte";
        } else {
            for (const auto &op : m_efrete.Operacoes())
                numeros.insert(op.IdCliente, op.Ciot);
            requisicoes = m_efrete.Requisicoes();
            declaracao = "/AdicionarOperacaoTransporte\"";
        }
        QMap<QString, QString> ops;
        for (auto it = numeros.cbegin(); it != numeros.cend(); ++it) {
            QString contratante;
            for (const TRequisicaoRecebida &r : requisicoes) {
                const bool dela = rota == TRotaOperacao::Agencia
                    ? r.Caminho.endsWith(declaracao)
                    : r.Cabecalhos.value("soapaction").endsWith(declaracao);
                const QByteArray id = it.key().toUtf8();
                if (!dela || !r.Corpo.contains(rota == TRotaOperacao::Agencia ? '"' + id + '"' : '>' + id + '<'))
                    continue;
                contratante =
                    (rota == TRotaOperacao::Agencia ? agencia : efrete).match(QString::fromUtf8(r.Corpo)).captured(1);
            }
            ops.insert(it.key(), contratante + u'|' + it.value());
        }
        return ops;
    }
    // The contractors the peer's operations were declared for, in order.
    QStringList ContratantesNoPar(TRotaOperacao rota) const
    {
        QStringList contratantes;
        for (const QString &op : NoPar(rota))
            contratantes << op.section(u'|', 0, 0);
        contratantes.sort();
        return contratantes;
    }
    // The row: "contractor|origin of the contractor|number|status".
    QString Linha(int codciot)
    {
        return Valor(u"SELECT coalesce(cnpjcpf_contratante, '') || '|' || coalesce(origem_contratante, '') || '|' ||"
                     u" coalesce(numero_ciot, '') || '|' || status FROM ciot WHERE codciot = %1"_s.arg(codciot));
    }
    // The server's refusal, empty when the statement ran.
    QString Tenta(const QString &sql)
    {
        QSqlQuery q(Db());
        return q.exec(sql) ? QString() : q.lastError().databaseText();
    }
};

struct TCasoTentativaAntiga
{
    TRotaOperacao rota;
    const char *origem; // what gave the attempt its contractor
};

class CiotTentativaAntiga : public CiotContratanteDecidido, public ::testing::WithParamInterface<TCasoTentativaAntiga>
{ };

// An older attempt for contractor A whose answer was lost, held by the peer; the manifest lists
// A and B. The upgrade makes the attempt A's (the agency: the contractor its declaration names,
// A listed second; eFrete: the manifest's first contractor). B generates first and gets its own
// operation; A's generation then settles its attempt. The peer holds one operation per
// contractor, each declared for it.
TEST_P(CiotTentativaAntiga, PrimeiroAGerarNaoTomaATentativaDoOutro)
{
    const TCasoTentativaAntiga &c = GetParam();
    ConfiguraRotaOperacao(c.rota);
    const QStringList lista = c.rota == TRotaOperacao::Agencia ? QStringList{kSegundoContratante, kContratanteA}
                                                               : QStringList{kContratanteA, kSegundoContratante};
    ContratantesDoManifesto(lista);
    const int tentativa = DeclaracaoAntiga(c.rota, kContratanteA, true);
    ASSERT_GT(tentativa, 0);
    ASSERT_EQ(NoPar(c.rota).size(), 1);
    VoltaAoCiotAntigo();
    AtualizaDoCiotAntigo();
    EXPECT_EQ(Linha(tentativa), kContratanteA + u'|' + QString::fromUtf8(c.origem) + u"||Erro"_s);

    TCiotValidacaoGeracao v = ValidarGeracaoCiot(m_mdfe.codmdfe);
    ASSERT_TRUE(v.PodeGerar) << v.MotivoBloqueio.toStdString();
    EXPECT_EQ(v.CodPrimeiroContratantePendente, CodigoContratante(lista[0]));

    QString mensagem, numeroB, numeroA;
    ASSERT_TRUE(Gera(DadosOperacao(kSegundoContratante), &mensagem, &numeroB)) << mensagem.toStdString();
    EXPECT_EQ(Linha(tentativa), kContratanteA + u'|' + QString::fromUtf8(c.origem) + u"||Erro"_s);
    EXPECT_EQ(ContratantesNoPar(c.rota), (QStringList{kContratanteA, kSegundoContratante}));
    EXPECT_EQ(Valor(u"SELECT cnpjcpf_contratante || '|' || status FROM ciot WHERE numero_ciot = '%1'"_s.arg(numeroB)),
              kSegundoContratante + u"|Gerado"_s);

    ASSERT_TRUE(Gera(DadosOperacao(kContratanteA), &mensagem, &numeroA)) << mensagem.toStdString();
    EXPECT_EQ(Linha(tentativa), kContratanteA + u'|' + QString::fromUtf8(c.origem) + u'|' + numeroA + u"|Gerado"_s);
    const QMap<QString, QString> ops = NoPar(c.rota);
    EXPECT_EQ(ops.size(), 2);
    EXPECT_EQ(ops.values().count(kContratanteA + u'|' + numeroA), 1);
    EXPECT_EQ(ops.values().count(kSegundoContratante + u'|' + numeroB), 1);
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot"_s), u"2"_s);

    v = ValidarGeracaoCiot(m_mdfe.codmdfe);
    EXPECT_FALSE(v.PodeGerar);
    for (const TCiotContratanteValidacao &ct : std::as_const(v.Contratantes))
        EXPECT_EQ(ct.NumeroCiotAtivo, ct.CnpjCpf == kContratanteA ? numeroA : numeroB) << ct.CnpjCpf.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rotas, CiotTentativaAntiga,
                         ::testing::Values(TCasoTentativaAntiga{TRotaOperacao::Agencia, "declaracao"},
                                           TCasoTentativaAntiga{TRotaOperacao::EFrete, "primeiro_contratante"}),
                         [](const auto &info) { return std::string(NomeRotaOperacao(info.param.rota)); });

enum class TMudancaLista { Removido, RemovidoEReadicionado, Reordenado };

struct TCasoCiotAntigo
{
    TRotaOperacao rota;
    TMudancaLista mudanca;
};

std::string NomeCasoCiotAntigo(const ::testing::TestParamInfo<TCasoCiotAntigo> &info)
{
    static const char *const mudancas[] = {"removido", "removido_e_readicionado", "reordenado"};
    return std::string(NomeRotaOperacao(info.param.rota)) + "_" + mudancas[int(info.param.mudanca)];
}

class CiotAntigoEmVigor : public CiotContratanteDecidido, public ::testing::WithParamInterface<TCasoCiotAntigo>
{ };

// An older CIOT in force of contractor A whose responsible document (the issuing company's) is
// no contractor: the upgrade makes it A's, and so it stays whatever becomes of the contractor
// list. B waits for its own CIOT and gets it; A, when on the manifest, is served by its CIOT.
TEST_P(CiotAntigoEmVigor, FicaDoSeuContratanteQualquerQueSejaALista)
{
    const TCasoCiotAntigo &c = GetParam();
    ConfiguraRotaOperacao(c.rota);
    if (c.mudanca == TMudancaLista::Reordenado)
        ContratantesDoManifesto({kContratanteA, kSegundoContratante});
    QString numeroA;
    const int antigo = DeclaracaoAntiga(c.rota, kContratanteA, false);
    ASSERT_GT(antigo, 0);
    numeroA = Valor(u"SELECT numero_ciot FROM ciot WHERE codciot = %1"_s.arg(antigo));
    ASSERT_NE(Valor(u"SELECT cnpjcpf_responsavel FROM ciot WHERE codciot = %1"_s.arg(antigo)), kContratanteA);
    VoltaAoCiotAntigo();
    AtualizaDoCiotAntigo();
    const QString origem = c.rota == TRotaOperacao::Agencia ? u"declaracao"_s : u"primeiro_contratante"_s;
    EXPECT_EQ(Linha(antigo), kContratanteA + u'|' + origem + u'|' + numeroA + u"|Gerado"_s);

    switch (c.mudanca) {
    case TMudancaLista::Removido: ContratantesDoManifesto({kSegundoContratante}); break;
    case TMudancaLista::RemovidoEReadicionado:
        ContratantesDoManifesto({kSegundoContratante});
        ContratantesDoManifesto({kSegundoContratante, kContratanteA});
        break;
    case TMudancaLista::Reordenado: ContratantesDoManifesto({kSegundoContratante, kContratanteA}); break;
    }
    const bool comA = c.mudanca != TMudancaLista::Removido;

    TCiotValidacaoGeracao v = ValidarGeracaoCiot(m_mdfe.codmdfe);
    ASSERT_TRUE(v.PodeGerar) << v.MotivoBloqueio.toStdString();
    EXPECT_EQ(v.CodPrimeiroContratantePendente, CodigoContratante(kSegundoContratante));
    ASSERT_EQ(v.Contratantes.size(), comA ? 2 : 1);
    EXPECT_FALSE(v.Contratantes[0].TemCiotAtivo);
    if (comA) {
        EXPECT_EQ(v.Contratantes[1].NumeroCiotAtivo, numeroA);
    }

    QString mensagem, numeroB;
    if (comA) {
        EXPECT_FALSE(Gera(DadosOperacao(kContratanteA), &mensagem));
        EXPECT_EQ(mensagem,
                  u"O contratante %1 já tem o CIOT %2 (Gerado) neste MDF-e; nenhuma nova operação foi "
                  u"declarada.\r\nPara gerar outro, cancele ou encerre o existente."_s.arg(kContratanteA, numeroA));
    }
    ASSERT_TRUE(Gera(DadosOperacao(kSegundoContratante), &mensagem, &numeroB)) << mensagem.toStdString();
    EXPECT_NE(numeroB, numeroA);
    EXPECT_EQ(Linha(antigo), kContratanteA + u'|' + origem + u'|' + numeroA + u"|Gerado"_s);
    const QMap<QString, QString> ops = NoPar(c.rota);
    EXPECT_EQ(ops.size(), 2);
    EXPECT_EQ(ops.values().count(kContratanteA + u'|' + numeroA), 1);
    EXPECT_EQ(ops.values().count(kSegundoContratante + u'|' + numeroB), 1);

    v = ValidarGeracaoCiot(m_mdfe.codmdfe);
    EXPECT_FALSE(v.PodeGerar);
    EXPECT_EQ(v.Contratantes[0].NumeroCiotAtivo, numeroB);
}

INSTANTIATE_TEST_SUITE_P(Rotas, CiotAntigoEmVigor,
                         ::testing::Values(TCasoCiotAntigo{TRotaOperacao::Agencia, TMudancaLista::Removido},
                                           TCasoCiotAntigo{TRotaOperacao::Agencia,
                                                           TMudancaLista::RemovidoEReadicionado},
                                           TCasoCiotAntigo{TRotaOperacao::Agencia, TMudancaLista::Reordenado},
                                           TCasoCiotAntigo{TRotaOperacao::EFrete, TMudancaLista::Removido},
                                           TCasoCiotAntigo{TRotaOperacao::EFrete, TMudancaLista::RemovidoEReadicionado},
                                           TCasoCiotAntigo{TRotaOperacao::EFrete, TMudancaLista::Reordenado}),
                         NomeCasoCiotAntigo);

// ---- the database's check on the rows the upgrade settled ----

// Older rows of a manifest listing A and B, written as the older code wrote them: an eFrete
// attempt that may have been declared (the manifest's first contractor's) and an agency CIOT in
// force whose declaration names B.
class CiotContratanteDecididoBanco : public CiotContratanteDecidido
{
protected:
    void SetUp() override
    {
        CiotContratanteDecidido::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ContratantesDoManifesto({kContratanteA, kSegundoContratante});
        VoltaAoCiotAntigo();
    }
    int LinhaAntiga(const QString &valores)
    {
        return Valor(u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, ipef_usada, status, numero_ciot,"
                     u" cnpjcpf_responsavel, request_payload) VALUES ('MDFe', %1, %2) RETURNING codciot"_s
                         .arg(m_mdfe.codmdfe)
                         .arg(valores))
            .toInt();
    }
    QString Funcao(const QString &funcao, const QString &contratante)
    {
        return Valor(u"SELECT %1('MDFe', %2, '%3')"_s.arg(funcao).arg(m_mdfe.codmdfe).arg(contratante));
    }
    QString NovaViva(const QString &contratante)
    {
        return Tenta(u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, status, id_operacao,"
                     u" cnpjcpf_contratante) VALUES ('MDFe', %1, 'IPEF', 'Pendente', 'MDFe-%1-novo-%2', '%2')"_s
                         .arg(m_mdfe.codmdfe)
                         .arg(contratante));
    }
    static QString Recusa(const QString &contratante)
    {
        return u"já tem uma operação de CIOT em vigor ou pendente para o contratante %1; uma segunda não é "
               u"registrada."_s.arg(contratante);
    }
};

// An UPDATE that moves an older live row to a contractor who already has a live row is refused;
// the row stays its contractor's and may go on changing.
TEST_F(CiotContratanteDecididoBanco, MoverLinhaAntigaParaQuemTemOperacaoRecusado)
{
    const int tentativa = LinhaAntiga(u"'IPEF', 'EFRETE', 'Erro', NULL, NULL, NULL"_s);
    const int ciotB = LinhaAntiga(u"'ANTT', NULL, 'Gerado', '778899001122', '11222333000181',"
                                  u" '{\"DataDeclaracao\":\"2025-03-01T10:00:00\",\"IdOperacaoTransporte\":\"OP1\","
                                  u"\"CpfCnpjContratante\":\"55666777000188\"}'"_s);
    AtualizaDoCiotAntigo();
    EXPECT_EQ(Linha(tentativa), kContratanteA + u"|primeiro_contratante||Erro"_s);
    EXPECT_EQ(Linha(ciotB), kSegundoContratante + u"|declaracao|778899001122|Gerado"_s);

    // Each to the other's contractor.
    for (const int linha : {tentativa, ciotB}) {
        const QString para = linha == tentativa ? kSegundoContratante : kContratanteA;
        const QString recusa =
            Tenta(u"UPDATE ciot SET cnpjcpf_contratante = '%1' WHERE codciot = %2"_s.arg(para).arg(linha));
        EXPECT_TRUE(recusa.contains(Recusa(para))) << linha << ": " << recusa.toStdString();
    }
    EXPECT_EQ(Linha(tentativa), kContratanteA + u"|primeiro_contratante||Erro"_s);
    EXPECT_EQ(Tenta(u"UPDATE ciot SET mensagem_retorno = 'sem resposta' WHERE codciot = %1"_s.arg(tentativa)),
              QString());
    EXPECT_EQ(Tenta(u"UPDATE ciot SET status = 'Retificado' WHERE codciot = %1"_s.arg(ciotB)), QString());
}

// An older attempt beside an older external CIOT in force whose responsible document is B: the
// attempt is A's operation (its generation sends it again) and B's CIOT is the external one; B
// has no live operation for the attempt to stand for.
TEST_F(CiotContratanteDecididoBanco, TentativaAntigaAoLadoDeExternoDoSegundo)
{
    const int tentativa = LinhaAntiga(u"'IPEF', 'EFRETE', 'Erro', NULL, NULL, NULL"_s);
    const int externo = LinhaAntiga(u"'Externo', 'eFrete', 'Gerado', '123456789012', '55666777000188', NULL"_s);
    AtualizaDoCiotAntigo();
    EXPECT_EQ(Linha(tentativa), kContratanteA + u"|primeiro_contratante||Erro"_s);
    EXPECT_EQ(Linha(externo), kSegundoContratante + u"|responsavel|123456789012|Gerado"_s);

    EXPECT_EQ(Funcao(u"ciot_operacao_do_contratante"_s, kContratanteA), QString::number(tentativa));
    EXPECT_EQ(Funcao(u"ciot_operacao_do_contratante"_s, kSegundoContratante), u"NULL"_s);
    EXPECT_EQ(Funcao(u"ciot_em_vigor_do_contratante"_s, kContratanteA), u"NULL"_s);
    EXPECT_EQ(Funcao(u"ciot_em_vigor_do_contratante"_s, kSegundoContratante), QString::number(externo));
    EXPECT_TRUE(NovaViva(kContratanteA).contains(Recusa(kContratanteA)));

    const TCiotValidacaoGeracao v = ValidarGeracaoCiot(m_mdfe.codmdfe);
    ASSERT_TRUE(v.PodeGerar) << v.MotivoBloqueio.toStdString();
    ASSERT_EQ(v.Contratantes.size(), 2);
    EXPECT_FALSE(v.Contratantes[0].TemCiotAtivo);
    EXPECT_EQ(v.Contratantes[1].NumeroCiotAtivo, u"123456789012"_s);
    const std::unique_ptr<TCiot> operacao = OperacaoVivaCiot(u"MDFe"_s, m_mdfe.codmdfe, kContratanteA, 0);
    ASSERT_NE(operacao, nullptr);
    EXPECT_EQ(operacao->Codciot, tentativa);
}

// An older external CIOT whose responsible document is no contractor of the manifest: the upgrade
// makes it that document's, not the manifest's first contractor's, who still waits for its CIOT
// and gets it.
TEST_F(CiotContratanteDecididoBanco, ExternoAntigoDeQuemNaoEContratante)
{
    const QString alheio = u"99888777000166"_s;
    const int externo = LinhaAntiga(u"'Externo', 'eFrete', 'Gerado', '123456789012', '%1', NULL"_s.arg(alheio));
    AtualizaDoCiotAntigo();
    EXPECT_EQ(Linha(externo), alheio + u"|responsavel|123456789012|Gerado"_s);

    const TCiotValidacaoGeracao v = ValidarGeracaoCiot(m_mdfe.codmdfe);
    ASSERT_TRUE(v.PodeGerar) << v.MotivoBloqueio.toStdString();
    ASSERT_EQ(v.Contratantes.size(), 2);
    EXPECT_FALSE(v.Contratantes[0].TemCiotAtivo);
    EXPECT_FALSE(v.Contratantes[1].TemCiotAtivo);
    EXPECT_EQ(v.CodPrimeiroContratantePendente, CodigoContratante(kContratanteA));
    ConfiguraRotaOperacao(TRotaOperacao::EFrete);
    QString mensagem, numero;
    ASSERT_TRUE(Gera(DadosOperacao(kContratanteA), &mensagem, &numero)) << mensagem.toStdString();
    EXPECT_EQ(Valor(u"SELECT cnpjcpf_contratante FROM ciot WHERE numero_ciot = '%1'"_s.arg(numero)), kContratanteA);
    EXPECT_EQ(Linha(externo), alheio + u"|responsavel|123456789012|Gerado"_s);
}

// An older database holding, for contractor A, both the program's CIOT in force and a later one
// recorded as external: every refusal names the program's (the one the program can cancel), and
// no other operation is declared or recorded for A.
TEST_F(CiotContratanteDecididoBanco, ProgramaEExternoEmVigorRecusaNomeiaODoPrograma)
{
    const int programa = LinhaAntiga(u"'ANTT', NULL, 'Gerado', '778899001122', '11222333000181',"
                                     u" '{\"DataDeclaracao\":\"2025-03-01T10:00:00\",\"IdOperacaoTransporte\":\"OP1\","
                                     u"\"CpfCnpjContratante\":\"33444555000166\"}'"_s);
    const int externo = LinhaAntiga(u"'Externo', 'eFrete', 'Gerado', '123456789012', '33444555000166', NULL"_s);
    AtualizaDoCiotAntigo();
    EXPECT_EQ(Linha(programa), kContratanteA + u"|declaracao|778899001122|Gerado"_s);
    EXPECT_EQ(Linha(externo), kContratanteA + u"|responsavel|123456789012|Gerado"_s);

    EXPECT_EQ(Funcao(u"ciot_em_vigor_do_contratante"_s, kContratanteA), QString::number(programa));
    const TCiotValidacaoGeracao v = ValidarGeracaoCiot(m_mdfe.codmdfe);
    ASSERT_EQ(v.Contratantes.size(), 2);
    EXPECT_EQ(v.Contratantes[0].NumeroCiotAtivo, u"778899001122"_s);

    ConfiguraRotaOperacao(TRotaOperacao::Agencia);
    QString mensagem;
    EXPECT_FALSE(Gera(DadosOperacao(kContratanteA), &mensagem));
    EXPECT_EQ(mensagem, u"O contratante %1 já tem o CIOT 778899001122 (Gerado) neste MDF-e; nenhuma nova operação foi "
                        u"declarada.\r\nPara gerar outro, cancele ou encerre o existente."_s.arg(kContratanteA));
    EXPECT_TRUE(m_agencia.Requisicoes().isEmpty());

    TCiot outro;
    outro.Tipo_documento = u"MDFe"_s;
    outro.Cod_documento = m_mdfe.codmdfe;
    outro.Rota_usada = u"Externo"_s;
    outro.Numero_ciot = u"223456789012"_s;
    outro.Cnpjcpf_responsavel = kContratanteA;
    outro.Cnpjcpf_contratante = kContratanteA;
    outro.Status = u"Gerado"_s;
    QString motivo;
    EXPECT_FALSE(RegistrarCiotExterno(outro, 1000, motivo));
    EXPECT_EQ(motivo, u"O contratante %1 já tem o CIOT 778899001122 (Gerado) neste MDF-e; o CIOT 223456789012 não foi "
                      u"registrado.\r\nPara registrar outro, cancele ou encerre o existente."_s.arg(kContratanteA));
    EXPECT_TRUE(NovaViva(kContratanteA).contains(Recusa(kContratanteA)));
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot"_s), u"2"_s);
}

// Two sessions insert a live row for one document and contractor; the first inside a transaction
// still open. The second waits for it and is refused once it commits.
TEST_F(CiotContratanteDecidido, DuasSessoesUmaEmTransacaoAberta)
{
    const QString insere = u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, status, id_operacao,"
                           u" cnpjcpf_contratante) VALUES ('MDFe', %1, 'IPEF', 'Pendente', 'MDFe-%1-%2', '%3')"_s;
    QSqlDatabase primeira = Db();
    ASSERT_TRUE(primeira.transaction());
    QSqlQuery q(primeira);
    ASSERT_TRUE(q.exec(insere.arg(m_mdfe.codmdfe).arg(1).arg(kContratanteA))) << q.lastError().text().toStdString();

    std::atomic<bool> terminou = false;
    QString recusa = u"(não rodou)"_s;
    const ServidorTeste servidor = Banco().Servidor();
    const QString banco = Banco().Nome();
    std::thread segunda([&] {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(servidor.Driver(), u"segunda_sessao"_s);
            db.setHostName(servidor.host);
            db.setPort(servidor.porta);
            db.setUserName(servidor.usuario);
            db.setPassword(servidor.senha);
            db.setDatabaseName(banco);
            if (db.open()) {
                QSqlQuery s(db);
                s.exec(u"SET lock_timeout = '20s'"_s);
                recusa = s.exec(insere.arg(m_mdfe.codmdfe).arg(2).arg(kContratanteA)) ? QString()
                                                                                      : s.lastError().databaseText();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(u"segunda_sessao"_s);
        terminou = true;
    });
    // The second session waits on the first one's lock of the document.
    bool esperou = false;
    {
        QSqlDatabase observa = QSqlDatabase::addDatabase(servidor.Driver(), u"observa_sessao"_s);
        observa.setHostName(servidor.host);
        observa.setPort(servidor.porta);
        observa.setUserName(servidor.usuario);
        observa.setPassword(servidor.senha);
        observa.setDatabaseName(banco);
        EXPECT_TRUE(observa.open()) << observa.lastError().text().toStdString();
        QSqlQuery s(observa);
        for (int i = 0; i < 400 && !terminou && !esperou; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            esperou = s.exec(u"SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND NOT granted"_s) && s.next()
                && s.value(0).toInt() > 0;
        }
        s.finish();
        observa.close();
    }
    QSqlDatabase::removeDatabase(u"observa_sessao"_s);
    EXPECT_TRUE(esperou);
    ASSERT_TRUE(primeira.commit());
    segunda.join();
    EXPECT_TRUE(recusa.contains(u"já tem uma operação de CIOT em vigor ou pendente para o contratante "
                                u"33444555000166"_s))
        << recusa.toStdString();
    EXPECT_EQ(Valor(u"SELECT string_agg(id_operacao, ',') FROM ciot"_s), u"MDFe-%1-1"_s.arg(m_mdfe.codmdfe));
}

} // namespace
