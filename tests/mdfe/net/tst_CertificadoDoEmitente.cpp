#include "MotorMDFeFixture.h"

#include "REZaVOvUtil.h"
#include "motor/qxMDFe.h"
#include "ssl/Certificado.h"
#include "ssl/RepositorioCertificados.h"
#include "util/PastaBase.h"

#include "PkiTeste.h"
#include "SefazMDFeFalsa.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

const QString kCpfCondutorCertificado = u"11144477735"_s;
const QString kNfeCertificado = u"35240311222333000181550010000005551000005550"_s;
const QString kOndeCertificado = u"Configurações → Gerais → Parâmetros do Sistema → MDF-e → Certificado"_s;

// Every event: a driver, a DF-e, the closure and the cancellation.
const struct
{
    const char *nome;
    std::function<bool(TqxMDFe &, int, QString &)> envia;
} kEventos[] = {
    {"condutor",
     [](TqxMDFe &m, int cod, QString &s) { return m.IncluirCondutor(cod, u"MARIA"_s, kCpfCondutorCertificado, s); }},
    {"dfe",
     [](TqxMDFe &m, int cod, QString &s) {
         return m.IncluirDFe(cod, 3550308, 3304557, u"SAO PAULO"_s, u"RIO DE JANEIRO"_s, {kNfeCertificado}, s);
     }},
    {"encerramento",
     [](TqxMDFe &m, int cod, QString &s) { return m.Encerrar(cod, QDateTime(QDate(2024, 3, 6), QTime(9, 0)), s); }},
    {"cancelamento",
     [](TqxMDFe &m, int cod, QString &s) { return m.Cancelar(cod, u"Cancelado por erro de digitacao"_s, s); }},
};

// What follows an event's refusal for the certificate of that issuer's document.
QString ConfigureOCertificado(const QString &documento)
{
    const QString tipo = documento.size() == 11 ? u"CPF"_s : u"CNPJ"_s;
    return u"\r\nConfigure o certificado do %1 %2 em %3, com esse %1 no cadastro do emitente."_s.arg(tipo, documento,
                                                                                                   kOndeCertificado);
}

// The certificate that signed the eventoMDFe of a request.
TDadosCertificado AssinanteDoEvento(const QByteArray &xml)
{
    static const QRegularExpression x509(u"<(?:\\w+:)?X509Certificate>([^<]*)<"_s);
    return DadosDoCertificadoDer(QByteArray::fromBase64(x509.match(QString::fromUtf8(xml)).captured(1).toLatin1()));
}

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
    void AssinaCom(const QByteArray &pfx, const QString &documento) { Certificados({{documento, pfx}}); }
    // From now on "configmdfe.ini" names only these: for each document, the certificate of its PKCS#12.
    void Certificados(const QList<QPair<QString, QByteArray>> &porDocumento)
    {
        QByteArray texto = "[CertificadoMDFe]\n";
        for (const auto &[documento, pfx] : porDocumento)
            texto += documento.toUtf8() + '='
                + TRepositorioCertificados().Importar(pfx, TPkiTeste::kSenha).NumeroSerie.toUtf8() + '\n';
        QFile ini(PastaBaseTeste() + u"/configmdfe.ini"_s);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_GT(ini.write(texto), 0);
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
// event (which names the certificate to configure too); nothing reaches the authority, not even
// an event's situation query, no key is committed and no numeric code drawn.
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

        for (const auto &e : kEventos) {
            SCOPED_TRACE(e.nome);
            // A closed manifest takes no cancellation: the one that signs stops at its closure.
            if (c.certificado.isEmpty() && qstrcmp(e.nome, "cancelamento") == 0)
                continue;
            const int antes = Eventos();
            const qsizetype pedidos = sefaz->Requisicoes().size();
            const auto motor = Motor();
            const bool enviado = e.envia(*motor, k.codmdfe, msg);
            if (c.certificado.isEmpty()) {
                EXPECT_TRUE(enviado) << msg.toStdString();
                EXPECT_EQ(Eventos(), antes + 1);
                continue;
            }
            // Refused before the situation query leaves, as nothing else did.
            EXPECT_FALSE(enviado);
            EXPECT_EQ(msg, recusa + ConfigureOCertificado(documento));
            EXPECT_EQ(sefaz->Requisicoes().size(), pedidos);
        }
    }
}

// An event is its manifest's issuer's, whatever the register holds now: written with the key's
// issuer as author (a company's CNPJ on series 915 too), signed with the certificate configured
// for that document (not the register's, though another establishment's would pass the CNPJ root)
// and registered; without a certificate for it, refused before any request leaves or anything is
// signed, naming the issuer and the certificate to configure.
TEST_F(CertificadoDoEmitenteMDFe, EventoDoEmitenteDaChave)
{
    const TPkiTeste &pki = TPkiTeste::Instancia();
    const QString cnpj = QString::fromLatin1(TPkiTeste::kCnpjCliente);
    const QString filial = QString::fromLatin1(TPkiTeste::kCnpjFilial);
    const QString cpf = QString::fromLatin1(TPkiTeste::kCpfPessoa);
    const QString semCertificado =
        u"Nenhum certificado digital está configurado para o emitente deste MDF-e, o CNPJ 11222333000181: os eventos "
        "de um MDF-e vão em nome do emitente da chave de acesso, mesmo que o cadastro do emitente tenha mudado, e só "
        "um certificado dele os assina. Nada foi enviado.\r\nConfigure o certificado do CNPJ 11222333000181 em "
        "Configurações → Gerais → Parâmetros do Sistema → MDF-e → Certificado, com esse CNPJ no cadastro do "
        "emitente."_s;
    const struct
    {
        const char *nome;
        bool pessoa;      // a person's manifest (series 920), else the company's
        QString serie;    // the company's
        QString cadastro; // the register's document once the manifest is authorised
        QList<QPair<QString, QByteArray>> certificados; // configured from then on
        QString recusa;   // empty: registered
    } casos[] = {
        {"outro_estabelecimento_com_certificado", false, u"1"_s, filial,
         {{filial, pki.FilialPfx}, {cnpj, pki.ClientePfx}}, {}},
        {"outro_estabelecimento_sem_certificado", false, u"1"_s, filial, {{cnpj, pki.ClientePfx}}, {}},
        {"emitente_sem_certificado", false, u"1"_s, filial, {{filial, pki.FilialPfx}}, semCertificado},
        {"empresa_na_serie_915", false, u"915"_s, cnpj, {{cnpj, pki.ClientePfx}}, {}},
        {"pessoa_com_cnpj_no_cadastro", true, u"920"_s, cnpj, {{cnpj, pki.ClientePfx}, {cpf, pki.PessoaPfx}}, {}},
        {"pessoa_sem_certificado", true, u"920"_s, cnpj, {{cnpj, pki.ClientePfx}},
         QString(semCertificado).replace(u"CNPJ 11222333000181"_s, u"CPF "_s + cpf).replace(u"esse CNPJ"_s,
                                                                                             u"esse CPF"_s)},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        const QString emitente = c.pessoa ? cpf : cnpj;
        // A new manifest authorised by its issuer with its own certificate; then the register and
        // the certificates change.
        const auto autoriza = [&] {
            Executa(u"UPDATE emitente SET cnpjcpf = '%1'; UPDATE modeloserie SET serie = '%2'"
                    " WHERE codmodeloserie = %3"_s.arg(emitente, c.serie)
                        .arg(k.codmodeloserie));
            Certificados({{emitente, c.pessoa ? pki.PessoaPfx : pki.ClientePfx}});
            const QString chave = NovoAutorizado();
            Executa(u"UPDATE emitente SET cnpjcpf = '%1'"_s.arg(c.cadastro));
            Certificados(c.certificados);
            return chave;
        };
        QString chave;
        for (const auto &e : kEventos) {
            SCOPED_TRACE(e.nome);
            // The closure ends the manifest: the cancellation goes on another.
            if (chave.isEmpty() || (qstrcmp(e.nome, "cancelamento") == 0 && c.recusa.isEmpty()))
                chave = autoriza();
            ASSERT_EQ(chave.mid(6, 14), emitente.rightJustified(14, u'0'));
            const qsizetype pedidos = sefaz->Requisicoes().size();
            int assinaturas = 0;
            const auto motor = Motor();
            motor->Componente().SetOnAntesDeAssinar([&assinaturas](auto &&...) { ++assinaturas; });
            QString msg;
            const bool enviado = e.envia(*motor, k.codmdfe, msg);
            if (!c.recusa.isEmpty()) {
                EXPECT_FALSE(enviado);
                EXPECT_EQ(msg, c.recusa);
                EXPECT_EQ(sefaz->Requisicoes().size(), pedidos);
                EXPECT_EQ(assinaturas, 0);
                continue;
            }
            EXPECT_TRUE(enviado) << msg.toStdString();
            EXPECT_EQ(assinaturas, 1);
            const QList<TRequisicaoSefaz> eventos = Pedidos(u"MDFeRecepcaoEvento"_s);
            ASSERT_FALSE(eventos.isEmpty());
            const TRequisicaoSefaz &r = eventos.last();
            EXPECT_EQ(r.cStat, 135) << r.xMotivo.toStdString();
            const QByteArray autor = c.pessoa ? "CPF" : "CNPJ";
            EXPECT_TRUE(r.Xml.contains('<' + autor + '>' + emitente.toUtf8() + "</" + autor + '>'))
                << r.Xml.left(400).toStdString();
            const TDadosCertificado assinante = AssinanteDoEvento(r.Xml);
            EXPECT_EQ(c.pessoa ? assinante.CPF : assinante.CNPJ, emitente);
        }
    }
}

// A key the row holds unanswered is asked about before anything is signed again (the authority
// may hold it). When it does not and the certificate cannot sign for the issuer, the refusal says
// the query left; the next transmission, with the key settled, sends nothing and says so.
TEST_F(CertificadoDoEmitenteMDFe, ChavePendenteConsultadaAntesDaRecusa)
{
    const QString cnpj = QString::fromLatin1(TPkiTeste::kCnpjCliente);
    const QString cpf = QString::fromLatin1(TPkiTeste::kCpfPessoa);
    NumeroNaoEnviado();
    // A key of this manifest the authority never received, held on the row.
    QString chave = MontarChaveDFe(35, TDateTime::Encode(2024, 3, 6), cnpj, 1, 777, 1, 12345678);
    Executa(u"UPDATE xmlmdfe SET idmdfe = '%1', status = '', codigoretornoerro = NULL"_s.arg(chave));
    ASSERT_NO_FATAL_FAILURE(AssinaCom(TPkiTeste::Instancia().PessoaPfx, cnpj));
    const QString recusa = u"O certificado digital configurado é um certificado do CPF %1 (o emitente do MDF-e é o "
                           "CNPJ %2) e não assina por esse emitente."_s.arg(cpf, cnpj);
    const qsizetype antes = sefaz->Requisicoes().size();
    QString msg;
    EXPECT_FALSE(Motor()->Transmitir(k.codmdfe, msg));
    EXPECT_EQ(msg, recusa + u"\r\nSó a consulta da situação da chave %1 foi enviada à SEFAZ, que não conhece essa "
                            "chave; o MDF-e não foi assinado nem enviado."_s.arg(chave));
    const QList<TRequisicaoSefaz> pedidos = sefaz->Requisicoes().mid(antes);
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos[0].Servico, u"MDFeConsulta"_s);
    EXPECT_EQ(pedidos[0].cStat, 217);

    EXPECT_FALSE(Motor()->Transmitir(k.codmdfe, msg));
    EXPECT_EQ(msg, recusa + u" Nada foi enviado."_s);
    EXPECT_EQ(sefaz->Requisicoes().size(), antes + 1);
    EXPECT_EQ(Recepcoes(), 0);
}
