#include "CiotRotasFixture.h"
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

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

enum class TRotaPartes { Agencia, EFrete, Pamcard };

// The vehicle of an independent carrier: the manifest's tractor belongs to someone else.
const QString kDonoPartes = u"98765432000110"_s;
const QString kNomeDonoPartes = u"TRANSPORTES DONO LTDA"_s;
const QString kRntrcDonoPartes = u"55667788"_s;

// A stored road manifest whose tractor is a third party's, sent on each route through the
// facade to the fake peers over mutual TLS.
class CiotRotasPartes : public BancoCiotRotas, public ::testing::WithParamInterface<TRotaPartes>
{
protected:
    void SetUp() override
    {
        BancoCiot::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        PreparaRotas("printf 'OP%.10s\\n' \"$2\"\n");
        if (HasFatalFailure())
            return;
        Executa(u"UPDATE veiculomdfe SET emitenteproprietario = 'Terceiro', nome = '%1', cpfcnpj = '98.765.432/0001-10',"
                u" rntrcproprietario = '%2', tipoproprietario = 'Outros' WHERE codveiculomdfe = %3"_s.arg(
                    kNomeDonoPartes, kRntrcDonoPartes)
                    .arg(m_mdfe.codveiculo));
        const TRotaPartes rota = GetParam();
        ConfiguraRotaCiot(rota == TRotaPartes::Agencia ? u"ANTT"_s : u"IPEF"_s,
                          rota == TRotaPartes::Pamcard ? u"PAMCARD"_s : u"EFRETE"_s);
    }

    // The request as the confirmation screen fills it for this manifest: the contracted party
    // is the vehicle's owner.
    TCiotDadosViagem DadosPartes() const
    {
        TCiotDadosViagem d;
        LimparDadosViagem(d);
        d.TpDocumento = u"MDFe"_s;
        d.CodDocumento = m_mdfe.codmdfe;
        d.DadosConfirmados = true;
        d.CpfCnpjContratado = kDonoPartes;
        d.RNTRCContratado = kRntrcDonoPartes;
        d.CpfCnpjContratante = u"33444555000166"_s;
        d.CpfMotorista = u"12345678909"_s;
        d.Placa = u"ABC1D23"_s;
        d.RNTRCVeiculo = u"12345678"_s;
        d.CodCidadeOrigem = m_mdfe.codcidadeCarrega;
        d.CodCidadeDestino = m_mdfe.codcidadeDescarga;
        d.CepOrigem = u"01001000"_s;
        d.CepDestino = u"20010000"_s;
        d.DistanciaKm = 430;
        d.CodNaturezaCarga = u"87089990"_s;
        d.PesoCargaKg = 1250.5;
        d.ValorFrete = 3000;
        return d;
    }
    // The body of the declaration the route's peer received ("" when none).
    QString Declaracao() const
    {
        const TRotaPartes rota = GetParam();
        const QList<TRequisicaoRecebida> rs = rota == TRotaPartes::Agencia ? m_agencia.Requisicoes()
            : rota == TRotaPartes::EFrete                                    ? m_efrete.Requisicoes()
                                                                             : m_pamcard.Requisicoes();
        for (const TRequisicaoRecebida &r : rs) {
            const QString corpo = QString::fromUtf8(r.Corpo);
            if (corpo.contains(u"DeclaracaoOperacaoTransporte"_s) || r.Caminho.endsWith("/DeclaracaoOperacaoTransporte")
                || corpo.contains(u"AdicionarOperacaoTransporteRequest"_s)
                || corpo.contains(u"<context>InsertFreightContract</context>"_s))
                return corpo;
        }
        return {};
    }
    // The value of the first element of that name in an XML text.
    static QString ElementoPartes(const QString &xml, const QString &grupo, const QString &nome)
    {
        const qsizetype g = xml.indexOf(u':' + grupo + u'>');
        const QRegularExpression re(u"<(?:\\w+:)?"_s + nome + u">([^<]*)</"_s);
        const QRegularExpressionMatch m = re.match(xml, g < 0 ? 0 : g);
        return m.hasMatch() ? m.captured(1) : QString();
    }
    static QString ParPartes(const QString &corpo, const QString &chave)
    {
        for (const auto &[k, v] : TPamcardFalso::Campos(corpo.toUtf8()))
            if (k == chave)
                return v;
        return {};
    }

};

// Before, the hired party paired the owner's name with the issuer's CNPJ, and Pamcard's payee
// went out with empty address pairs. The owner's own document (and RNTRC) goes on every route
// that names the hired party by document; Pamcard, whose payee needs the owner's address that
// no register holds, is told so before anything is sent.
TEST_P(CiotRotasPartes, VeiculoDeTransportadorAutonomo)
{
    TCiotResultado r;
    bool ok = false;
    {
        TqxCiot ciot(0);
        ok = ciot.Gerar(DadosPartes(), r);
    }
    const QString corpo = Declaracao();
    if (GetParam() == TRotaPartes::Pamcard) {
        EXPECT_FALSE(ok);
        EXPECT_TRUE(corpo.isEmpty()) << qPrintable(corpo);
        EXPECT_TRUE(r.Mensagem.startsWith(u"Dados insuficientes para o contrato: A Pamcard exige nome e endereço "
                                          u"completo"_s))
            << qPrintable(r.Mensagem);
        EXPECT_TRUE(r.Mensagem.contains(u"- Contratado "_s + kDonoPartes + u" ("_s + kNomeDonoPartes
                                        + u"): falta logradouro, número, bairro, complemento, CEP."_s))
            << qPrintable(r.Mensagem);
        EXPECT_TRUE(r.Mensagem.contains(u"O cadastro do veículo não guarda o endereço do proprietário."_s));
        EXPECT_EQ(Valor(u"SELECT status FROM ciot"_s), u"Erro"_s);
        return;
    }
    ASSERT_TRUE(ok) << qPrintable(r.Mensagem);
    ASSERT_FALSE(corpo.isEmpty());
    if (GetParam() == TRotaPartes::Agencia) {
        const QJsonObject o = QJsonDocument::fromJson(corpo.toUtf8()).object();
        EXPECT_EQ(o.value(u"CpfCnpjContratado"_s).toString(), kDonoPartes);
        EXPECT_EQ(o.value(u"RNTRCContratado"_s).toString(), u"0"_s + kRntrcDonoPartes);
        // The operation identifier is computed for the hired party's document.
        EXPECT_EQ(o.value(u"IdOperacaoTransporte"_s).toString(), u"OP"_s + kDonoPartes.left(10));
    } else {
        EXPECT_EQ(ElementoPartes(corpo, u"Contratado"_s, u"CpfOuCnpj"_s), kDonoPartes);
        EXPECT_EQ(ElementoPartes(corpo, u"Contratado"_s, u"RNTRC"_s), kRntrcDonoPartes);
    }
}

// The user names the issuer as the hired party of that vehicle: the hired party is the issuer
// on every route, and on Pamcard the payee carries the issuer's own name, never the owner's.
TEST_P(CiotRotasPartes, EmitenteConfirmadoComoContratado)
{
    TCiotDadosViagem dados = DadosPartes();
    const QString empresa = QString::fromLatin1(TPkiTeste::kCnpjCliente);
    dados.CpfCnpjContratado = empresa;
    dados.RNTRCContratado = u"12345678"_s;
    TCiotResultado r;
    {
        TqxCiot ciot(0);
        EXPECT_TRUE(ciot.Gerar(dados, r)) << qPrintable(r.Mensagem);
    }
    const QString corpo = Declaracao();
    ASSERT_FALSE(corpo.isEmpty());
    EXPECT_FALSE(corpo.contains(kNomeDonoPartes));
    EXPECT_FALSE(corpo.contains(kDonoPartes));
    if (GetParam() == TRotaPartes::Agencia) {
        EXPECT_EQ(QJsonDocument::fromJson(corpo.toUtf8()).object().value(u"CpfCnpjContratado"_s).toString(), empresa);
    } else if (GetParam() == TRotaPartes::EFrete) {
        EXPECT_EQ(ElementoPartes(corpo, u"Contratado"_s, u"CpfOuCnpj"_s), empresa);
    } else {
        EXPECT_EQ(ParPartes(corpo, u"viagem.favorecido1.documento1.numero"_s), empresa);
        EXPECT_EQ(ParPartes(corpo, u"viagem.favorecido1.nome"_s),
                  Valor(u"SELECT razaosocial FROM emitente LIMIT 1"_s).toUpper());
        EXPECT_EQ(ParPartes(corpo, u"viagem.favorecido1.documento2.numero"_s), u"12345678"_s);
    }
}

INSTANTIATE_TEST_SUITE_P(Rotas, CiotRotasPartes,
                         ::testing::Values(TRotaPartes::Agencia, TRotaPartes::EFrete, TRotaPartes::Pamcard),
                         [](const auto &info) {
                             return std::string(info.param == TRotaPartes::Agencia  ? "agencia"
                                                    : info.param == TRotaPartes::EFrete ? "efrete"
                                                                                        : "pamcard");
                         });

} // namespace
