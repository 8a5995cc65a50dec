#include "CiotNumeroDocumento.h"

#include "service/cFuncoesModuloCIOT.h"
#include "service/qxCiotOperacaoUnica.h"

#include "db/DataSet.h"
#include "db/DataSource.h"
#include "uDM1.h"

#include <QRegularExpression>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

class CiotNumeroRota : public CiotNumeroDocumento, public ::testing::WithParamInterface<TRotaOperacao>
{ };

std::string NomeRotaNumeroParam(const ::testing::TestParamInfo<TRotaOperacao> &info)
{
    return NomeRotaOperacao(info.param);
}

// The CIOT is recorded on the external screen too, another manifest holds a row of the same
// number and the setting names another route now. Cancelar on the external record goes to the
// route that declared the CIOT and is written to its row of this manifest only.
TEST_P(CiotNumeroRota, CancelamentoNaRotaQueDeclarou)
{
    const TRotaOperacao rota = GetParam();
    ConfiguraRotaOperacao(rota);
    TCiotDadosViagem dados = DadosNumero();
    const int cod = Gera(dados);
    const QString numero = Coluna(u"numero_ciot"_s, cod);
    ASSERT_FALSE(numero.isEmpty());
    const int alheia = Valor(u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, ipef_usada, status,"
                             u" numero_ciot, cnpjcpf_contratante) SELECT 'MDFe', %1, rota_usada, ipef_usada, 'Gerado',"
                             u" numero_ciot, '33444555000166' FROM ciot WHERE codciot = %2 RETURNING codciot"_s
                                 .arg(m_mdfe.codmdfe + 1000)
                                 .arg(cod))
                           .toInt();
    const int externo = Externo(m_mdfe.codmdfe, numero);
    GuardaEnderecoDaAgenciaNosServicos();
    ConfiguraRotaOperacao(Outra(rota));

    const QStringList ditos = Cancela(externo);
    ASSERT_EQ(ditos.size(), 1);
    EXPECT_EQ(NoPar(rota, numero), u"Cancelado"_s);
    EXPECT_EQ(Pedidos(rota, Cancelamento(rota)).size(), 1);
    EXPECT_TRUE(Pedidos(Outra(rota), Cancelamento(Outra(rota))).isEmpty());
    EXPECT_EQ(Coluna(u"status"_s, cod), u"Cancelado"_s);
    EXPECT_EQ(Coluna(u"justificativa"_s, cod), u"Frete desfeito"_s);
    // The clerk reads which CIOT was cancelled, then the answer the row keeps.
    EXPECT_TRUE(ditos[0].startsWith(u"Cancelamento do CIOT %1 (Externo"_s.arg(numero))) << ditos[0].toStdString();
    EXPECT_TRUE(ditos[0].endsWith(u"):\r\n"_s + Coluna(u"mensagem_retorno"_s, cod))) << ditos[0].toStdString();
    EXPECT_EQ(Coluna(u"status"_s, externo), u"Gerado"_s);
    EXPECT_EQ(Coluna(u"status"_s, alheia), u"Gerado"_s);
}

// An upgraded database holds the contractor's CIOT on two older rows sharing its number, one
// of them left "Erro" with it. The peer cancelled it, its answer lost. Asking the peer about the
// "Erro" row (what Excluir does first) gives the state to both rows.
TEST_P(CiotNumeroRota, EstadoConsultadoVaiParaAsDuasLinhas)
{
    const TRotaOperacao rota = GetParam();
    ConfiguraRotaOperacao(rota);
    TCiotDadosViagem dados = DadosNumero();
    const int cod = GeraComoOCodigoAntigo(rota, dados);
    const QString numero = Coluna(u"numero_ciot"_s, cod);
    ASSERT_FALSE(numero.isEmpty());
    const int gemea = GemeaAntiga(cod);
    Executa(u"UPDATE ciot SET status = 'Erro' WHERE codciot = %1"_s.arg(cod));
    Perder(rota, Cancelamento(rota));
    Cancela(gemea);
    ASSERT_EQ(NoPar(rota, numero), u"Cancelado"_s);
    ASSERT_EQ(Coluna(u"status"_s, cod) + u'|' + Coluna(u"status"_s, gemea), u"Erro|Gerado"_s);

    TCiotResultado r;
    EXPECT_EQ(TqxCiot(0).ConferirTentativa(cod, r), TqxCiotBase::TSituacaoTentativa::Mantida)
        << r.Mensagem.toStdString();
    for (const int linha : {cod, gemea}) {
        EXPECT_EQ(Coluna(u"status"_s, linha), u"Cancelado"_s) << Linhas().toStdString();
        EXPECT_EQ(Coluna(u"numero_ciot"_s, linha), numero);
    }
}

INSTANTIATE_TEST_SUITE_P(Rotas, CiotNumeroRota,
                         ::testing::Values(TRotaOperacao::Agencia, TRotaOperacao::EFrete, TRotaOperacao::Pamcard),
                         NomeRotaNumeroParam);

enum class TRespostaNumero { Cancelar, Encerrar, CancelarRespostaPerdida };

struct TCasoResposta
{
    TRotaOperacao rota;
    TRespostaNumero resposta;
};

class CiotNumeroResposta : public CiotNumeroDocumento, public ::testing::WithParamInterface<TCasoResposta>
{ };

// An upgraded database holds the contractor's CIOT on two older rows sharing its number. The
// answer about the operation (cancelled, closed, or the state the peer holds after a refused
// retry) reaches both rows, and the contractor can have a CIOT again.
TEST_P(CiotNumeroResposta, AsDuasLinhasDoNumeroTomamAResposta)
{
    const TCasoResposta &c = GetParam();
    ConfiguraRotaOperacao(c.rota);
    TCiotDadosViagem dados = DadosNumero();
    const int cod = GeraComoOCodigoAntigo(c.rota, dados);
    const QString numero = Coluna(u"numero_ciot"_s, cod);
    ASSERT_FALSE(numero.isEmpty());
    const int gemea = GemeaAntiga(cod);
    const bool cancela = c.resposta != TRespostaNumero::Encerrar;
    const auto age = [&] { return cancela ? Cancela(cod) : Encerra(cod); };
    if (c.resposta == TRespostaNumero::CancelarRespostaPerdida) {
        // The peer cancels it and the answer is lost: both rows stay as they were.
        Perder(c.rota, Cancelamento(c.rota));
        age();
        EXPECT_EQ(NoPar(c.rota, numero), u"Cancelado"_s);
        EXPECT_EQ(Coluna(u"status"_s, cod) + Coluna(u"status"_s, gemea), u"GeradoGerado"_s);
    }
    const QStringList ditos = age();
    ASSERT_EQ(ditos.size(), 1);
    const QString estado = cancela ? u"Cancelado"_s : u"Encerrado"_s;
    EXPECT_EQ(NoPar(c.rota, numero), estado);
    for (const int linha : {cod, gemea}) {
        EXPECT_EQ(Coluna(u"status"_s, linha), estado) << Linhas().toStdString();
        EXPECT_EQ(Coluna(u"numero_ciot"_s, linha), numero);
        EXPECT_TRUE(ditos[0].startsWith(u"%1 do CIOT %2 ("_s.arg(cancela ? u"Cancelamento"_s : u"Encerramento"_s, numero)))
            << ditos[0].toStdString();
        EXPECT_TRUE(ditos[0].endsWith(u"):\r\n"_s + Coluna(u"mensagem_retorno"_s, linha))) << ditos[0].toStdString();
    }

    // Neither row holds the contractor: it gets a new CIOT.
    EXPECT_TRUE(ValidarGeracaoCiot(m_mdfe.codmdfe).PodeGerar);
    TCiotDadosViagem nova = DadosNumero();
    QString mensagem;
    const int novo = Gera(nova, &mensagem);
    EXPECT_EQ(Coluna(u"status"_s, novo), u"Gerado"_s) << mensagem.toStdString();
    EXPECT_NE(Coluna(u"numero_ciot"_s, novo), numero);
}

std::string NomeCasoResposta(const ::testing::TestParamInfo<TCasoResposta> &info)
{
    static const char *const respostas[] = {"cancelar", "encerrar", "cancelar_resposta_perdida"};
    return std::string(NomeRotaOperacao(info.param.rota)) + "_" + respostas[int(info.param.resposta)];
}

INSTANTIATE_TEST_SUITE_P(
    Rotas, CiotNumeroResposta,
    ::testing::Values(TCasoResposta{TRotaOperacao::Agencia, TRespostaNumero::Cancelar},
                      TCasoResposta{TRotaOperacao::Agencia, TRespostaNumero::Encerrar},
                      TCasoResposta{TRotaOperacao::Agencia, TRespostaNumero::CancelarRespostaPerdida},
                      TCasoResposta{TRotaOperacao::EFrete, TRespostaNumero::Cancelar},
                      TCasoResposta{TRotaOperacao::EFrete, TRespostaNumero::Encerrar},
                      TCasoResposta{TRotaOperacao::EFrete, TRespostaNumero::CancelarRespostaPerdida},
                      TCasoResposta{TRotaOperacao::Pamcard, TRespostaNumero::Cancelar},
                      TCasoResposta{TRotaOperacao::Pamcard, TRespostaNumero::Encerrar},
                      TCasoResposta{TRotaOperacao::Pamcard, TRespostaNumero::CancelarRespostaPerdida}),
    NomeCasoResposta);

enum class TNumeroRetificado { DoContratante, DeOutroManifesto, Externo, SemNumero };

struct TCasoRetificacao
{
    const char *nome;
    TRotaOperacao rota;
    TNumeroRetificado numero;
};

class CiotNumeroRetificacao : public CiotNumeroDocumento, public ::testing::WithParamInterface<TCasoRetificacao>
{ };

// The manifest holds its contractor's CIOT (on two older rows sharing the number), another
// contractor's closed CIOT, and an external record; another manifest holds a CIOT of the
// program. A retification is sent and written only for a number the program holds on this
// manifest, and then to both rows of it; otherwise nothing is sent, nothing changes and the
// user is told.
TEST_P(CiotNumeroRetificacao, SoONumeroDoProgramaNesteManifesto)
{
    const TCasoRetificacao &c = GetParam();
    ConfiguraRotaOperacao(c.rota);
    TCiotDadosViagem dados = DadosNumero();
    const int cod = GeraComoOCodigoAntigo(c.rota, dados);
    const QString numero = Coluna(u"numero_ciot"_s, cod);
    ASSERT_FALSE(numero.isEmpty());
    const int gemea = GemeaAntiga(cod);
    const int fechado = Valor(u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, ipef_usada, status,"
                              u" numero_ciot, cnpjcpf_contratante) SELECT 'MDFe', %1, rota_usada, ipef_usada,"
                              u" 'Encerrado', '900000000001', '55666777000188' FROM ciot WHERE codciot = %2"
                              u" RETURNING codciot"_s.arg(m_mdfe.codmdfe)
                                  .arg(cod))
                            .toInt();
    Valor(u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, ipef_usada, status, numero_ciot,"
          u" cnpjcpf_contratante) SELECT 'MDFe', %1, rota_usada, ipef_usada, 'Gerado', '900000000002',"
          u" '33444555000166' FROM ciot WHERE codciot = %2 RETURNING codciot"_s.arg(m_mdfe.codmdfe + 1000)
              .arg(cod));
    Externo(m_mdfe.codmdfe, u"900000000003"_s);
    const QString antes = Linhas();
    const QString pedido = c.numero == TNumeroRetificado::DoContratante ? numero
        : c.numero == TNumeroRetificado::DeOutroManifesto              ? u"900000000002"_s
        : c.numero == TNumeroRetificado::Externo                       ? u"900000000003"_s
                                                                       : QString();
    const QByteArray retificacao =
        c.rota == TRotaOperacao::Agencia ? "RetificacaoOperacaoTransporte" : "RetificarOperacaoTransporte";

    TqxCiot ciot(0);
    TCiotResultado r;
    const bool ok = ciot.Retificar(dados, pedido, r);
    if (c.numero != TNumeroRetificado::DoContratante) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(r.Mensagem, u"O CIOT %1 não foi gerado por este sistema neste MDF-e: a operação não foi enviada e"
                              u" nenhum registro foi alterado."_s.arg(pedido));
        EXPECT_TRUE(Pedidos(c.rota, retificacao).isEmpty());
        EXPECT_EQ(Linhas(), antes);
        return;
    }
    ASSERT_TRUE(ok) << r.Mensagem.toStdString();
    EXPECT_EQ(Pedidos(c.rota, retificacao).size(), 1);
    for (const int linha : {cod, gemea}) {
        EXPECT_EQ(Coluna(u"status"_s, linha), u"Retificado"_s) << Linhas().toStdString();
        EXPECT_EQ(Coluna(u"numero_ciot"_s, linha), numero);
    }
    EXPECT_EQ(Coluna(u"status"_s, fechado) + u'|' + Coluna(u"numero_ciot"_s, fechado), u"Encerrado|900000000001"_s);
    EXPECT_EQ(Linhas().split(u';').mid(2), antes.split(u';').mid(2));
}

INSTANTIATE_TEST_SUITE_P(
    Rotas, CiotNumeroRetificacao,
    ::testing::Values(TCasoRetificacao{"agencia_do_contratante", TRotaOperacao::Agencia,
                                       TNumeroRetificado::DoContratante},
                      TCasoRetificacao{"agencia_de_outro_manifesto", TRotaOperacao::Agencia,
                                       TNumeroRetificado::DeOutroManifesto},
                      TCasoRetificacao{"agencia_externo", TRotaOperacao::Agencia, TNumeroRetificado::Externo},
                      TCasoRetificacao{"agencia_sem_numero", TRotaOperacao::Agencia, TNumeroRetificado::SemNumero},
                      TCasoRetificacao{"efrete_do_contratante", TRotaOperacao::EFrete, TNumeroRetificado::DoContratante},
                      TCasoRetificacao{"efrete_de_outro_manifesto", TRotaOperacao::EFrete,
                                       TNumeroRetificado::DeOutroManifesto},
                      TCasoRetificacao{"efrete_externo", TRotaOperacao::EFrete, TNumeroRetificado::Externo}),
    [](const auto &info) { return std::string(info.param.nome); });

enum class TMatrizGuardada { Coluna, RequisicaoAntiga, NenhumaAntiga };

struct TCasoMatriz
{
    const char *nome;
    TRotaOperacao rota;
    TMatrizGuardada guardada;
    bool reenvio = false; // the user confirms the generation again instead of Excluir
};

class CiotNumeroMatriz : public CiotNumeroDocumento, public ::testing::WithParamInterface<TCasoMatriz>
{ };

const QString kCnpjDeclarado = u"11222333000181"_s;
const QString kCnpjCorrigido = u"11222333000262"_s;

// The contracting document the peer holds the attempt under, in the route's lookup request.
QString MatrizDoPedido(TRotaOperacao rota, const QString &corpo)
{
    if (rota == TRotaOperacao::Pamcard) {
        for (const auto &[chave, valor] : TPamcardFalso::Campos(corpo.toUtf8()))
            if (chave == u"viagem.contratante.documento.numero"_s)
                return valor;
        return {};
    }
    static const QRegularExpression matriz(u"MatrizCNPJ>([0-9]*)<"_s);
    return matriz.match(corpo).captured(1);
}

// A declaration whose answer was lost, then the company register's CNPJ corrected. Excluir
// looks the attempt up under the document its declaration went with: held, the row is kept and
// takes the CIOT, and a cancellation names that document too. A row from before the document
// was kept reads it from its stored request, else from the register as it is now.
TEST_P(CiotNumeroMatriz, ConsultaComODocumentoDaDeclaracao)
{
    const TCasoMatriz &c = GetParam();
    ConfiguraRotaOperacao(c.rota);
    Executa(u"UPDATE emitente SET cnpjcpf = '%1'"_s.arg(kCnpjDeclarado));
    TCiotDadosViagem dados = DadosNumero();
    Perder(c.rota, Declaracao(c.rota));
    QString mensagem;
    const int cod = Gera(dados, &mensagem);
    ASSERT_EQ(Coluna(u"status"_s, cod), u"Erro"_s) << mensagem.toStdString();
    EXPECT_EQ(Coluna(u"cnpj_matriz_usado"_s, cod), kCnpjDeclarado);
    if (c.guardada != TMatrizGuardada::Coluna) {
        const QString requisicao = c.guardada == TMatrizGuardada::RequisicaoAntiga
            ? Pedidos(c.rota, Declaracao(c.rota)).value(0).replace(u"'"_s, u"''"_s)
            : QString();
        Executa(u"UPDATE ciot SET cnpj_matriz_usado = NULL, request_payload = '%1' WHERE codciot = %2"_s.arg(requisicao)
                    .arg(cod));
    }
    Executa(u"UPDATE emitente SET cnpjcpf = '%1'"_s.arg(kCnpjCorrigido));
    const bool antigaSemNada = c.guardada == TMatrizGuardada::NenhumaAntiga;

    const QByteArray consulta = c.rota == TRotaOperacao::EFrete
        ? "ObterCodigoIdentificacaoOperacaoTransportePorIdOperacaoCliente"
        : "FindFreightContract";
    if (c.reenvio) {
        // Sent again: looked up under the declaration's document, held, not declared again.
        EXPECT_EQ(Gera(dados, &mensagem), cod) << mensagem.toStdString();
        EXPECT_EQ(MatrizDoPedido(c.rota, Pedidos(c.rota, consulta).value(0)), kCnpjDeclarado);
        EXPECT_EQ(Pedidos(c.rota, Declaracao(c.rota)).size(), 1);
        EXPECT_EQ(Coluna(u"status"_s, cod), u"Gerado"_s);
        EXPECT_FALSE(Coluna(u"numero_ciot"_s, cod).isEmpty());
        return;
    }
    const QStringList ditos = Exclui(cod);
    ASSERT_GE(ditos.size(), 1);
    EXPECT_EQ(MatrizDoPedido(c.rota, Pedidos(c.rota, consulta).value(0)),
              antigaSemNada ? kCnpjCorrigido : kCnpjDeclarado);
    // Pamcard keeps the contract under the document it was declared with.
    const bool mantida = !(antigaSemNada && c.rota == TRotaOperacao::Pamcard);
    if (!mantida) {
        EXPECT_EQ(ditos.size(), 1) << ditos.join(u"\n"_s).toStdString();
        EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot"_s), u"0"_s);
        return;
    }
    const QString numero = Coluna(u"numero_ciot"_s, cod);
    ASSERT_FALSE(numero.isEmpty()) << ditos.join(u"\n"_s).toStdString();
    EXPECT_EQ(ditos.value(1), u"O provedor tem a operação deste registro: CIOT %1 (Gerado).\r\nO registro foi "
                              u"atualizado com o que o provedor informou e não foi excluído."_s.arg(numero));
    EXPECT_EQ(Coluna(u"status"_s, cod), u"Gerado"_s);

    const QStringList cancelado = Cancela(cod);
    EXPECT_EQ(Coluna(u"status"_s, cod), u"Cancelado"_s) << cancelado.join(u"\n"_s).toStdString();
    EXPECT_EQ(NoPar(c.rota, numero), u"Cancelado"_s);
    // eFrete's cancellation names no contracting document.
    if (c.rota == TRotaOperacao::Pamcard) {
        EXPECT_EQ(MatrizDoPedido(c.rota, Pedidos(c.rota, Cancelamento(c.rota)).value(0)),
                  antigaSemNada ? kCnpjCorrigido : kCnpjDeclarado);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rotas, CiotNumeroMatriz,
    ::testing::Values(TCasoMatriz{"efrete_coluna", TRotaOperacao::EFrete, TMatrizGuardada::Coluna},
                      TCasoMatriz{"efrete_antiga_sem_nada", TRotaOperacao::EFrete, TMatrizGuardada::NenhumaAntiga},
                      TCasoMatriz{"pamcard_coluna", TRotaOperacao::Pamcard, TMatrizGuardada::Coluna},
                      TCasoMatriz{"pamcard_antiga_com_requisicao", TRotaOperacao::Pamcard,
                                  TMatrizGuardada::RequisicaoAntiga},
                      TCasoMatriz{"pamcard_antiga_sem_nada", TRotaOperacao::Pamcard, TMatrizGuardada::NenhumaAntiga},
                      TCasoMatriz{"pamcard_coluna_reenvio", TRotaOperacao::Pamcard, TMatrizGuardada::Coluna, true}),
    [](const auto &info) { return std::string(info.param.nome); });

} // namespace

namespace {

class CiotNumeroResponsavel : public CiotNumeroDocumento, public ::testing::WithParamInterface<TRotaOperacao>
{ };

// An older CIOT in force that kept neither the contracting document nor its request, then the
// company register's CNPJ corrected. Its cancellation, whose answer is lost, is sent again and
// refused (it is cancelled at the provider): the lookup that settles it names the CNPJ
// responsible for the CIOT, not the register's new one.
TEST_P(CiotNumeroResponsavel, ConsultaComOCnpjResponsavel)
{
    const TRotaOperacao rota = GetParam();
    ConfiguraRotaOperacao(rota);
    Executa(u"UPDATE emitente SET cnpjcpf = '%1'"_s.arg(kCnpjDeclarado));
    TCiotDadosViagem dados = DadosNumero();
    const int cod = Gera(dados);
    const QString numero = Coluna(u"numero_ciot"_s, cod);
    ASSERT_FALSE(numero.isEmpty());
    EXPECT_EQ(Coluna(u"cnpjcpf_responsavel"_s, cod), kCnpjDeclarado);
    Executa(u"UPDATE ciot SET cnpj_matriz_usado = NULL, request_payload = NULL WHERE codciot = %1"_s.arg(cod));
    Executa(u"UPDATE emitente SET cnpjcpf = '%1'"_s.arg(kCnpjCorrigido));

    Perder(rota, Cancelamento(rota));
    Cancela(cod);
    ASSERT_EQ(NoPar(rota, numero), u"Cancelado"_s);
    ASSERT_EQ(Coluna(u"status"_s, cod), u"Gerado"_s);
    const QByteArray consulta = rota == TRotaOperacao::EFrete
        ? "ObterCodigoIdentificacaoOperacaoTransportePorIdOperacaoCliente"
        : "FindFreightContract";
    const qsizetype antes = Pedidos(rota, consulta).size();
    const QStringList ditos = Cancela(cod);
    const QStringList consultas = Pedidos(rota, consulta).mid(antes);
    ASSERT_EQ(consultas.size(), 1) << ditos.join(u"\n"_s).toStdString();
    EXPECT_EQ(MatrizDoPedido(rota, consultas.first()), kCnpjDeclarado);
    EXPECT_EQ(Coluna(u"status"_s, cod), u"Cancelado"_s) << ditos.join(u"\n"_s).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rotas, CiotNumeroResponsavel, ::testing::Values(TRotaOperacao::EFrete, TRotaOperacao::Pamcard),
                         [](const auto &info) { return std::string(NomeRotaOperacao(info.param)); });

} // namespace
