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
#include <map>
#include <string>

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

// What every request about a manifest whose issuer has no certificate configured is refused with.
QString SemCertificado(const QString &documento)
{
    const QString tipo = documento.size() == 11 ? u"CPF"_s : u"CNPJ"_s;
    return u"Nenhum certificado digital está configurado para o emitente deste MDF-e, o %1 %2: a consulta da "
           "situação, o reenvio da chave e os eventos de um MDF-e vão em nome do emitente da chave de acesso, mesmo "
           "que o cadastro do emitente tenha mudado, e só um certificado dele pode fazê-los. Nada foi enviado."_s.arg(
               tipo, documento)
        + ConfigureOCertificado(documento);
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
            EXPECT_EQ(msg, recusa + ConfigureOCertificado(documento));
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
        SemCertificado(QString::fromLatin1(TPkiTeste::kCnpjCliente));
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
        {"pessoa_sem_certificado", true, u"920"_s, cnpj, {{cnpj, pki.ClientePfx}}, SemCertificado(cpf)},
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
// may hold it), with the certificate of the key's issuer. When it does not know the key and the
// certificate of the register's issuer, which signs a new key, cannot sign for it, the refusal says
// the query left; the next transmission, with the key settled, sends nothing and says so.
TEST_F(CertificadoDoEmitenteMDFe, ChavePendenteConsultadaAntesDaRecusa)
{
    const TPkiTeste &pki = TPkiTeste::Instancia();
    const QString cnpj = QString::fromLatin1(TPkiTeste::kCnpjCliente);
    const QString outra = QString::fromLatin1(TPkiTeste::kCnpjOutraEmpresa);
    const QString cpf = QString::fromLatin1(TPkiTeste::kCpfPessoa);
    NumeroNaoEnviado();
    // A key of this manifest the authority never received, held on the row; the register moved
    // to another company since, its certificate a person's.
    QString chave = MontarChaveDFe(35, TDateTime::Encode(2024, 3, 6), cnpj, 1, 777, 1, 12345678);
    Executa(u"UPDATE xmlmdfe SET idmdfe = '%1', status = '', codigoretornoerro = NULL;"
            " UPDATE emitente SET cnpjcpf = '%2'"_s.arg(chave, outra));
    ASSERT_NO_FATAL_FAILURE(Certificados({{cnpj, pki.ClientePfx}, {outra, pki.PessoaPfx}}));
    const QString recusa = u"O certificado digital configurado é um certificado do CPF %1 (o emitente do MDF-e é o "
                           "CNPJ %2) e não assina por esse emitente."_s.arg(cpf, outra);
    const qsizetype antes = sefaz->Requisicoes().size();
    QString msg;
    EXPECT_FALSE(Motor()->Transmitir(k.codmdfe, msg));
    EXPECT_EQ(msg, recusa
                       + u"\r\nSó a consulta da situação da chave %1 foi enviada à SEFAZ, que não conhece essa "
                         "chave; o MDF-e não foi assinado nem enviado."_s.arg(chave)
                       + ConfigureOCertificado(outra));
    const QList<TRequisicaoSefaz> pedidos = sefaz->Requisicoes().mid(antes);
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos[0].Servico, u"MDFeConsulta"_s);
    EXPECT_EQ(pedidos[0].cStat, 217);

    EXPECT_FALSE(Motor()->Transmitir(k.codmdfe, msg));
    EXPECT_EQ(msg, recusa + u" Nada foi enviado."_s + ConfigureOCertificado(outra));
    EXPECT_EQ(sefaz->Requisicoes().size(), antes + 1);
    EXPECT_EQ(Recepcoes(), 0);
}

// Every request about a sent manifest is its issuer's, whatever the issuer register holds now:
// the re-send of a key held unanswered, the situation query and each event go with the
// certificate configured for the key's issuer (never the register's, though another
// establishment's would pass the CNPJ root); without one, each is refused before anything
// leaves, naming that issuer and where its certificate is set.
TEST_F(CertificadoDoEmitenteMDFe, PedidosSobreOMdfeSaoDoEmitenteDaChave)
{
    const TPkiTeste &pki = TPkiTeste::Instancia();
    const QString cnpj = QString::fromLatin1(TPkiTeste::kCnpjCliente);
    const QString filial = QString::fromLatin1(TPkiTeste::kCnpjFilial);
    const QString outra = QString::fromLatin1(TPkiTeste::kCnpjOutraEmpresa);
    const QString cpf = QString::fromLatin1(TPkiTeste::kCpfPessoa);
    const struct
    {
        const char *nome;
        bool pessoa;      // a person's manifest (series 920), else the company's (series 1)
        QString cadastro; // the register's document once the manifest was sent
        QList<QPair<QString, QByteArray>> certificados; // configured from then on
        // Empty: none is the key issuer's, and every action is refused. Otherwise the event that
        // ends the manifest in this row (the other one is another row's).
        const char *fim;
    } casos[] = {
        {"outro_estabelecimento_com", false, filial, {{filial, pki.FilialPfx}, {cnpj, pki.ClientePfx}}, "encerramento"},
        {"outro_estabelecimento_sem", false, filial, {{filial, pki.FilialPfx}}, ""},
        {"outra_empresa_com", false, outra, {{outra, pki.OutraEmpresaPfx}, {cnpj, pki.ClientePfx}}, "cancelamento"},
        {"outra_empresa_sem", false, outra, {{outra, pki.OutraEmpresaPfx}}, ""},
        {"pessoa_com", false, cpf, {{cpf, pki.PessoaPfx}, {cnpj, pki.ClientePfx}}, "encerramento"},
        {"pessoa_sem", false, cpf, {{cpf, pki.PessoaPfx}}, ""},
        {"de_volta_com", false, cnpj, {{filial, pki.FilialPfx}, {cnpj, pki.ClientePfx}}, "cancelamento"},
        {"de_volta_sem", false, cnpj, {{filial, pki.FilialPfx}}, ""},
        {"da_pessoa_a_empresa_com", true, cnpj, {{cnpj, pki.ClientePfx}, {cpf, pki.PessoaPfx}}, "encerramento"},
        {"da_pessoa_a_empresa_sem", true, cnpj, {{cnpj, pki.ClientePfx}}, ""},
    };
    const QStringList consulta{u"MDFeConsulta"_s};
    const QStringList evento{u"MDFeConsulta"_s, u"MDFeRecepcaoEvento"_s};
    const struct
    {
        const char *nome;
        std::function<bool(TqxMDFe &, int, QString &)> acao;
        QStringList servicos; // what reaches the authority with the issuer's certificate
    } acoes[] = {
        {"transmitir", [](TqxMDFe &m, int cod, QString &s) { return m.Transmitir(cod, s); }, consulta},
        {"consultar", [](TqxMDFe &m, int cod, QString &s) { return m.Consultar(cod, QString(), s); }, consulta},
        {"condutor", kEventos[0].envia, evento},
        {"dfe", kEventos[1].envia, evento},
        {"encerramento", kEventos[2].envia, evento},
        {"cancelamento", kEventos[3].envia, evento},
    };
    const std::map<std::string, QString> fins{{"encerramento", u"Encerrado"_s}, {"cancelamento", u"Cancelado"_s}};
    // The common name of a certificate, as the peer reads the one a client presents.
    const auto nome = [](const QByteArray &pfx) {
        static const QRegularExpression cn(u"CN=([^,]*)"_s);
        return u"/CN="_s + cn.match(TCertificado::DePfx(pfx, TPkiTeste::kSenha)->Dados().Subject).captured(1);
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        const QString emitente = c.pessoa ? cpf : cnpj;
        const QByteArray proprio = c.pessoa ? pki.PessoaPfx : pki.ClientePfx;
        // A new number sent by its issuer with its own certificate, the reception's answer lost:
        // the key is held unanswered. Then the register and the certificates change.
        Executa(u"UPDATE emitente SET cnpjcpf = '%1'; UPDATE modeloserie SET serie = '%2' WHERE codmodeloserie = %3"_s
                    .arg(emitente, c.pessoa ? u"920"_s : u"1"_s)
                    .arg(k.codmodeloserie));
        ASSERT_NO_FATAL_FAILURE(Certificados({{emitente, proprio}}));
        NumeroNaoEnviado();
        sefaz->PerderResposta(u"MDFeRecepcaoSinc"_s);
        QString msg;
        EXPECT_FALSE(Motor()->Transmitir(k.codmdfe, msg));
        // What the answer lost advises: the next transmission asks the key's situation.
        EXPECT_TRUE(msg.contains(u"A próxima transmissão reserva o registro outra vez, consulta na SEFAZ a situação do "
                                 "MDF-e e guarda a resposta"_s))
            << msg.toStdString();
        const QString chave = Coluna(u"xmlmdfe"_s, u"idmdfe"_s);
        Executa(u"UPDATE emitente SET cnpjcpf = '%1'"_s.arg(c.cadastro));
        ASSERT_NO_FATAL_FAILURE(Certificados(c.certificados));
        ASSERT_EQ(chave.mid(6, 14), emitente.rightJustified(14, u'0'));
        ASSERT_TRUE(sefaz->Manifesto(chave));
        ASSERT_EQ(Coluna(u"xmlmdfe"_s, u"status"_s), QString());
        const bool doEmitente = *c.fim != 0;
        for (const auto &a : acoes) {
            SCOPED_TRACE(a.nome);
            if (doEmitente && fins.contains(a.nome) && qstrcmp(a.nome, c.fim) != 0)
                continue;
            const qsizetype pedidos = sefaz->Requisicoes().size();
            const qsizetype recebidas = sefaz->Servidor().Requisicoes().size();
            const bool feito = a.acao(*Motor(), k.codmdfe, msg);
            QStringList servicos;
            for (const TRequisicaoSefaz &r : sefaz->Requisicoes().mid(pedidos))
                servicos << r.Servico;
            if (!doEmitente) {
                EXPECT_FALSE(feito);
                EXPECT_EQ(msg, SemCertificado(emitente));
                EXPECT_EQ(servicos, QStringList());
                EXPECT_EQ(Coluna(u"xmlmdfe"_s, u"idmdfe"_s), chave);
                EXPECT_EQ(Coluna(u"xmlmdfe"_s, u"status"_s), QString());
                continue;
            }
            EXPECT_TRUE(feito) << msg.toStdString();
            EXPECT_EQ(servicos, a.servicos);
            for (const TRequisicaoRecebida &r : sefaz->Servidor().Requisicoes().mid(recebidas))
                EXPECT_TRUE(r.CertificadoCliente.endsWith(nome(proprio))) << r.CertificadoCliente.toStdString();
            EXPECT_EQ(Coluna(u"xmlmdfe"_s, u"idmdfe"_s), chave);
        }
        if (doEmitente) {
            EXPECT_EQ(Coluna(u"xmlmdfe"_s, u"status"_s), fins.at(c.fim));
        }
    }
}

// A closure answered too late says to query the manifest (Consultar): with the register moved
// to another establishment, that query goes with the issuer's certificate and stores the closure.
// So does the query that fetches the closure's file when it is missing; without the issuer's
// certificate nothing leaves.
TEST_F(CertificadoDoEmitenteMDFe, SemRespostaAConsultaDoEmitenteResolve)
{
    const TPkiTeste &pki = TPkiTeste::Instancia();
    const QString cnpj = QString::fromLatin1(TPkiTeste::kCnpjCliente);
    const QString filial = QString::fromLatin1(TPkiTeste::kCnpjFilial);
    ASSERT_NO_FATAL_FAILURE(AssinaCom(pki.ClientePfx, cnpj));
    NumeroNaoEnviado();
    QString msg;
    ASSERT_TRUE(Motor()->Transmitir(k.codmdfe, msg)) << msg.toStdString();
    Executa(u"UPDATE emitente SET cnpjcpf = '%1'"_s.arg(filial));
    ASSERT_NO_FATAL_FAILURE(Certificados({{filial, pki.FilialPfx}, {cnpj, pki.ClientePfx}}));
    sefaz->PerderResposta(u"MDFeRecepcaoEvento"_s);
    EXPECT_FALSE(kEventos[2].envia(*Motor(), k.codmdfe, msg));
    EXPECT_TRUE(msg.contains(u"Consulte o MDF-e (Consultar) ou repita o encerramento"_s)) << msg.toStdString();
    EXPECT_EQ(Coluna(u"xmlmdfe"_s, u"status"_s), u"Autorizado"_s);

    const qsizetype pedidos = sefaz->Requisicoes().size();
    ASSERT_TRUE(Motor()->Consultar(k.codmdfe, QString(), msg)) << msg.toStdString();
    EXPECT_EQ(Coluna(u"xmlmdfe"_s, u"status"_s), u"Encerrado"_s);
    EXPECT_EQ(Coluna(u"mdfe"_s, u"dataencerramento IS NOT NULL"_s), u"true"_s);
    const QList<TRequisicaoSefaz> depois = sefaz->Requisicoes().mid(pedidos);
    ASSERT_EQ(depois.size(), 1);
    EXPECT_EQ(depois[0].Servico, u"MDFeConsulta"_s);
    EXPECT_TRUE(sefaz->Servidor().Requisicoes().last().CertificadoCliente.endsWith(u":"_s + cnpj));

    const QString chave = Coluna(u"xmlmdfe"_s, u"idmdfe"_s);
    ASSERT_TRUE(QFile::remove(ArquivoEvento(u"110112"_s, chave, 1)));
    const QString destino = PastaBaseTeste() + u"/copia"_s;
    ASSERT_TRUE(QDir().mkpath(destino));
    ASSERT_NO_FATAL_FAILURE(Certificados({{filial, pki.FilialPfx}}));
    EXPECT_FALSE(Motor()->SalvarXmlEncerramento(k.codmdfe, destino, msg));
    EXPECT_EQ(msg, SemCertificado(cnpj));
    EXPECT_EQ(sefaz->Requisicoes().size(), pedidos + 1);
    ASSERT_NO_FATAL_FAILURE(Certificados({{filial, pki.FilialPfx}, {cnpj, pki.ClientePfx}}));
    EXPECT_TRUE(Motor()->SalvarXmlEncerramento(k.codmdfe, destino, msg)) << msg.toStdString();
    EXPECT_EQ(sefaz->Requisicoes().size(), pedidos + 2);
    EXPECT_EQ(sefaz->Requisicoes().last().Servico, u"MDFeConsulta"_s);
    EXPECT_TRUE(sefaz->Servidor().Requisicoes().last().CertificadoCliente.endsWith(u":"_s + cnpj));
}

// A new key is signed for the register's issuer, its certificate chosen and checked by the same
// routine: the check before the transmission and the transmission name that CNPJ and where its
// certificate is set, and nothing leaves.
TEST_F(CertificadoDoEmitenteMDFe, NovaChaveComOCertificadoDoCadastro)
{
    const TPkiTeste &pki = TPkiTeste::Instancia();
    const QString cnpj = QString::fromLatin1(TPkiTeste::kCnpjCliente);
    const QString filial = QString::fromLatin1(TPkiTeste::kCnpjFilial);
    const QString cpf = QString::fromLatin1(TPkiTeste::kCpfPessoa);
    NumeroNaoEnviado();
    Executa(u"UPDATE emitente SET cnpjcpf = '%1'"_s.arg(filial));
    const struct
    {
        const char *nome;
        QList<QPair<QString, QByteArray>> certificados;
        QString mensagem;
    } casos[] = {
        {"sem_certificado", {{cnpj, pki.ClientePfx}},
         u"Nenhum certificado digital está configurado para o emitente deste MDF-e, o CNPJ %1. Nada foi enviado."_s.arg(
             filial)
             + ConfigureOCertificado(filial)},
        {"de_outro_emitente", {{filial, pki.PessoaPfx}},
         u"O certificado digital configurado é um certificado do CPF %1 (o emitente do MDF-e é o CNPJ %2) e não "
         "assina por esse emitente. Nada foi enviado."_s.arg(cpf, filial)
             + ConfigureOCertificado(filial)},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_NO_FATAL_FAILURE(Certificados(c.certificados));
        QString msg;
        EXPECT_FALSE(Motor()->VerificarCertificado(k.codmdfe, msg));
        EXPECT_EQ(msg, c.mensagem);
        EXPECT_FALSE(Motor()->Transmitir(k.codmdfe, msg));
        EXPECT_EQ(msg, c.mensagem);
    }
    EXPECT_EQ(sefaz->Requisicoes().size(), 0);
    EXPECT_EQ(Coluna(u"xmlmdfe"_s, u"idmdfe"_s), QString());
}

// A company whose CNPJ starts with "000" (its last 11 digits a valid CPF) is a CNPJ wherever its
// key carries one: the query and the events name that CNPJ, look up its certificate and check
// the one configured against it, before anything leaves.
TEST_F(CertificadoDoEmitenteMDFe, CnpjComZerosNaFrenteNaoEhCpf)
{
    const QString zeros = u"00047017000102"_s;
    const QString cnpj = QString::fromLatin1(TPkiTeste::kCnpjCliente);
    const QString chave = MontarChaveDFe(35, TDateTime::Encode(2024, 3, 6), zeros, 1, 777, 1, 12345678);
    Executa(u"UPDATE xmlmdfe SET idmdfe = '%1', status = 'Autorizado', numeroprotocolo = '935240000000777',"
            " codigoretornoerro = NULL"_s.arg(chave));
    const QString outroCertificado =
        u"O certificado digital configurado é um certificado de outro CNPJ (%1; o emitente do MDF-e é o CNPJ %2) e não "
        "assina por esse emitente. Nada foi enviado."_s.arg(cnpj, zeros)
        + ConfigureOCertificado(zeros);
    const struct
    {
        const char *nome;
        QList<QPair<QString, QByteArray>> certificados;
        QString mensagem;
    } casos[] = {
        {"sem_certificado", {{cnpj, TPkiTeste::Instancia().ClientePfx}}, SemCertificado(zeros)},
        {"outro_certificado", {{zeros, TPkiTeste::Instancia().ClientePfx}}, outroCertificado},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_NO_FATAL_FAILURE(Certificados(c.certificados));
        const qsizetype pedidos = sefaz->Requisicoes().size();
        QString msg;
        EXPECT_FALSE(Motor()->Consultar(k.codmdfe, QString(), msg));
        EXPECT_EQ(msg, c.mensagem);
        EXPECT_FALSE(kEventos[2].envia(*Motor(), k.codmdfe, msg));
        EXPECT_EQ(msg, c.mensagem);
        EXPECT_EQ(sefaz->Requisicoes().size(), pedidos);
    }
}

// A request about no one manifest (the service status, the not-closed query) goes with the
// register's certificate, whatever the engine asked before: after the situation query of an
// older issuer's manifest too. Without the register's certificate it is refused naming that
// CNPJ, and nothing leaves.
TEST_F(CertificadoDoEmitenteMDFe, PedidoSemManifestoComOCertificadoDoCadastro)
{
    const TPkiTeste &pki = TPkiTeste::Instancia();
    const QString cnpj = QString::fromLatin1(TPkiTeste::kCnpjCliente);
    const QString filial = QString::fromLatin1(TPkiTeste::kCnpjFilial);
    ASSERT_NO_FATAL_FAILURE(AssinaCom(pki.ClientePfx, cnpj));
    NumeroNaoEnviado();
    QString msg;
    ASSERT_TRUE(Motor()->Transmitir(k.codmdfe, msg)) << msg.toStdString();
    Executa(u"UPDATE emitente SET cnpjcpf = '%1'"_s.arg(filial));
    ASSERT_NO_FATAL_FAILURE(Certificados({{filial, pki.FilialPfx}, {cnpj, pki.ClientePfx}}));
    const auto ultimo = [this] { return sefaz->Servidor().Requisicoes().last().CertificadoCliente.section(u':', -1); };
    const auto motor = Motor();
    ASSERT_TRUE(motor->Consultar(k.codmdfe, QString(), msg)) << msg.toStdString();
    EXPECT_EQ(ultimo(), cnpj);
    EXPECT_TRUE(motor->StatusServico(msg)) << msg.toStdString();
    EXPECT_EQ(sefaz->Requisicoes().last().Servico, u"MDFeStatusServico"_s);
    EXPECT_EQ(ultimo(), filial);
    ASSERT_TRUE(motor->Consultar(k.codmdfe, QString(), msg)) << msg.toStdString();
    QStringList chaves;
    EXPECT_TRUE(motor->ConsultaNaoEncerrados(QString(), msg, chaves)) << msg.toStdString();
    EXPECT_EQ(sefaz->Requisicoes().last().Servico, u"MDFeConsNaoEnc"_s);
    EXPECT_EQ(ultimo(), filial);

    ASSERT_NO_FATAL_FAILURE(Certificados({{cnpj, pki.ClientePfx}}));
    const auto semCadastro = Motor();
    ASSERT_TRUE(semCadastro->Consultar(k.codmdfe, QString(), msg)) << msg.toStdString();
    const qsizetype pedidos = sefaz->Requisicoes().size();
    const QString recusa =
        u"Nenhum certificado digital está configurado para o emitente do cadastro, o CNPJ %1. Nada foi enviado."_s.arg(
            filial)
        + ConfigureOCertificado(filial);
    EXPECT_FALSE(semCadastro->StatusServico(msg));
    EXPECT_EQ(msg, recusa);
    EXPECT_FALSE(semCadastro->ConsultaNaoEncerrados(QString(), msg, chaves));
    EXPECT_EQ(msg, recusa);
    EXPECT_EQ(sefaz->Requisicoes().size(), pedidos);
}

// The check before a transmission asks what the transmission asks first: for a key held
// unanswered, its issuer's certificate alone (the register's is not needed for it); for a new
// key, the register's.
TEST_F(CertificadoDoEmitenteMDFe, VerificacaoPedeOCertificadoDaTransmissao)
{
    const TPkiTeste &pki = TPkiTeste::Instancia();
    const QString cnpj = QString::fromLatin1(TPkiTeste::kCnpjCliente);
    const QString filial = QString::fromLatin1(TPkiTeste::kCnpjFilial);
    ASSERT_NO_FATAL_FAILURE(AssinaCom(pki.ClientePfx, cnpj));
    NumeroNaoEnviado();
    sefaz->PerderResposta(u"MDFeRecepcaoSinc"_s);
    QString msg;
    EXPECT_FALSE(Motor()->Transmitir(k.codmdfe, msg));
    Executa(u"UPDATE emitente SET cnpjcpf = '%1'"_s.arg(filial));
    EXPECT_TRUE(Motor()->VerificarCertificado(k.codmdfe, msg)) << msg.toStdString();
    ASSERT_NO_FATAL_FAILURE(Certificados({{filial, pki.FilialPfx}}));
    EXPECT_FALSE(Motor()->VerificarCertificado(k.codmdfe, msg));
    EXPECT_EQ(msg, SemCertificado(cnpj));
    // The key settled as unknown: a new key is the register's.
    Executa(u"UPDATE xmlmdfe SET codigoretornoerro = 217"_s);
    EXPECT_TRUE(Motor()->VerificarCertificado(k.codmdfe, msg)) << msg.toStdString();
    ASSERT_NO_FATAL_FAILURE(Certificados({{cnpj, pki.ClientePfx}}));
    EXPECT_FALSE(Motor()->VerificarCertificado(k.codmdfe, msg));
    EXPECT_EQ(msg, u"Nenhum certificado digital está configurado para o emitente deste MDF-e, o CNPJ %1. Nada foi "
                   "enviado."_s.arg(filial)
                       + ConfigureOCertificado(filial));
}

// A typed key no manifest holds is asked about only with its issuer's certificate: without one,
// the query never leaves, whichever certificate the register has.
TEST_F(CertificadoDoEmitenteMDFe, ChaveDigitadaSemDonoNaoSaiSemOCertificado)
{
    const QString outra = QString::fromLatin1(TPkiTeste::kCnpjOutraEmpresa);
    const QString chave = MontarChaveDFe(35, TDateTime::Encode(2024, 3, 6), outra, 1, 888, 1, 12345678);
    const qsizetype pedidos = sefaz->Requisicoes().size();
    const qsizetype recebidas = sefaz->Servidor().Requisicoes().size();
    QString msg;
    EXPECT_FALSE(Motor()->Consultar(k.codmdfe, chave, msg));
    EXPECT_EQ(msg, SemCertificado(outra));
    EXPECT_EQ(sefaz->Requisicoes().size(), pedidos);
    EXPECT_EQ(sefaz->Servidor().Requisicoes().size(), recebidas);
}

// A certificate out of its validity (expired a day or a few minutes ago, or valid only from a later
// day) is named with its holder's CNPJ, its validity and where to replace it, before anything
// leaves, on every request: a held key's re-send (whose query failed at the handshake and advised
// a retry), a new key, the situation query, an event and the service status. Nothing advises
// trying again.
TEST_F(CertificadoDoEmitenteMDFe, CertificadoForaDaValidadeDizDeQuemEOnde)
{
    const TPkiTeste &pki = TPkiTeste::Instancia();
    const QString cnpj = QString::fromLatin1(TPkiTeste::kCnpjCliente);
    const auto data = [](const QDateTime &d) { return d.toLocalTime().toString(u"dd/MM/yyyy HH:mm"_s); };
    const struct
    {
        const char *nome;
        QByteArray pfx;
        bool vencido;
    } casos[] = {{"vencido", pki.ClienteVencidoPfx, true},
                 {"vencido_ha_minutos", pki.ClienteRecemVencidoPfx, true},
                 {"ainda_nao_valido", pki.ClienteFuturoPfx, false}};
    const std::pair<const char *, std::function<bool(TqxMDFe &, QString &)>> acoes[] = {
        {"transmitir", [this](TqxMDFe &m, QString &s) { return m.Transmitir(k.codmdfe, s); }},
        {"verificar", [this](TqxMDFe &m, QString &s) { return m.VerificarCertificado(k.codmdfe, s); }},
        {"consultar", [this](TqxMDFe &m, QString &s) { return m.Consultar(k.codmdfe, QString(), s); }},
        {"encerrar", [this](TqxMDFe &m, QString &s) { return kEventos[2].envia(m, k.codmdfe, s); }},
        {"servidor", [](TqxMDFe &m, QString &s) { return m.StatusServico(s); }},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        const TDadosCertificado dados = TCertificado::DePfx(c.pfx, TPkiTeste::kSenha)->Dados();
        const QString recusa =
            u"O certificado digital configurado, do CNPJ %1, %2 (válido de %3 a %4): a SEFAZ não aceita pedido "
            "assinado com ele. Nada foi enviado.\r\nSubstitua-o por um certificado válido do CNPJ %1 em %5, com esse "
            "CNPJ no cadastro do emitente."_s.arg(cnpj,
                                                  c.vencido ? u"venceu em "_s + data(dados.DataVencimento)
                                                            : u"só vale a partir de "_s + data(dados.DataInicio),
                                                  data(dados.DataInicio), data(dados.DataVencimento),
                                                  kOndeCertificado);
        for (const bool chaveRetida : {true, false}) {
            SCOPED_TRACE(chaveRetida ? "chave retida" : "chave nova");
            ASSERT_NO_FATAL_FAILURE(AssinaCom(pki.ClientePfx, cnpj));
            NumeroNaoEnviado();
            QString msg;
            if (chaveRetida) {
                sefaz->PerderResposta(u"MDFeRecepcaoSinc"_s);
                EXPECT_FALSE(Motor()->Transmitir(k.codmdfe, msg));
            }
            ASSERT_NO_FATAL_FAILURE(AssinaCom(c.pfx, cnpj));
            for (const auto &[nome, acao] : acoes) {
                SCOPED_TRACE(nome);
                // A new key has nothing to query nor close.
                if (!chaveRetida && (qstrcmp(nome, "consultar") == 0 || qstrcmp(nome, "encerrar") == 0))
                    continue;
                const qsizetype recebidas = sefaz->Servidor().Requisicoes().size();
                EXPECT_FALSE(acao(*Motor(), msg));
                EXPECT_EQ(msg, recusa);
                EXPECT_EQ(sefaz->Servidor().Requisicoes().size(), recebidas);
            }
        }
    }
}

// A row the transmission refuses unsent (a denied key, a cancelled or closed manifest) needs no
// certificate: the check before it asks for none, and the transmission refuses it for what it is,
// with nothing sent.
TEST_F(CertificadoDoEmitenteMDFe, RecusaSemEnvioNaoPedeCertificado)
{
    const QString cnpj = QString::fromLatin1(TPkiTeste::kCnpjCliente);
    const struct
    {
        const char *nome;
        QString colunas;
        QString recusa; // how the transmission's refusal starts
    } casos[] = {
        {"denegada", u"status = '', codigoretornoerro = 301"_s, u"MDF-e não transmitido: "_s},
        {"cancelado", u"status = 'Cancelado'"_s, u"O MDF-e já está cancelado na SEFAZ. Nada foi enviado."_s},
        {"encerrado", u"status = 'Encerrado'"_s, u"O MDF-e já está encerrado na SEFAZ. Nada foi enviado."_s},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_NO_FATAL_FAILURE(AssinaCom(TPkiTeste::Instancia().ClientePfx, cnpj));
        NovoAutorizado();
        Executa(u"UPDATE xmlmdfe SET %1"_s.arg(c.colunas));
        // No certificate configured for anyone.
        ASSERT_NO_FATAL_FAILURE(Certificados({}));
        const qsizetype recebidas = sefaz->Servidor().Requisicoes().size();
        QString msg;
        EXPECT_TRUE(Motor()->VerificarCertificado(k.codmdfe, msg)) << msg.toStdString();
        EXPECT_FALSE(Motor()->Transmitir(k.codmdfe, msg));
        EXPECT_TRUE(msg.startsWith(c.recusa)) << msg.toStdString();
        EXPECT_FALSE(msg.contains(u"certificado"_s)) << msg.toStdString();
        EXPECT_EQ(sefaz->Servidor().Requisicoes().size(), recebidas);
    }
}

// Without an issuer register a request about no manifest goes with what the configuration gives
// for it (here nothing: refused, nothing leaves), never with the certificate an earlier request of
// the same engine took (a typed key's issuer's).
TEST_F(CertificadoDoEmitenteMDFe, SemCadastroPedidoSemManifestoNaoHerdaOCertificado)
{
    const QString cnpj = QString::fromLatin1(TPkiTeste::kCnpjCliente);
    ASSERT_NO_FATAL_FAILURE(AssinaCom(TPkiTeste::Instancia().ClientePfx, cnpj));
    const QString chave = NovoAutorizado();
    Executa(u"UPDATE emitente SET cnpjcpf = '', razaosocial = ''"_s);
    const auto motor = Motor();
    QString msg;
    ASSERT_TRUE(motor->Consultar(0, chave, msg)) << msg.toStdString();
    const qsizetype recebidas = sefaz->Servidor().Requisicoes().size();
    EXPECT_FALSE(motor->StatusServico(msg));
    EXPECT_TRUE(msg.endsWith(u"\r\nO certificado é informado em "_s + kOndeCertificado + u'.')) << msg.toStdString();
    QStringList chaves;
    EXPECT_FALSE(motor->ConsultaNaoEncerrados(QString(), msg, chaves));
    EXPECT_TRUE(msg.endsWith(u"\r\nO certificado é informado em "_s + kOndeCertificado + u'.')) << msg.toStdString();
    EXPECT_EQ(sefaz->Servidor().Requisicoes().size(), recebidas);
}

// A certificate that cannot be chosen or loaded is told as the issuer's, with its CNPJ or CPF where
// the register has one: "do emitente deste MDF-e", "do emitente do cadastro".
TEST_F(CertificadoDoEmitenteMDFe, RecusaNomeiaOEmitente)
{
    const QString cnpj = QString::fromLatin1(TPkiTeste::kCnpjCliente);
    NumeroNaoEnviado();
    {
        // A serial the store does not hold.
        QFile ini(PastaBaseTeste() + u"/configmdfe.ini"_s);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_GT(ini.write("[CertificadoMDFe]\n" + cnpj.toUtf8() + "=0DEAD0BEEF\n"), 0);
    }
    QString msg;
    EXPECT_FALSE(Motor()->VerificarCertificado(k.codmdfe, msg));
    EXPECT_TRUE(msg.startsWith(
        u"O certificado digital do emitente deste MDF-e, o CNPJ %1, não pôde ser carregado: "_s.arg(cnpj)))
        << msg.toStdString();
    EXPECT_FALSE(Motor()->StatusServico(msg));
    EXPECT_TRUE(msg.startsWith(
        u"O certificado digital do emitente do cadastro, o CNPJ %1, não pôde ser carregado: "_s.arg(cnpj)))
        << msg.toStdString();

    Executa(u"UPDATE emitente SET cnpjcpf = ''"_s);
    const QString semDocumento = u"O CNPJ/CPF do emitente %1 não foi informado: nenhum certificado pode ser "
                                 "escolhido. Nada foi enviado.\r\nInforme-o no cadastro do emitente."_s;
    EXPECT_FALSE(Motor()->VerificarCertificado(k.codmdfe, msg));
    EXPECT_EQ(msg, semDocumento.arg(u"deste MDF-e"_s));
    EXPECT_FALSE(Motor()->StatusServico(msg));
    EXPECT_EQ(msg, semDocumento.arg(u"do cadastro"_s));
    EXPECT_EQ(sefaz->Requisicoes().size(), 0);
}
