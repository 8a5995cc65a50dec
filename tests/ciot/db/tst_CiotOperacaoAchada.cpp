#include "CiotNumeroDocumento.h"

#include "ConexaoTeste.h"
#include "Controller.Ciot.h"
#include "EsperaNaFrente.h"
#include "db/TravaSessao.h"
#include "motor/qxMDFe.h"
#include "util/Relogio.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// An operation a provider says it holds, judged on every path that finds one: a generation's
// re-send, Excluir and Consultar, on each route against the fake peers.
class CiotOperacaoAchada : public CiotNumeroDocumento
{
protected:
    // What the lookup is sent as on the route.
    static QByteArray Consulta(TRotaOperacao rota)
    {
        return rota == TRotaOperacao::Agencia ? "ConsultarCIOTGerado"
            : rota == TRotaOperacao::EFrete   ? "ObterCodigoIdentificacaoOperacaoTransportePorIdOperacaoCliente"
                                            : "FindFreightContract";
    }
    static QString ProvedorAchado(TRotaOperacao rota)
    {
        return rota == TRotaOperacao::Agencia ? u"A ANTT"_s
            : rota == TRotaOperacao::EFrete   ? u"O provedor EFRETE"_s
                                            : u"O provedor PAMCARD"_s;
    }
    // The operations the route's peer holds: identifier -> "number state".
    QMap<QString, QString> NoParAchado(TRotaOperacao rota) const
    {
        QMap<QString, QString> ops;
        if (rota == TRotaOperacao::Agencia) {
            const auto todas = m_agencia.Operacoes();
            for (auto it = todas.cbegin(); it != todas.cend(); ++it)
                ops.insert(it.key(), it->Numero + u' ' + NoPar(rota, it->Numero));
        } else if (rota == TRotaOperacao::EFrete) {
            for (const auto &op : m_efrete.Operacoes())
                ops.insert(op.IdCliente, op.Ciot + u' ' + NoPar(rota, op.Ciot));
        } else {
            for (const auto &c : m_pamcard.Contratos())
                ops.insert(c.IdCliente, c.Ciot + u' ' + NoPar(rota, c.Ciot));
        }
        return ops;
    }
    // An attempt the older code left beside its CIOT: "Erro", no number, none of what later
    // versions keep; the agency's stores the declaration it sent (requisicao).
    int TentativaAntiga(int ciot, const QString &requisicao)
    {
        return Valor(u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, ipef_usada, status,"
                     u" mensagem_retorno, request_payload) SELECT tipo_documento, cod_documento, rota_usada,"
                     u" ipef_usada, 'Erro', 'Tempo esgotado', nullif('%1', '') FROM ciot WHERE codciot = %2"
                     u" RETURNING codciot"_s.arg(QString(requisicao).replace(u"'"_s, u"''"_s))
                         .arg(ciot))
            .toInt();
    }
};

enum class TFimAntigo { Cancelado, Encerrado };

struct TCasoTerminada
{
    const char *nome;
    TRotaOperacao rota;
    TFimAntigo fim;
    bool comLinhaDoCiot; // the CIOT's own row is still there
};

class CiotOperacaoTerminada : public CiotOperacaoAchada, public ::testing::WithParamInterface<TCasoTerminada>
{ };

// The older code's CIOT of the manifest (eFrete and Pamcard under "MDFe-<manifest>", the agency
// under the identifier its declaration holds), then cancelled or closed, and an older failed
// attempt still in "Erro". Generating again finds the ended operation under the older
// identifier: it is written with its state, never "Gerado", and a new operation is declared
// under a fresh identifier; the ended number never comes back as the generation's.
TEST_P(CiotOperacaoTerminada, ReenvioDeclaraUmaNovaOperacao)
{
    const TCasoTerminada &c = GetParam();
    ConfiguraRotaOperacao(c.rota);
    const QString estado = c.fim == TFimAntigo::Cancelado ? u"Cancelado"_s : u"Encerrado"_s;
    const QString estadoTexto = c.fim == TFimAntigo::Cancelado ? u"cancelado"_s : u"encerrado"_s;
    TCiotDadosViagem dados = DadosNumero();
    const int ciot = GeraComoOCodigoAntigo(c.rota, dados);
    const QString antigo = Coluna(u"numero_ciot"_s, ciot);
    ASSERT_FALSE(antigo.isEmpty());
    const QString declaracao = c.rota == TRotaOperacao::Agencia ? Coluna(u"request_payload"_s, ciot) : QString();
    const QStringList ditos = c.fim == TFimAntigo::Cancelado ? Cancela(ciot) : Encerra(ciot);
    ASSERT_EQ(Coluna(u"status"_s, ciot), estado) << ditos.join(u"\n"_s).toStdString();
    const QString idAntigo = NoParAchado(c.rota).firstKey();
    const int tentativa = TentativaAntiga(ciot, declaracao);
    if (!c.comLinhaDoCiot)
        Executa(u"DELETE FROM ciot WHERE codciot = %1"_s.arg(ciot));
    // The rows as the older code left them, then upgraded.
    VoltaAoCiotAntigo();
    AtualizaDoCiotAntigo();

    dados.CodCiotReenvio = tentativa;
    TqxCiot servico(0);
    TCiotResultado r;
    ASSERT_TRUE(servico.Gerar(dados, r)) << r.Mensagem.toStdString();
    const QString novo = r.Numero.trimmed();
    EXPECT_NE(novo, antigo);
    const QMap<QString, QString> ops = NoParAchado(c.rota);
    ASSERT_EQ(ops.size(), 2) << QStringList(ops.values()).join(u","_s).toStdString();
    EXPECT_EQ(ops.value(idAntigo), antigo + u' ' + estado);
    QString idNovo;
    for (auto it = ops.cbegin(); it != ops.cend(); ++it)
        if (it.key() != idAntigo)
            idNovo = it.key();
    EXPECT_EQ(ops.value(idNovo), novo + u" Gerado"_s);

    // The attempt that is the CIOT's own row's operation goes on as the new one; one that took
    // the ended number keeps it, and the new operation has a row of its own.
    const int linhaNova = c.comLinhaDoCiot ? tentativa : servico.UltimoCodCiot();
    EXPECT_EQ(Coluna(u"numero_ciot"_s, linhaNova) + u'|' + Coluna(u"status"_s, linhaNova), novo + u"|Gerado"_s);
    EXPECT_EQ(Coluna(u"id_operacao"_s, linhaNova), idNovo);
    const int linhaAntiga = c.comLinhaDoCiot ? ciot : tentativa;
    EXPECT_EQ(Coluna(u"numero_ciot"_s, linhaAntiga) + u'|' + Coluna(u"status"_s, linhaAntiga), antigo + u'|' + estado);
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot"_s), u"2"_s);
    if (c.rota != TRotaOperacao::Agencia) {
        EXPECT_EQ(idNovo, u"MDFe-%1-%2"_s.arg(m_mdfe.codmdfe).arg(linhaNova));
    }

    const QString achado = c.comLinhaDoCiot
        ? u"%1 registrou a operação %2 como o CIOT %3, que já está no registro %4 deste documento: esta tentativa é a "
          u"operação desse CIOT, não outra. O CIOT %3 consta %5 no provedor."_s.arg(ProvedorAchado(c.rota), idAntigo,
                                                                                   antigo)
              .arg(ciot)
              .arg(estadoTexto)
        : u"%1 registrou a operação %2: CIOT %3, que consta %4 no provedor."_s.arg(ProvedorAchado(c.rota), idAntigo,
                                                                                   antigo, estadoTexto);
    EXPECT_TRUE(r.Mensagem.startsWith(achado + u"\r\nUma nova operação foi declarada com o identificador %1."_s.arg(
                    idNovo)))
        << r.Mensagem.toStdString();

    // The contractor is served now.
    dados.CodCiotReenvio = 0;
    TCiotResultado de_novo;
    EXPECT_FALSE(TqxCiot(0).Gerar(dados, de_novo));
    EXPECT_TRUE(de_novo.Mensagem.contains(u"já tem o CIOT %1 (Gerado)"_s.arg(novo))) << de_novo.Mensagem.toStdString();
    EXPECT_EQ(NoParAchado(c.rota).size(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Rotas, CiotOperacaoTerminada,
    ::testing::Values(TCasoTerminada{"agencia_cancelado", TRotaOperacao::Agencia, TFimAntigo::Cancelado, true},
                      TCasoTerminada{"agencia_encerrado", TRotaOperacao::Agencia, TFimAntigo::Encerrado, true},
                      TCasoTerminada{"efrete_cancelado", TRotaOperacao::EFrete, TFimAntigo::Cancelado, true},
                      TCasoTerminada{"efrete_encerrado", TRotaOperacao::EFrete, TFimAntigo::Encerrado, true},
                      TCasoTerminada{"pamcard_cancelado", TRotaOperacao::Pamcard, TFimAntigo::Cancelado, true},
                      TCasoTerminada{"pamcard_encerrado", TRotaOperacao::Pamcard, TFimAntigo::Encerrado, true},
                      TCasoTerminada{"agencia_encerrado_so_a_tentativa", TRotaOperacao::Agencia,
                                     TFimAntigo::Encerrado, false},
                      TCasoTerminada{"efrete_cancelado_so_a_tentativa", TRotaOperacao::EFrete,
                                     TFimAntigo::Cancelado, false},
                      TCasoTerminada{"pamcard_encerrado_so_a_tentativa", TRotaOperacao::Pamcard,
                                     TFimAntigo::Encerrado, false}),
    [](const auto &info) { return std::string(info.param.nome); });

class CiotOperacaoAchadaRota : public CiotOperacaoAchada, public ::testing::WithParamInterface<TRotaOperacao>
{ };

// Two live attempts of one contractor, as an older database holds them: the first declared
// with its answer lost, the second recorded after it. Sending the first again looks up its
// own identifier: its operation is found and written to it, and nothing is declared.
TEST_P(CiotOperacaoAchadaRota, DuasTentativasAntigasDoContratante)
{
    const TRotaOperacao rota = GetParam();
    ConfiguraRotaOperacao(rota);
    TCiotDadosViagem dados = DadosNumero();
    Perder(rota, Declaracao(rota));
    QString mensagem;
    const int primeira = Gera(dados, &mensagem);
    ASSERT_EQ(Coluna(u"status"_s, primeira), u"Erro"_s) << mensagem.toStdString();
    const QString idPrimeira = Coluna(u"id_operacao"_s, primeira);
    ASSERT_FALSE(idPrimeira.isEmpty());
    Executa(u"ALTER TABLE ciot DISABLE TRIGGER tg_ciot_uma_operacao_viva"_s);
    const int segunda =
        Valor(u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, ipef_usada, status, id_operacao,"
              u" cnpjcpf_contratante, ambiente_usado, usuario_usado, certificado_usado, url_usada, cnpj_matriz_usado,"
              u" data_declaracao) SELECT tipo_documento, cod_documento, rota_usada, ipef_usada, 'Erro', 'OP-SEGUNDA',"
              u" cnpjcpf_contratante, ambiente_usado, usuario_usado, certificado_usado, url_usada, cnpj_matriz_usado,"
              u" data_declaracao FROM ciot WHERE codciot = %1 RETURNING codciot"_s.arg(primeira))
            .toInt();
    Executa(u"ALTER TABLE ciot ENABLE TRIGGER tg_ciot_uma_operacao_viva"_s);

    const qsizetype consultasAntes = Pedidos(rota, Consulta(rota)).size();
    dados.CodCiotReenvio = primeira;
    EXPECT_EQ(Gera(dados, &mensagem), primeira) << mensagem.toStdString();
    const QStringList consultas = Pedidos(rota, Consulta(rota)).mid(consultasAntes);
    ASSERT_FALSE(consultas.isEmpty());
    EXPECT_TRUE(consultas.first().contains(idPrimeira)) << consultas.first().toStdString();
    for (const QString &consulta : consultas)
        EXPECT_FALSE(consulta.contains(u"OP-SEGUNDA"_s)) << consulta.toStdString();
    EXPECT_EQ(Pedidos(rota, Declaracao(rota)).size(), 1);
    const QMap<QString, QString> ops = NoParAchado(rota);
    ASSERT_EQ(ops.size(), 1);
    EXPECT_EQ(ops.firstKey(), idPrimeira);
    EXPECT_EQ(Coluna(u"numero_ciot"_s, primeira) + u' ' + Coluna(u"status"_s, primeira), ops.first());
    EXPECT_EQ(Coluna(u"status"_s, segunda) + u'|' + Coluna(u"numero_ciot"_s, segunda), u"Erro|"_s);
}

// A CIOT and an attempt holding its number (twins an older database holds), the CIOT closed at
// the provider with the closure's answer lost. Excluir of the attempt looks it up: the answer
// is the operation's, so both rows are "Encerrado", and the attempt is kept.
TEST_P(CiotOperacaoAchadaRota, GemeaComNumeroEncerradaNoProvedor)
{
    const TRotaOperacao rota = GetParam();
    ConfiguraRotaOperacao(rota);
    TCiotDadosViagem dados = DadosNumero();
    const int ciot = GeraComoOCodigoAntigo(rota, dados);
    const QString numero = Coluna(u"numero_ciot"_s, ciot);
    ASSERT_FALSE(numero.isEmpty());
    const int gemea = GemeaAntiga(ciot);
    Executa(u"UPDATE ciot SET status = 'Erro' WHERE codciot = %1"_s.arg(gemea));
    Perder(rota, Encerramento(rota));
    Encerra(ciot);
    ASSERT_EQ(NoPar(rota, numero), u"Encerrado"_s);
    ASSERT_EQ(Coluna(u"status"_s, ciot), u"Gerado"_s);

    const QStringList ditos = Exclui(gemea);
    EXPECT_EQ(ditos.value(1), u"O provedor tem a operação deste registro: CIOT %1 (Encerrado).\r\nO registro foi "
                              u"atualizado com o que o provedor informou e não foi excluído."_s.arg(numero))
        << ditos.join(u"\n"_s).toStdString();
    EXPECT_EQ(Coluna(u"status"_s, gemea) + u'|' + Coluna(u"numero_ciot"_s, gemea), u"Encerrado|"_s + numero);
    EXPECT_EQ(Coluna(u"status"_s, ciot) + u'|' + Coluna(u"numero_ciot"_s, ciot), u"Encerrado|"_s + numero);
}

INSTANTIATE_TEST_SUITE_P(Rotas, CiotOperacaoAchadaRota,
                         ::testing::Values(TRotaOperacao::Agencia, TRotaOperacao::EFrete, TRotaOperacao::Pamcard),
                         [](const auto &info) { return std::string(NomeRotaOperacao(info.param)); });

struct TCasoTerminadaNoutraLinha
{
    const char *nome;
    TRotaOperacao rota;
    TFimAntigo fim;
    bool excluir; // Excluir of the attempt; else Consultar
};

class CiotTerminadaNoutraLinha : public CiotOperacaoAchada,
                                 public ::testing::WithParamInterface<TCasoTerminadaNoutraLinha>
{ };

// The older code's CIOT and an older failed attempt without a number whose operation it is; the
// CIOT then cancelled or closed at the provider with the answer lost, so its row still says
// "Gerado". Excluir or Consultar of the attempt finds the operation ended, held by the CIOT's
// row: that row reads the ended state too, and the attempt is named as that row's operation
// (Excluir deletes it, Consultar keeps it as it was).
TEST_P(CiotTerminadaNoutraLinha, LinhaDoNumeroTomaOEstado)
{
    const TCasoTerminadaNoutraLinha &c = GetParam();
    ConfiguraRotaOperacao(c.rota);
    const QString estado = c.fim == TFimAntigo::Cancelado ? u"Cancelado"_s : u"Encerrado"_s;
    TCiotDadosViagem dados = DadosNumero();
    const int ciot = GeraComoOCodigoAntigo(c.rota, dados);
    const QString numero = Coluna(u"numero_ciot"_s, ciot);
    ASSERT_FALSE(numero.isEmpty());
    const QString id = NoParAchado(c.rota).firstKey();
    const QString declaracao = c.rota == TRotaOperacao::Agencia ? Coluna(u"request_payload"_s, ciot) : QString();
    Perder(c.rota, c.fim == TFimAntigo::Cancelado ? Cancelamento(c.rota) : Encerramento(c.rota));
    const QStringList fim = c.fim == TFimAntigo::Cancelado ? Cancela(ciot) : Encerra(ciot);
    ASSERT_EQ(NoPar(c.rota, numero), estado) << fim.join(u"\n"_s).toStdString();
    ASSERT_EQ(Coluna(u"status"_s, ciot), u"Gerado"_s);
    // The attempt beside it, as the older code left it, then the upgrade.
    VoltaAoCiotAntigo();
    const int tentativa = TentativaAntiga(ciot, declaracao);
    AtualizaDoCiotAntigo();

    const QStringList ditos = c.excluir
        ? Exclui(tentativa)
        : NaLista(tentativa, [](DataSource *f) { return TmCIOT::ConsultarCiotSelecionado(f); });
    EXPECT_EQ(Coluna(u"numero_ciot"_s, ciot) + u'|' + Coluna(u"status"_s, ciot), numero + u'|' + estado)
        << ditos.join(u"\n"_s).toStdString();
    if (c.excluir) {
        EXPECT_EQ(ditos.value(1),
                  u"A operação %1 deste registro é a do CIOT %2 (%3), do registro %4 deste MDF-e: não é outra "
                  u"operação.\r\nO registro da tentativa foi excluído; o CIOT %2 continua no registro %4."_s
                      .arg(id, numero, estado)
                      .arg(ciot))
            << ditos.join(u"\n"_s).toStdString();
        EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot WHERE codciot = %1"_s.arg(tentativa)), u"0"_s);
    } else {
        ASSERT_EQ(ditos.size(), 1);
        EXPECT_TRUE(ditos[0].contains(u"registro %1"_s.arg(ciot))) << ditos[0].toStdString();
        EXPECT_EQ(Coluna(u"status"_s, tentativa) + u'|' + Coluna(u"numero_ciot"_s, tentativa), u"Erro|"_s);
    }
    // Nothing new was declared, and the operation stays as the provider ended it.
    EXPECT_EQ(Pedidos(c.rota, Declaracao(c.rota)).size(), 1);
    EXPECT_EQ(NoPar(c.rota, numero), estado);
}

INSTANTIATE_TEST_SUITE_P(
    Rotas, CiotTerminadaNoutraLinha,
    ::testing::Values(
        TCasoTerminadaNoutraLinha{"agencia_cancelado_excluir", TRotaOperacao::Agencia, TFimAntigo::Cancelado, true},
        TCasoTerminadaNoutraLinha{"agencia_encerrado_consultar", TRotaOperacao::Agencia, TFimAntigo::Encerrado, false},
        TCasoTerminadaNoutraLinha{"efrete_cancelado_consultar", TRotaOperacao::EFrete, TFimAntigo::Cancelado, false},
        TCasoTerminadaNoutraLinha{"efrete_encerrado_excluir", TRotaOperacao::EFrete, TFimAntigo::Encerrado, true},
        TCasoTerminadaNoutraLinha{"pamcard_cancelado_excluir", TRotaOperacao::Pamcard, TFimAntigo::Cancelado, true},
        TCasoTerminadaNoutraLinha{"pamcard_encerrado_consultar", TRotaOperacao::Pamcard, TFimAntigo::Encerrado,
                                  false}),
    [](const auto &info) { return std::string(info.param.nome); });

class CiotOperacaoDeOutroContratante : public CiotOperacaoAchada, public ::testing::WithParamInterface<TRotaOperacao>
{ };

// Contractor B's CIOT, declared by the older code under the manifest's identifier
// ("MDFe-<manifest>", shared by its contractors), and an older failed attempt that the upgrade
// made contractor A's (the manifest's first). A's generation finds B's operation under that
// identifier, in force on B's row: it does not serve A, so A's operation is declared anew under
// a fresh identifier on the attempt, and B's row keeps its CIOT.
TEST_P(CiotOperacaoDeOutroContratante, DeclaraUmaNovaParaOContratante)
{
    const TRotaOperacao rota = GetParam();
    ConfiguraRotaOperacao(rota);
    const QString contratanteA = u"33444555000166"_s;
    const QString codB = Valor(u"INSERT INTO contratante (razaosocialnome, cnpjcpf) VALUES ('Beta Cargas', '%1')"
                               u" RETURNING codcontratante"_s.arg(kSegundoContratante));
    Executa(u"INSERT INTO mdfecontratante (codmdfe, codcontratante) VALUES (%1, %2)"_s.arg(m_mdfe.codmdfe).arg(codB));
    TCiotDadosViagem dadosB = DadosOperacao(kSegundoContratante);
    dadosB.CodCiotReenvio =
        Valor(u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, ipef_usada, status, cnpjcpf_contratante,"
              u" id_operacao, ambiente_usado) VALUES ('MDFe', %1, 'IPEF', '%2', 'Erro', '%3', 'MDFe-%1',"
              u" 'Homologacao') RETURNING codciot"_s.arg(m_mdfe.codmdfe)
                  .arg(rota == TRotaOperacao::EFrete ? u"EFRETE"_s : u"PAMCARD"_s, kSegundoContratante))
            .toInt();
    const int ciotB = Gera(dadosB);
    const QString numeroB = Coluna(u"numero_ciot"_s, ciotB);
    ASSERT_FALSE(numeroB.isEmpty());
    // The older code's row names B as the one responsible for it; the attempt names no one.
    Executa(u"UPDATE ciot SET cnpjcpf_responsavel = '%1' WHERE codciot = %2"_s.arg(kSegundoContratante).arg(ciotB));
    const int tentativa = TentativaAntiga(ciotB, {});
    VoltaAoCiotAntigo();
    AtualizaDoCiotAntigo();
    ASSERT_EQ(Coluna(u"cnpjcpf_contratante"_s, ciotB) + u'|' + Coluna(u"cnpjcpf_contratante"_s, tentativa),
              kSegundoContratante + u'|' + contratanteA);

    TCiotDadosViagem dadosA = DadosNumero();
    dadosA.CodCiotReenvio = tentativa;
    TqxCiot servico(0);
    TCiotResultado r;
    ASSERT_TRUE(servico.Gerar(dadosA, r)) << r.Mensagem.toStdString();
    const QString numeroA = r.Numero.trimmed();
    EXPECT_NE(numeroA, numeroB);
    EXPECT_FALSE(r.Mensagem.contains(u"já tem o CIOT"_s)) << r.Mensagem.toStdString();
    const QString idNovo = u"MDFe-%1-%2"_s.arg(m_mdfe.codmdfe).arg(tentativa);
    EXPECT_TRUE(r.Mensagem.startsWith(
        u"%1 registrou a operação MDFe-%2 como o CIOT %3, que já está no registro %4 deste documento: esta tentativa "
        u"é a operação desse CIOT, não outra.\r\nUma nova operação foi declarada com o identificador %5."_s
            .arg(ProvedorAchado(rota))
            .arg(m_mdfe.codmdfe)
            .arg(numeroB)
            .arg(ciotB)
            .arg(idNovo)))
        << r.Mensagem.toStdString();
    EXPECT_EQ(servico.UltimoCodCiot(), tentativa);

    const QMap<QString, QString> ops = NoParAchado(rota);
    EXPECT_EQ(ops.size(), 2);
    EXPECT_EQ(ops.value(u"MDFe-%1"_s.arg(m_mdfe.codmdfe)), numeroB + u" Gerado"_s);
    EXPECT_EQ(ops.value(idNovo), numeroA + u" Gerado"_s);
    EXPECT_EQ(Valor(u"SELECT string_agg(codciot || '|' || cnpjcpf_contratante || '|' || coalesce(id_operacao, '') ||"
                    u" '|' || numero_ciot || '|' || status, ';' ORDER BY codciot) FROM ciot"_s),
              u"%1|%2||%3|Gerado;%4|%5|%6|%7|Gerado"_s.arg(ciotB)
                  .arg(kSegundoContratante, numeroB)
                  .arg(tentativa)
                  .arg(contratanteA, idNovo, numeroA));

    // A is served now: a further generation is refused with A's own CIOT.
    TCiotDadosViagem denovo = DadosNumero();
    TCiotResultado outra;
    EXPECT_FALSE(TqxCiot(0).Gerar(denovo, outra));
    EXPECT_TRUE(outra.Mensagem.contains(u"já tem o CIOT %1 (Gerado)"_s.arg(numeroA))) << outra.Mensagem.toStdString();
    EXPECT_EQ(NoParAchado(rota).size(), 2);
}

INSTANTIATE_TEST_SUITE_P(Rotas, CiotOperacaoDeOutroContratante,
                         ::testing::Values(TRotaOperacao::EFrete, TRotaOperacao::Pamcard),
                         [](const auto &info) { return std::string(NomeRotaOperacao(info.param)); });

// ---- Excluir asks nothing while it holds the manifest's lock ----

enum class TRespostaAoNumero { Nao, Sim };

// What another workstation writes on the row while the question naming the number is open.
using TMudancaCiot = void (*)(TCiot &);

struct TCasoExcluirNumero
{
    const char *nome;
    const char *status;         // the row's status
    TRespostaAoNumero resposta; // to the question naming the number
    TMudancaCiot mudanca;       // none: nothing is written meanwhile
    bool moveRelogio;           // the write comes an hour later, its moment with it
    bool decide;                // what was written decides the deletion: nothing is deleted
};

class CiotExcluirNumero : public CiotOperacaoAchada, public ::testing::WithParamInterface<TCasoExcluirNumero>
{
protected:
    void TearDown() override
    {
        DefineRelogio({});
        CiotOperacaoAchada::TearDown();
    }
};

// A row holding a number the provider issued and no longer finds (blank status, or "Erro"):
// Excluir asks first, then, the provider asked, names the number; "Não" keeps the row. While
// each question is open another workstation takes the manifest's lock at once. What another
// workstation writes on the row while the question is open stops the delete only when it is
// what the delete was decided on (status, number, identifier, provider, route); a message and
// a later moment do not. The program's clock is the test's, so the moment written is known.
TEST_P(CiotExcluirNumero, PerguntasForaDaTrava)
{
    const TCasoExcluirNumero &c = GetParam();
    const QDateTime inicio(QDate(2026, 5, 4), QTime(10, 0));
    QDateTime agora = inicio;
    DefineRelogio([&agora] { return agora; });
    ConfiguraRotaOperacao(TRotaOperacao::EFrete);
    // A blank status, as a server that did not enforce the table's check kept it.
    if (!*c.status)
        Executa(u"ALTER TABLE ciot DROP CONSTRAINT chk_ciot_status"_s);
    const int cod =
        Valor(u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, ipef_usada, status, numero_ciot,"
              u" id_operacao, cnpjcpf_contratante, ambiente_usado, usuario_usado, certificado_usado, url_usada,"
              u" mensagem_retorno, dataalteracao) SELECT 'MDFe', %1, 'IPEF', 'EFRETE', '%2', '998877665544',"
              u" 'MDFe-%1-77', '33444555000166', ambiente, usuario, certificado_numserie, url_customizada,"
              u" 'Falha ao gravar', '2026-05-04 10:00:00' FROM ciot_configuracao RETURNING codciot"_s
                  .arg(m_mdfe.codmdfe)
                  .arg(QString::fromUtf8(c.status)))
            .toInt();
    const QString pergunta = u"Este registro guarda o CIOT 998877665544, número emitido pelo provedor, que agora não o "
                             u"encontrou.\r\nExcluído o registro, o CIOT 998877665544 deixa de constar neste sistema."
                             u"\r\n\r\nDeseja excluir o registro do CIOT 998877665544?"_s;
    const std::unique_ptr<Connection> outraEstacao = ConexaoDeTeste(Banco());
    QStringList travasTomadas;
    m_respondedor.AoPerguntar([&](const PerguntaAlerta &p) {
        if (p.tipo != TTipoAlerta::TASimNao)
            return false;
        TravaSessao trava(*outraEstacao, TqxMDFe::kClasseTravaMDFe, m_mdfe.codmdfe);
        if (trava.Tentar())
            travasTomadas << p.texto;
        if (p.texto != pergunta)
            return true;
        if (c.mudanca) {
            std::unique_ptr<TCiot> linha = ControllerCiot::Obter(cod);
            c.mudanca(*linha);
            if (c.moveRelogio) {
                agora = inicio.addSecs(3600);
                linha->Dataalteracao = TDateTime::FromDateTime(AgoraLocal());
            }
            ControllerCiot::Gravar(*linha);
        }
        return c.resposta != TRespostaAoNumero::Nao;
    });
    const QStringList ditos = Exclui(cod);
    m_respondedor.AoPerguntar({});

    QStringList esperados{u"Deseja excluir o registro selecionado?"_s, pergunta};
    EXPECT_EQ(travasTomadas, esperados);
    if (c.decide)
        esperados << u"O registro do CIOT 998877665544 mudou enquanto a pergunta estava aberta (outra estação "
                     u"trabalhou nele): nada foi excluído.\r\nConfira o registro e, se ainda for o caso, exclua-o de "
                     u"novo."_s;
    EXPECT_EQ(ditos, esperados);
    const bool excluido = c.resposta == TRespostaAoNumero::Sim && !c.decide;
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot WHERE codciot = %1"_s.arg(cod)), excluido ? u"0"_s : u"1"_s);
    if (!excluido && !c.decide) {
        EXPECT_EQ(Coluna(u"numero_ciot"_s, cod), u"998877665544"_s);
    }
    if (c.moveRelogio && !excluido) {
        EXPECT_EQ(Coluna(u"to_char(dataalteracao, 'HH24:MI')"_s, cod), u"11:00"_s);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Linhas, CiotExcluirNumero,
    ::testing::Values(
        TCasoExcluirNumero{"status_em_branco_nao", "", TRespostaAoNumero::Nao, nullptr, false, false},
        TCasoExcluirNumero{"status_em_branco_sim", "", TRespostaAoNumero::Sim, nullptr, false, false},
        TCasoExcluirNumero{"erro_nao", "Erro", TRespostaAoNumero::Nao, nullptr, false, false},
        TCasoExcluirNumero{"erro_sim", "Erro", TRespostaAoNumero::Sim, nullptr, false, false},
        // Another workstation's message, an hour later: the answer still stands.
        TCasoExcluirNumero{"mensagem_e_momento_novos", "Erro", TRespostaAoNumero::Sim,
                           [](TCiot &l) { l.Mensagem_retorno = u"Conferido na outra estação"_s; }, true, false},
        TCasoExcluirNumero{"mensagem_nova_nao", "Erro", TRespostaAoNumero::Nao,
                           [](TCiot &l) { l.Mensagem_retorno = u"Conferido na outra estação"_s; }, true, false},
        // What decides the deletion, changed with the moment left as it was.
        TCasoExcluirNumero{"status_mudou", "Erro", TRespostaAoNumero::Sim,
                           [](TCiot &l) { l.Status = u"Pendente"_s; }, false, true},
        TCasoExcluirNumero{"numero_mudou", "Erro", TRespostaAoNumero::Sim,
                           [](TCiot &l) { l.Numero_ciot = u"998877665545"_s; }, false, true},
        TCasoExcluirNumero{"identificador_mudou", "Erro", TRespostaAoNumero::Sim,
                           [](TCiot &l) { l.Id_operacao = l.Id_operacao + u"-2"_s; }, false, true},
        TCasoExcluirNumero{"provedor_mudou", "Erro", TRespostaAoNumero::Sim,
                           [](TCiot &l) { l.Ipef_usada = u"PAMCARD"_s; }, false, true},
        TCasoExcluirNumero{"rota_mudou", "Erro", TRespostaAoNumero::Sim, [](TCiot &l) { l.Rota_usada = u"ANTT"_s; },
                           false, true}),
    [](const auto &info) { return std::string(info.param.nome); });

// A wait for another workstation in Excluir, before the provider is asked or after the question
// naming the number, given up with "Desistir": told as every other wait tells it, and the row
// stays.
TEST_F(CiotOperacaoAchada, ExcluirDesistindoDeEsperar)
{
    ConfiguraRotaOperacao(TRotaOperacao::EFrete);
    const int cod =
        Valor(u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, ipef_usada, status, numero_ciot,"
              u" id_operacao, cnpjcpf_contratante, ambiente_usado, usuario_usado, certificado_usado, url_usada)"
              u" SELECT 'MDFe', %1, 'IPEF', 'EFRETE', 'Erro', '998877665544', 'MDFe-%1-77', '33444555000166',"
              u" ambiente, usuario, certificado_numserie, url_customizada FROM ciot_configuracao RETURNING codciot"_s
                  .arg(m_mdfe.codmdfe))
            .toInt();
    const QString primeira = u"Deseja excluir o registro selecionado?"_s;
    const QString pergunta = u"Este registro guarda o CIOT 998877665544, número emitido pelo provedor, que agora não o "
                             u"encontrou.\r\nExcluído o registro, o CIOT 998877665544 deixa de constar neste sistema."
                             u"\r\n\r\nDeseja excluir o registro do CIOT 998877665544?"_s;
    const QString numeroManifesto = Valor(u"SELECT numerodfe FROM mdfe WHERE codmdfe = %1"_s.arg(m_mdfe.codmdfe));
    const std::unique_ptr<Connection> outraEstacao = ConexaoDeTeste(Banco());
    const int espera = TmCIOT::EsperaTravaMs;
    TmCIOT::EsperaTravaMs = 20000;
    for (const bool depoisDoNumero : {false, true}) {
        SCOPED_TRACE(depoisDoNumero ? "depois_da_pergunta_do_numero" : "antes_de_consultar");
        const qsizetype consultas = m_efrete.Requisicoes().size();
        std::optional<TravaSessao> trava;
        // The other workstation takes the manifest while the question it follows is open; every
        // question is answered "Sim".
        m_respondedor.AoPerguntar([&](const PerguntaAlerta &p) {
            if (p.tipo != TTipoAlerta::TASimNao)
                return false;
            if (p.texto == (depoisDoNumero ? pergunta : primeira)) {
                trava.emplace(*outraEstacao, TqxMDFe::kClasseTravaMDFe, m_mdfe.codmdfe);
                EXPECT_TRUE(trava->Tentar());
            }
            return true;
        });
        QStringList ditos;
        const TEsperaNaFrente vista = DesisteDaEspera([&] { ditos = Exclui(cod); });
        m_respondedor.AoPerguntar({});
        trava.reset();
        EXPECT_TRUE(vista.naFrente) << vista.frente.toStdString();
        EXPECT_EQ(vista.texto, u"O MDF-e nº %1 está em uso em outra estação (transmissão, consulta, evento ou CIOT). "
                               u"Aguardando para excluir o CIOT..."_s.arg(numeroManifesto));
        QStringList esperados{primeira};
        if (depoisDoNumero)
            esperados << pergunta;
        esperados << u"Você desistiu de esperar pela outra estação: nada foi enviado. Tente de novo quando ela "
                     u"terminar."_s;
        EXPECT_EQ(ditos, esperados);
        EXPECT_EQ(m_efrete.Requisicoes().size() > consultas, depoisDoNumero);
        EXPECT_EQ(Coluna(u"status"_s, cod) + u'|' + Coluna(u"numero_ciot"_s, cod), u"Erro|998877665544"_s);
        EXPECT_EQ(JanelaCarregando(), nullptr);
    }
    TmCIOT::EsperaTravaMs = espera;
}

} // namespace
