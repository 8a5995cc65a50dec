/*
 * Prepares the MDF-e component for requests: loads the stored configuration and issuer, turns them
 * into component settings, chooses and checks the certificate, and shows progress. The TqxMDFe
 * constructor loads both records before ConfigurarComponente reads them, so that order matters.
 * When an issuer is known, certificate checks go through CertificadoDoEmitente, which finds the
 * serial for a CNPJ or CPF in configmdfe.ini, selects it on the component and tests what was
 * loaded. Status changes return through OnStatusChange to AoMudarStatus, which writes to the
 * borrowed output or to the waiting window.
 */
#include "motor/qxMDFe.h"
#include "motor/qxMDFe.Texto.h"

#include "Controller.EmitenteDFe.h"
#include "Controller.MdfeConfiguracao.h"
#include "Controller.MdfeXml.h"
#include "Exception.h"
#include "REZaVOvUtil.h"
#include "TextoExcecao.h"
#include "UCarregando.h"
#include "ini/IniFile.h"
#include "motor/uFuncoesDFE.h"
#include "servicos/ROZaZEDo.EventoMDFe.h"
#include "servicos/ROZaZEDo.Manifestos.h"
#include "ssl/Certificado.h"
#include "util/PastaBase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

const QString kOndeCertificado = u"Configurações → Gerais → Parâmetros do Sistema → MDF-e → Certificado"_s;

// The waiting window of the program.
class TSaidaStatusJanela : public ISaidaStatusMDFe
{
public:
    void Mostrar(const QString &texto) override
    {
        Carregando(TTipoCarregando::TCInicio);
        AtualizaTextoCarregando(texto);
    }
    void Fechar() override { Carregando(TTipoCarregando::TCFim); }
    // Lets the window repaint while a request occupies this thread. Pending input is delivered
    // too, so other handlers may run in the middle of a request.
    void ProcessarMensagens() override { QCoreApplication::processEvents(); }
    void MostrarEspera(const QString &texto) override { InicioEsperaCarregando(texto); }
    bool ContinuarEspera() override { return ContinuaEsperaCarregando(); }
    void FecharEspera() override { FimEsperaCarregando(); }
};

TSaidaStatusJanela &SaidaStatusJanela()
{
    // Built on first use and shared by every engine; it holds no state of its own, and the
    // reference stays valid after an engine is gone.
    static TSaidaStatusJanela saida;
    return saida;
}

// Why the certificate, which signs for the issuer of Documento, cannot be used at that moment
// (UTC): expired or not yet valid, naming its holder and its validity; empty when it can.
QString ForaDaValidadeCertificado(const TDadosCertificado &Dados, const QString &Documento, const QDateTime &Agora)
{
    // A missing date sets no limit on its side, and both limits are inclusive: at exactly
    // DataVencimento the certificate still passes.
    const bool antes = Dados.DataInicio.isValid() && Agora < Dados.DataInicio;
    const bool depois = Dados.DataVencimento.isValid() && Agora > Dados.DataVencimento;
    if (!antes && !depois)
        return {};
    // The comparison uses instants in UTC; only the text is turned into the workstation's local
    // time.
    const auto data = [](const QDateTime &d) { return d.toLocalTime().toString(u"dd/MM/yyyy HH:mm"_s); };
    // Documento decides only the kind, 11 characters meaning a CPF; the number shown is the
    // certificate's own.
    const bool pessoa = qxTexto::AlfaNum(Documento).size() == 11;
    const QString titular = pessoa ? u"CPF "_s + Dados.CPF : u"CNPJ "_s + Dados.CNPJ;
    return u"O certificado digital configurado, do %1, %2 (válido de %3 a %4): a SEFAZ não aceita pedido assinado "
           "com ele."_s.arg(titular,
                            antes ? u"só vale a partir de "_s + data(Dados.DataInicio)
                                  : u"venceu em "_s + data(Dados.DataVencimento),
                            data(Dados.DataInicio), data(Dados.DataVencimento));
}

} // namespace

// Starting values: ConfigurarComponente later replaces the emission form, and the version and UF
// only when the configuration gives usable ones. The component and the report are linked by plain
// pointers, so the objects must live together in this class.
TDMqxMdfe::TDMqxMdfe()
    : ROZaZEDo1(TREZaVOv::Novo<TROZaZEDo>())
{
    auto &c = ROZaZEDo1->Configuracoes();
    c.Geral().SetFormatoAlerta(u"%DESCRICAO%: %MSG%"_s);
    c.Geral().FormaEmissao = teNormal;
    c.Geral().VersaoDF = TVersaoMDFe::ve300;
    c.Arquivos().AdicionarLiteral = true;
    c.WebServices().SetUF(u"SP"_s);
    ROZaZEDo1->SetMAIL(&ZORoMail1);
    DAMDFERL.SetROZaZEDo(ROZaZEDo1.get());
}

TDMqxMdfe::~TDMqxMdfe()
{
    // Unlinks the mail object while both still exist, before the members are destroyed.
    ROZaZEDo1->SetMAIL(nullptr);
}

TqxMDFe::TqxMDFe(int aEmpresaID, bool aExibeStatus)
    : FEmpresaID(aEmpresaID), FExibeStatus(aExibeStatus)
{
    // Refused before anything is created; zero is the program's own company and passes.
    if (FEmpresaID > 0)
        throw Exception(u"Empresa %1: use o repositório de certificados do programa."_s.arg(FEmpresaID));
    SortearCodigo = [](int numero, int digitos) { return SortearCodigoNumerico(numero, digitos); };
    FDM = std::make_unique<TDMqxMdfe>();
    FConfig = ControllerMdfeConfiguracao::Obter(FEmpresaID);
    // A record without a positive code counts as no configuration, so the rest of the class only
    // has to test the pointer for null.
    if (FConfig && FConfig->Codconfiguracaomdfe <= 0)
        FConfig.reset();
    FEmit = ControllerEmitenteDFe::Obter(FEmpresaID);
    // Dropped only when document and name are both blank. An issuer with a name alone is kept, so
    // CertificadoDoEmitente still has to handle an empty document.
    if (FEmit && FEmit->Cnpjcpf.trimmed().isEmpty() && FEmit->Razaosocial.trimmed().isEmpty())
        FEmit.reset();
    // The callback holds this engine's address, which is why the destructor clears it.
    FDM->ROZaZEDo1->OnStatusChange = [this] { AoMudarStatus(); };
    ConfigurarComponente();
}

TqxMDFe::~TqxMDFe()
{
    // Detached first, so that tearing down the component cannot call back into an engine already
    // being destroyed.
    if (FDM)
        FDM->ROZaZEDo1->OnStatusChange = nullptr;
    FConfig.reset();
    FEmit.reset();
    FDM.reset();
}

void TqxMDFe::SetSaidaStatus(ISaidaStatusMDFe *saida)
{
    m_saida = saida;
}

// The entry is looked up by digits alone: 12.345.678/0001-95 is read under 12345678000195. A
// missing file, a document without digits or a missing entry all give an empty serial.
QString TqxMDFe::NumeroSerieCertificado(const QString &cnpjcpfEmitente)
{
    const QString arquivo = CaminhoBase(u"configmdfe.ini"_s);
    if (!QFileInfo::exists(arquivo))
        return {};
    const QString chave = qxTexto::Digitos(cnpjcpfEmitente);
    if (chave.isEmpty())
        return {};
    return IniFile(arquivo).ReadString(u"CertificadoMDFe"_s, chave).trimmed();
}

QString TqxMDFe::ArquivoCAAssinaturasSefaz()
{
    const QString arquivo = CaminhoBase(u"configmdfe.ini"_s);
    if (!QFileInfo::exists(arquivo))
        return {};
    const QString valor = IniFile(arquivo).ReadString(u"AssinaturaSEFAZ"_s, u"ArquivoCA"_s).trimmed();
    // Blank is tested first because it would otherwise resolve to the base folder itself; a value
    // that is already absolute comes back unchanged.
    return valor.isEmpty() ? QString() : QDir(PastaBase()).absoluteFilePath(valor);
}

// Follows the order in which a transmission decides, so that the certificate tested is the one its
// first request uses. True may also mean that no certificate is needed, as for a row refused
// unsent.
bool TqxMDFe::VerificarCertificado(int CodMdfe, QString &Mensagem)
{
    if (CodMdfe > 0) {
        // A row without a positive code is treated as not stored and falls through to the new-key
        // case.
        if (const auto linha = ControllerMdfeXml::Obter(CodMdfe); linha && linha->Codxmlmdfe > 0) {
            // Refused before anything leaves: the transmission says why.
            if (!RecusaSemEnvio(*linha).isEmpty())
                return true;
            if (ConsultaAntesDoEnvio(*linha))
                return CertificadoDoAutor(linha->Idmdfe, Mensagem);
        }
    }
    // This choice affects only the wording of a refusal, not which certificate is taken.
    const TPedidoDoCertificado pedido =
        CodMdfe > 0 ? TPedidoDoCertificado::NovaChave : TPedidoDoCertificado::SemManifesto;
    if (FEmit)
        return CertificadoDoEmitente(FEmit->Cnpjcpf, pedido, Mensagem);
    // No register: only what the configuration gives, never an earlier request's certificate.
    Componente().Configuracoes().Certificados().SetNumeroSerie(NumeroSerieCertificado({}));
    try {
        // Called for its exception alone: a certificate that cannot be loaded throws, and the
        // result is discarded.
        FDM->ROZaZEDo1->SSL().Certificado();
        return true;
    } catch (const Exception &e) {
        Mensagem = e.Message() + u"\r\nO certificado é informado em "_s + kOndeCertificado + u'.';
        return false;
    }
}

// Checks run from cheapest to most specific: document, configured serial, loading, holder,
// validity. The first failure fills Mensagem and stops; success leaves Mensagem untouched. The
// serial stays selected on the component afterwards, even when a later check refuses it.
bool TqxMDFe::CertificadoDoEmitente(const QString &Documento, TPedidoDoCertificado Pedido, QString &Mensagem,
                                    const QString &Saiu)
{
    const QString documento = qxTexto::AlfaNum(Documento);
    const QString tipo = documento.size() == 11 ? u"CPF"_s : u"CNPJ"_s;
    // Built up front so that each refusal below ends by saying what left the machine.
    const QString enviado = Saiu.isEmpty() ? u" Nada foi enviado."_s : u"\r\n"_s + Saiu;
    // The first placeholder appears twice, so a CPF issuer reads "do CPF ..." and later "com esse
    // CPF".
    const QString configurar =
        u"\r\nConfigure o certificado do %1 %2 em %3, com esse %1 no cadastro do emitente."_s.arg(tipo, documento,
                                                                                                kOndeCertificado);
    // Whose certificate it is, as the clerk knows the issuer.
    const QString emitente = Pedido == TPedidoDoCertificado::SemManifesto ? u"o emitente do cadastro"_s
                                                                           : u"o emitente deste MDF-e"_s;
    if (documento.isEmpty()) {
        // The issuer phrase begins with its article, so "d" in front of it reads "do emitente
        // deste MDF-e".
        Mensagem = u"O CNPJ/CPF d%1 não foi informado: nenhum certificado pode ser escolhido."_s.arg(emitente) + enviado
            + u"\r\nInforme-o no cadastro do emitente."_s;
        return false;
    }
    const QString serie = NumeroSerieCertificado(documento);
    if (serie.isEmpty()) {
        Mensagem = u"Nenhum certificado digital está configurado para %1, o %2 %3"_s.arg(emitente, tipo, documento)
            + (Pedido == TPedidoDoCertificado::DaChave
                   ? u": a consulta da situação, o reenvio da chave e os eventos de um MDF-e vão em nome do "
                     "emitente da chave de acesso, mesmo que o cadastro do emitente tenha mudado, e só um "
                     "certificado dele pode fazê-los."_s
                   : u"."_s)
            + enviado + configurar;
        return false;
    }
    // Must come before the certificate is asked for, since loading goes by the serial selected
    // here.
    Componente().Configuracoes().Certificados().SetNumeroSerie(serie);
    // Borrowed from the component and kept outside the try because the validity check below still
    // needs it.
    const TCertificado *certificado = nullptr;
    try {
        certificado = &Componente().SSL().Certificado();
    } catch (const std::exception &e) {
        Mensagem = u"O certificado digital d%1, o %2 %3, não pôde ser carregado: %4"_s.arg(emitente, tipo, documento,
                                                                                           TextoDaExcecao(e))
            + enviado + configurar;
        return false;
    }
    QString recusa;
    // A check that fails to run counts against the certificate: the exception's text becomes the
    // refusal.
    try {
        recusa = Componente().RecusaDoEmitente(documento);
    } catch (const std::exception &e) {
        recusa = TextoDaExcecao(e);
    }
    // Tested before validity, so a certificate of another holder is reported as such even when it
    // has also expired.
    if (!recusa.isEmpty()) {
        Mensagem = recusa + enviado + configurar;
        return false;
    }
    // The authority refuses a certificate out of its validity: no request could go with it.
    if (const QString validade = ForaDaValidadeCertificado(certificado->Dados(), documento, QDateTime::currentDateTimeUtc());
        !validade.isEmpty()) {
        Mensagem = validade + enviado
            + u"\r\nSubstitua-o por um certificado válido do %1 %2 em %3, com esse %1 no cadastro do emitente."_s.arg(
                tipo, documento, kOndeCertificado);
        return false;
    }
    return true;
}

bool TqxMDFe::CertificadoDoAutor(const QString &Chave, QString &Mensagem)
{
    // Only the key is passed, so the document cannot come from FEmit, which may by now hold a
    // different issuer.
    return CertificadoDoEmitente(DocumentoAutorEvento({}, Chave.trimmed()), TPedidoDoCertificado::DaChave, Mensagem);
}

// A configured folder is returned without checking that it exists, so a wrong setting shows up as
// that folder instead of being replaced silently. With base folder C:/App, "xsd/../Schemas" gives
// C:/App/Schemas, while an absolute path is kept.
QString TqxMDFe::CaminhoSchemas(const QString &Configurada)
{
    const QString configurada = Configurada.trimmed();
    if (!configurada.isEmpty())
        return QDir::cleanPath(QDir(PastaBase()).filePath(configurada));
    const QString daBase = CaminhoBase(u"Schemas/MDFe"_s);
    // The executable's folder is known only once the Qt application object exists; without one the
    // search ends at the base folder.
    if (QFileInfo(daBase).isDir() || !QCoreApplication::instance())
        return daBase;
    const QString doPrograma = QDir(QCoreApplication::applicationDirPath()).filePath(u"Schemas/MDFe"_s);
    // When neither folder exists the base one is returned, so the caller still has a path to name.
    return QFileInfo(doPrograma).isDir() ? doPrograma : daBase;
}

QString TqxMDFe::AjudaPastaSchemas(const QString &Configurada)
{
    static const QString kCaminho = u"Configurações → Gerais → Parâmetros do Sistema → MDF-e → Geral → Schemas"_s;
    // The same blank test as in CaminhoSchemas, so the help describes the folder really used.
    if (!Configurada.trimmed().isEmpty())
        return u"A pasta dos schemas é a escolhida em "_s + kCaminho + u'.';
    return u"A pasta dos schemas é escolhida em "_s + kCaminho
        + u"; em branco, vale a pasta Schemas/MDFe que acompanha o programa."_s;
}

TZORoTipoEmissao TqxMDFe::FormaEmissaoConfig() const
{
    if (!FConfig || FConfig->Formaemissao.trimmed().isEmpty())
        return teNormal;
    return ConverterTipoEmissao(FConfig->Formaemissao);
}

// Either record may be null here, so each read of them is guarded and the defaults from TDMqxMdfe
// remain where nothing is configured.
void TqxMDFe::ConfigurarComponente()
{
    TROZaZEDo &componente = *FDM->ROZaZEDo1;
    auto &c = componente.Configuracoes();

    // Only the program's certificate store: found by the serial.
    auto &cert = c.Certificados();
    cert.SetDadosPFX({});
    cert.SetArquivoPFX({});
    cert.SetSenha({});
    // Only a first choice, from the register's issuer; CertificadoDoEmitente selects again for the
    // document of each request it checks.
    cert.SetNumeroSerie(NumeroSerieCertificado(FEmit ? FEmit->Cnpjcpf : QString()));

    auto &geral = c.Geral();
    geral.SetSSLLib(libWinCrypt);
    geral.SetSSLCryptLib(cryWinCrypt);
    geral.SetSSLHttpLib(httpWinHttp);
    geral.SetSSLXmlSignLib(xsLibXml2);
    geral.Salvar = true;
    geral.ExibirErroSchema = true;
    geral.RetirarAcentos = true;
    geral.SetFormatoAlerta(u"%DESCRICAO%: %MSG%"_s);
    geral.FormaEmissao = FormaEmissaoConfig();
    // A blank or unrecognised version keeps the 3.00 set by TDMqxMdfe.
    if (FConfig && !FConfig->Versaodocumento.trimmed().isEmpty()) {
        bool ok = false;
        const TVersaoMDFe v = StrToVersaoMDFe(ok, FConfig->Versaodocumento.trimmed());
        if (ok)
            geral.VersaoDF = v;
    }

    // The exchanges run under the manifest's lock: their log never opens a message box.
    c.WebServices().Visualizar = false;
    c.WebServices().SetSSLType(LT_TLSv1_2);
    // The SSL object has a setting of its own, kept equal to the web services' one above.
    componente.SSL().SSLType = LT_TLSv1_2;
    componente.SSL().ArquivoCAAssinaturas = ArquivoCAAssinaturasSefaz();
    c.WebServices().TimeZoneConf.ModoDeteccao = TModoFusoHorario::tmPorUF;

    if (FConfig) {
        auto &ws = c.WebServices();
        const QString uf = FConfig->Ufambiente.trimmed().toUpper();
        // A blank UF leaves the SP set by TDMqxMdfe.
        if (!uf.isEmpty())
            ws.SetUF(uf);
        ws.Ambiente = ConverterTipoAmbiente(FConfig->Tipoambiente);
        ws.SetProxyHost(FConfig->Proxyhost);
        ws.SetProxyPort(FConfig->Proxyporta);
        ws.SetProxyUser(FConfig->Proxyusuario);
        ws.SetProxyPass(FConfig->Proxysenha);
    }

    auto &arq = c.Arquivos();
    arq.AdicionarLiteral = true;
    arq.Salvar = true;
    // The raw setting goes to both calls below, so the folder and its help text cannot disagree.
    const QString schemas = FConfig ? FConfig->Schemamdfe : QString();
    arq.SetPathSchemas(CaminhoSchemas(schemas));
    componente.AjudaPastaSchemas = AjudaPastaSchemas(schemas);
    const QString pasta = FConfig ? FConfig->Caminhoxml : QString();
    arq.PathMDFe = pasta;
    arq.SetPathSalvar(pasta);
    // Events get their own folder only for company 0 with that folder filled in; otherwise they go
    // beside the manifests.
    arq.PathEvento = (FConfig && !FConfig->Caminhorespostas.trimmed().isEmpty() && FEmpresaID == 0)
                         ? FConfig->Caminhorespostas
                         : pasta;

    if (TROZaZEDoDAMDFeClass *damdfe = componente.DAMDFE()) {
        damdfe->SetPathPDF(pasta);
        if (FConfig)
            damdfe->Logo = FConfig->Logodanfe;
    }

    if (componente.MAIL() && FConfig) {
        TMailDFe &mail = FDM->ZORoMail1;
        mail.Host = FConfig->Emailservidor;
        mail.Port = FConfig->Emailporta;
        mail.Username = FConfig->Emailusuario;
        mail.Password = FConfig->Emailsenha;
        // The login doubles as the sender's address; there is no separate setting for it.
        mail.From = FConfig->Emailusuario;
        mail.SetSSL(FConfig->Emailconseg);
        mail.FromName = FEmit ? FEmit->Razaosocial : QString();
        mail.ReadingConfirmation = false;
        mail.UseThread = false;
    }
}

QString TqxMDFe::TextoStatus(TStatusROZaZEDo status)
{
    switch (status) {
    case TStatusROZaZEDo::stMDFeStatusServico: return u"Verificando status do serviço..."_s;
    case TStatusROZaZEDo::stMDFeRecepcao: return u"Enviando MDFe..."_s;
    case TStatusROZaZEDo::stMDFeRetRecepcao: return u"Recebendo resposta da SEFAZ..."_s;
    case TStatusROZaZEDo::stMDFeConsulta: return u"Consultando MDFe..."_s;
    case TStatusROZaZEDo::stMDFeRecibo: return u"Consultando recibo de lote..."_s;
    case TStatusROZaZEDo::stMDFeEmail: return u"Enviando email..."_s;
    case TStatusROZaZEDo::stMDFeEvento: return u"Enviando evento de MDFe..."_s;
    // An empty text tells AoMudarStatus to leave the window as it is.
    default: return {};
    }
}

ISaidaStatusMDFe &TqxMDFe::JanelaDeEspera()
{
    return SaidaStatusJanela();
}

ISaidaStatusMDFe &TqxMDFe::SaidaStatus() const
{
    // Resolved at each call, so an output set or removed between requests takes effect at the next
    // status.
    return m_saida ? *m_saida : SaidaStatusJanela();
}

// Runs inside the component's requests, at each status change. Idle closes the output; a state
// with a text shows it, followed on a second line by the manifest's name when one is set, as in
// "Enviando MDFe..." over "MDF-e 123".
void TqxMDFe::AoMudarStatus()
{
    if (!FExibeStatus)
        return;
    ISaidaStatusMDFe &saida = SaidaStatus();
    const TStatusROZaZEDo status = FDM->ROZaZEDo1->Status();
    if (status == TStatusROZaZEDo::stMDFeIdle) {
        saida.Fechar();
    } else {
        const QString texto = TextoStatus(status);
        if (!texto.isEmpty())
            saida.Mostrar(FNomeManifesto.isEmpty() ? texto : texto + u"\r\n"_s + FNomeManifesto);
    }
    // Done even when no text was shown, so the window keeps responding between steps.
    saida.ProcessarMensagens();
}

// Empties the documents and the events together, so the next request cannot carry items of an
// earlier one; the settings and the selected certificate stay.
void TqxMDFe::LimparComponente()
{
    FDM->ROZaZEDo1->Manifestos().Clear();
    FDM->ROZaZEDo1->EventoMDFe().Evento().Clear();
}

// The constructor accepts missing records, so actions that need them call this first; once it
// returns, FConfig and FEmit can both be dereferenced. With both missing, the configuration is the
// one reported.
void TqxMDFe::ExigirConfiguracaoEEmitente() const
{
    if (!FConfig)
        throw Exception(u"Configuração do MDF-e não cadastrada."_s);
    if (!FEmit)
        throw Exception(u"Emitente não cadastrado."_s);
}
