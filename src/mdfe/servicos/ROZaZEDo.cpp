/*
 * Coordinates sending, querying, cancelling, printing and mailing for manifests and their events.
 * The component owns the manifest list, the event batch and, from first use, the web services; its
 * configuration decides service versions, addresses and schema files. Enviar signs and validates
 * before it transmits. Cancelamento queries the protocol, builds one event and hands it to
 * EnviarEvento, which completes blank fields from a loaded manifest before sending. The DAMDFE
 * report is linked but not owned, and both sides keep that link in step.
 */
#include "servicos/ROZaZEDo.h"

#include "REZaVOvUtil.h"
#include "documento/ROZaZEDo.Classes.h"
#include "servicos/ROZaZEDo.EventoMDFe.h"
#include "servicos/ROZaZEDo.Manifestos.h"
#include "servicos/ROZaZEDoWebServices.h"
#include "ssl/Certificado.h"
#include "util/FiltroTexto.h"
#include "util/ValidadorDocumento.h"
#include "zcnConversao.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {
// Two fixed decimals, as in the schema file names: 3 becomes "3.00".
QString VersaoTexto(double versao)
{
    return QString::number(versao, 'f', 2);
}

// The trimmed text between the two marks; empty when either is missing.
QString EntreAparado(const QString &texto, const QString &inicio, const QString &fim)
{
    const qsizetype a = texto.indexOf(inicio);
    if (a < 0)
        return {};
    // The search starts behind the opening mark, so a closing mark that stands earlier in the text
    // is not taken.
    const qsizetype b = texto.indexOf(fim, a + inicio.size());
    return b < 0 ? QString() : texto.mid(a + inicio.size(), b - a - inicio.size()).trimmed();
}
} // namespace

// Returns a phrase that describes the certificate, to be set into a sentence by the caller, or an
// empty text when the certificate fits the emitter. A document of 11 characters is treated as a
// CPF and any other length as a CNPJ.
QString CertificadoDeOutroEmitente(const TDadosCertificado &Certificado, const QString &Documento)
{
    if (CertificadoDoEmitente(Certificado, Documento))
        return {};
    const QString emitente = SomenteLetrasENumeros(Documento).toUpper();
    const bool pessoa = emitente.size() == 11;
    const QString tipo = pessoa ? u"CPF"_s : u"CNPJ"_s;
    const QString doEmitente = u"o emitente do MDF-e é o %1 %2"_s.arg(tipo, emitente);
    const QString mesmoTipo = pessoa ? Certificado.CPF : Certificado.CNPJ;
    const QString outroTipo = pessoa ? Certificado.CNPJ : Certificado.CPF;
    // The certificate's document of the emitter's own type is named first, then one of the other
    // type. For a CPF emitter and a certificate with only a CNPJ, the phrase starts "um
    // certificado do CNPJ".
    if (!mesmoTipo.isEmpty())
        return u"um certificado de outro %1 (%2; %3)"_s.arg(tipo, mesmoTipo, doEmitente);
    if (!outroTipo.isEmpty())
        return u"um certificado do %1 %2 (%3)"_s.arg(pessoa ? u"CNPJ"_s : u"CPF"_s, outroTipo, doEmitente);
    return u"um certificado sem %1 (%2)"_s.arg(tipo, doEmitente);
}

// --- DAMDFE link ----------------------------------------------------------------------------

TROZaZEDoDAMDFeClass::~TROZaZEDoDAMDFeClass()
{
    // Unlinks both ends, so the component does not keep a pointer to a destroyed report.
    SetROZaZEDo(nullptr);
}

// Links the report and the component from either end. The own pointer is stored before the other
// side is called: SetDAMDFE then calls back only if the pointers differ, and the equality test
// ends the exchange.
void TROZaZEDoDAMDFeClass::SetROZaZEDo(TROZaZEDo *componente)
{
    if (componente == m_componente)
        return;
    TROZaZEDo *antigo = m_componente;
    m_componente = componente;
    // The former component is told to let go only while it still points here. As m_componente has
    // already changed, its SetDAMDFE does not call back.
    if (antigo && antigo->DAMDFE() == this)
        antigo->SetDAMDFE(nullptr);
    if (componente && componente->DAMDFE() != this)
        componente->SetDAMDFE(this);
}

// --- component ------------------------------------------------------------------------------

TROZaZEDo::TROZaZEDo()
    : m_manifestos(std::make_unique<TManifestos>(this)), m_eventoMDFe(std::make_unique<TEventoMDFe>())
{
}

TROZaZEDo::~TROZaZEDo()
{
    // Unlinked while the component is still whole, because the report calls back into it through
    // DAMDFE.
    SetDAMDFE(nullptr);
    m_manifestos.reset();
    m_eventoMDFe.reset();
    m_webServices.reset();
}

// Created on first use and then kept, so the settings and answers of one call are still there for
// the next.
TWebServices &TROZaZEDo::WebServices()
{
    if (!m_webServices)
        m_webServices = std::make_unique<TWebServices>(*this);
    return *m_webServices;
}

bool TROZaZEDo::Enviar(qint64 lote, bool imprimir, bool sincrono)
{
    return Enviar(QString::number(lote), imprimir, sincrono);
}

// Takes exactly one manifest; GerarException does not return, so none or several end the call
// before signing.
bool TROZaZEDo::Enviar(const QString &lote, bool imprimir, bool sincrono)
{
    // Cleared before the checks, so that a refused send does not leave the answers of an earlier
    // one to be read as its own.
    WebServices().Enviar().Clear();
    WebServices().Retorno().Clear();
    if (m_manifestos->Count() == 0)
        GerarException(u"ERRO: Nenhum MDF-e adicionado ao Lote"_s);
    if (m_manifestos->Count() > 1)
        GerarException(u"ERRO: Conjunto de MDF-e transmitidos (máximo de 1 MDF-e) excedido. Quantidade atual: "_s
                       + QString::number(m_manifestos->Count()));
    // Signing comes before validation, so the schema check sees the document with its signature,
    // as it will be sent.
    m_manifestos->Assinar();
    m_manifestos->Validar();
    const bool resultado = WebServices().Envia(lote, sincrono);
    // Printing needs a linked report and a confirmed manifest. It does not alter the result, which
    // is that of the transmission.
    if (m_damdfe && imprimir)
        for (int i = 0; i < m_manifestos->Count(); ++i)
            if (m_manifestos->Items(i).Confirmado())
                m_manifestos->Items(i).Imprimir();
    return resultado;
}

// True means that the queries were run, not that they succeeded; their outcome is in
// WebServices().Consulta(). One object serves all of them, so after several manifests it is the
// last query that it was used for.
bool TROZaZEDo::Consultar(const QString &chave, bool extrairEventos)
{
    if (m_manifestos->Count() == 0 && chave.isEmpty())
        GerarException(u"ERRO: Nenhum MDF-e ou Chave Informada!"_s);
    TMDFeConsulta &consulta = WebServices().Consulta();
    const auto executar = [&consulta, extrairEventos](const QString &ch) {
        consulta.SetMDFeChave(ch);
        consulta.ExtrairEventos = extrairEventos;
        (void)consulta.Executar();
    };
    if (!chave.isEmpty()) {
        // Querying by key empties the manifest list first, so items the caller still needs have to
        // be saved before, and references to them end here.
        m_manifestos->Clear();
        executar(chave);
    } else {
        for (int i = 0; i < m_manifestos->Count(); ++i)
            executar(m_manifestos->Items(i).NumID());
    }
    return true;
}

std::unique_ptr<TConfiguracoes> TROZaZEDo::CreateConfiguracoes()
{
    return TConfiguracoes::Nova<TConfiguracoesMDFe>(this);
}

// The counterpart of TROZaZEDoDAMDFeClass::SetROZaZEDo, with the same order: store the pointer,
// release the former report, then link the new one. Calling the other side before storing would
// make the two call each other without end.
void TROZaZEDo::SetDAMDFE(TROZaZEDoDAMDFeClass *damdfe)
{
    if (damdfe == m_damdfe)
        return;
    TROZaZEDoDAMDFeClass *antigo = m_damdfe;
    m_damdfe = damdfe;
    if (antigo && antigo->ROZaZEDo() == this)
        antigo->SetROZaZEDo(nullptr);
    if (damdfe && damdfe->ROZaZEDo() != this)
        damdfe->SetROZaZEDo(this);
}

// Notifies only on a real change, and after the field is set, so a handler that asks for the
// status gets the new one.
void TROZaZEDo::SetStatus(TStatusROZaZEDo novo)
{
    if (novo == m_status)
        return;
    m_status = novo;
    if (OnStatusChange)
        OnStatusChange();
}

// An empty text means that the certificate fits the document; otherwise the phrase becomes a full
// sentence for the user.
QString TROZaZEDo::RecusaDoCertificado(const QString &Documento)
{
    const QString motivo = CertificadoDeOutroEmitente(SSL().Certificado().Dados(), Documento);
    return motivo.isEmpty()
        ? QString()
        : u"O certificado digital configurado é %1 e não assina por esse emitente."_s.arg(motivo);
}

QString TROZaZEDo::RecusaDoEmitente(const QString &Documento)
{
    const QString documento = SomenteLetrasENumeros(Documento).toUpper();
    // The CNPJ itself is checked before the certificate, so a mistyped number is reported as such
    // and not as a certificate of somebody else. Documents of other lengths go straight to the
    // certificate check.
    if (documento.size() == 14)
        if (const QString erro = ValidarDocumento(docCNPJ, documento); !erro.isEmpty())
            return u"Erro CNPJ Documento: "_s + erro;
    return RecusaDoCertificado(documento);
}

// The message states that nothing was sent, so this has to be called before the first request of
// an operation.
void TROZaZEDo::ExigirCertificadoDoEmitente(const QString &Documento)
{
    if (const QString recusa = RecusaDoEmitente(Documento); !recusa.isEmpty())
        GerarException(recusa + u" Nada foi enviado."_s);
}

bool TROZaZEDo::cStatConfirmado(int cStat)
{
    return cStat == 100 || cStat == 150;
}

// Contains both codes of cStatConfirmado and adds 110, 301 and 302. The codes of cStatCancelado
// are not among them: 101 is cancelled but not processed here.
bool TROZaZEDo::cStatProcessado(int cStat)
{
    return cStat == 100 || cStat == 110 || cStat == 150 || cStat == 301 || cStat == 302;
}

bool TROZaZEDo::cStatCancelado(int cStat)
{
    return cStat == 101 || cStat == 151 || cStat == 155;
}

bool TROZaZEDo::cStatEventoRegistrado(int cStat)
{
    return cStat == 135 || cStat == 136;
}

// Does not return. The text is msg, a line break and the exception's own message, or that message
// alone when msg is empty.
void TROZaZEDo::GerarException(const QString &msg, const std::exception *e)
{
    QString texto = msg;
    if (e) {
        const auto *nosso = dynamic_cast<const Exception *>(e);
        const QString daExcecao = nosso ? nosso->Message() : QString::fromUtf8(e->what());
        texto = msg.isEmpty() ? daExcecao : msg + u"\r\n"_s + daExcecao;
    }
    bool tratado = false;
    // The failure is logged before it is thrown, and tratado is not looked at afterwards: the log
    // handler cannot hold back the exception.
    FazerLog(u"ERRO: "_s + texto, tratado);
    throw EREZaVOvException(texto);
}

QString TROZaZEDo::NomeServicoToNomeSchema(const QString &nomeServico) const
{
    bool ok = false;
    const TLayOutMDFe layOut = ServicoToLayOutMDFe(ok, nomeServico);
    if (!ok)
        return {}; // not a service (the QR-code and query-page keys): no schema
    const TSchemaMDFe schema = LayOutMDFeToSchema(layOut);
    // An empty name stands for "no schema". GerarNomeArqSchema passes it on as an empty path,
    // which ExigirSchema accepts without asking for a file.
    return schema == TSchemaMDFe::schErro ? QString() : SchemaMDFeToStr(schema);
}

void TROZaZEDo::LerServicoDeParams(TLayOutMDFe layOut, double &versao, QString &url)
{
    // The configured document version is put in place before the base lookup, which receives
    // versao and url.
    versao = VersaoMDFeToDbl(Configuracoes().Geral().VersaoDF);
    url.clear();
    const TWebServicesConf &ws = Configuracoes().WebServices();
    TREZaVOv::LerServicoDeParams(GetNomeModeloDFe(), ws.UF(), ws.Ambiente, LayOutMDFeToServico(layOut), versao, url);
}

QString TROZaZEDo::LerVersaoDeParams(TLayOutMDFe layOut)
{
    const TWebServicesConf &ws = Configuracoes().WebServices();
    const double versao =
        TREZaVOv::LerVersaoDeParams(GetNomeModeloDFe(), ws.UF(), ws.Ambiente, LayOutMDFeToServico(layOut),
                                    VersaoMDFeToDbl(Configuracoes().Geral().VersaoDF));
    return VersaoTexto(versao);
}

// The version argument is ignored: this lookup and the one for the QR code both pass 0.
QString TROZaZEDo::GetURLConsulta(int cUF, TZORoTipoAmbiente tipoAmbiente, double)
{
    return LerURLDeParams(GetNomeModeloDFe(), CodigoIBGEToSiglaUF(cUF), tipoAmbiente, u"URL-ConsultaMDFe"_s, 0);
}

QString TROZaZEDo::GetURLQRCode(const TMDFe &mdfe)
{
    QString base =
        LerURLDeParams(GetNomeModeloDFe(), CodigoIBGEToSiglaUF(mdfe.Ide.cUF), mdfe.Ide.tpAmb, u"URL-QRCode"_s, 0);
    // The parameters are appended directly, so the base needs its question mark. One that has it
    // already is used unchanged.
    if (!base.contains(u'?'))
        base += u'?';
    const QString chave = ExtrairChaveAcesso(mdfe.infMDFe.Id);
    QString parametros = u"chMDFe="_s + chave + u"&tpAmb="_s + TipoAmbienteToStr(mdfe.Ide.tpAmb);
    // In contingency the address also carries sign, a Base64 value that CalcHash makes with SHA-1
    // from the access key. The certificate is loaded first so that it is at hand for that call.
    if (mdfe.Ide.tpEmis == teContingencia) {
        SSL().CarregarCertificadoSeNecessario();
        parametros += u"&sign="_s + SSL().CalcHash(chave.toLatin1(), dgstSHA1, outBase64, true);
    }
    return base + parametros;
}

TSchemaMDFe TROZaZEDo::IdentificaSchema(const QString &xml) const
{
    // A text with infMDFe is a manifest even if it mentions infEvento too, and so is a text that
    // has neither.
    if (xml.contains(u"<infMDFe"_s) || !xml.contains(u"<infEvento"_s))
        return TSchemaMDFe::schMDFe;
    bool ok = false;
    switch (StrToTipoEventoMDFe(ok, EntreAparado(xml, u"<tpEvento>"_s, u"</tpEvento>"_s))) {
    case teCancelamento: return TSchemaMDFe::schevCancMDFe;
    case teEncerramento: return TSchemaMDFe::schevEncMDFe;
    default: return TSchemaMDFe::schevIncCondutorMDFe;
    }
}

TSchemaMDFe TROZaZEDo::IdentificaSchemaModal(const QString &xml) const
{
    // The opening mark has no closing bracket because the tag carries attributes. Their rest lands
    // in the extracted text, which does no harm as only the modal's own tag is searched for.
    const QString modal = EntreAparado(xml, u"<infModal"_s, u"</infModal>"_s);
    if (modal.contains(u"<rodo>"_s))
        return TSchemaMDFe::schmdfeModalRodoviario;
    if (modal.contains(u"<aereo>"_s))
        return TSchemaMDFe::schmdfeModalAereo;
    if (modal.contains(u"<aquav>"_s))
        return TSchemaMDFe::schmdfeModalAquaviario;
    if (modal.contains(u"<ferrov>"_s))
        return TSchemaMDFe::schmdfeModalFerroviario;
    return TSchemaMDFe::schErro;
}

QString TROZaZEDo::GerarNomeArqSchema(TLayOutMDFe layOut, double versaoServico)
{
    const QString nome = NomeServicoToNomeSchema(LayOutMDFeToServico(layOut));
    if (nome.isEmpty())
        return {};
    QString arquivo;
    LocalizarArquivoSchema(nome, versaoServico, arquivo);
    return arquivo;
}

QString TROZaZEDo::GerarNomeArqSchemaModal(const QString &xml, double versaoServico) const
{
    return GerarNomeArqSchemaEvento(IdentificaSchemaModal(xml), versaoServico);
}

// Only composes the path and does not look at the disk: folder "Schemas" and version 3 give
// "Schemas/", the schema's name and "_v3.00.xsd". Version 0 gives an empty path.
QString TROZaZEDo::GerarNomeArqSchemaEvento(TSchemaMDFe schemaEvento, double versaoServico) const
{
    if (versaoServico == 0)
        return {};
    QString pasta = Configuracoes().Arquivos().PathSchemas();
    if (!pasta.isEmpty() && !pasta.endsWith(u'/'))
        pasta += u'/';
    return pasta + SchemaMDFeToStr(schemaEvento) + u"_v"_s + VersaoTexto(versaoServico) + u".xsd"_s;
}

QString TROZaZEDo::ExigirSchema(const QString &arquivo) const
{
    // An empty path means that no schema applies and is returned as it is. A folder of that name
    // does not count as a file.
    if (arquivo.isEmpty() || QFileInfo(arquivo).isFile())
        return arquivo;
    const QFileInfo info(arquivo);
    QString mensagem = u"Arquivo de schema não encontrado: %1\r\nPasta procurada: %2"_s.arg(
        info.fileName(), QDir::toNativeSeparators(QDir::cleanPath(info.path())));
    if (!AjudaPastaSchemas.isEmpty())
        mensagem += u"\r\n"_s + AjudaPastaSchemas;
    throw EROZaZEDoException(mensagem);
}

QString TROZaZEDo::ExigirSchema(TLayOutMDFe layOut, double versaoServico)
{
    const QString nome = NomeServicoToNomeSchema(LayOutMDFeToServico(layOut));
    QString arquivo;
    try {
        arquivo = GerarNomeArqSchema(layOut, versaoServico);
    } catch (const EREZaVOvException &) {
        // A folder without any schema: named below like any missing file.
    }
    // When the search found nothing, the expected path is composed here, so that the other
    // overload can name the file and the folder in its message. A service without a schema keeps
    // the empty path.
    if (arquivo.isEmpty() && !nome.isEmpty())
        arquivo = QDir(Configuracoes().Arquivos().PathSchemas())
                      .filePath(nome + u"_v"_s + VersaoTexto(versaoServico) + u".xsd"_s);
    return ExigirSchema(arquivo);
}

// Sends exactly one event. With manifests loaded, blank fields are completed from the one the
// event belongs to; with an empty list the event goes as the caller filled it, apart from the
// sequence number and environment.
bool TROZaZEDo::EnviarEvento(qint64 idLote)
{
    const qsizetype quantidade = m_eventoMDFe->Evento().Count();
    if (quantidade == 0)
        GerarException(u"ERRO: Nenhum Evento adicionado ao Lote"_s);
    if (quantidade > 1)
        GerarException(u"ERRO: Conjunto de Eventos transmitidos (máximo de 1) excedido. Quantidade atual: "_s
                       + QString::number(quantidade));
    TMDFeEnvEvento &envio = WebServices().EnvEvento();
    envio.idLote = idLote;
    TInfEvento &evento = m_eventoMDFe->Evento().GetItem(0).InfEvento;
    if (evento.nSeqEvento == 0)
        evento.nSeqEvento = 1;
    evento.tpAmb = Configuracoes().WebServices().Ambiente;
    if (m_manifestos->Count() > 0) {
        const QString chave = ExtrairChaveAcesso(evento.chMDFe);
        TManifesto *manifesto = nullptr;
        // An event without a key is taken to belong to the first manifest. A key that matches no
        // loaded manifest is refused, so data of another document is not mixed in.
        if (chave.isEmpty()) {
            manifesto = &m_manifestos->Items(0);
        } else {
            for (int i = 0; i < m_manifestos->Count() && !manifesto; ++i)
                if (m_manifestos->Items(i).NumID() == chave)
                    manifesto = &m_manifestos->Items(i);
            if (!manifesto)
                GerarException(u"Não existe MDFe com a chave ["_s + chave + u"] carregado"_s);
        }
        // The author's document and the key are completed before the certificate check, which is
        // made from both.
        if (evento.CNPJCPF.trimmed().isEmpty())
            evento.CNPJCPF = manifesto->MDFe().emit_.CNPJCPF;
        if (chave.isEmpty())
            evento.chMDFe = manifesto->NumID();
        // Whose certificate signs is settled before the protocol's query leaves.
        ExigirCertificadoDoEmitente(DocumentoAutorEvento(evento.CNPJCPF, evento.chMDFe));
        // The protocol is looked for in three places: the event, the manifest's procMDFe and, only
        // when both are blank, a query to the authority. That query uses evento.chMDFe, which is
        // filled by now.
        if (evento.tpEvento == teCancelamento && evento.detEvento.nProt.trimmed().isEmpty()) {
            evento.detEvento.nProt = manifesto->MDFe().procMDFe.nProt;
            if (evento.detEvento.nProt.trimmed().isEmpty()) {
                TMDFeConsulta &consulta = WebServices().Consulta();
                consulta.SetMDFeChave(evento.chMDFe);
                if (!consulta.Executar())
                    GerarException(consulta.Msg);
                evento.detEvento.nProt = consulta.Protocolo;
            }
        }
    }
    if (!envio.Executar())
        GerarException(envio.Msg);
    return true;
}

// Queries the manifests, builds the cancellation event from the result and sends it through
// EnviarEvento. A query that fails ends the call before the event list is touched.
bool TROZaZEDo::Cancelamento(const QString &justificativa, qint64 lote)
{
    if (m_manifestos->Count() == 0)
        GerarException(u"ERRO: Nenhum MDF-e Informado!"_s);
    TMDFeConsulta &consulta = WebServices().Consulta();
    // The same consulta object runs each query, so the key and protocol used afterwards are those
    // of the last manifest. The emitter is therefore taken from the last item as well.
    for (int i = 0; i < m_manifestos->Count(); ++i) {
        consulta.SetMDFeChave(m_manifestos->Items(i).NumID());
        if (!consulta.Executar())
            throw Exception(consulta.Msg);
    }
    const QString chave = consulta.MDFeChave();
    TManifesto &ultimo = m_manifestos->Items(m_manifestos->Count() - 1);
    // Events added by the caller are discarded, since EnviarEvento accepts only one.
    m_eventoMDFe->Evento().Clear();
    TInfEvento &evento = m_eventoMDFe->Evento().New().InfEvento;
    evento.CNPJCPF = ultimo.MDFe().emit_.CNPJCPF;
    bool ok = false;
    // The key starts with the state code: "35..." gives 35. A key that does not start with two
    // digits gives 0.
    const int cOrgao = chave.left(2).toInt(&ok);
    evento.SetcOrgao(ok ? cOrgao : 0);
    // Needs cOrgao to be set, because the state decides the time zone of the event.
    evento.dhEvento = ObterDataHoraTimeZone(CodigoIBGEToSiglaUF(evento.cOrgao()));
    evento.tpEvento = teCancelamento;
    evento.chMDFe = chave;
    evento.detEvento.nProt = consulta.Protocolo;
    evento.detEvento.xJust = justificativa;
    try {
        EnviarEvento(lote);
    } catch (const std::exception &) {
        // Refused before any answer (validation, signing): the refusal's own message.
        const QString motivo = WebServices().EnvEvento().EventoRetorno().xMotivo;
        // With a reason from the authority, that reason becomes the message. Without one, the bare
        // throw passes on the original exception with its type.
        if (motivo.isEmpty())
            throw;
        throw Exception(motivo);
    }
    return true;
}

bool TROZaZEDo::ConsultarMDFeNaoEnc(const QString &cnpjCpf)
{
    return WebServices().ConsultaMDFeNaoEnc(cnpjCpf);
}

// The common path of the queries by ultNSU and by NSU. All five fields are written each time,
// blanks included, so a criterion of an earlier query does not slip into this one.
bool TROZaZEDo::DistribuicaoDFe(const QString &cnpjCpf, const QString &ultNSU, const QString &nsuPendente,
                                const QString &nsu, const QString &chave)
{
    TDistribuicaoDFe &d = WebServices().DistribuicaoDFe();
    d.CNPJCPF = cnpjCpf;
    d.ultNSU = ultNSU;
    d.NSUPendente = nsuPendente;
    d.NSU = nsu;
    d.chMDFe = chave;
    if (!d.Executar())
        GerarException(d.Msg);
    return true;
}

bool TROZaZEDo::DistribuicaoDFePorUltNSU(const QString &cnpjCpf, const QString &ultNSU, const QString &nsuPendente)
{
    return DistribuicaoDFe(cnpjCpf, ultNSU, nsuPendente, {}, {});
}

bool TROZaZEDo::DistribuicaoDFePorNSU(const QString &cnpjCpf, const QString &nsu)
{
    return DistribuicaoDFe(cnpjCpf, {}, {}, nsu, {});
}

// Throws in every case and sends no request.
bool TROZaZEDo::DistribuicaoDFePorChaveMDFe(const QString &, const QString &)
{
    GerarException(u"Aguardando a SEFAZ implementar esse recurso já existente para a NF-e."_s);
}

void TROZaZEDo::ImprimirEvento()
{
    if (!m_damdfe)
        throw EROZaZEDoException(u"Componente DAMDFE não associado."_s);
    m_damdfe->ImprimirEVENTO(nullptr);
}

void TROZaZEDo::ImprimirEventoPDF()
{
    if (!m_damdfe)
        throw EROZaZEDoException(u"Componente DAMDFE não associado."_s);
    m_damdfe->ImprimirEVENTOPDF(nullptr);
}

bool TROZaZEDo::GravarStream(QIODevice &stream)
{
    // XML that is already there is written as it stands; it is not generated again when the event
    // has changed since.
    if (m_eventoMDFe->XmlEnvio.isEmpty())
        m_eventoMDFe->GerarXml();
    if (auto *buffer = qobject_cast<QBuffer *>(&stream)) {
        // QBuffer ignores setData while it is open, hence the close before emptying. The buffer
        // stays open for the caller, who gets only the new content; another device that is already
        // open is written from its current position.
        buffer->close();
        buffer->setData(QByteArray());
        buffer->open(QIODevice::ReadWrite);
    } else if (!stream.isOpen()) {
        stream.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    stream.write(m_eventoMDFe->XmlEnvio.toUtf8());
    return true;
}

// Mails the event's XML from memory and its PDF as a file next to the caller's attachments. The
// first event's Id names the XML, so the list must not be empty.
void TROZaZEDo::EnviarEmailEvento(const QString &sPara, const QString &sAssunto, const QStringList &sMensagem,
                                  const QStringList &sCC, const QStringList &anexos, const QStringList &sReplyTo)
{
    if (!m_damdfe)
        throw EROZaZEDoException(u"Componente DAMDFE não associado."_s);
    QStringList arquivos = anexos;
    QBuffer xml;
    xml.open(QIODevice::ReadWrite);
    GravarStream(xml);
    // The PDF is produced before ArquivoPDF is read for the attachment list.
    ImprimirEventoPDF();
    arquivos << m_damdfe->ArquivoPDF;
    const QString id = m_eventoMDFe->Evento().GetItem(0).InfEvento.Id;
    EnviarEmail(sPara, sAssunto, sMensagem, sCC, arquivos, xml.data(),
                ExtrairChaveAcesso(id) + u"-procEventoMDFe.xml"_s, sReplyTo, {});
}

void TROZaZEDo::EnviarEmail(const QString &sPara, const QString &sAssunto, const QStringList &sMensagem,
                            const QStringList &sCC, const QStringList &anexos, const QByteArray &streamNFe,
                            const QString &nomeArq, const QStringList &sReplyTo, const QStringList &sBCC)
{
    // The status is stMDFeEmail for the duration of the sending. Both ways out set it back to
    // idle, and a failure is passed on unchanged after that.
    SetStatus(TStatusROZaZEDo::stMDFeEmail);
    try {
        TREZaVOv::EnviarEmail(sPara, sAssunto, sMensagem, sCC, anexos, streamNFe, nomeArq, sReplyTo, sBCC);
    } catch (...) {
        SetStatus(TStatusROZaZEDo::stMDFeIdle);
        throw;
    }
    SetStatus(TStatusROZaZEDo::stMDFeIdle);
}
