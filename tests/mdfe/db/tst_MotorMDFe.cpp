/*
 * The tests run the real engine over a manifest stored in the test database, and check its
 * settings, status texts, mail setup and the XML it builds. The usual path is to change rows with
 * Executa, create an engine with Motor(), build and write the document with Xml(), then inspect
 * the same document in memory through Doc() or validate the XML against the schemas. Row changes
 * come before Motor() so that the new engine works from them. The number source is replaced by a
 * fixed one, which keeps keys and documents repeatable. The last test takes its cases from folders
 * on disk.
 */
#include "../../entities/db/BancoAtualizado.h"

#include "Controller.Mdfe.h"
#include "DTO.Mdfe.h"
#include "DTO.MdfeConfiguracao.h"
#include "Exception.h"
#include "documento/ROZaZEDo.XmlWriter.h"
#include "mail/Email.h"
#include "motor/qxMDFe.h"
#include "motor/uFuncoesDFE.h"
#include "servicos/ROZaZEDo.Manifestos.h"

#include "ManifestoRodoviarioBanco.h"
#include "PkiTeste.h"
#include "TestSupport.h"
#include "ValidacaoXsd.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// Records the calls to the status sink in one list, with a prefix for each kind, so a test can
// compare the order between showing, closing and processing and not just the texts.
class SaidaStatusGravada : public ISaidaStatusMDFe
{
public:
    void Mostrar(const QString &texto) override { linhas << u"mostra: "_s + texto; }
    void Fechar() override { linhas << u"fecha"_s; }
    void ProcessarMensagens() override { linhas << u"processa"_s; }
    QStringList linhas;
};

class MotorMDFe : public ConexaoPrincipalTeste
{
protected:
    void SetUp() override
    {
        ConexaoPrincipalTeste::SetUp();
        // The base class may have skipped or failed, and its return doesn't stop this function;
        // the database work below needs a usable connection.
        if (IsSkipped() || HasFatalFailure())
            return;
        Conecta();
        k = GravaManifestoRodoviario(Db());
        // The schema takes only digits for the voucher's purchase number.
        Executa(u"UPDATE pedagio SET numerocomprovamente = '123' WHERE codmdfe = %1"_s.arg(k.codmdfe));
    }

    // Each call gives a separate engine for company 0 with the status display off. Tests that
    // change configuration rows must do so before calling it, and a second engine stands for a
    // later run over the same data.
    std::unique_ptr<TqxMDFe> Motor()
    {
        auto m = std::make_unique<TqxMDFe>(0, false);
        // The comma expression counts the draw and then returns the fixed number; the range asked
        // for is ignored. The lambda holds this, so the engine must not outlive the fixture.
        m->SortearCodigo = [this](int, int) { return ++sorteios, 12345678; };
        return m;
    }

    // The document the engine fills from the stored manifest, as XML with the signature
    // skeleton the schema asks for.
    QByteArray Xml(TqxMDFe &motor)
    {
        // The manifest is read again on each call, so changes made by SQL since the last one are
        // included.
        auto m = ControllerMdfe::Obter(k.codmdfe);
        EXPECT_TRUE(motor.MontarMDFe(*m));
        // The writer works on the document MontarMDFe has just placed at position 0, the same one
        // Doc() returns.
        TMDFeXmlWriter w(motor.Componente().Manifestos().Items(0).MDFe());
        w.Opcoes().GerarTagAssinatura = taSempre;
        w.GerarXml();
        return w.Document().Xml();
    }

    static QString Schema(const char *nome) { return PastaSchemasMDFe() + u'/' + QString::fromLatin1(nome); }

    // Two checks are needed because the document schema doesn't judge the content of the road
    // group: the folder cases further down include documents that pass the first schema and are
    // refused by the second.
    void ValidaXsd(const QByteArray &xml)
    {
        EXPECT_EQ(ErrosXsd(xml, Schema("mdfe_v3.00.xsd")), QString());
        EXPECT_EQ(ErrosXsdDoElemento(xml, u"rodo"_s, Schema("mdfeModalRodoviario_v3.00.xsd")), QString());
    }

    // Valid only after Xml() or MontarMDFe() has put a document in the list, and only while that
    // engine lives.
    TMDFe &Doc(TqxMDFe &motor) { return motor.Componente().Manifestos().Items(0).MDFe(); }

    TManifestoGravado k;
    // Counts draws over all the engines of one test, which is how a repeated draw is noticed.
    int sorteios = 0;
};

} // namespace

// With an empty configuration table the engine keeps the designed defaults.
TEST_F(MotorMDFe, ConfiguracaoVaziaMantemPadroes)
{
    Executa(u"DELETE FROM configuracaomdfe"_s);
    auto motor = Motor();
    // A missing row doesn't stop the constructor: the configuration is null and the component
    // still gets the defaults checked below.
    EXPECT_EQ(motor->Configuracao(), nullptr);
    const auto &c = motor->Componente().Configuracoes();
    EXPECT_EQ(c.Geral().FormaEmissao, teNormal);
    EXPECT_EQ(c.Geral().VersaoDF, TVersaoMDFe::ve300);
    EXPECT_EQ(c.WebServices().UF(), u"SP"_s);
    EXPECT_EQ(c.WebServices().Ambiente, taHomologacao);
    EXPECT_EQ(c.WebServices().ProxyHost(), QString());
    EXPECT_EQ(c.Arquivos().PathMDFe, QString());
    EXPECT_EQ(c.Arquivos().PathEvento, QString());
    // The base folder has none: the copy the build put beside the program.
    EXPECT_EQ(c.Arquivos().PathSchemas(),
              QDir(QCoreApplication::applicationDirPath()).filePath(u"Schemas/MDFe"_s) + u'/');
    EXPECT_EQ(c.WebServices().SSLType(), LT_TLSv1_2);
    EXPECT_EQ(c.Certificados().NumeroSerie(), QString());
    // Building a document needs the configuration.
    auto m = ControllerMdfe::Obter(k.codmdfe);
    EXPECT_EQ(mensagemDe([&] { motor->MontarMDFe(*m); }), u"Configuração do MDF-e não cadastrada."_s);
}

// Configuration rows as the component sees them.
TEST_F(MotorMDFe, LinhaDeConfiguracaoNoComponente)
{
    struct Caso { QString versao, ambiente, respostas; TVersaoMDFe versaoEsperada; TZORoTipoAmbiente ambEsperado; };
    // Unknown or empty texts lead to version 3.00 and to the test environment: "Teste" isn't
    // "Produção", so it can't reach production. The answers column is given filled, blank and
    // empty.
    const Caso casos[] = {
        {u"1.00"_s, u"Produção"_s, u"/tmp/respostas"_s, TVersaoMDFe::ve100, taProducao},
        {u"2.00"_s, u"Teste"_s, u"   "_s, TVersaoMDFe::ve300, taHomologacao},
        {u""_s, u""_s, u""_s, TVersaoMDFe::ve300, taHomologacao},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.versao.toStdString() + " " + c.ambiente.toStdString());
        // The statement has no WHERE and rewrites the same columns on each pass, so nothing from
        // the previous case has to be undone.
        Executa(u"UPDATE configuracaomdfe SET versaodocumento = '%1', tipoambiente = '%2', caminhorespostas = '%3',"
                " caminhoxml = '/tmp/xmlmdfe', ufambiente = 'MG', formaemissao = 'Contingência',"
                " proxyhost = 'proxy.local', proxyporta = '3128', proxyusuario = 'u', proxysenha = 'segredo'"_s
                    .arg(c.versao, c.ambiente, c.respostas));
        auto motor = Motor();
        const auto &cfg = motor->Componente().Configuracoes();
        EXPECT_EQ(cfg.Geral().VersaoDF, c.versaoEsperada);
        EXPECT_EQ(cfg.WebServices().Ambiente, c.ambEsperado);
        EXPECT_EQ(cfg.WebServices().UF(), u"MG"_s);
        // The expectation goes through the same converter, so this shows that the stored text
        // reaches the component, not which emission type it stands for.
        EXPECT_EQ(cfg.Geral().FormaEmissao, ConverterTipoEmissao(u"Contingência"_s));
        EXPECT_EQ(cfg.WebServices().ProxyHost(), u"proxy.local"_s);
        EXPECT_EQ(cfg.WebServices().ProxyPort(), u"3128"_s);
        EXPECT_EQ(cfg.WebServices().ProxyPass(), u"segredo"_s);
        EXPECT_EQ(cfg.Arquivos().PathMDFe, u"/tmp/xmlmdfe"_s);
        // Events go to the answers folder unless that text is blank after trimming: "   " falls
        // back to /tmp/xmlmdfe, while "/tmp/respostas" is kept as written.
        EXPECT_EQ(cfg.Arquivos().PathEvento, c.respostas.trimmed().isEmpty() ? u"/tmp/xmlmdfe"_s : c.respostas);
    }
}

// The schema folder: the configured one (a relative one inside the base folder), else the base
// folder's Schemas/MDFe when there is one, else the one beside the program; the message of a
// missing file says where it is chosen.
TEST_F(MotorMDFe, PastaDosSchemas)
{
    const QString base = PastaBaseTeste();
    const QString doPrograma = QDir(QCoreApplication::applicationDirPath()).filePath(u"Schemas/MDFe"_s);
    // The first case expects this folder as the last resort. If the build hadn't put the schemas
    // there, its failure would look like a wrong choice of folder.
    ASSERT_TRUE(QFileInfo::exists(doPrograma + u"/mdfe_v3.00.xsd"_s)) << "a compilação instala os schemas";
    const QString escolhida = u"Configurações → Gerais → Parâmetros do Sistema → MDF-e → Geral → Schemas"_s;
    struct Caso
    {
        // The label shown by SCOPED_TRACE when a case fails.
        const char *nome;
        QString configurada;
        bool pastaNaBase;
        QString pasta;
        // False when the path was left blank; the help text must then say so.
        bool configurou;
    };
    // The two configured cases also create Schemas/MDFe in the base folder, to show that a
    // configured path wins over it. The test never creates the configured folders themselves: the
    // path is expected back even so.
    const Caso casos[] = {
        {"em branco", u"  "_s, false, doPrograma, false},
        {"na pasta base", QString(), true, base + u"/Schemas/MDFe"_s, false},
        {"configurada", u"/dados/schemas/mdfe"_s, true, u"/dados/schemas/mdfe"_s, true},
        {"relativa", u"meus-schemas"_s, true, base + u"/meus-schemas"_s, true},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The base folder outlives an iteration. A Schemas/MDFe left by an earlier case or run
        // would be picked up by the case that expects the program's folder.
        QDir(base + u"/Schemas"_s).removeRecursively();
        if (caso.pastaNaBase) {
            ASSERT_TRUE(QDir().mkpath(base + u"/Schemas/MDFe"_s));
        }
        // A null QString becomes an empty text in the statement, so the second case also counts as
        // not configured.
        Executa(u"UPDATE configuracaomdfe SET schemamdfe = '%1'"_s.arg(caso.configurada));
        // Created after both the folder and the row are ready, because the choice depends on both.
        auto motor = Motor();
        EXPECT_EQ(motor->Componente().Configuracoes().Arquivos().PathSchemas(), caso.pasta + u'/');
        const QString ajuda = motor->Componente().AjudaPastaSchemas;
        EXPECT_TRUE(ajuda.contains(escolhida)) << ajuda.toStdString();
        // The words "em branco" must appear exactly when no folder was configured, so the check is
        // an equality in both directions.
        EXPECT_EQ(ajuda.contains(u"em branco"_s), !caso.configurou) << ajuda.toStdString();
    }
}

// The certificate serial comes from configmdfe.ini by the issuer's digits; a positive company
// is refused.
TEST_F(MotorMDFe, SerieDoCertificadoECompanhia)
{
    const QString ini = QDir(PastaBaseTeste()).filePath(u"configmdfe.ini"_s);
    // With no entry written yet the serial is simply empty, not an error.
    EXPECT_EQ(Motor()->Componente().Configuracoes().Certificados().NumeroSerie(), QString());

    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // An entry under another issuer's digits must not be used, even though it is the only one in
    // the section.
    f.write("[CertificadoMDFe]\n99999999000191=AB CD 01\n");
    f.close();
    EXPECT_EQ(Motor()->Componente().Configuracoes().Certificados().NumeroSerie(), QString());

    // Opening for writing truncates the file, so the entry of the other issuer is gone and only
    // the new one is read.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("[CertificadoMDFe]\n" + QByteArray(TPkiTeste::kCnpjCliente) + "=ab cd 01\n"));
    f.close();
    // The serial is normalised on reading: "ab cd 01" loses its spaces and becomes "ABCD01".
    EXPECT_EQ(Motor()->Componente().Configuracoes().Certificados().NumeroSerie(), u"ABCD01"_s);

    // The constructor itself throws, so no engine exists for company 3; mensagemDe returns the
    // text of the exception.
    EXPECT_EQ(mensagemDe([] { TqxMDFe(3, false); }), u"Empresa 3: use o repositório de certificados do programa."_s);
}

// Status texts reach the sink in order; with display off nothing is shown or processed.
TEST_F(MotorMDFe, TextosDeStatus)
{
    // Declared before the engine, so it is destroyed after it: the engine is given only its
    // address.
    SaidaStatusGravada saida;
    auto motor = Motor();
    motor->SetSaidaStatus(&saida);
    auto &comp = motor->Componente();
    comp.SetStatus(TStatusROZaZEDo::stMDFeRecepcao);
    comp.SetStatus(TStatusROZaZEDo::stMDFeEnvioWebService);
    comp.SetStatus(TStatusROZaZEDo::stMDFeIdle);
    EXPECT_TRUE(saida.linhas.isEmpty());

    motor->ExibeStatus(true);
    // Seven of these states have a text, stMDFeDistDFeInt has none, and the idle state comes last
    // because it closes the display.
    const TStatusROZaZEDo estados[] = {
        TStatusROZaZEDo::stMDFeStatusServico, TStatusROZaZEDo::stMDFeRecepcao, TStatusROZaZEDo::stMDFeRetRecepcao,
        TStatusROZaZEDo::stMDFeConsulta, TStatusROZaZEDo::stMDFeRecibo, TStatusROZaZEDo::stMDFeEmail,
        TStatusROZaZEDo::stMDFeEvento, TStatusROZaZEDo::stMDFeDistDFeInt, TStatusROZaZEDo::stMDFeIdle};
    for (auto e : estados)
        comp.SetStatus(e);
    // Each state ends with a call to process messages. A state with text adds two lines, the one
    // without adds only "processa", and idle adds "fecha" and "processa": 14 + 1 + 2 = 17 lines.
    EXPECT_EQ(saida.linhas, (QStringList{
        u"mostra: Verificando status do serviço..."_s, u"processa"_s,
        u"mostra: Enviando MDFe..."_s, u"processa"_s,
        u"mostra: Recebendo resposta da SEFAZ..."_s, u"processa"_s,
        u"mostra: Consultando MDFe..."_s, u"processa"_s,
        u"mostra: Consultando recibo de lote..."_s, u"processa"_s,
        u"mostra: Enviando email..."_s, u"processa"_s,
        u"mostra: Enviando evento de MDFe..."_s, u"processa"_s,
        u"processa"_s,
        u"fecha"_s, u"processa"_s}));

    // The manifest named by the screen follows every progress text.
    saida.linhas.clear();
    // The name goes on a second line after the progress text. Idle shows no text, so it still
    // gives just the closing and the processing.
    motor->NomeiaManifesto(u"MDF-e nº 9, série 1"_s);
    comp.SetStatus(TStatusROZaZEDo::stMDFeRecepcao);
    comp.SetStatus(TStatusROZaZEDo::stMDFeEvento);
    comp.SetStatus(TStatusROZaZEDo::stMDFeIdle);
    EXPECT_EQ(saida.linhas,
              (QStringList{u"mostra: Enviando MDFe...\r\nMDF-e nº 9, série 1"_s, u"processa"_s,
                           u"mostra: Enviando evento de MDFe...\r\nMDF-e nº 9, série 1"_s, u"processa"_s, u"fecha"_s,
                           u"processa"_s}));
}

// Mail settings from the configuration; the password never travels in clear nor shows in a
// failure.
TEST_F(MotorMDFe, EmailDaConfiguracao)
{
    // Both values of emailconseg are tried because it selects the kind of encryption, not whether
    // there is any: true means TLS from the start of the connection, false means STARTTLS.
    for (const bool seguro : {true, false}) {
        Executa(u"UPDATE configuracaomdfe SET emailservidor = '127.0.0.1', emailporta = 1, emailusuario = "
                "'mdfe@empresa.com.br', emailsenha = 'SenhaSecreta#1', emailconseg = %1"_s
                    .arg(seguro ? u"true"_s : u"false"_s));
        auto motor = Motor();
        TMailDFe &mail = motor->DM().ZORoMail1;
        // The component and the data module share one mail object, so settings made in one are the
        // ones used by the other.
        EXPECT_EQ(motor->Componente().MAIL(), &mail);
        const TConfigSmtp smtp = mail.ConfigSmtp();
        EXPECT_EQ(smtp.host, u"127.0.0.1"_s);
        EXPECT_EQ(smtp.porta, 1);
        EXPECT_EQ(smtp.usuario, u"mdfe@empresa.com.br"_s);
        EXPECT_EQ(smtp.senha, u"SenhaSecreta#1"_s);
        EXPECT_EQ(smtp.seguranca, seguro ? TSegurancaSmtp::TlsImplicito : TSegurancaSmtp::StartTls);
        EXPECT_EQ(mail.From, u"mdfe@empresa.com.br"_s);
        EXPECT_FALSE(mail.FromName.isEmpty());
        // Sending has to happen in the calling thread for mensagemDe to catch the failure of
        // Send() below.
        EXPECT_FALSE(mail.UseThread);

        mail.AddAddress(u"destino@exemplo.com.br"_s);
        mail.SetSubject(u"MDF-e"_s);
        mail.AddAttachment("<MDFe/>", u"../../x-mdfe.xml"_s);
        ASSERT_EQ(mail.Anexos().size(), 1);
        EXPECT_TRUE(mail.Anexos().first().endsWith(u"/x-mdfe.xml"_s));
        // Port 1 on the local machine is expected to have no mail server, so the send fails
        // without reaching the network.
        const QString erro = mensagemDe([&] { mail.Send(); });
        EXPECT_FALSE(erro.isEmpty());
        // Only the part before "#1" is searched for, which also finds the password if its special
        // character was escaped in the message.
        EXPECT_FALSE(erro.contains(u"SenhaSecreta"_s)) << erro.toStdString();
    }
}

// The stored road manifest becomes a valid document; cMDF is drawn once and kept.
TEST_F(MotorMDFe, DocumentoDoManifestoGravado)
{
    // Clears any stored number so that the engine has to draw one; otherwise the count of draws
    // below would prove nothing.
    Executa(u"UPDATE mdfe SET cmdf = NULL WHERE codmdfe = %1"_s.arg(k.codmdfe));
    auto motor = Motor();
    const QByteArray xml = Xml(*motor);
    ValidaXsd(xml);
    TMDFe &d = Doc(*motor);
    EXPECT_EQ(d.Ide.verProc, u"Pandrivel 1.0"_s);
    EXPECT_EQ(d.Ide.cMDF, 12345678);
    EXPECT_EQ(d.Ide.tpEmit, TTpEmitenteMDFe::teTransportadora);
    EXPECT_EQ(d.Ide.modal, TModalMDFe::moRodoviario);
    // The drawn number is written back to the manifest row. This is what lets another engine build
    // the same document later.
    EXPECT_EQ(ControllerMdfe::Obter(k.codmdfe)->Cmdf.Value(), 12345678);
    // A copy of the key from the first engine, to compare with the one a second engine arrives at.
    const QString chave = d.infMDFe.Id;

    auto outro = Motor();
    Xml(*outro);
    // The injected source returns the same number each time, so equal keys alone wouldn't reveal a
    // second draw. The counter does: one draw for two documents.
    EXPECT_EQ(sorteios, 1);
    EXPECT_EQ(Doc(*outro).infMDFe.Id, chave);

    // Contract data: the generated CIOT, contractor, toll voucher paid by the issuer, payment.
    ASSERT_EQ(d.rodo.infANTT.infCIOT.Count(), 1);
    EXPECT_EQ(d.rodo.infANTT.infCIOT[0].CIOT, u"123456789012"_s);
    ASSERT_EQ(d.rodo.infANTT.infPag.Count(), 1);
    EXPECT_EQ(d.rodo.infANTT.infPag[0].indPag, TIndPag::ipPrazo);
    EXPECT_EQ(d.rodo.infANTT.infPag[0].vAdiant, 1000);
    EXPECT_EQ(d.rodo.infANTT.valePed.categCombVeic, TcategCombVeic::tcVeicCom6Eixos);
}

// The issuer and manifest texts that steer the document.
TEST_F(MotorMDFe, VariantesDoManifesto)
{
    // The statement is run first, then the document is built, and confere receives it for the
    // checks of that case.
    struct Caso { const char *nome; QString sql; std::function<void(TMDFe &)> confere; };
    const int mdfe = k.codmdfe;
    // Order matters, since changes add up. The second case brings the manifest back to road
    // transport, which the later ones need for their rodo checks, and the discharge in the
    // exterior set by the third stays in force to the end.
    const Caso casos[] = {
        {"Aereo sem acento é aéreo", u"UPDATE mdfe SET modalidade = 'Aereo' WHERE codmdfe = %1"_s.arg(mdfe),
         [](TMDFe &d) { EXPECT_EQ(d.Ide.modal, TModalMDFe::moAereo); }},
        {"Aéreo com acento é rodoviário", u"UPDATE mdfe SET modalidade = 'Aéreo' WHERE codmdfe = %1"_s.arg(mdfe),
         [](TMDFe &d) { EXPECT_EQ(d.Ide.modal, TModalMDFe::moRodoviario); }},
        {"EX vira EXTERIOR", u"UPDATE mdfe SET localdedescarregamento = 'ex' WHERE codmdfe = %1"_s.arg(mdfe),
         [](TMDFe &d) {
             // A fatal failure here leaves only the lambda; it keeps the lines below from indexing
             // an empty list.
             ASSERT_GE(d.infDoc.infMunDescarga.Count(), 1);
             // Lower-case 'ex' is enough to replace the stored city with the code and name used
             // for a discharge abroad.
             EXPECT_EQ(d.infDoc.infMunDescarga[0].cMunDescarga, 9999999);
             EXPECT_EQ(d.infDoc.infMunDescarga[0].xMunDescarga, u"EXTERIOR"_s);
         }},
        {"RNTRC de 9 dígitos perde o zero",
         u"UPDATE veiculomdfe SET rntrcveiculo = '012345678' WHERE codveiculomdfe = %1"_s.arg(k.codveiculo),
         [](TMDFe &d) { EXPECT_EQ(d.rodo.infANTT.RNTRC, u"12345678"_s); }},
        {"proprietário com CPF é TAC",
         u"UPDATE veiculomdfe SET emitenteproprietario = 'Terceiro', cpfcnpj = '123.456.789-09', nome = 'FULANO',"
         " rntrcproprietario = '11223344', tipotransportador = '3', uf = 'SP' WHERE codveiculomdfe = %1"_s.arg(k.codveiculo),
         [](TMDFe &d) {
             // The owner's document loses its mask, "123.456.789-09" giving eleven digits, and
             // that CPF makes the carrier a TAC.
             EXPECT_EQ(d.Ide.tpTransp, TTransportadorMDFe::ttTAC);
             EXPECT_EQ(d.rodo.veicTracao.prop.CNPJCPF, u"12345678909"_s);
         }},
        {"emitente em minúsculas não tem proprietário",
         u"UPDATE veiculomdfe SET emitenteproprietario = 'EMITENTE', cpfcnpj = '123' WHERE codveiculomdfe = %1"_s
             .arg(k.codveiculo),
         [](TMDFe &d) {
             // 'EMITENTE' is still understood as the issuer, so the owner data left in the row by
             // the previous case must not be sent.
             EXPECT_EQ(d.Ide.tpTransp, TTransportadorMDFe::ttNenhum);
             EXPECT_EQ(d.rodo.veicTracao.prop.CNPJCPF, QString());
         }},
        {"reboque sem carroceria",
         u"UPDATE veiculomdfe SET tipocarroceria = '' WHERE codveiculomdfe = %1"_s.arg(k.codreboque),
         [](TMDFe &d) {
             ASSERT_EQ(d.rodo.veicReboque.Count(), 1);
             // An empty body type has its own value and doesn't remove the trailer from the
             // document.
             EXPECT_EQ(d.rodo.veicReboque[0].tpCar, tcNaoAplicavel);
         }},
        {"seguro sem responsável fica de fora",
         u"UPDATE seguromdfe SET responsavel = '  ' WHERE codmdfe = %1"_s.arg(mdfe),
         [](TMDFe &d) { EXPECT_EQ(d.seg.Count(), 0); }},
        {"responsável 'contratante' em minúsculas não leva CNPJ",
         u"UPDATE seguromdfe SET responsavel = 'contratante', codcontratante = %1 WHERE codmdfe = %2"_s
             .arg(k.codcontratante).arg(mdfe),
         [](TMDFe &d) {
             ASSERT_EQ(d.seg.Count(), 1);
             // In lower case the text isn't recognised as the contractor and falls back to the
             // issuer. The contractor's key is set in the same statement, so the empty CNPJ below
             // shows that the key alone isn't enough.
             EXPECT_EQ(d.seg[0].respSeg, TRspSegMDFe::rsEmitente);
             EXPECT_EQ(d.seg[0].CNPJCPF, QString());
         }},
        {"manifesto de prestador sob configuração de carga própria",
         u"UPDATE configuracaomdfe SET tipoemitente = 'Transportador de Carga Própria'"_s,
         [](TMDFe &d) { EXPECT_EQ(d.Ide.tpEmit, TTpEmitenteMDFe::teTransportadora); }},
        {"CIOT encerrado não vai; sem gerado, o do manifesto",
         u"UPDATE ciot SET status = 'Encerrado' WHERE cod_documento = %1"_s.arg(mdfe),
         [](TMDFe &d) {
             ASSERT_EQ(d.rodo.infANTT.infCIOT.Count(), 1);
             EXPECT_EQ(d.rodo.infANTT.infCIOT[0].CIOT, u"123456789012"_s);
         }},
        {"CIOT retificado vai: continua em vigor",
         u"UPDATE ciot SET status = 'Retificado', numero_ciot = '999988887777' WHERE cod_documento = %1"_s.arg(mdfe),
         [](TMDFe &d) {
             ASSERT_EQ(d.rodo.infANTT.infCIOT.Count(), 1);
             // The number was changed together with the status, so it can be told apart from the
             // 123456789012 expected in the case before: the generated CIOT is the one used.
             EXPECT_EQ(d.rodo.infANTT.infCIOT[0].CIOT, u"999988887777"_s);
         }},
    };
    // Applied one after another: each case changes only what it checks.
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Executa(c.sql);
        auto motor = Motor();
        const QByteArray xml = Xml(*motor);
        c.confere(Doc(*motor));
        // The case that switches to air transport has no road group to validate; its check on the
        // field is enough.
        if (Doc(*motor).Ide.modal == TModalMDFe::moRodoviario)
            ValidaXsd(xml);
    }
}

// Own cargo: NF-e grouped by city, one without city left out; vouchers and payments.
TEST_F(MotorMDFe, CargaPropriaValesEPagamentos)
{
    const int m = k.codmdfe;
    // The issuer type is set on the manifest and not in the configuration, as the manifest's own
    // text is the one that decides.
    Executa(u"UPDATE mdfe SET tipoemitente = 'Transportador de Carga Própria' WHERE codmdfe = %1"_s.arg(m));
    Executa(u"DELETE FROM ctemdfe WHERE codmdfe = %1"_s.arg(m));
    // The first NF-e joins the fixture's one in the same discharge city; the second, with no city,
    // must not appear anywhere in the document.
    Executa(u"INSERT INTO nfemdfe (codmdfe, chaveacesso, valormercadoria, pesobruto, codcidade) VALUES"
            " (%1, '35240311222333000181550010000005561000005560', 10, 1, %2),"
            " (%1, '35240311222333000181550010000005571000005570', 10, 1, NULL)"_s.arg(m).arg(k.codcidadeDescarga));
    // A second voucher paid by a CPF behind a zero CNPJ; the first one is the issuer's.
    Executa(u"UPDATE pedagio SET cnpjresponsavelpagamento = '11.222.333/0001-81' WHERE codmdfe = %1"_s.arg(m));
    // Sequence 2 places this voucher after the stored one, which the positions checked below
    // depend on.
    Executa(u"INSERT INTO pedagio (codmdfe, cnpjempresafornecedoracnpj, numerocomprovamente, cnpjresponsavelpagamento,"
            " cpfresponsavelpagamento, sequencia, valorvalepedagio, tpvalepedagio) VALUES (%1, '60701190000104', '77',"
            " '00000000000000', '12345678909', 2, 10, '02')"_s.arg(m));
    // Cash with an advance and an instalment stored: neither is sent; the group's own bank data.
    Executa(u"UPDATE mdfe_infpag SET indpag = 'À Vista', codinstituicaopagamento = NULL, cnpjipef = '',"
            " codbanco = '237', codagencia = '0001', chavepix = '' WHERE codmdfe = %1"_s.arg(m));

    auto motor = Motor();
    const QByteArray xml = Xml(*motor);
    ValidaXsd(xml);
    TMDFe &d = Doc(*motor);
    EXPECT_EQ(d.Ide.tpEmit, TTpEmitenteMDFe::teTranspCargaPropria);
    ASSERT_EQ(d.infDoc.infMunDescarga.Count(), 1);
    const auto &descarga = d.infDoc.infMunDescarga[0];
    EXPECT_EQ(descarga.cMunDescarga, 3304557);
    // The fixture's NF-e plus the inserted one that has a city, in this order.
    ASSERT_EQ(descarga.infNFe.Count(), 2);
    EXPECT_EQ(descarga.infNFe[1].chNFe, u"35240311222333000181550010000005561000005560"_s);
    EXPECT_EQ(descarga.infCTe.Count(), 0);

    const auto &vale = d.rodo.infANTT.valePed;
    ASSERT_EQ(vale.disp.Count(), 2);
    // When the issuer pays for the voucher itself, the payer is left empty. The CNPJ was stored
    // with a mask, so the comparison can't depend on punctuation.
    EXPECT_EQ(vale.disp[0].CNPJPg, QString());
    // The zero CNPJ is passed over and the CPF is sent in its place, in the same field.
    EXPECT_EQ(vale.disp[1].CNPJPg, u"12345678909"_s);
    EXPECT_EQ(vale.disp[1].tpValePed, TtpValePed::tvpCupom);

    const auto &pag = d.rodo.infANTT.infPag[0];
    EXPECT_EQ(pag.indPag, TIndPag::ipVista);
    // The fixture stores an advance of 1000 and an instalment of 2000, but a cash payment takes
    // neither of them.
    EXPECT_EQ(pag.vAdiant, 0);
    EXPECT_EQ(pag.infPrazo.Count(), 0);
    EXPECT_EQ(pag.infBanc.codBanco, u"237"_s);
    EXPECT_EQ(pag.infBanc.codAgencia, u"0001"_s);
    EXPECT_EQ(pag.Comp[0].tpComp, TComp::tcOutros);
    EXPECT_EQ(pag.Comp[0].xComp, u"FRETE"_s);
    // Looks at the text as well, since a zero advance must be left out and not written as a tag
    // with zero.
    EXPECT_FALSE(xml.contains("<vAdiant>"));
    EXPECT_FALSE(xml.contains("<infPrazo>"));
}

// Without an issuer nothing is built; a contractor-responsible insurance carries the
// contractor's document.
TEST_F(MotorMDFe, SemEmitenteESeguroDoContratante)
{
    // With the capital letter the contractor is recognised, unlike the lower-case text in the
    // variants above, and its document is taken from the linked row.
    Executa(u"UPDATE seguromdfe SET responsavel = 'Contratante', codcontratante = %1 WHERE codmdfe = %2"_s
                .arg(k.codcontratante).arg(k.codmdfe));
    auto motor = Motor();
    Xml(*motor);
    ASSERT_EQ(Doc(*motor).seg.Count(), 1);
    EXPECT_EQ(Doc(*motor).seg[0].respSeg, TRspSegMDFe::rsTomadorServico);
    EXPECT_EQ(Doc(*motor).seg[0].CNPJCPF, u"11222333000181"_s);

    Executa(u"DELETE FROM emitente"_s);
    auto semEmitente = Motor();
    // The constructor accepts a missing issuer; the refusal comes only when a document is built.
    EXPECT_EQ(semEmitente->Emitente(), nullptr);
    auto m = ControllerMdfe::Obter(k.codmdfe);
    EXPECT_EQ(mensagemDe([&] { semEmitente->MontarMDFe(*m); }), u"Emitente não cadastrado."_s);
}

// One folder per case under mdfe/data/motor: "alteracoes.sql" changes the stored manifest (one
// statement a line, keys of the fixture as {codmdfe}, {codveiculo}, ...), "esperado.xml" is the
// whole document checked by hand, compared canonically. cMDF is drawn from the injected source
// and every date comes from the rows, so nothing in the document varies between runs. An
// optional "validacao.txt" says how the document meets the schemas: "rodo" (the default: the
// document and its road modal are valid), "sem modal" (only the document schema applies) or
// "modal recusado: <text>" (the road modal is refused with a message holding the text).
TEST_F(MotorMDFe, DocumentosDosCasosComoEsperado)
{
    const QDir raiz(PastaTestes() + u"/mdfe/data/motor"_s);
    // Sorted by name, so the cases run in the same order on every machine.
    const QStringList casos = raiz.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // A wrong path would give an empty list, and the test would pass without checking anything.
    ASSERT_FALSE(casos.isEmpty());
    for (const QString &caso : casos) {
        SCOPED_TRACE(caso.toStdString());
        const QDir pasta(raiz.filePath(caso));
        // Built again for each folder because the end of the loop stores a new manifest with new
        // keys.
        const QMap<QString, int> chaves = {
            {u"codmdfe"_s, k.codmdfe}, {u"codveiculo"_s, k.codveiculo}, {u"codreboque"_s, k.codreboque},
            {u"codcondutor"_s, k.codcondutor}, {u"codcontratante"_s, k.codcontratante},
            {u"codinfpag"_s, k.codinfpag}, {u"codinstituicao"_s, k.codinstituicao}, {u"codcte"_s, k.codcte},
            {u"codseguromdfe"_s, k.codseguromdfe}, {u"codcidadeDescarga"_s, k.codcidadeDescarga},
            {u"codcidadeCarrega"_s, k.codcidadeCarrega}};
        // Runs before the case's own statements, so a case can still store a number of its own.
        Executa(u"UPDATE mdfe SET cmdf = NULL WHERE codmdfe = %1"_s.arg(k.codmdfe));
        const QString arquivoSql = pasta.filePath(u"alteracoes.sql"_s);
        // A folder without this file checks the stored manifest as it is.
        const QString alteracoes = QFile::exists(arquivoSql) ? QString::fromUtf8(LeArquivo(arquivoSql)) : QString();
        // Splitting by line means that a statement can't continue on the next one. Trimming also
        // removes the carriage return of files saved with Windows line ends.
        for (QString linha : alteracoes.split(u'\n')) {
            linha = linha.trimmed();
            if (linha.isEmpty() || linha.startsWith(u"--"_s))
                continue;
            // The braces are part of the text replaced, so a key is never found inside a longer
            // name: with a key of 7, "codmdfe = {codmdfe}" becomes "codmdfe = 7".
            for (auto c = chaves.cbegin(); c != chaves.cend(); ++c)
                linha.replace(u'{' + c.key() + u'}', QString::number(c.value()));
            Executa(linha);
        }
        auto motor = Motor();
        const QByteArray xml = Xml(*motor);
        const QByteArray esperado = LeArquivo(pasta.filePath(u"esperado.xml"_s));
        // An empty canonical form would leave nothing to compare with, so the test stops here.
        ASSERT_FALSE(CanonicoXml(esperado).isEmpty());
        EXPECT_EQ(CanonicoXml(xml), CanonicoXml(esperado)) << xml.toStdString();

        const QString arquivoValidacao = pasta.filePath(u"validacao.txt"_s);
        const QString validacao =
            QFile::exists(arquivoValidacao) ? QString::fromUtf8(LeArquivo(arquivoValidacao)).trimmed() : QString();
        // Applies to every case: validacao.txt can relax or reverse only the check of the road
        // group below.
        EXPECT_EQ(ErrosXsd(xml, Schema("mdfe_v3.00.xsd")), QString());
        const QString errosModal = ErrosXsdDoElemento(xml, u"rodo"_s, Schema("mdfeModalRodoviario_v3.00.xsd"));
        // The prefix "modal recusado: " has 16 characters, hence mid(16) for the text to look for.
        // Any other word than the known ones fails in the last branch, so a typing error in
        // validacao.txt doesn't switch the check off unnoticed.
        if (validacao.isEmpty() || validacao == u"rodo"_s)
            EXPECT_EQ(errosModal, QString());
        else if (validacao.startsWith(u"modal recusado: "_s))
            EXPECT_TRUE(errosModal.contains(validacao.mid(16))) << errosModal.toStdString();
        else
            EXPECT_EQ(validacao, u"sem modal"_s);
        // A fresh fixture for the next case.
        TearDown();
        // Refills k for the next folder. After the last one, this call is matched by the TearDown
        // that GoogleTest runs when the test ends.
        SetUp();
    }
}
