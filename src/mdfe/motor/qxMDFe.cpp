#include "motor/qxMDFe.h"
#include "motor/qxMDFe.Texto.h"

#include "Controller.EmitenteDFe.h"
#include "Controller.MdfeConfiguracao.h"
#include "Exception.h"
#include "REZaVOvUtil.h"
#include "TextoExcecao.h"
#include "UCarregando.h"
#include "ini/IniFile.h"
#include "motor/uFuncoesDFE.h"
#include "servicos/ROZaZEDo.EventoMDFe.h"
#include "servicos/ROZaZEDo.Manifestos.h"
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
    void ProcessarMensagens() override { QCoreApplication::processEvents(); }
    void MostrarEspera(const QString &texto) override { InicioEsperaCarregando(texto); }
    bool ContinuarEspera() override { return ContinuaEsperaCarregando(); }
    void FecharEspera() override { FimEsperaCarregando(); }
};

TSaidaStatusJanela &SaidaStatusJanela()
{
    static TSaidaStatusJanela saida;
    return saida;
}

} // namespace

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
    ROZaZEDo1->SetMAIL(nullptr);
}

TqxMDFe::TqxMDFe(int aEmpresaID, bool aExibeStatus)
    : FEmpresaID(aEmpresaID), FExibeStatus(aExibeStatus)
{
    if (FEmpresaID > 0)
        throw Exception(u"Empresa %1: use o repositório de certificados do programa."_s.arg(FEmpresaID));
    SortearCodigo = [](int numero, int digitos) { return SortearCodigoNumerico(numero, digitos); };
    FDM = std::make_unique<TDMqxMdfe>();
    FConfig = ControllerMdfeConfiguracao::Obter(FEmpresaID);
    if (FConfig && FConfig->Codconfiguracaomdfe <= 0)
        FConfig.reset();
    FEmit = ControllerEmitenteDFe::Obter(FEmpresaID);
    if (FEmit && FEmit->Cnpjcpf.trimmed().isEmpty() && FEmit->Razaosocial.trimmed().isEmpty())
        FEmit.reset();
    FDM->ROZaZEDo1->OnStatusChange = [this] { AoMudarStatus(); };
    ConfigurarComponente();
}

TqxMDFe::~TqxMDFe()
{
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
    return valor.isEmpty() ? QString() : QDir(PastaBase()).absoluteFilePath(valor);
}

bool TqxMDFe::VerificarCertificado(QString &Mensagem)
{
    if (FEmit)
        return CertificadoDoEmitente(FEmit->Cnpjcpf, false, Mensagem);
    try {
        FDM->ROZaZEDo1->SSL().Certificado();
        return true;
    } catch (const Exception &e) {
        Mensagem = e.Message() + u"\r\nO certificado é informado em "_s + kOndeCertificado + u'.';
        return false;
    }
}

bool TqxMDFe::CertificadoDoEmitente(const QString &Documento, bool DaChave, QString &Mensagem, const QString &Saiu)
{
    const QString documento = qxTexto::AlfaNum(Documento);
    const QString tipo = documento.size() == 11 ? u"CPF"_s : u"CNPJ"_s;
    const QString enviado = Saiu.isEmpty() ? u" Nada foi enviado."_s : u"\r\n"_s + Saiu;
    const QString configurar =
        u"\r\nConfigure o certificado do %1 %2 em %3, com esse %1 no cadastro do emitente."_s.arg(tipo, documento,
                                                                                                kOndeCertificado);
    if (documento.isEmpty()) {
        Mensagem = u"O CNPJ/CPF do emitente deste MDF-e não foi informado: nenhum certificado pode ser escolhido."_s
            + enviado + u"\r\nInforme-o no cadastro do emitente."_s;
        return false;
    }
    const QString serie = NumeroSerieCertificado(documento);
    if (serie.isEmpty()) {
        Mensagem = u"Nenhum certificado digital está configurado para o emitente deste MDF-e, o %1 %2"_s.arg(tipo,
                                                                                                             documento)
            + (DaChave ? u": a consulta da situação, o reenvio da chave e os eventos de um MDF-e vão em nome do "
                         "emitente da chave de acesso, mesmo que o cadastro do emitente tenha mudado, e só um "
                         "certificado dele pode fazê-los."_s
                       : u"."_s)
            + enviado + configurar;
        return false;
    }
    Componente().Configuracoes().Certificados().SetNumeroSerie(serie);
    try {
        Componente().SSL().Certificado();
    } catch (const std::exception &e) {
        Mensagem = u"O certificado digital do emitente deste MDF-e, o %1 %2, não pôde ser carregado: %3"_s.arg(
                       tipo, documento, TextoDaExcecao(e))
            + enviado + configurar;
        return false;
    }
    QString recusa;
    try {
        recusa = Componente().RecusaDoEmitente(documento);
    } catch (const std::exception &e) {
        recusa = TextoDaExcecao(e);
    }
    if (recusa.isEmpty())
        return true;
    Mensagem = recusa + enviado + configurar;
    return false;
}

bool TqxMDFe::CertificadoDoAutor(const QString &Chave, QString &Mensagem)
{
    return CertificadoDoEmitente(DocumentoAutorEvento({}, Chave.trimmed()), true, Mensagem);
}

QString TqxMDFe::CaminhoSchemas(const QString &Configurada)
{
    const QString configurada = Configurada.trimmed();
    if (!configurada.isEmpty())
        return QDir::cleanPath(QDir(PastaBase()).filePath(configurada));
    const QString daBase = CaminhoBase(u"Schemas/MDFe"_s);
    if (QFileInfo(daBase).isDir() || !QCoreApplication::instance())
        return daBase;
    const QString doPrograma = QDir(QCoreApplication::applicationDirPath()).filePath(u"Schemas/MDFe"_s);
    return QFileInfo(doPrograma).isDir() ? doPrograma : daBase;
}

QString TqxMDFe::AjudaPastaSchemas(const QString &Configurada)
{
    static const QString kCaminho = u"Configurações → Gerais → Parâmetros do Sistema → MDF-e → Geral → Schemas"_s;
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

void TqxMDFe::ConfigurarComponente()
{
    TROZaZEDo &componente = *FDM->ROZaZEDo1;
    auto &c = componente.Configuracoes();

    // Only the program's certificate store: found by the serial.
    auto &cert = c.Certificados();
    cert.SetDadosPFX({});
    cert.SetArquivoPFX({});
    cert.SetSenha({});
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
    if (FConfig && !FConfig->Versaodocumento.trimmed().isEmpty()) {
        bool ok = false;
        const TVersaoMDFe v = StrToVersaoMDFe(ok, FConfig->Versaodocumento.trimmed());
        if (ok)
            geral.VersaoDF = v;
    }

    // The exchanges run under the manifest's lock: their log never opens a message box.
    c.WebServices().Visualizar = false;
    c.WebServices().SetSSLType(LT_TLSv1_2);
    componente.SSL().SSLType = LT_TLSv1_2;
    componente.SSL().ArquivoCAAssinaturas = ArquivoCAAssinaturasSefaz();
    c.WebServices().TimeZoneConf.ModoDeteccao = TModoFusoHorario::tmPorUF;

    if (FConfig) {
        auto &ws = c.WebServices();
        const QString uf = FConfig->Ufambiente.trimmed().toUpper();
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
    const QString schemas = FConfig ? FConfig->Schemamdfe : QString();
    arq.SetPathSchemas(CaminhoSchemas(schemas));
    componente.AjudaPastaSchemas = AjudaPastaSchemas(schemas);
    const QString pasta = FConfig ? FConfig->Caminhoxml : QString();
    arq.PathMDFe = pasta;
    arq.SetPathSalvar(pasta);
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
    default: return {};
    }
}

ISaidaStatusMDFe &TqxMDFe::JanelaDeEspera()
{
    return SaidaStatusJanela();
}

ISaidaStatusMDFe &TqxMDFe::SaidaStatus() const
{
    return m_saida ? *m_saida : SaidaStatusJanela();
}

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
            saida.Mostrar(texto);
    }
    saida.ProcessarMensagens();
}

void TqxMDFe::LimparComponente()
{
    FDM->ROZaZEDo1->Manifestos().Clear();
    FDM->ROZaZEDo1->EventoMDFe().Evento().Clear();
}

void TqxMDFe::ExigirConfiguracaoEEmitente() const
{
    if (!FConfig)
        throw Exception(u"Configuração do MDF-e não cadastrada."_s);
    if (!FEmit)
        throw Exception(u"Emitente não cadastrado."_s);
}
