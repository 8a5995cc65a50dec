/*
 * Prepares the CIOT requests of three providers, sends them over HTTP and turns each answer into a
 * message and a success flag. The address, the action, the expected answer element and the body
 * are set first, the envelope is wrapped around them, and TCIOTWebService::EnviarDados makes the
 * exchange. That step leaves its result in m_leitura, m_desfecho and m_httpStatus, which the
 * handling of the answer and the error texts rely on. TCIOTEnviar works from the component's
 * contracts, TCIOTEnvioWebService sends a text and address given by its caller, and
 * CIOT::TWebServices owns one of each. Request and answer texts pass through OcultarSegredosCIOT
 * before they are written to disk.
 */
#include "RORuVUVOWebServices.h"

#include "REZaVOvUtil.h"
#include "RORuVUVOContratos.h"
#include "RORuVUVOSegredos.h"
#include "http/HttpCliente.h"
#include "util/GravacaoArquivo.h"

#include <QDir>
#include <QRegularExpression>

#include <exception>

using namespace Qt::StringLiterals;

namespace {
const QString kSoap11 = u"http://schemas.xmlsoap.org/soap/envelope/"_s;

// One row of the eFrete table. Nome also gives the names of the elements expected back: "Login"
// leads to LoginResponse and LoginResult. Acao is the path between the namespace root and Nome in
// the SOAPAction. The pointers are to string literals, so a row can be copied freely and owns
// nothing.
struct TOperacaoEFrete
{
    const char16_t *Nome;
    const char16_t *Acao;
    TLayOutCIOT Layout;
    const char16_t *ArqEnv;
    const char16_t *ArqResp;
    const char16_t *Declaracoes; // prefix=path pairs, separated by blanks
};

// The declarations shared by rows that need no others. Each path is appended to the namespace root
// read from the parameters, so with root R the first pair declares pef as R/efrete/pefV2.
const char16_t *const kPadrao = u"pef=/efrete/pefV2 obj=/efrete/pefV2/objects obj1=/efrete/objects";

// The operations with a row; any other keeps the last file names and has no name.
bool OperacaoEFrete(TpOperacao op, TOperacaoEFrete &o)
{
    const char16_t *pef = u"/efrete/pefV2/";
    const TLayOutCIOT ot = LayeFreteOperacaoTransporte;
    switch (op) {
    case opLogin:
        o = {u"Login",     u"/efrete/logon/", LayeFreteLogon,
             u"ped-Login", u"res-Login",      u"log=/efrete/logon obj=/efrete/logon/objects"};
        return true;
    case opLogout:
        o = {u"Logout",     u"/efrete/logon/", LayeFreteLogon,
             u"ped-Logout", u"res-Logout",     u"log=/efrete/logon obj=/efrete/logon/objects obj1=/efrete/objects"};
        return true;
    // This row and the two after it share the name Gravar. Only Acao tells their actions apart
    // (/efrete/proprietarios/Gravar against /efrete/veiculos/Gravar), and the file names carry
    // their own suffix so that saved copies can be told apart.
    case opGravarProprietario:
        o = {u"Gravar",
             u"/efrete/proprietarios/",
             layeFreteProprietarios,
             u"ped-GravarProp",
             u"res-GravarProp",
             u"prop=/efrete/proprietarios obj=/efrete/proprietarios/objects obj1=/efrete/objects"};
        return true;
    case opGravarVeiculo:
        o = {u"Gravar",         u"/efrete/veiculos/",
             LayeFreteVeiculos, u"ped-GravarVeic",
             u"res-GravarVeic", u"veic=/efrete/veiculos obj=/efrete/veiculos/objects obj1=/efrete/objects"};
        return true;
    case opGravarMotorista:
        o = {u"Gravar",           u"/efrete/motoristas/",
             LayeFreteMotoristas, u"ped-GravarMot",
             u"res-GravarMot",    u"mot=/efrete/motoristas obj=/efrete/motoristas/objects obj1=/efrete/objects"};
        return true;
    // A prefix does not mean the same in each row: here obj is /efrete/objects and obj1 is
    // /efrete/pefV2/objects, the reverse of kPadrao. The prefixes must agree with those used in
    // the body of this operation, so rows cannot be merged by prefix name.
    case opAdicionar:
        o = {u"AdicionarOperacaoTransporte",
             pef,
             ot,
             u"ped-AdicOperTransp",
             u"res-AdicOperTransp",
             u"pef=/efrete/pefV2 obj=/efrete/objects obj1=/efrete/pefV2/objects obj2=/efrete/pef/objects "
             u"adic=/efrete/pefV2/AdicionarOperacaoTransporte adic1=/efrete/pef/AdicionarOperacaoTransporte"};
        return true;
    case opAdicionarViagem:
        o = {u"AdicionarViagem",
             pef,
             ot,
             u"ped-AdicViagem",
             u"res-AdicViagem",
             u"pef=/efrete/pefV2 obj=/efrete/pefV2/objects obj1=/efrete/objects adic=/efrete/pefV2/AdicionarViagem"};
        return true;
    case opAdicionarPagamento:
        o = {u"AdicionarPagamento",
             pef,
             ot,
             u"ped-AdicPag",
             u"res-AdicPag",
             u"pef=/efrete/pefV2 obj=/efrete/pefV2/objects obj1=/efrete/objects "
             u"adic=/efrete/pefV2/AdicionarPagamento"};
        return true;
    case opObterCodigoIOT:
        o = {u"ObterCodigoIdentificacaoOperacaoTransportePorIdOperacaoCliente",
             pef,
             ot,
             u"ped-ObterCodigoIOT",
             u"res-ObterCodigoIOT",
             u"pef=/efrete/pefV2 obj=/efrete/pef/objects obj1=/efrete/objects"};
        return true;
    case opObterPdf:
        o = {u"ObterOperacaoTransportePdf",
             pef,
             ot,
             u"ped-ObterOperTranspPDF",
             u"res-ObterOperTranspPDF",
             u"pef=/efrete/pefV2 obj=/efrete/pef/objects obj1=/efrete/objects"};
        return true;
    case opRetificar:
        o = {u"RetificarOperacaoTransporte",
             pef,
             ot,
             u"ped-RetifOperTransp",
             u"res-RetifOperTransp",
             u"pef=/efrete/pefV2 obj=/efrete/pefV2/objects obj1=/efrete/objects "
             u"ret=/efrete/pefV2/RetificarOperacaoTransporte"};
        return true;
    case opCancelar:
        o = {u"CancelarOperacaoTransporte",
             pef,
             ot,
             u"ped-CancOperTransp",
             u"res-CancOperTransp",
             u"pef=/efrete/pefV2 obj=/efrete/pef/objects obj1=/efrete/objects"};
        return true;
    case opCancelarPagamento: o = {u"CancelarPagamento", pef, ot, u"ped-CancPag", u"res-CancPag", kPadrao}; return true;
    case opEncerrar:
        o = {u"EncerrarOperacaoTransporte",
             pef,
             ot,
             u"ped-EncerOperTransp",
             u"res-EncerOperTransp",
             u"pef=/efrete/pefV2 obj=/efrete/pefV2/objects obj1=/efrete/objects "
             u"enc=/efrete/pefV2/EncerrarOperacaoTransporte"};
        return true;
    case opConsultarTipoCarga:
        o = {u"ConsultarTipoCarga", pef, ot, u"ped-ConsultarTipoCarga", u"res-ConsultarTipoCarga", kPadrao};
        return true;
    case opAlterarDataLiberacaoPagamento:
        o = {u"AlterarDataLiberacaoPagamento",     pef,    ot, u"ped-AlterarDataLiberacaoPagamento",
             u"res-AlterarDataLiberacaoPagamento", kPadrao};
        return true;
    case opRegistrarQtdeMercadoriaDesembarque:
        o = {u"RegistrarQuantidadeDaMercadoriaNoDesembarque",
             pef,
             ot,
             u"ped-RegistrarQtdeMercadoriaDesembarque",
             u"res-RegistrarQtdeMercadoriaDesembarque",
             u"pef=/efrete/pefV2 obj=/efrete/pefV2/objects obj1=/efrete/objects "
             u"reg=/efrete/pefV2/objects/RegistrarQuantidadeDaMercadoriaNoDesembarque"};
        return true;
    case opRegistrarPagamentoQuitacao:
        o = {u"RegistrarPagamentoQuitacao",
             pef,
             ot,
             u"ped-RegistrarPagamentoQuitacao",
             u"res-RegistrarPagamentoQuitacao",
             u"pef=/efrete/pefV2 obj=/efrete/pefV2/objects obj1=/efrete/objects "
             u"reg=/efrete/pefV2/objects/RegistrarPagamentoQuitacao"};
        return true;
    // The row is filled in even here, because DefinirURL takes Layout and DefinirServicoEAction
    // splits Declaracoes whatever the result is. The file names are null, and false tells the
    // caller not to take them.
    default: o = {u"", pef, ot, nullptr, nullptr, kPadrao}; return false;
    }
}

// The Pamcard file-name stem of an operation ("" for one without a row).
QString ArquivoPamcard(TpOperacao op)
{
    switch (op) {
    case opAdicionar: return u"InserirContratoFrete"_s;
    case opAdicionarViagem: return u"InsertTrip"_s;
    case opAdicionarPagamento: return u"PayParcel"_s;
    case opObterCodigoIOT: return u"FindFreightContract"_s;
    case opCancelar: return u"CancelTrip"_s;
    case opEncerrar: return u"CloseFreightContract"_s;
    case opIncluirRota: return u"InsertRoute"_s;
    case opRoteirizar: return u"Router"_s;
    case opIncluirCartaoPortador: return u"InsertCardFreight"_s;
    case opConsultaViagem: return u"FindTrip"_s;
    case opConsultaParcela: return u"FindParcelStatus"_s;
    case opConsultarCartao: return u"FindCard"_s;
    case opConsultarConta: return u"FindFavoredAccount"_s;
    case opConsultarFavorecido: return u"FindFavored"_s;
    case opConsultarFrota: return u"FindFleet"_s;
    case opConsultarRNTRC: return u"FindRNTRC"_s;
    case opConsultarTAG: return u"FindTag"_s;
    case opPagamentoPedagio: return u"PayToll"_s;
    default: return {};
    }
}

// Whatever is neither Pamcard nor ANTT is told as eFrete, the same fallback as in DefinirURL and
// DefinirServicoEAction. A new provider needs its own case in all three.
QString NomeIntegradora(TCIOTIntegradora i)
{
    switch (i) {
    case iPamcard: return u"Pamcard"_s;
    case iANTT: return u"ANTT"_s;
    default: return u"eFrete"_s;
    }
}

// Without the XML declaration in front (nothing else is cut: a JSON text may hold "<?").
QString SemDeclaracaoXml(const QString &texto)
{
    // The pattern is anchored at the start, so at most one declaration goes, along with a
    // byte-order mark and blanks before it. When there is no declaration nothing matches, and a
    // leading mark stays too.
    static const QRegularExpression declaracao(u"^\\x{FEFF}?\\s*<\\?xml[^>]*\\?>"_s);
    return QString(texto).remove(declaracao);
}

// A fault as the clerk reads it: its own reason, never the envelope; the provider named only when
// the fault names it (anything between this computer and the provider may write a plain one).
QString TextoDaFalha(const TLeituraCiot &lida)
{
    const QString quem = lida.FalhaDoProvedor
        ? u"Falha informada pelo provedor"_s
        : u"Falha SOAP recebida em resposta ao pedido, sem a identificação do provedor (pode ter vindo dele ou de "
          u"um intermediário no caminho)"_s;
    return lida.Motivo.isEmpty() ? quem + u", sem motivo."_s : quem + u": "_s + lida.Motivo;
}

// A name that came from an answer may hold no folder and no "..".
bool NomeDeArquivoSeguro(const QString &nome)
{
    return !nome.trimmed().isEmpty() && !nome.contains(u'/') && !nome.contains(u'\\') && !nome.contains(u".."_s);
}
} // namespace

// True when, after the XML declaration, there is nothing but blanks or an arg0 element that is
// self-closed or holds only blanks. An arg0 with a single other character in it counts as a body.
// DefinirDadosMsg uses this to stop a request before it is saved or sent.
bool RequisicaoCIOTSemCorpo(const QString &xml)
{
    static const QRegularExpression vazio(u"^\\s*(<arg0\\s*/>|<arg0>\\s*</arg0>)?\\s*$"_s);
    return vazio.match(SemDeclaracaoXml(xml)).hasMatch();
}

QString OperacaoCIOTIndisponivel(TCIOTIntegradora integradora)
{
    return u"Operação não disponível para a integradora %1."_s.arg(NomeIntegradora(integradora));
}

// The name serves both as the last part of the address and in the saved file names. Two operations
// share ConsultarCIOTGerado, so their files differ only by the time prefix. An operation without a
// service gives an empty text.
QString OperacaoToServicoANTT(TpOperacao operacao)
{
    switch (operacao) {
    case opAdicionar: return u"DeclaracaoOperacaoTransporte"_s;
    case opObterCodigoIOT:
    case opConsultarCIOTGerado: return u"ConsultarCIOTGerado"_s;
    case opRetificar: return u"RetificacaoOperacaoTransporte"_s;
    case opCancelar: return u"CancelamentoOperacaoTransporte"_s;
    case opEncerrar: return u"EncerramentoOperacaoTransporte"_s;
    case opConsultarFrota: return u"ConsultarFrotaTransportador"_s;
    case opConsultarSituacaoTransportador: return u"ConsultarSituacaoTransportador"_s;
    case opConsultarExcecao: return u"ConsultarExcecao"_s;
    default: return {};
    }
}

// ---- TCIOTWebService ---------------------------------------------------------------------------

TCIOTWebService::TCIOTWebService(TRORuVUVO &owner) : TDFeWebService(owner), m_componente(owner)
{
    // This holds the envelope's prefix, not a version number: it is written before Envelope,
    // Header and Body, and must be the prefix that SoapEnvelopeAtributtes declares.
    SoapVersion = u"soap"_s;
    MimeType = u"text/xml"_s;
    HeaderElement.clear();
    BodyElement.clear();
}

// Drops what the last exchange left, so that the answer and error texts never speak of an earlier
// call. The reset of m_antt matters most: DefinirServicoEAction sets it only in the ANTT branch,
// and left true it would send another provider's request through Obter, without its envelope.
// m_json is not reset here; each branch of DefinirServicoEAction sets it.
void TCIOTWebService::Clear()
{
    TDFeWebService::Clear();
    Status = stCIOTIdle;
    m_antt = false;
    m_naoSaiu = false;
    m_desfecho = TDesfechoPedidoCiot::Recusado;
    m_leitura = {};
    m_detalheIlegivel.clear();
}

void TCIOTWebService::InicializarServico()
{
    TDFeWebService::InicializarServico();
    m_componente.SetStatus(Status);
}

void TCIOTWebService::FinalizarServico()
{
    m_componente.SetStatus(stCIOTIdle);
}

// The lookup goes by Layout, so a derived class must choose Layout before it calls this. The
// address is cleared first so that none is carried over from another operation. The version is
// kept with two decimals: 2 becomes "2.00".
void TCIOTWebService::DefinirURL()
{
    VersaoServico.clear();
    URL.clear();
    double versao = 0;
    m_componente.LerServicoDeParams(Layout, versao, URL);
    VersaoServico = QString::number(versao, 'f', 2);
}

// The version is looked up only when DefinirURL has not already left one.
QString TCIOTWebService::GerarVersaoDadosSoap()
{
    if (VersaoServico.isEmpty())
        VersaoServico = m_componente.LerVersaoDeParams(Layout);
    return u"<versaoDados>"_s + VersaoServico + u"</versaoDados>"_s;
}

QString TCIOTWebService::GerarPrefixoArquivo() const
{
    return m_componente.Relogio().toString(u"yyyyMMddHHmmss"_s);
}

// DadosMsg is placed in the Body as it stands, without escaping, so it must be well-formed and use
// only prefixes declared in SoapEnvelopeAtributtes or in itself. Its XML declaration has to go
// first, since XML allows one only at the very start of a document. JSON is sent with no envelope
// at all.
void TCIOTWebService::DefinirEnvelopeSoap()
{
    DadosMsg = SemDeclaracaoXml(DadosMsg);
    if (m_json) {
        EnvelopeSoap = DadosMsg;
        return;
    }
    const QString &p = SoapVersion;
    // The Pamcard branch is recognised by its prefix. It is also the branch that declares the web
    // prefix, so the execute wrapper and its namespace go together; using "soapenv" for another
    // provider would add the wrapper there too.
    const bool pamcard = p == u"soapenv"_s;
    EnvelopeSoap = u'<' + p + u":Envelope "_s + SoapEnvelopeAtributtes + u'>' + u'<' + p + u":Header/>"_s + u'<' + p
        + u":Body>"_s + (pamcard ? u"<web:execute>"_s : QString()) + DadosMsg
        + (pamcard ? u"</web:execute>"_s : QString()) + u"</"_s + p + u":Body>"_s + u"</"_s + p + u":Envelope>"_s;
}

// The masking is done on a copy made for the file; DadosMsg, EnvelopeSoap and the answers in
// memory keep their values. Both ways of writing below start from the masked text, so a new way
// must use it too and not the parameter.
void TCIOTWebService::SalvarTexto(const QString &nome, const QString &conteudo)
{
    const QString texto = OcultarSegredosCIOT(conteudo);
    if (!m_json) {
        m_componente.Gravar(nome, texto, {}, true, true);
        return;
    }
    // JSON goes as it is, without an XML declaration.
    try {
        const QString pasta = ConfiguracoesCIOT().Arquivos().PathSalvar();
        if (const QString motivo = CriaPastaGravacao(pasta, PapelDaPasta::DeDocumentos); !motivo.isEmpty())
            throw EREZaVOvException(MensagemPastaNaoCriada(pasta, motivo));
        GravaArquivo(QDir(pasta).filePath(nome), texto.toUtf8());
    } catch (const std::exception &e) {
        GerarException(u"Erro ao salvar."_s, &e);
    }
}

void TCIOTWebService::SalvarEnvio()
{
    // An empty name means that this service keeps no copies, whatever the settings say.
    if (ArqEnv.isEmpty())
        return;
    // Taken once, so that the two copies of one request share the same time prefix even when the
    // second turns between them. The names differ only in their end: ped-Login.xml holds the body
    // alone, ped-Login-soap.xml the whole envelope, and each has its own setting.
    const QString prefixo = GerarPrefixoArquivo();
    if (Configuracoes().Geral().Salvar)
        SalvarTexto(prefixo + u'-' + ArqEnv + u".xml"_s, DadosMsg);
    if (Configuracoes().WebServices().Salvar)
        SalvarTexto(prefixo + u'-' + ArqEnv + u"-soap.xml"_s, EnvelopeSoap);
}

void TCIOTWebService::SalvarResposta()
{
    if (ArqResp.isEmpty())
        return;
    const QString prefixo = GerarPrefixoArquivo();
    if (Configuracoes().Geral().Salvar)
        SalvarTexto(prefixo + u'-' + ArqResp + u".xml"_s, RetWS);
    if (Configuracoes().WebServices().Salvar)
        SalvarTexto(prefixo + u'-' + ArqResp + u"-soap.xml"_s, RetornoWS);
}

// Makes the exchange, again for as long as OnTransmitError asks for a retry. It returns normally
// in two cases: an answer was read, or the handler marked the failure as handled, and then
// RetornoWS is empty. Otherwise it throws. The address is checked before the loop, so a refused
// one reaches neither the transport nor the handlers.
void TCIOTWebService::EnviarDados()
{
    RetWS.clear();
    RetornoWS.clear();
    // Logins, passwords and tokens go to HTTPS addresses only.
    if (const QString recusa = RecusaEnderecoComSenha(URL); !recusa.isEmpty())
        throw EREZaVOvException(u"Erro HTTP em %1: %2"_s.arg(EnderecoSemCredenciais(URL), recusa));
    TREZaVOv &owner = Owner();
    bool retentar = false;
    do {
        retentar = false;
        // Checked again on each try, but only when a certificate is configured and the check is
        // switched on. An unknown expiry date lets the request go on. This stands outside the
        // inner try, so an expired certificate goes straight to the caller and OnTransmitError is
        // not asked.
        const TCertificadosConf &cert = Configuracoes().Certificados();
        if ((!cert.NumeroSerie().isEmpty() || !cert.DadosPFX().isEmpty() || !cert.ArquivoPFX().isEmpty())
            && cert.VerificarValidade) {
            const QDateTime vencimento = owner.SSL().CertDataVenc();
            if (vencimento.isValid() && vencimento < QDateTime::currentDateTimeUtc())
                throw EREZaVOvException(u"Data de Validade do Certificado já expirou: "_s
                                        + vencimento.toLocalTime().toString(u"dd/MM/yyyy"_s));
        }
        bool tratado = false;
        int status = 0;
        int interno = 0;
        m_httpStatus = 0;
        m_naoSaiu = false;
        m_detalheIlegivel.clear();
        // Whether this try may have reached the peer: only the transport tells that nothing left.
        bool estaPodeTerChegado = true;
        // What came back of this try, sorted once the transport is done with it.
        TTrocaCiot troca;
        // Tells the outer handler whether this try's result is already in m_leitura. Without it,
        // the handler would sort a second time and overwrite the outcome found for a cut or
        // unreadable answer.
        bool sorteado = false;
        const TFormatoCiot formato = m_json ? TFormatoCiot::Json : TFormatoCiot::Soap;
        // Captures by reference, so it reads troca as it is at the moment of the call: the status,
        // the body and the flags must be filled in before it.
        const auto sortear = [&] {
            m_leitura = LerTrocaCiot(formato, troca, m_esperada);
            m_desfecho = m_leitura.Desfecho;
            m_detalheIlegivel = m_leitura.Detalhe;
            sorteado = true;
        };
        try {
            // A transmit handler takes the place of the transport altogether and fills in the
            // answer and both codes itself. For a request sent through Obter it is given an empty
            // envelope, as the data is in the address.
            if (owner.OnTransmit) {
                owner.OnTransmit(m_antt ? QString() : EnvelopeSoap, URL, SoapAction, MimeType, RetornoWS, status,
                                 interno);
                // Thrown before the answer is sorted, so the outer handler does the sorting and
                // OnTransmitError is asked as for a transport failure.
                if (interno != 0)
                    throw EREZaVOvException(u"Erro ao Transmitir"_s);
                // The handler hands over decoded text while the reader takes bytes, hence the
                // encoding back to UTF-8. No content type is known on this path.
                troca.Corpo = RetornoWS.toUtf8();
            } else {
                try {
                    // Any status comes back with its body: the body tells whether it is the service's.
                    RetornoWS = m_antt ? owner.SSL().Obter(URL, false)
                                       : owner.SSL().Enviar(EnvelopeSoap, URL, SoapAction, MimeType, {}, false);
                } catch (const EHttpException &e) {
                    status = owner.SSL().HTTPResultCode();
                    interno = owner.SSL().InternalErrorCode();
                    // Two views of the same fact are kept: m_naoSaiu speaks of this try alone,
                    // while troca.NadaSaiu also needs that no earlier try may have arrived. Say
                    // the first try fails after sending and the retry cannot connect: m_naoSaiu is
                    // true but NadaSaiu is false, because the provider may already hold the first
                    // request.
                    estaPodeTerChegado = !e.NadaEnviado();
                    m_naoSaiu = e.NadaEnviado();
                    // A status came and the body did not, whole: cut short, or over the limit.
                    troca.NadaSaiu = m_naoSaiu && !PedidoPodeTerChegado;
                    troca.Status = status;
                    troca.Inteira = false;
                    sortear();
                    throw;
                } catch (...) {
                    // The codes are kept for OnTransmitError and the timeout test below. The
                    // result is left unsorted here, so the outer handler sorts it.
                    status = owner.SSL().HTTPResultCode();
                    interno = owner.SSL().InternalErrorCode();
                    throw;
                }
                status = owner.SSL().HTTPResultCode();
                // Read as it came, in the charset it declares.
                troca.Corpo = owner.SSL().CorpoResposta();
                troca.TipoConteudo = owner.SSL().TipoResposta();
            }
            troca.Status = status;
            sortear();
            // The text decoded by the reader replaces what the transport returned. The throw that
            // follows stays inside the try on purpose: an unreadable answer then takes the same
            // path as a transport failure, with OnTransmitError able to ask for a retry, while the
            // outcome already sorted is kept.
            RetornoWS = m_leitura.Texto;
            // An answer that is not the service's fails the call; the service's own answer, its
            // fault included, is read whatever the status.
            if (m_desfecho == TDesfechoPedidoCiot::RespostaIlegivel)
                throw EHttpException(m_detalheIlegivel, 0, status);
            m_httpStatus = status;
            PedidoPodeTerChegado = true;
        } catch (const EPedidoRetido &) {
            // Held back before it left: no retry, no handler.
            m_httpStatus = 0;
            m_desfecho = TDesfechoPedidoCiot::NaoSaiu;
            RetornoWS.clear();
            throw;
        } catch (...) {
            // Once true it stays true for the later tries: a retry that never left does not undo
            // an earlier one that may have arrived. It must be updated before the sorting below,
            // which takes NadaSaiu from it.
            PedidoPodeTerChegado = PedidoPodeTerChegado || estaPodeTerChegado;
            m_httpStatus = status;
            if (!sorteado) {
                // Not the transport's failure (the transmit handler's, say): a status it gives is
                // an answer; without one, as the transport would tell it.
                troca.NadaSaiu = !PedidoPodeTerChegado;
                sortear();
                if (status != 0)
                    m_desfecho = TDesfechoPedidoCiot::Respondido;
            }
            // Emptied before the handler is asked, so that a failure marked as handled does not
            // leave a rejected answer behind as if it were good.
            RetornoWS.clear();
            if (owner.OnTransmitError)
                owner.OnTransmitError(status, interno, URL, EnvelopeSoap, SoapAction, retentar, tratado);
            // Three ways on: a retry goes round the loop, a handled failure ends the loop quietly,
            // and with neither the failure goes to the caller. If both are set, the retry wins.
            if (!retentar && !tratado) {
                if (interno == 10060)
                    throw EREZaVOvExceptionTimeOut(u"Connection Time Out"_s);
                // Rethrown as caught, so the exception keeps its own type; GerarMsgErro depends on
                // that to recognise an EHttpException and ask whether anything was sent.
                throw;
            }
        }
    } while (retentar);
}

// ---- TCIOTEnviar -------------------------------------------------------------------------------

TCIOTEnviar::TCIOTEnviar(TRORuVUVO &owner, TContratos &contratos)
    : TCIOTWebService(owner), m_contratos(contratos), m_retornoEnvio(std::make_unique<TRetornoEnvio>())
{ }

TCIOTEnviar::~TCIOTEnviar() = default;

// The base goes first because it sets Status to idle. The result object is replaced rather than
// emptied, so references taken from the earlier one are no longer valid after this. m_semCorpo
// must go back to false, or the next request would be neither sent nor saved.
void TCIOTEnviar::Clear()
{
    TCIOTWebService::Clear();
    Status = stCIOTEnviar;
    m_retornoEnvio = std::make_unique<TRetornoEnvio>();
    m_semCorpo = false;
    m_respostaSemArquivo.clear();
}

TCIOTIntegradora TCIOTEnviar::Integradora() const
{
    return ConfiguracoesCIOT().Geral().Integradora;
}

// The first contract decides the operation for the whole call. With no contract it is opLogin, but
// DefinirDadosMsg still reads the first item, so this default alone is not enough to send.
TpOperacao TCIOTEnviar::Operacao() const
{
    return m_contratos.Count() > 0 ? m_contratos.Items(0).CIOT().Integradora->Operacao : opLogin;
}

// The section is CIOT_XX_H for taHomologacao and CIOT_XX_P for any other environment. A missing or
// blank root is reported as an error here, since all the namespaces and the action are built by
// appending to it.
QString TCIOTEnviar::RaizNamespace(const QString &chave)
{
    const QString secao = u"CIOT_XX_"_s + (ConfiguracoesCIOT().WebServices().Ambiente == taHomologacao ? u'H' : u'P');
    double versao = 0;
    QString raiz;
    RORuVUVO().LerServicoChaveDeParams(secao, chave, versao, raiz);
    if (raiz.trimmed().isEmpty())
        GerarException(u"Chave \"%1\" não encontrada na sessão \"%2\" no arquivo \"%3\""_s.arg(
            chave, secao, Configuracoes().WebServices().ResourceName));
    return raiz.trimmed();
}

void TCIOTEnviar::DefinirURL()
{
    const TpOperacao op = Operacao();
    switch (Integradora()) {
    case iPamcard: Layout = LayPamcard; break;
    case iANTT: Layout = LayANTT; break;
    default: {
        // The result is not needed: an operation without a row still gets the transport layout.
        TOperacaoEFrete o{};
        OperacaoEFrete(op, o);
        Layout = o.Layout;
        break;
    }
    }
    TCIOTWebService::DefinirURL();
    if (Integradora() != iANTT)
        return;
    // The service name is joined with exactly one slash, whether or not the configured address
    // ends in one. An empty address is left without a slash.
    if (!URL.isEmpty() && !URL.endsWith(u'/'))
        URL += u'/';
    URL += OperacaoToServicoANTT(op);
    if (op == opConsultarExcecao) {
        QString doc = m_contratos.Items(0).CIOT().ConsultarTransportador->CpfCnpjTransportador;
        // Only ASCII letters and digits remain, so the value needs no percent-encoding in the
        // query: "ab.12/3-4" becomes "AB1234".
        doc.remove(QRegularExpression(u"[^A-Za-z0-9]"_s));
        URL += u"?CPFCNPJTransportador="_s + doc.toUpper();
    }
}

void TCIOTEnviar::DefinirServicoEAction()
{
    const TpOperacao op = Operacao();
    switch (Integradora()) {
    case iANTT: {
        const QString servico = OperacaoToServicoANTT(op);
        MimeType = u"application/json"_s;
        m_json = true;
        // Only this query goes through Obter, with its data in the address. The other ANTT
        // operations send the JSON body.
        m_antt = op == opConsultarExcecao;
        ArqEnv = u"ped-"_s + servico;
        ArqResp = u"res-"_s + servico;
        Servico = servico;
        SoapAction = u"*"_s;
        m_esperada = {};
        break;
    }
    case iPamcard: {
        const QString raiz = RaizNamespace(u"PamcardNamespace"_s);
        SoapVersion = u"soapenv"_s;
        MimeType = u"text/xml"_s;
        m_json = false;
        SoapEnvelopeAtributtes = u"xmlns:soapenv=\""_s + kSoap11 + u"\" "_s + u"xmlns:web=\""_s + raiz + u'"';
        Servico = raiz + u"/WSTransacional/executeRequest"_s;
        SoapAction = Servico;
        const QString arquivo = ArquivoPamcard(op);
        ArqEnv = u"ped-"_s + arquivo;
        ArqResp = u"res-"_s + arquivo;
        // Handed to LerTrocaCiot with what came back, so that the answer is sought under these
        // names. The eFrete branch derives its names from the operation's name instead, and JSON
        // sets none.
        m_esperada = {u"executeResponse"_s, raiz, u"return"_s, u"mensagem.codigo"_s};
        break;
    }
    default: {
        const QString raiz = RaizNamespace(u"eFreteNamespace"_s);
        // A provider chosen after another keeps neither that one's prefix nor content type.
        SoapVersion = u"soap"_s;
        MimeType = u"text/xml"_s;
        m_json = false;
        TOperacaoEFrete o{};
        const bool conhecida = OperacaoEFrete(op, o);
        QString declaracoes = u"xmlns:"_s + SoapVersion + u"=\""_s + kSoap11 + u'"';
        // Each pair is cut at its first "=": "obj=/efrete/objects" with root R declares obj as
        // R/efrete/objects. The pairs must be separated by exactly one blank, because split keeps
        // empty parts and a double blank would give a declaration with no prefix, which is not
        // well-formed XML.
        for (const QString &par : QString::fromUtf16(o.Declaracoes).split(u' ')) {
            const qsizetype igual = par.indexOf(u'=');
            declaracoes += u" xmlns:"_s + par.left(igual) + u"=\""_s + raiz + par.mid(igual + 1) + u'"';
        }
        SoapEnvelopeAtributtes = declaracoes;
        const QString nome = QString::fromUtf16(o.Nome);
        Servico = raiz + u"/efrete/pefV2/"_s + nome;
        SoapAction = raiz + QString::fromUtf16(o.Acao) + nome;
        // For an operation without a row the names are null here, so they are taken only when the
        // row was found.
        if (conhecida) {
            ArqEnv = QString::fromUtf16(o.ArqEnv);
            ArqResp = QString::fromUtf16(o.ArqResp);
        }
        m_esperada = {nome + u"Response"_s, raiz, nome + u"Result"_s, u"Sucesso"_s};
        break;
    }
    }
}

void TCIOTEnviar::DefinirDadosMsg()
{
    DadosMsg = m_contratos.Items(0).XMLAssinado();
    // A request the provider's writer does not build is not sent.
    if (!m_antt && RequisicaoCIOTSemCorpo(DadosMsg)) {
        // From here on the sending and both savings are skipped and TratarResposta returns false,
        // so the message set on the next line explains the failure. A request sent through Obter
        // is left out of the test because it has no body to begin with.
        m_semCorpo = true;
        Msg = OperacaoCIOTIndisponivel(Integradora());
    }
}

void TCIOTEnviar::SalvarEnvio()
{
    if (!m_semCorpo)
        TCIOTWebService::SalvarEnvio();
}

void TCIOTEnviar::EnviarDados()
{
    if (!m_semCorpo)
        TCIOTWebService::EnviarDados();
}

void TCIOTEnviar::SalvarResposta()
{
    if (m_semCorpo)
        return;
    // The answer was read: what it holds stands, and the copy that was not kept is told beside it.
    try {
        // Only a file that could not be written is absorbed, and its message is kept in
        // m_respostaSemArquivo. Any other failure still goes to the caller.
        TCIOTWebService::SalvarResposta();
    } catch (const EArquivoNaoGravado &e) {
        m_respostaSemArquivo = e.Message();
    }
}

bool TCIOTEnviar::TratarResposta()
{
    if (m_semCorpo)
        return false;
    const TCIOTIntegradora integradora = Integradora();
    // What the exchange's reader found: the answer's element, or the service's fault.
    RetWS = m_leitura.Resposta;
    TRetornoEnvio &retorno = *m_retornoEnvio;
    retorno.Integradora = integradora;
    if (m_contratos.Count() > 0)
        retorno.Operacao = Operacao();
    // A fault has none of the answer's fields, so it ends here with its own text, both in Msg and
    // in the result object.
    if (m_leitura.Falha) {
        retorno.RetEnvio().Mensagem = TextoDaFalha(m_leitura);
        Msg = retorno.RetEnvio().Mensagem;
        return false;
    }
    // The exchange's reader decoded the texts; the field readers decode what XML escapes once more.
    retorno.Leitor().Arquivo = RetWS;
    // The reader works on the text set just above and on the provider and operation set earlier,
    // so all of them must be in place before this call.
    retorno.LerXml();

    TRetEnvio &r = retorno.RetEnvio();
    // Done before the message is put together, but a failure to save does not change it: SalvarPDF
    // logs the failure and the result still comes from the answer.
    if (!r.PDF.isEmpty())
        SalvarPDF();
    if (integradora == iPamcard || integradora == iANTT)
        Msg = r.Codigo + u" - "_s + r.Mensagem;
    else if (!r.Mensagem.isEmpty())
        Msg = r.Mensagem + u"\r\n"_s + r.Codigo;
    else
        Msg = r.Sucesso + u"\r\n"_s + r.ProtocoloServico;
    // Compared exactly, letter case included, for all providers: anything but "true" as LerXml
    // left it counts as a failure, even when the answer was read without trouble.
    return r.Sucesso == u"true"_s;
}

void TCIOTEnviar::SalvarPDF()
{
    TRetEnvio &r = m_retornoEnvio->RetEnvio();
    // The caller's name wins; otherwise the protocol from the answer is used. Both pass the same
    // check below, so a blank name or one with a folder in it is logged and no file is written.
    const QString nome = NomePDF.isEmpty() ? r.ProtocoloServico : NomePDF;
    // The provider's answer stands whatever happens to its file.
    bool tratado = false;
    if (!NomeDeArquivoSeguro(nome)) {
        RORuVUVO().FazerLog(u"PDF não salvo: nome de arquivo inválido: "_s + nome, tratado);
        return;
    }
    try {
        TConfiguracoesCIOT &c = ConfiguracoesCIOT();
        QString pasta = c.Arquivos().GetPathDownload(c.Geral().Usuario, c.Geral().CNPJEmitente, {},
                                                     TDateTime::FromDateTime(RORuVUVO().Relogio()));
        if (!pasta.endsWith(u'/'))
            pasta += u'/';
        const QString arquivo = pasta + nome + u".pdf"_s;
        if (const QString motivo = CriaPastaGravacao(pasta, PapelDaPasta::DeDocumentos); !motivo.isEmpty())
            throw Exception(MensagemPastaNaoCriada(pasta, motivo));
        GravaArquivo(arquivo, r.PDF);
        // Recorded only after the write succeeded, so a failed save leaves no path to a file that
        // is not there.
        r.PDFNomeArquivo = arquivo;
    } catch (const std::exception &e) {
        // The program's own exceptions carry their text in Message(); for any other the standard
        // text is read as UTF-8.
        const auto *nosso = dynamic_cast<const Exception *>(&e);
        RORuVUVO().FazerLog(u"PDF não salvo: "_s + (nosso ? nosso->Message() : QString::fromUtf8(e.what())), tratado);
    }
}

namespace {
// Nothing of the request left: the transport's own words say why (the name, the connection, the
// TLS handshake), and no heading says the service was reached and found down.
bool NadaSaiuNoTransporte(const std::exception &e)
{
    // An exception of another type gives a null pointer and so false: without the transport's word
    // for it, nothing is said about the request having stayed here.
    const auto *http = dynamic_cast<const EHttpException *>(&e);
    return http && http->NadaEnviado();
}

// "A resposta do provedor não pôde ser lida.", then why when the failure's own words (which follow)
// do not say it.
QString TextoIlegivelCiot(const std::exception &e, const QString &detalhe)
{
    const auto *nosso = dynamic_cast<const Exception *>(&e);
    const QString texto = u"A resposta do provedor não pôde ser lida."_s;
    // EnviarDados throws an unreadable answer with this same detail as its message. The comparison
    // keeps the reason from being shown twice, and adds it when a different exception arrives.
    return nosso && nosso->Message() == detalhe ? texto : texto + u"\r\n"_s + detalhe;
}

} // namespace

// The tests go from the most certain to the least, and the order matters: first nothing sent,
// which gives no heading, then an answer that came but could not be read, then no answer. Only
// what is left is told as an inactive service.
QString TCIOTEnviar::GerarMsgErro(const std::exception &e) const
{
    if (NadaSaiuNoTransporte(e))
        return {};
    if (RespostaIlegivel())
        return u"WebService Enviar Documento:\r\n- "_s + TextoIlegivelCiot(e, DetalheIlegivel());
    if (PedidoSemResposta())
        return u"WebService Enviar Documento:\r\n- A resposta do provedor não chegou."_s;
    return u"WebService Enviar Documento:\r\n- Inativo ou Inoperante tente novamente."_s;
}

// ---- TCIOTEnvioWebService ----------------------------------------------------------------------

TCIOTEnvioWebService::TCIOTEnvioWebService(TRORuVUVO &owner) : TCIOTWebService(owner)
{
    Status = stCIOTEnvioWebService;
    // The envelope's prefix is declared, as SOAP 1.1.
    SoapEnvelopeAtributtes = u"xmlns:soap=\""_s + kSoap11 + u'"';
}

void TCIOTEnvioWebService::Clear()
{
    TCIOTWebService::Clear();
    m_versao.clear();
}

void TCIOTEnvioWebService::DefinirURL()
{
    // The caller's address is used as it stands, with no lookup by layout. EnviarDados still
    // applies its address check to it.
    URL = URLEnvio;
}

void TCIOTEnvioWebService::DefinirServicoEAction()
{
    // The caller sets SoapAction; it doubles as the service name shown in this class's messages.
    Servico = SoapAction;
}

void TCIOTEnvioWebService::DefinirDadosMsg()
{
    // Takes the value of the first versao attribute in the text, in single or double quotes and
    // with blanks allowed around the equals sign: versao = '1.10' gives 1.10. The "version" of an
    // XML declaration does not match. With none found, the version is empty.
    static const QRegularExpression versao(u"versao\\s*=\\s*[\"']([^\"']*)[\"']"_s);
    const auto m = versao.match(XMLEnvio);
    m_versao = m.hasMatch() ? m.captured(1) : QString();
    DadosMsg = XMLEnvio;
}

bool TCIOTEnvioWebService::TratarResposta()
{
    RetWS = m_leitura.Resposta;
    // Any answer that is not a fault counts as success here. What it says about the operation is
    // left to the caller, who finds it in RetWS.
    if (!m_leitura.Falha)
        return true;
    Msg = u"WebService: "_s + Servico + u"\r\n- "_s + TextoDaFalha(m_leitura);
    return false;
}

QString TCIOTEnvioWebService::GerarMsgErro(const std::exception &e) const
{
    if (NadaSaiuNoTransporte(e))
        return {};
    if (RespostaIlegivel())
        return u"WebService: "_s + Servico + u"\r\n- "_s + TextoIlegivelCiot(e, DetalheIlegivel());
    if (PedidoSemResposta())
        return u"WebService: "_s + Servico + u"\r\n- A resposta do provedor não chegou."_s;
    return u"WebService: "_s + Servico + u"\r\n- Inativo ou Inoperante tente novamente."_s;
}

QString TCIOTEnvioWebService::GerarVersaoDadosSoap()
{
    return u"<versaoDados>"_s + m_versao + u"</versaoDados>"_s;
}

// ---- TWebServices ------------------------------------------------------------------------------

CIOT::TWebServices::TWebServices(TRORuVUVO &owner)
    : m_componente(owner), m_enviar(std::make_unique<TCIOTEnviar>(owner, owner.Contratos())),
      m_envioWebService(std::make_unique<TCIOTEnvioWebService>(owner))
{
    // Both services are set up once, when the container is built. The first was given
    // owner.Contratos(), so the component must have its contracts ready before it creates this
    // object.
    m_enviar->Inicializar();
    m_envioWebService->Inicializar();
}

CIOT::TWebServices::~TWebServices() = default;

bool CIOT::TWebServices::Envia(const QString &nomePDF)
{
    // Set before each run, even when empty, so that a name given for an earlier call is not used
    // again. A failed run is reported through GerarException with the message left by the service;
    // the final return is reached only if that call comes back.
    m_enviar->NomePDF = nomePDF;
    if (m_enviar->Executar())
        return true;
    m_componente.GerarException(m_enviar->Msg);
    return false;
}
