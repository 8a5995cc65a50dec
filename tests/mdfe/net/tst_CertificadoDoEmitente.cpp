#include "MotorMDFeFixture.h"

#include "motor/qxMDFe.h"
#include "ssl/RepositorioCertificados.h"
#include "util/PastaBase.h"

#include "PkiTeste.h"
#include "SefazMDFeFalsa.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

const QString kCpfCondutorCertificado = u"11144477735"_s;
const QString kNfeCertificado = u"35240311222333000181550010000005551000005550"_s;

// The manifest's actions against the fake authority with the certificate the issuer's document
// is configured with.
class CertificadoDoEmitenteMDFe : public MotorMDFeTeste
{
protected:
    CertificadoDoEmitenteMDFe() : MotorMDFeTeste(false) {}

    void SetUp() override
    {
        MotorMDFeTeste::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Executa(u"UPDATE mdfe SET indcarregaposterior = 1"_s);
    }

    // From now on the issuer's document is signed for with the certificate of that PKCS#12.
    void AssinaCom(const QByteArray &pfx, const QString &documento)
    {
        const TDadosCertificado dados = TRepositorioCertificados().Importar(pfx, TPkiTeste::kSenha);
        QFile ini(PastaBaseTeste() + u"/configmdfe.ini"_s);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_GT(ini.write("[CertificadoMDFe]\n" + documento.toUtf8() + '=' + dados.NumeroSerie.toUtf8() + '\n'), 0);
    }
    // The fixture's manifest under a number never sent, its numeric code not drawn.
    void NumeroNaoEnviado()
    {
        Executa(u"UPDATE mdfe SET numerodfe = numerodfe + 1, cmdf = NULL, nsequenciaenvento = DEFAULT,"
                " nsequenciainclusaodfe = DEFAULT, dataencerramento = NULL; UPDATE xmlmdfe SET status = '',"
                " idmdfe = '', numeroprotocolo = '', codigoretornoerro = NULL"_s);
    }
    int Eventos() const { return int(Pedidos(u"MDFeRecepcaoEvento"_s).size()); }
    int Recepcoes() const { return int(Pedidos(u"MDFeRecepcaoSinc"_s).size()); }
    int ArquivosMdfe() const { return int(QDir(PastaMdfe()).entryList({u"*-mdfe.xml"_s}, QDir::Files).size()); }
};

} // namespace

// Whose certificate signs for the issuer is settled before anything is built or signed: a
// company's by an e-CNPJ of its CNPJ root (another establishment signs), a person's only by the
// e-CPF of that CPF. Any other is refused naming both documents, on Transmitir and on every
// event; nothing reaches the authority, no key is committed and no numeric code drawn.
TEST_F(CertificadoDoEmitenteMDFe, SoOCertificadoDoEmitenteAssina)
{
    const TPkiTeste &pki = TPkiTeste::Instancia();
    const QString cnpj = QString::fromLatin1(TPkiTeste::kCnpjCliente);
    const QString cpf = QString::fromLatin1(TPkiTeste::kCpfPessoa);
    const QString empresa = u"o emitente do MDF-e é o CNPJ "_s + cnpj;
    const QString pessoa = u"o emitente do MDF-e é o CPF "_s + cpf;
    const struct
    {
        const char *nome;
        bool emitentePessoa; // the rows of a person issuer come last
        QByteArray pfx;
        QString certificado; // empty: it signs for the issuer
    } casos[] = {
        {"ecpf_para_empresa", false, pki.PessoaPfx, u"um certificado do CPF %1 (%2)"_s.arg(cpf, empresa)},
        {"outro_estabelecimento", false, pki.FilialPfx, {}},
        {"empresa_para_pessoa", true, pki.ClientePfx, u"um certificado do CNPJ %1 (%2)"_s.arg(cnpj, pessoa)},
        {"ecpf_de_outra_pessoa", true, pki.OutraPessoaPfx,
         u"um certificado de outro CPF (%1; %2)"_s.arg(QString::fromLatin1(TPkiTeste::kCpfOutraPessoa), pessoa)},
        {"ecpf_com_os_mesmos_oito_digitos", true, pki.PessoaMesmoPrefixoPfx,
         u"um certificado de outro CPF (%1; %2)"_s.arg(QString::fromLatin1(TPkiTeste::kCpfMesmoPrefixo), pessoa)},
    };
    bool emitentePessoa = false;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.emitentePessoa && !emitentePessoa) {
            ASSERT_NO_FATAL_FAILURE(EmitentePessoa());
            emitentePessoa = true;
        }
        const QString documento = c.emitentePessoa ? cpf : cnpj;
        const QByteArray proprio = c.emitentePessoa ? pki.PessoaPfx : pki.ClientePfx;
        const QString recusa =
            u"O certificado digital configurado é %1 e não assina por esse emitente. Nada foi enviado."_s.arg(
                c.certificado);

        // Transmitir.
        ASSERT_NO_FATAL_FAILURE(AssinaCom(c.pfx, documento));
        NumeroNaoEnviado();
        const int recepcoes = Recepcoes();
        const int arquivos = ArquivosMdfe();
        QString msg;
        const bool transmitido = Motor()->Transmitir(k.codmdfe, msg);
        if (c.certificado.isEmpty()) {
            EXPECT_TRUE(transmitido) << msg.toStdString();
            EXPECT_EQ(Coluna(u"xmlmdfe"_s, u"status"_s), u"Autorizado"_s);
        } else {
            EXPECT_FALSE(transmitido);
            EXPECT_EQ(msg, recusa);
            EXPECT_EQ(Recepcoes(), recepcoes);
            EXPECT_EQ(Coluna(u"xmlmdfe"_s, u"idmdfe"_s), QString());
            EXPECT_EQ(Coluna(u"mdfe"_s, u"cmdf IS NULL"_s), u"true"_s);
            EXPECT_EQ(ArquivosMdfe(), arquivos);
            // Authorised with the issuer's own certificate, for the events.
            ASSERT_NO_FATAL_FAILURE(AssinaCom(proprio, documento));
            ASSERT_TRUE(Motor()->Transmitir(k.codmdfe, msg)) << msg.toStdString();
            ASSERT_NO_FATAL_FAILURE(AssinaCom(c.pfx, documento));
        }

        // Every event: a driver, a DF-e, the closure and the cancellation.
        const struct
        {
            const char *nome;
            std::function<bool(TqxMDFe &, int, QString &)> envia;
        } eventos[] = {
            {"condutor",
             [](TqxMDFe &m, int cod, QString &s) {
                 return m.IncluirCondutor(cod, u"MARIA"_s, kCpfCondutorCertificado, s);
             }},
            {"dfe",
             [](TqxMDFe &m, int cod, QString &s) {
                 return m.IncluirDFe(cod, 3550308, 3304557, u"SAO PAULO"_s, u"RIO DE JANEIRO"_s, {kNfeCertificado}, s);
             }},
            {"encerramento",
             [](TqxMDFe &m, int cod, QString &s) {
                 return m.Encerrar(cod, QDateTime(QDate(2024, 3, 6), QTime(9, 0)), s);
             }},
            {"cancelamento",
             [](TqxMDFe &m, int cod, QString &s) { return m.Cancelar(cod, u"Cancelado por erro de digitacao"_s, s); }},
        };
        for (const auto &e : eventos) {
            SCOPED_TRACE(e.nome);
            // A closed manifest takes no cancellation: the one that signs stops at its closure.
            if (c.certificado.isEmpty() && qstrcmp(e.nome, "cancelamento") == 0)
                continue;
            const int antes = Eventos();
            const auto motor = Motor();
            const bool enviado = e.envia(*motor, k.codmdfe, msg);
            if (c.certificado.isEmpty()) {
                EXPECT_TRUE(enviado) << msg.toStdString();
                EXPECT_EQ(Eventos(), antes + 1);
                continue;
            }
            EXPECT_FALSE(enviado);
            EXPECT_EQ(msg, recusa);
            EXPECT_EQ(Eventos(), antes);
        }
    }
}
