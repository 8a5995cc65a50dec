#include "AgenciaFalsa.h"
#include "BancoCiot.h"
#include "ManifestoRodoviarioBanco.h"
#include "PkiTeste.h"
#include "ProvedoresCIOTFalsos.h"
#include "TestSupport.h"
#include "service/qxCiot.h"
#include "service/qxCiotAntt.h"
#include "service/qxCiotZoro.h"

#include "ssl/RepositorioCertificados.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

enum class TRotaTeste { Agencia, EFrete, Pamcard };
enum class TOperacaoTeste { Gerar, Retificar, Cancelar, Encerrar };

const char *NomeRota(TRotaTeste r)
{
    return r == TRotaTeste::Agencia ? "agencia" : r == TRotaTeste::EFrete ? "efrete" : "pamcard";
}

// The text between the first opening and the last closing of the element.
QString EntreRotas(const QString &texto, const QString &abre, const QString &fecha)
{
    const qsizetype i = texto.indexOf(abre), j = texto.lastIndexOf(fecha);
    return i < 0 || j < i ? QString() : texto.mid(i + abre.size(), j - i - abre.size());
}

// Compares with the golden body of tests/ciot/data/rotas/<name>; a missing one is written
// (and the test fails, so it is read and checked in).
void ConfereOuroRotas(const QString &nome, const QString &corpo)
{
    const QString caminho = PastaTestes() + u"/ciot/data/rotas/"_s + nome;
    if (!QFile::exists(caminho)) {
        QFile f(caminho);
        if (f.open(QIODevice::WriteOnly))
            f.write(corpo.toUtf8());
        ADD_FAILURE() << "golden body written: " << qPrintable(caminho);
        return;
    }
    EXPECT_EQ(corpo, QString::fromUtf8(LeArquivo(caminho))) << qPrintable(nome);
}

// Each route end to end through the facade: the stored road manifest, the route's
// configuration, the real providers and the fake peer over mutual TLS.
class CiotRotas : public BancoCiot
{
protected:
    void SetUp() override
    {
        BancoCiot::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const TPkiTeste &pki = TPkiTeste::Instancia();
        TRepositorioCertificados().Importar(pki.ClientePfx, TPkiTeste::kSenha);
        m_mdfe = GravaManifestoRodoviario(Db());
        Executa(u"DELETE FROM ciot"_s);
        Executa(u"UPDATE contratante SET cnpjcpf = '33444555000166' WHERE codcontratante = %1"_s.arg(
            m_mdfe.codcontratante));
        ASSERT_FALSE(EscreverIniServicosCIOT(PastaBaseTeste(), m_efrete.Url(u"PefV2"_s), m_pamcard.Url()).isEmpty());
        // The agency's identifiers have 12 characters; its numbers add a verifier of 4.
        InstalaBridgeCiot("printf 'OP%.10s\\n' \"$2\"\n");
        RegistraProvedorCiot(TCiotRota::crIPEF, [this](qint32 empresa) {
            auto p = std::make_unique<TqxCiotZoro>(empresa);
            TRORuVUVO &comp = *p->DM().RORuVUVO1;
            comp.SSL().ArquivoCA = TPkiTeste::Instancia().ArquivoCA;
            comp.Configuracoes().WebServices().SetTimeOut(5000);
            m_zoro = p.get();
            return std::unique_ptr<TqxCiotBase>(std::move(p));
        });
        RegistraProvedorCiot(TCiotRota::crANTT, [](qint32 empresa) {
            auto p = std::make_unique<TqxCiotAntt>(empresa);
            p->Transporte().Enderecos.ArquivoCA = TPkiTeste::Instancia().ArquivoCA;
            p->Transporte().TimeOutConexaoMs = 3000;
            p->Transporte().TimeOutMs = 5000;
            return std::unique_ptr<TqxCiotBase>(std::move(p));
        });
    }
    void TearDown() override
    {
        RegistraProvedorCiot(TCiotRota::crIPEF, {});
        RegistraProvedorCiot(TCiotRota::crANTT, {});
        BancoCiot::TearDown();
    }

    void ConfiguraRota(TRotaTeste rota)
    {
        Executa(u"DELETE FROM ciot_configuracao"_s);
        Executa(u"INSERT INTO ciot_configuracao (rota, ipef, ambiente, usuario, senha, integrador, token,"
                u" certificado_numserie, url_customizada) VALUES ('%1', '%2', 'Homologacao', 'joao', 's3nh@',"
                u" 'HASH-42', 'tok-fixo', '%3', '%4')"_s.arg(rota == TRotaTeste::Agencia ? u"ANTT"_s : u"IPEF"_s,
                                                             rota == TRotaTeste::EFrete        ? u"EFRETE"_s
                                                                 : rota == TRotaTeste::Pamcard ? u"PAMCARD"_s
                                                                                               : QString(),
                                                             TPkiTeste::Instancia().SerieCliente, m_agencia.Base()));
    }

    // The request as the confirmation screen sends it for the stored manifest.
    TCiotDadosViagem Dados() const
    {
        TCiotDadosViagem d;
        LimparDadosViagem(d);
        d.TpDocumento = u"MDFe"_s;
        d.CodDocumento = m_mdfe.codmdfe;
        d.DadosConfirmados = true;
        d.CpfCnpjContratado = u"11222333000181"_s;
        d.RNTRCContratado = u"12345678"_s;
        d.CpfCnpjContratante = u"33444555000166"_s;
        d.CpfMotorista = u"12345678909"_s;
        d.CnhMotorista = u"01234567890"_s;
        d.Placa = u"ABC1D23"_s;
        d.RNTRCVeiculo = u"12345678"_s;
        d.CodCidadeOrigem = m_mdfe.codcidadeCarrega;
        d.CodCidadeDestino = m_mdfe.codcidadeDescarga;
        d.CodMunOrigem = 3550308;
        d.CodMunDestino = 3304557;
        d.CepOrigem = u"01001000"_s;
        d.CepDestino = u"20010000"_s;
        d.DistanciaKm = 430;
        d.CodNaturezaCarga = u"87089990"_s;
        d.PesoCargaKg = 1250.5;
        d.ValorFrete = 3000;
        d.ValorAdiantamento = 1000;
        d.ValorPedagio = 85.4;
        d.TipoPagamento = 1;
        return d;
    }

    QList<TRequisicaoRecebida> Requisicoes(TRotaTeste rota) const
    {
        return rota == TRotaTeste::Agencia ? m_agencia.Requisicoes()
            : rota == TRotaTeste::EFrete   ? m_efrete.Requisicoes()
                                           : m_pamcard.Requisicoes();
    }
    // The body of the last request the route's fake received for the operation.
    QString CorpoNoPar(TRotaTeste rota, const QString &operacao) const
    {
        const QList<TRequisicaoRecebida> rs = Requisicoes(rota);
        for (auto it = rs.crbegin(); it != rs.crend(); ++it) {
            const QString corpo = QString::fromUtf8(it->Corpo);
            if (rota == TRotaTeste::Agencia && it->Caminho.endsWith("/" + operacao.toUtf8()))
                return corpo;
            if (rota == TRotaTeste::EFrete
                && it->Cabecalhos.value("soapaction").endsWith("/" + operacao.toUtf8() + "\""))
                return EntreRotas(corpo, u"<soap:Body>"_s, u"</soap:Body>"_s);
            if (rota == TRotaTeste::Pamcard && corpo.contains(u"<context>"_s + operacao + u"</context>"_s)) {
                QString linhas;
                for (const auto &[chave, valor] : TPamcardFalso::Campos(it->Corpo))
                    linhas += chave + u'=' + valor + u'\n';
                return linhas;
            }
        }
        return {};
    }
    // Requests the fake received for the operation.
    int Pedidos(TRotaTeste rota, const QString &operacao) const
    {
        int n = 0;
        const QList<TRequisicaoRecebida> rs = Requisicoes(rota);
        for (const TRequisicaoRecebida &r : rs)
            n += rota == TRotaTeste::Agencia ? r.Caminho.endsWith("/" + operacao.toUtf8())
                : rota == TRotaTeste::EFrete ? r.Cabecalhos.value("soapaction").endsWith("/" + operacao.toUtf8() + "\"")
                                             : r.Corpo.contains("<context>" + operacao.toUtf8() + "</context>");
        return n;
    }
    // The declaration's request at the route's peer.
    static QString Declaracao(TRotaTeste rota)
    {
        return rota == TRotaTeste::Agencia ? u"DeclaracaoOperacaoTransporte"_s
            : rota == TRotaTeste::EFrete   ? u"AdicionarOperacaoTransporte"_s
                                           : u"InsertFreightContract"_s;
    }
    // The CIOT number the fake issued for the manifest ("" when none) and the state it holds.
    QString NumeroNoPar(TRotaTeste rota, QString *estado = nullptr) const
    {
        const auto diz = [&](const QString &numero, bool cancelado, bool encerrado, bool retificado) {
            if (estado)
                *estado = cancelado ? u"Cancelado"_s
                    : encerrado     ? u"Encerrado"_s
                    : retificado    ? u"Retificado"_s
                                    : u"Gerado"_s;
            return numero;
        };
        const QString id = u"MDFe-"_s + QString::number(m_mdfe.codmdfe);
        if (rota == TRotaTeste::Agencia) {
            const auto ops = m_agencia.Operacoes();
            return ops.size() == 1
                ? diz(ops.first().Numero, ops.first().Cancelada, ops.first().Encerrada, ops.first().Retificada)
                : QString();
        }
        if (rota == TRotaTeste::EFrete) {
            const auto ops = m_efrete.Operacoes();
            return ops.contains(id) ? diz(ops[id].Ciot, ops[id].Cancelada, ops[id].Encerrada, ops[id].Retificada)
                                    : QString();
        }
        const auto contratos = m_pamcard.Contratos();
        return contratos.contains(id) ? diz(contratos[id].Ciot, contratos[id].Cancelado, contratos[id].Encerrado, false)
                                      : QString();
    }
    QString Coluna(const QString &coluna, int codciot)
    {
        return Valor(u"SELECT %1 FROM ciot WHERE codciot = %2"_s.arg(coluna).arg(codciot));
    }
    // The writer alerts that say a required value is missing.
    QStringList FaltasDoEscritor() const
    {
        return m_zoro ? m_zoro->Alertas().join(u"\r\n"_s).split(u"\r\n"_s).filter(u"Nenhum valor informado"_s)
                      : QStringList();
    }

    TManifestoGravado m_mdfe;
    TAgenciaFalsa m_agencia{{.ExigirCertificadoCliente = true}};
    TEFreteFalso m_efrete{{.ExigirCertificadoCliente = true}};
    TPamcardFalso m_pamcard{{.ExigirCertificadoCliente = true}};
    TqxCiotZoro *m_zoro = nullptr; // the payment-provider route's provider while its facade lives
};

struct TCasoRotas
{
    TRotaTeste rota;
    TOperacaoTeste operacao;
    const char *pedido; // the request of the operation at the peer
};

std::string NomeCasoRotas(const ::testing::TestParamInfo<TCasoRotas> &info)
{
    static const char *ops[] = {"gerar", "retificar", "cancelar", "encerrar"};
    return std::string(NomeRota(info.param.rota)) + "_" + ops[int(info.param.operacao)];
}

class CiotRotasOperacao : public CiotRotas, public ::testing::WithParamInterface<TCasoRotas>
{ };

// Each operation a route offers, for a complete manifest: the body the golden file holds, no
// required value missing, and the row in the state the peer holds. Cancellation and closure go
// to the route and provider that issued the CIOT, though the configuration names another now.
TEST_P(CiotRotasOperacao, OperacaoDeUmManifestoCompleto)
{
    const TCasoRotas &c = GetParam();
    ConfiguraRota(c.rota);
    int codciot = 0;
    QString numero;
    {
        TqxCiot ciot(0);
        TCiotResultado r;
        ASSERT_TRUE(ciot.Gerar(Dados(), r)) << r.Mensagem.toStdString();
        EXPECT_EQ(FaltasDoEscritor(), QStringList());
        codciot = ciot.UltimoCodCiot();
        numero = r.Numero;
    }
    ASSERT_FALSE(numero.isEmpty());
    if (c.operacao != TOperacaoTeste::Gerar) {
        // The configuration moves to another route or provider: the CIOT stays with its own.
        Executa(u"UPDATE ciot_configuracao SET rota = '%1', ipef = '%2'"_s.arg(
            c.rota == TRotaTeste::Agencia ? u"IPEF"_s : u"ANTT"_s,
            c.rota == TRotaTeste::EFrete ? u"PAMCARD"_s : u"EFRETE"_s));
        TqxCiot ciot(0);
        TCiotResultado r;
        bool ok = false;
        if (c.operacao == TOperacaoTeste::Retificar)
            ok = ciot.Retificar(Dados(), numero, r);
        else if (c.operacao == TOperacaoTeste::Cancelar)
            ok = ciot.Cancelar(numero, u"Frete desfeito"_s, r);
        else
            ok = ciot.Encerrar(numero, r);
        EXPECT_TRUE(ok) << r.Mensagem.toStdString();
        EXPECT_EQ(FaltasDoEscritor(), QStringList());
    }
    ConfereOuroRotas(QString::fromUtf8(NomeCasoRotas(::testing::TestParamInfo<TCasoRotas>(c, 0))),
                     CorpoNoPar(c.rota, QString::fromUtf8(c.pedido)));
    QString estado;
    EXPECT_EQ(Coluna(u"numero_ciot"_s, codciot), NumeroNoPar(c.rota, &estado));
    EXPECT_EQ(Coluna(u"status"_s, codciot), estado);
    EXPECT_EQ(Pedidos(c.rota, Declaracao(c.rota)), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Rotas, CiotRotasOperacao,
    ::testing::Values(TCasoRotas{TRotaTeste::Agencia, TOperacaoTeste::Gerar, "DeclaracaoOperacaoTransporte"},
                      TCasoRotas{TRotaTeste::Agencia, TOperacaoTeste::Retificar, "RetificacaoOperacaoTransporte"},
                      TCasoRotas{TRotaTeste::Agencia, TOperacaoTeste::Cancelar, "CancelamentoOperacaoTransporte"},
                      TCasoRotas{TRotaTeste::Agencia, TOperacaoTeste::Encerrar, "EncerramentoOperacaoTransporte"},
                      TCasoRotas{TRotaTeste::EFrete, TOperacaoTeste::Gerar, "AdicionarOperacaoTransporte"},
                      TCasoRotas{TRotaTeste::EFrete, TOperacaoTeste::Retificar, "RetificarOperacaoTransporte"},
                      TCasoRotas{TRotaTeste::EFrete, TOperacaoTeste::Cancelar, "CancelarOperacaoTransporte"},
                      TCasoRotas{TRotaTeste::EFrete, TOperacaoTeste::Encerrar, "EncerrarOperacaoTransporte"},
                      TCasoRotas{TRotaTeste::Pamcard, TOperacaoTeste::Gerar, "InsertFreightContract"},
                      TCasoRotas{TRotaTeste::Pamcard, TOperacaoTeste::Cancelar, "CancelTrip"},
                      TCasoRotas{TRotaTeste::Pamcard, TOperacaoTeste::Encerrar, "CloseFreightContract"}),
    NomeCasoRotas);

struct TCasoPerda
{
    const char *nome;
    TRotaTeste rota;
    const char *perdida; // the request whose answer is lost after the peer recorded it
    TOperacaoTeste operacao = TOperacaoTeste::Gerar;
};

class CiotRotasPerda : public CiotRotas, public ::testing::WithParamInterface<TCasoPerda>
{
protected:
    void PerderResposta(const TCasoPerda &c)
    {
        if (c.rota == TRotaTeste::Agencia)
            m_agencia.PerderResposta(c.perdida);
        else if (c.rota == TRotaTeste::EFrete)
            m_efrete.PerderResposta(c.perdida);
        else
            m_pamcard.PerderResposta(QString::fromUtf8(c.perdida));
    }
};

// The answer is lost after the peer recorded the operation. A generation's row says "Erro"
// (keeping a number it got); a cancellation's or closure's row stays as it was. The user's
// retry ends with one operation at the peer in the state the row shows, its number on the row
// and no second declaration.
TEST_P(CiotRotasPerda, ReenvioNaoDeclaraDeNovo)
{
    const TCasoPerda &c = GetParam();
    ConfiguraRota(c.rota);
    TCiotDadosViagem dados = Dados();
    if (c.operacao != TOperacaoTeste::Gerar) {
        TqxCiot ciot(0);
        TCiotResultado r;
        ASSERT_TRUE(ciot.Gerar(dados, r)) << r.Mensagem.toStdString();
        dados.CodCiotReenvio = ciot.UltimoCodCiot();
    }
    PerderResposta(c);
    const auto opera = [&](TqxCiot &ciot, TCiotResultado &r) {
        const QString numero = NumeroNoPar(c.rota);
        if (c.operacao == TOperacaoTeste::Cancelar)
            return ciot.Cancelar(numero, u"Frete desfeito"_s, r);
        if (c.operacao == TOperacaoTeste::Encerrar)
            return ciot.Encerrar(numero, r);
        const bool ok = ciot.Gerar(dados, r);
        dados.CodCiotReenvio = ciot.UltimoCodCiot();
        return ok;
    };
    {
        TqxCiot ciot(0);
        TCiotResultado r;
        EXPECT_FALSE(opera(ciot, r));
    }
    ASSERT_GT(dados.CodCiotReenvio, 0);
    QString estado;
    if (c.operacao == TOperacaoTeste::Gerar) {
        EXPECT_EQ(Coluna(u"status"_s, dados.CodCiotReenvio), u"Erro"_s);
        // A number given before the answer was lost is already on the row.
        const bool numeroAntes = QString::fromUtf8(c.perdida) != Declaracao(c.rota);
        EXPECT_EQ(Valor(u"SELECT COALESCE(numero_ciot, '') FROM ciot WHERE codciot = %1"_s.arg(dados.CodCiotReenvio)),
                  numeroAntes ? NumeroNoPar(c.rota) : QString());
    } else {
        // Nothing is taken as done without its answer.
        EXPECT_EQ(Coluna(u"status"_s, dados.CodCiotReenvio), u"Gerado"_s);
    }
    {
        TqxCiot ciot(0);
        TCiotResultado r;
        EXPECT_TRUE(opera(ciot, r)) << r.Mensagem.toStdString();
    }
    EXPECT_EQ(Pedidos(c.rota, Declaracao(c.rota)), 1);
    EXPECT_FALSE(NumeroNoPar(c.rota, &estado).isEmpty());
    EXPECT_EQ(estado,
              c.operacao == TOperacaoTeste::Cancelar       ? u"Cancelado"_s
                  : c.operacao == TOperacaoTeste::Encerrar ? u"Encerrado"_s
                                                           : u"Gerado"_s);
    EXPECT_EQ(Coluna(u"numero_ciot"_s, dados.CodCiotReenvio), NumeroNoPar(c.rota));
    EXPECT_EQ(Coluna(u"status"_s, dados.CodCiotReenvio), estado);
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot"_s), u"1"_s);
}

INSTANTIATE_TEST_SUITE_P(
    Rotas, CiotRotasPerda,
    ::testing::Values(TCasoPerda{"agencia_declaracao", TRotaTeste::Agencia, "DeclaracaoOperacaoTransporte"},
                      TCasoPerda{"agencia_cancelamento", TRotaTeste::Agencia, "CancelamentoOperacaoTransporte",
                                 TOperacaoTeste::Cancelar},
                      TCasoPerda{"efrete_adicao", TRotaTeste::EFrete, "AdicionarOperacaoTransporte"},
                      TCasoPerda{"efrete_codigo", TRotaTeste::EFrete,
                                 "ObterCodigoIdentificacaoOperacaoTransportePorIdOperacaoCliente"},
                      TCasoPerda{"efrete_encerramento", TRotaTeste::EFrete, "EncerrarOperacaoTransporte",
                                 TOperacaoTeste::Encerrar},
                      TCasoPerda{"pamcard_contrato", TRotaTeste::Pamcard, "InsertFreightContract"},
                      TCasoPerda{"pamcard_consulta", TRotaTeste::Pamcard, "FindFreightContract"},
                      TCasoPerda{"pamcard_cancelamento", TRotaTeste::Pamcard, "CancelTrip", TOperacaoTeste::Cancelar}),
    [](const auto &info) { return std::string(info.param.nome); });

} // namespace
