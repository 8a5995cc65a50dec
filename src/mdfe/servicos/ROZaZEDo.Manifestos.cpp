/*
 * Holds the working copy of one manifest and the list that loads, signs, validates, prints and
 * saves several. A TManifesto keeps a TMDFe model plus two texts derived from it, m_xmlOriginal
 * and m_xmlAssinado, and GerarXML rebuilds the texts from the model while LerXML fills the model
 * from a text. Assinar, Validar and GravarXML work on those texts, so a change made to the model
 * reaches them only after another GerarXML. TManifestos owns the manifests and mostly repeats one
 * call over them; its load methods end in LerXML or LerArqIni on a freshly added item. Settings,
 * the SSL layer, the printer and the mailer come from the component the list belongs to. Failures
 * mostly surface as exceptions, while the signature and business rule checks return false and
 * leave their text in the manifest.
 */
#include "servicos/ROZaZEDo.Manifestos.h"

#include "REZaVOvUtil.h"
#include "ZORoXmlDocument.h"
#include "documento/ROZaZEDo.SerieEmitente.h"
#include "servicos/ROZaZEDo.ValidarRegrasdeNegocio.h"
#include "servicos/ROZaZEDo.h"
#include "util/FusoHorario.h"
#include "util/SaidaXml.h"
#include "zcnConversao.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
const QString kNamespace = kNamespaceMDFe.toString();

// Removes each declaration found, not just a leading one: files pasted one after another carry
// theirs in the middle of the text, where XML does not allow it.
QString SemDeclaracao(QString xml)
{
    static const QRegularExpression declaracao(u"<\\?xml[^>]*\\?>"_s);
    return xml.remove(declaracao);
}

using XmlDocCopia = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

// libxml2 keeps the local name in name and the prefix in ns, so this matches an element under any
// namespace; a caller that cares about the namespace has to compare ns itself. A null node is
// simply no match.
bool NomeDoNoEh(const xmlNode *no, const char *nome)
{
    return no && no->type == XML_ELEMENT_NODE && no->name && xmlStrEqual(no->name, BAD_CAST nome);
}

// The first child element of the name, as the reader looks for it (the name alone).
const xmlNode *FilhoLido(const xmlNode *pai, const char *nome)
{
    // A null parent gives null, which lets callers nest these calls along a path and test only the
    // final result.
    for (const xmlNode *no = pai ? pai->children : nullptr; no; no = no->next)
        if (NomeDoNoEh(no, nome))
            return no;
    return nullptr;
}

// A copy of the element as a document of its own; the namespaces it uses from its ancestors
// are declared on it.
XmlDocCopia CopiaComoDocumento(const xmlNode *elemento)
{
    XmlDocCopia copia(xmlNewDoc(BAD_CAST "1.0"), xmlFreeDoc);
    // The 1 asks for a deep copy with attributes and namespaces. The const_cast is there because
    // the libxml2 signature takes a plain pointer; the source tree stays as it was and keeps its
    // own nodes.
    xmlNode *raiz = copia ? xmlDocCopyNode(const_cast<xmlNode *>(elemento), copia.get(), 1) : nullptr;
    if (!raiz)
        return {nullptr, xmlFreeDoc};
    // From here the new document owns the copied element, and freeing the document frees both.
    xmlDocSetRootElement(copia.get(), raiz);
    return copia;
}

// Serializes without the XML declaration, always in UTF-8 so that the fromUtf8 at the end matches.
// Gives an empty text when the save context cannot be created.
QString TextoDoDocumento(xmlDoc *doc)
{
    QByteArray bytes;
    if (xmlSaveCtxt *ctx = xmlSaveToIO(AcrescentaAoArray, nullptr, &bytes, "UTF-8", XML_SAVE_NO_DECL)) {
        xmlSaveDoc(ctx, doc);
        // Closing flushes what libxml2 still buffers; reading bytes before this could give a
        // truncated text.
        xmlSaveClose(ctx);
    }
    return QString::fromUtf8(bytes);
}

// The element the XML reader reads the document from (the root, or the first MDFe child of a
// processed document's root), as a document of its own; null with the reason when the text
// does not parse or that element is no MDFe of the MDF-e namespace. What is signed and what is
// validated is checked on what is read: a copy elsewhere in the text (in a comment, say)
// counts for nothing.
XmlDocCopia MDFeQueOLeitorToma(const QString &xml, QString &mensagem)
{
    TZORoXmlDocument documento;
    try {
        documento.LoadFromXml(xml);
    } catch (const Exception &e) {
        mensagem = e.Message();
        return {nullptr, xmlFreeDoc};
    }
    xmlDoc *doc = documento.Handle();
    const xmlNode *raiz = doc ? xmlDocGetRootElement(doc) : nullptr;
    // CopiaComoDocumento carries over just the element, so whatever a DOCTYPE declares would be
    // lost from the text that is checked. Such a document is refused instead.
    if (doc && (doc->intSubset || doc->extSubset)) {
        mensagem = u"XML inválido para assinatura: declaração DOCTYPE não é aceita."_s;
        return {nullptr, xmlFreeDoc};
    }
    const xmlNode *elemento = raiz;
    // A bare MDFe root is taken as it is. Under a processed root the MDFe child is looked up, and
    // elemento becomes null when there is none, which the name test below turns into the "não
    // encontrada" message.
    if (NomeDoNoEh(raiz, "mdfeProc") || NomeDoNoEh(raiz, "MDFeProc"))
        elemento = FilhoLido(raiz, "MDFe");
    const QByteArray ns = kNamespace.toUtf8();
    XmlDocCopia copia{nullptr, xmlFreeDoc};
    // The namespace address is compared, not the prefix, so a prefixed MDFe passes and an MDFe
    // without a namespace does not.
    if (NomeDoNoEh(elemento, "MDFe") && elemento->ns && xmlStrEqual(elemento->ns->href, BAD_CAST ns.constData()))
        copia = CopiaComoDocumento(elemento);
    if (!copia)
        mensagem = u"MDFe não encontrada no XML"_s;
    return copia;
}

// The modal group the reader reads from the manifest: the first child of infModal named by
// ide's modal. Null when the modal is unknown or its group is missing.
const xmlNode *ModalQueOLeitorToma(xmlDoc *mdfe, TSchemaMDFe &schema)
{
    // The result points into the given document, so it must not outlive mdfe. schema is written
    // only when the modal is one of the four in the table; otherwise the caller's value stands.
    const xmlNode *inf = FilhoLido(xmlDocGetRootElement(mdfe), "infMDFe");
    bool ok = false;
    const xmlNode *noModal = FilhoLido(FilhoLido(inf, "ide"), "modal");
    // A missing modal element is passed on as an empty text, so it takes the same path as an
    // unknown code.
    const TModalMDFe modal = StrToModalMDFe(ok, noModal ? ConteudoDoNo(noModal).trimmed() : QString());
    if (!ok)
        return nullptr;
    struct TGrupoModal
    {
        TModalMDFe modal;
        const char *nome;
        TSchemaMDFe schema;
    };
    static constexpr TGrupoModal grupos[] = {
        {TModalMDFe::moRodoviario, "rodo", TSchemaMDFe::schmdfeModalRodoviario},
        {TModalMDFe::moAereo, "aereo", TSchemaMDFe::schmdfeModalAereo},
        {TModalMDFe::moAquaviario, "aquav", TSchemaMDFe::schmdfeModalAquaviario},
        {TModalMDFe::moFerroviario, "ferrov", TSchemaMDFe::schmdfeModalFerroviario},
    };
    for (const TGrupoModal &grupo : grupos) {
        if (grupo.modal == modal) {
            schema = grupo.schema;
            return FilhoLido(FilhoLido(inf, "infModal"), grupo.nome);
        }
    }
    return nullptr;
}

// UTF-8 unless the bytes are not valid UTF-8, then Windows-1252 (Latin-1 here).
QString DecodificarArquivo(QByteArray bytes)
{
    // A UTF-8 byte order mark would otherwise become a character in front of the first tag.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // fromUtf8 never fails; it puts the replacement character where bytes are invalid, and that is
    // the sign used for the second decoding. For example, a lone byte E7 followed by an ASCII
    // letter is not UTF-8, so the whole file is decoded again and E7 becomes "ç".
    QString texto = QString::fromUtf8(bytes);
    if (texto.contains(QChar::ReplacementCharacter))
        texto = QString::fromLatin1(bytes);
    return texto;
}
} // namespace

// ---- TManifesto ----

TManifesto::TManifesto(TROZaZEDo &componente) : m_componente(componente), m_mdfe(std::make_unique<TMDFe>())
{
    // The readers and writers are all tied to this one TMDFe for the life of the manifest. The
    // model object must therefore never be replaced, only changed in place.
    m_leitor = std::make_unique<TMDFeXmlReader>(m_mdfe.get());
    m_escritor = std::make_unique<TMDFeXmlWriter>(*m_mdfe);
    m_leitorIni = std::make_unique<TMDFeIniReader>(m_mdfe.get());
    m_escritorIni = std::make_unique<TMDFeIniWriter>(m_mdfe.get());
    const TConfiguracoesMDFe &c = Configuracoes();
    // Starting values for a manifest built in code, taken from the component's settings at the
    // moment the item is created; later changes to the settings do not reach these fields.
    m_mdfe->Ide.verProc = u"ROZaZEDo"_s;
    m_mdfe->Ide.modelo = u"58"_s;
    m_mdfe->infMDFe.versao = VersaoMDFeToDbl(c.Geral().VersaoDF);
    m_mdfe->Ide.tpAmb = c.WebServices().Ambiente;
    m_mdfe->Ide.tpEmis = c.Geral().FormaEmissao;
}

// The helpers work on the model held by m_mdfe, so they go first. Spelling the order out keeps it
// right even if the members are declared in another order.
TManifesto::~TManifesto()
{
    m_escritor.reset();
    m_leitor.reset();
    m_leitorIni.reset();
    m_escritorIni.reset();
    m_mdfe.reset();
}

// Gives a modifiable reference even from a const manifest. The settings belong to the component,
// so a change made through one manifest is seen by the others in its list.
TConfiguracoesMDFe &TManifesto::Configuracoes() const
{
    return m_componente.Configuracoes();
}

// Copies by reading the source's XML again, not field by field: model changes the source has not
// yet turned into XML are not carried over, and a source without XML leaves this model untouched.
void TManifesto::Assign(const TManifesto &origem)
{
    if (&origem == this)
        return;
    if (!origem.m_xmlOriginal.isEmpty())
        LerXML(origem.m_xmlOriginal);
    // Has to follow LerXML, which resets m_xmlAssinado according to the text it was given.
    m_xmlAssinado = origem.m_xmlAssinado;
    m_alertas = origem.m_alertas;
    m_erroValidacao = origem.m_erroValidacao;
    m_erroValidacaoCompleto = origem.m_erroValidacaoCompleto;
    m_erroRegras = origem.m_erroRegras;
    NomeArq = origem.NomeArq;
}

// The one place that keeps both texts in step: a text without a signature empties m_xmlAssinado,
// so an earlier signed version cannot linger beside newer unsigned content.
void TManifesto::SetXMLOriginal(const QString &xml)
{
    m_xmlOriginal = XmlComDeclaracaoUtf8(xml);
    m_xmlAssinado = XmlEstaAssinado(m_xmlOriginal) ? m_xmlOriginal : QString();
}

// Signs on demand when there is no signed text yet, so this getter can need the certificate,
// change the model, write a file and throw.
QString TManifesto::XMLAssinado()
{
    if (m_xmlAssinado.isEmpty())
        Assinar();
    return m_xmlAssinado;
}

bool TManifesto::Confirmado() const
{
    return TROZaZEDo::cStatConfirmado(cStat());
}

bool TManifesto::Processado() const
{
    return TROZaZEDo::cStatProcessado(cStat());
}

bool TManifesto::Cancelado() const
{
    return TROZaZEDo::cStatCancelado(cStat());
}

QString TManifesto::NumID() const
{
    return ExtrairChaveAcesso(m_mdfe->infMDFe.Id).trimmed();
}

// Besides returning the text, this replaces m_xmlOriginal, m_xmlAssinado and the alerts, and may
// rename NomeArq. Options are copied from the settings on each call, so a changed setting takes
// effect at the next generation.
QString TManifesto::GerarXML()
{
    // Kept because the writer can change the Id; comparing it afterwards tells whether the file
    // name still fits the key.
    const QString idAnterior = m_mdfe->infMDFe.Id;
    const TConfiguracoesMDFe &c = Configuracoes();
    TMDFeXmlWriterOptions &o = m_escritor->Opcoes();
    o.FormatoAlerta = c.Geral().FormatoAlerta();
    o.RetirarAcentos = c.Geral().RetirarAcentos;
    o.RetirarEspacos = c.Geral().RetirarEspacos;
    o.IdentarXML = c.Geral().IdentarXML;
    o.QuebraLinha = c.WebServices().QuebradeLinha;
    o.NormatizarMunicipios = c.Arquivos().NormatizarMunicipios;
    o.PathArquivoMunicipios = c.Arquivos().PathArquivoMunicipios;
    // An unsigned document carries no empty signature, except the skeleton that signing fills
    // (regenerating the signed document writes the same SignedInfo); a signed one its own.
    o.GerarTagAssinatura = m_esqueletoAssinatura ? taSempre : taSomenteSeAssinada;
    AplicaFusoHorario(c.WebServices().TimeZoneConf);
    m_escritor->IdCSRT = c.RespTec().IdCSRT;
    m_escritor->CSRT = c.RespTec().CSRT;

    m_escritor->GerarXml();
    SetXMLOriginal(QString::fromUtf8(m_escritor->Document().Xml()));

    // A name built from the old key is recalculated, but the folder is kept. With NomeArq
    // "/tmp/a-mdfe.xml" and a new key K, it becomes "/tmp/K-mdfe.xml".
    if (!NomeArq.isEmpty() && idAnterior != m_mdfe->infMDFe.Id)
        NomeArq = CalcularNomeArquivoCompleto({}, QFileInfo(NomeArq).path());
    m_alertas = m_escritor->ListaDeAlertas().join(u"\r\n"_s);
    return m_xmlOriginal;
}

// Generates the XML twice: first with an empty signature for the SSL layer to fill, then, once the
// signature and the QR code address are in the model, to obtain the final text. The checks at the
// top come before anything is changed, so a refusal leaves the manifest as it was.
void TManifesto::Assinar()
{
    // A key of this series could not name the issuer: nothing is signed.
    if (const QString recusa = RecusaSerieDoEmitente(m_mdfe->emit_.CNPJCPF, m_mdfe->Ide.modelo, m_mdfe->Ide.serie);
        !recusa.isEmpty())
        throw EROZaZEDoException(recusa);
    TDFeSSL &ssl = m_componente.SSL();
    m_componente.ExigirCertificadoDoEmitente(m_mdfe->emit_.CNPJCPF);

    // The signature of an earlier signing is not part of what gets signed.
    m_mdfe->signature.DigestValue.clear();
    m_mdfe->signature.SignatureValue.clear();
    m_mdfe->signature.X509Certificate.clear();
    // Makes GerarXML write the signature element although its values were just cleared. The flag
    // must be lowered on the error path too, or later calls would put an empty signature into
    // unsigned documents.
    m_esqueletoAssinatura = true;
    QString xml;
    try {
        xml = XmlComDeclaracaoUtf8(GerarXML());
    } catch (...) {
        m_esqueletoAssinatura = false;
        throw;
    }
    m_esqueletoAssinatura = false;
    const QString assinado = ssl.Assinar(xml, u"MDFe"_s, u"infMDFe"_s);
    // Provisional: the second GerarXML below overwrites both texts.
    m_xmlAssinado = assinado;
    m_xmlOriginal = assinado;

    // The signature values are read back into the model because GerarXML writes from the model
    // alone; without them the second pass would produce an unsigned document. A missing node
    // yields an empty value.
    TZORoXmlDocument doc;
    doc.LoadFromXml(assinado);
    if (const TZORoXmlNode *raiz = doc.Root()) {
        const auto filho = [](const TZORoXmlNode *no, const QString &nome) -> const TZORoXmlNode * {
            return no ? no->Childrens().FindAnyNs(nome) : nullptr;
        };
        // Accepts either a bare MDFe root or one wrapped in another element.
        const TZORoXmlNode *mdfe = raiz->LocalName() == u"MDFe"_s ? raiz : filho(raiz, u"MDFe"_s);
        const TZORoXmlNode *sig = filho(mdfe, u"Signature"_s);
        const TZORoXmlNode *ref = filho(filho(sig, u"SignedInfo"_s), u"Reference"_s);
        TSignature &s = m_mdfe->signature;
        s.URI = ref && ref->Attributes().Items(u"URI"_s) ? ref->Attributes().Items(u"URI"_s)->Content() : QString();
        const auto texto = [](const TZORoXmlNode *no) { return no ? no->Content().trimmed() : QString(); };
        s.DigestValue = texto(filho(ref, u"DigestValue"_s));
        s.SignatureValue = texto(filho(sig, u"SignatureValue"_s));
        s.X509Certificate = texto(filho(filho(filho(sig, u"KeyInfo"_s), u"X509Data"_s), u"X509Certificate"_s));
    }

    // The QR code supplement lies outside infMDFe, the element that was signed, so adding it now
    // leaves the signature valid. GerarXML then goes through SetXMLOriginal, which finds the
    // signature and refreshes m_xmlAssinado.
    m_mdfe->infMDFeSupl.qrCodMDFe = m_componente.GetURLQRCode(*m_mdfe);
    GerarXML();

    const TArquivosConfMDFe &a = Configuracoes().Arquivos();
    // With SalvarApenasMDFeProcessados on, nothing is written at signing time. What is saved here
    // is the final text, QR code included.
    if (a.Salvar && !a.SalvarApenasMDFeProcessados) {
        const QString nome = NomeArq.isEmpty() ? CalcularNomeArquivoCompleto() : NomeArq;
        m_componente.Gravar(nome, m_xmlAssinado, {}, true);
    }
}

// Always throws, and the callers rely on it: they use their results right after the check without
// returning. The alerts of the last generation go into both texts, the detailed reason only into
// the full one, which is thrown when ExibirErroSchema is on.
void TManifesto::FalhaValidacao(const QString &inicio, const QString &mensagem)
{
    m_erroValidacao = inicio + QString::number(m_mdfe->Ide.nMDF) + u"\r\n"_s + m_alertas;
    m_erroValidacaoCompleto = m_erroValidacao + u"\r\n"_s + mensagem;
    throw EROZaZEDoException(Configuracoes().Geral().ExibirErroSchema ? m_erroValidacaoCompleto : m_erroValidacao);
}

// Checks the signed text when there is one, else the original, in two passes: the modal group
// alone against its own schema, then the whole MDFe. It does not generate XML, so GerarXML,
// Assinar or a load must have come before.
void TManifesto::Validar()
{
    const QString xml = m_xmlAssinado.isEmpty() ? m_xmlOriginal : m_xmlAssinado;
    QString mensagem;
    const XmlDocCopia mdfe = MDFeQueOLeitorToma(xml, mensagem);
    if (!mdfe)
        FalhaValidacao(u"Falha na validação dos dados do Manifesto: "_s, mensagem);
    // The version that picks the schema files comes from the model, not from the text being
    // checked.
    const double versao = m_mdfe->infMDFe.versao;
    TDFeSSL &ssl = m_componente.SSL();

    TSchemaMDFe schemaModal = TSchemaMDFe::schErro;
    const xmlNode *modal = ModalQueOLeitorToma(mdfe.get(), schemaModal);
    const XmlDocCopia documentoModal = modal ? CopiaComoDocumento(modal) : XmlDocCopia{nullptr, xmlFreeDoc};
    if (!documentoModal)
        FalhaValidacao(u"Falha na validação do Modal do Manifesto: "_s, u"Modal não encontrado no XML"_s);
    const QString arquivoModal = m_componente.ExigirSchema(m_componente.GerarNomeArqSchemaEvento(schemaModal, versao));
    if (!ssl.Validar(TextoDoDocumento(documentoModal.get()), arquivoModal, mensagem))
        FalhaValidacao(u"Falha na validação do Modal do Manifesto: "_s, mensagem);
    mensagem.clear();
    if (!ssl.Validar(TextoDoDocumento(mdfe.get()), m_componente.ExigirSchema(TLayOutMDFe::LayMDFeRecepcao, versao),
                     mensagem))
        FalhaValidacao(u"Falha na validação dos dados do Manifesto: "_s, mensagem);
}

// Goes through XMLAssinado, so a manifest not yet signed is signed first and then verified. An
// invalid signature returns false with the reason in m_erroValidacao; that field is left alone on
// success, so the return value is what counts.
bool TManifesto::VerificarAssinatura()
{
    QString mensagem;
    const XmlDocCopia mdfe = MDFeQueOLeitorToma(XMLAssinado(), mensagem);
    bool ok = false;
    if (mdfe)
        ok = m_componente.SSL().VerificarAssinatura(TextoDoDocumento(mdfe.get()), mensagem, u"infMDFe"_s).has_value();
    if (!ok)
        m_erroValidacao = u"Falha na validação da assinatura do Manifesto: "_s + QString::number(m_mdfe->Ide.nMDF)
            + u"\r\n"_s + mensagem;
    return ok;
}

// Works on the model, not on the XML, with a rule checker built for this call. m_erroRegras is
// replaced on success as well, so no message from an earlier run remains.
bool TManifesto::ValidarRegrasdeNegocios()
{
    const TDateTime agora = m_componente.ObterDataHoraTimeZone();
    TMDFeValidarRegras regras(m_mdfe.get());
    const TConfiguracoesMDFe &c = Configuracoes();
    regras.VersaoDF = c.Geral().VersaoDF;
    regras.Ambiente = c.WebServices().Ambiente;
    regras.CodigoUF = c.WebServices().UFCodigo();
    regras.UF = c.WebServices().UF();
    const bool ok = regras.Validar(agora);
    m_erroRegras = regras.Erros();
    return ok;
}

// The text is stored before it is read, so the reader works on the normalized form. The result is
// always true; a failure can reach the caller only as an exception.
bool TManifesto::LerXML(const QString &xml)
{
    SetXMLOriginal(xml);
    m_leitor->SetArquivo(m_xmlOriginal);
    m_leitor->LerXml();
    return true;
}

// The settings supply version, environment and emission type before the INI is read. The XML is
// generated at once, so both the text and its alerts are ready on return.
bool TManifesto::LerArqIni(const QString &ini)
{
    const TConfiguracoesMDFe &c = Configuracoes();
    m_leitorIni->VersaoDF = c.Geral().VersaoDF;
    m_leitorIni->Ambiente = int(c.WebServices().Ambiente);
    m_leitorIni->tpEmis = c.Geral().FormaEmissaoCodigo();
    m_leitorIni->LerIni(ini);
    GerarXML();
    return true;
}

QString TManifesto::GerarMDFeIni() const
{
    return m_escritorIni->GravarIni();
}

// A name containing "/" is returned as given and pathArquivo is ignored. Otherwise "x.xml" with
// "/tmp" gives "/tmp/x.xml", an empty name becomes the key plus "-mdfe.xml", and an empty path
// falls back to the configured folder. Throws when a name is needed and the Id yields no key.
QString TManifesto::CalcularNomeArquivoCompleto(QString nomeArquivo, QString pathArquivo)
{
    if (nomeArquivo.isEmpty()) {
        const QString id = NumID();
        if (id.isEmpty())
            throw EROZaZEDoException(u"ID Inválido. Impossível Salvar XML"_s);
        nomeArquivo = id + u"-mdfe.xml"_s;
    }
    const QFileInfo info(nomeArquivo);
    if (nomeArquivo.contains(u'/'))
        return nomeArquivo;
    QString pasta;
    if (pathArquivo.trimmed().isEmpty()) {
        TArquivosConfMDFe &a = Configuracoes().Arquivos();
        // The date handed to GetPathMDFe is the issue date when EmissaoPathMDFe is set, else the
        // current time in the issuer's state rather than that of the machine.
        const TDateTime data = a.EmissaoPathMDFe ? m_mdfe->Ide.dhEmi : AgoraNaUF(CodigoIBGEToSiglaUF(m_mdfe->Ide.cUF));
        pasta = a.GetPathMDFe(data, m_mdfe->emit_.CNPJCPF, m_mdfe->emit_.IE);
    } else {
        pasta = pathArquivo.trimmed();
    }
    if (!pasta.endsWith(u'/'))
        pasta += u'/';
    return pasta + info.fileName();
}

// Generates only when there is no text yet; model changes made since the last generation are not
// picked up. NomeArq is updated before writing and keeps its new value even if the save fails.
bool TManifesto::GravarXML(const QString &nomeArquivo, const QString &pathArquivo)
{
    if (m_xmlOriginal.isEmpty())
        GerarXML();
    NomeArq = CalcularNomeArquivoCompleto(nomeArquivo, pathArquivo);
    return m_componente.Gravar(NomeArq, m_xmlOriginal, {}, true);
}

bool TManifesto::GravarStream(QIODevice &stream)
{
    if (m_xmlOriginal.isEmpty())
        GerarXML();
    // QBuffer ignores setData while open, so it is closed first; it ends up holding just this
    // document. Another device that is already open is written at its current position, without
    // being emptied.
    if (auto *buffer = qobject_cast<QBuffer *>(&stream)) {
        buffer->close();
        buffer->setData(QByteArray());
        buffer->open(QIODevice::ReadWrite);
    } else if (!stream.isOpen()) {
        stream.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    stream.write(m_xmlOriginal.toUtf8());
    return true;
}

void TManifesto::Imprimir()
{
    if (!m_componente.DAMDFE())
        throw EROZaZEDoException(u"Componente DAMDFE não associado."_s);
    m_componente.DAMDFE()->ImprimirDAMDFe(m_mdfe.get());
}

void TManifesto::ImprimirPDF()
{
    if (!m_componente.DAMDFE())
        throw EROZaZEDoException(u"Componente DAMDFE não associado."_s);
    m_componente.DAMDFE()->ImprimirDAMDFePDF(m_mdfe.get());
}

bool TManifesto::ImprimirPDF(QIODevice &stream)
{
    if (!m_componente.DAMDFE())
        throw EROZaZEDoException(u"Componente DAMDFE não associado."_s);
    if (auto *buffer = qobject_cast<QBuffer *>(&stream)) {
        buffer->close();
        buffer->setData(QByteArray());
        buffer->open(QIODevice::ReadWrite);
    }
    m_componente.DAMDFE()->ImprimirDAMDFePDF(stream, m_mdfe.get());
    return true;
}

// The XML is sent from memory, while the PDF is printed to disk and attached by path. That PDF is
// deleted afterwards, also when sending throws, unless manterPDFSalvo is set; the caller's own
// attachments are never removed. enviaPDF has no effect when no printer is attached.
void TManifesto::EnviarEmail(const QString &sPara, const QString &sAssunto, const QStringList &sMensagem, bool enviaPDF,
                             const QStringList &sCC, const QStringList &anexos, const QStringList &sReplyTo,
                             bool manterPDFSalvo, const QStringList &sBCC)
{
    if (!m_componente.MAIL())
        throw EROZaZEDoException(u"Componente ZORoMail não associado"_s);
    QStringList arquivos = anexos;
    QBuffer xml;
    xml.open(QIODevice::ReadWrite);
    GravarStream(xml);
    QString pdf;
    const auto apagarPdf = [&] {
        if (!pdf.isEmpty() && !manterPDFSalvo)
            QFile::remove(pdf);
    };
    try {
        if (enviaPDF && m_componente.DAMDFE()) {
            m_componente.DAMDFE()->ImprimirDAMDFePDF(m_mdfe.get());
            QString pasta = m_componente.DAMDFE()->PathPDF();
            if (!pasta.isEmpty() && !pasta.endsWith(u'/'))
                pasta += u'/';
            // The file the print wrote, else where it writes by default.
            pdf = m_componente.DAMDFE()->ArquivoPDF.isEmpty() ? pasta + NumID() + u"-mdfe.pdf"_s
                                                              : m_componente.DAMDFE()->ArquivoPDF;
            arquivos << pdf;
        }
        m_componente.EnviarEmail(sPara, sAssunto, sMensagem, sCC, arquivos, xml.data(), NumID() + u"-mdfe.xml"_s,
                                 sReplyTo, sBCC);
    } catch (...) {
        apagarPdf();
        throw;
    }
    apagarPdf();
}

// ---- TManifestos ----

TManifestos::TManifestos(TREZaVOv *owner) : m_componente(dynamic_cast<TROZaZEDo *>(owner))
{
    if (!m_componente)
        throw EROZaZEDoException(u"AOwner deve ser do tipo TROZaZEDo"_s);
}

// Items are held by pointer, so the returned reference stays valid while the list grows, until
// that item itself is removed.
TManifesto &TManifestos::Add()
{
    m_itens.push_back(std::make_unique<TManifesto>(*m_componente));
    return *m_itens.back();
}

TManifesto &TManifestos::Insert(int indice)
{
    // indice equal to Count() is allowed here and appends, unlike in Items, where the last valid
    // index is Count() - 1.
    if (indice < 0 || indice > Count())
        throw EArgumentOutOfRange(u"Índice fora dos limites da lista: %1 (itens: %2)"_s.arg(indice).arg(Count()));
    auto it = m_itens.insert(m_itens.begin() + indice, std::make_unique<TManifesto>(*m_componente));
    return **it;
}

TManifesto &TManifestos::Items(int indice)
{
    if (indice < 0 || indice >= Count())
        throw EArgumentOutOfRange(u"Índice fora dos limites da lista: %1 (itens: %2)"_s.arg(indice).arg(Count()));
    return *m_itens[std::size_t(indice)];
}

const TManifesto &TManifestos::Items(int indice) const
{
    return const_cast<TManifestos *>(this)->Items(indice);
}

void TManifestos::SetItems(int indice, const TManifesto &item)
{
    Items(indice).Assign(item);
}

// Stops at the first manifest that throws; those before it keep their new XML. Assinar and Validar
// below behave the same way.
void TManifestos::GerarMDFe()
{
    for (auto &m : m_itens)
        m->GerarXML();
}

void TManifestos::Assinar()
{
    for (auto &m : m_itens)
        m->Assinar();
}

void TManifestos::Validar()
{
    for (auto &m : m_itens)
        m->Validar();
}

// Runs through the whole list and gathers one message per failing manifest instead of stopping at
// the first. An empty list counts as a failure here, whereas ValidarRegrasdeNegocios returns true
// for it.
bool TManifestos::VerificarAssinatura(QString &erros)
{
    erros.clear();
    if (m_itens.empty()) {
        erros = u"Nenhum MDFe carregado"_s;
        return false;
    }
    bool ok = true;
    for (auto &m : m_itens) {
        if (!m->VerificarAssinatura()) {
            ok = false;
            erros += m->ErroValidacao() + u"\r\n"_s;
        }
    }
    return ok;
}

bool TManifestos::ValidarRegrasdeNegocios(QString &erros)
{
    erros.clear();
    bool ok = true;
    for (auto &m : m_itens) {
        if (!m->ValidarRegrasdeNegocios()) {
            ok = false;
            erros += m->ErroRegrasdeNegocios() + u"\r\n"_s;
        }
    }
    return ok;
}

void TManifestos::Imprimir()
{
    if (!m_componente->DAMDFE())
        throw EROZaZEDoException(u"Componente DAMDFE não associado."_s);
    // The list versions pass null where a single manifest passes its own model.
    m_componente->DAMDFE()->ImprimirDAMDFe(nullptr);
}

void TManifestos::ImprimirPDF()
{
    if (!m_componente->DAMDFE())
        throw EROZaZEDoException(u"Componente DAMDFE não associado."_s);
    m_componente->DAMDFE()->ImprimirDAMDFePDF(nullptr);
}

void TManifestos::ImprimirPDF(QIODevice &stream)
{
    if (!m_componente->DAMDFE())
        throw EROZaZEDoException(u"Componente DAMDFE não associado."_s);
    m_componente->DAMDFE()->ImprimirDAMDFePDF(stream, nullptr);
}

// Cuts the text into one piece per manifest and adds each to the list without clearing it. Each
// round removes at least one "</MDFe>", so the loop ends; text after the last one is dropped.
bool TManifestos::LoadFromString(QString xml, bool gerarMDFe)
{
    if (xml.startsWith(QChar(0xFEFF)))
        xml.remove(0, 1);
    xml = SemDeclaracao(xml);
    static const QString kFim = u"</MDFe>"_s;
    qsizetype n = xml.indexOf(kFim);
    while (n >= 0) {
        // Looks for the end of a processed document, to keep its protocol with the manifest. In
        // "<MDFe>a</MDFe><mdfeProc><MDFe>b</MDFe></mdfeProc>", n is 7 and p is 38, but another
        // "<MDFe" starts at 24, so the first piece ends at its own "</MDFe>". In the second round
        // nothing opens in between, and the piece runs through "</mdfeProc>".
        qsizetype p = -1;
        for (const QString &fim : {u"</mdfeProc>"_s, u"</MDFeProc>"_s, u"</procMDFe>"_s}) {
            p = xml.indexOf(fim);
            if (p >= 0)
                break;
        }
        // A processed end counts only for the document it closes, not for a later one.
        if (p >= 0 && xml.indexOf(u"<MDFe"_s, n) >= 0 && xml.indexOf(u"<MDFe"_s, n) < p)
            p = -1;
        QString peca;
        if (p >= 0) {
            // 11 is the length shared by the three closing tags searched above; a new one of
            // another length would need its own value here.
            peca = xml.left(p + 11);
            xml = xml.mid(p + 11).trimmed();
        } else {
            peca = xml.left(n + kFim.size());
            xml = xml.mid(n + kFim.size()).trimmed();
        }
        TManifesto &m = Add();
        m.LerXML(peca);
        if (gerarMDFe)
            m.GerarXML();
        n = xml.indexOf(kFim);
    }
    // Tells whether the list holds anything, so items present before the call count too.
    return Count() > 0;
}

bool TManifestos::LoadFromStream(QIODevice &stream, bool gerarMDFe)
{
    // Reads from the beginning whatever position the caller left the stream at.
    stream.seek(0);
    return LoadFromString(DecodificarArquivo(stream.readAll()), gerarMDFe);
}

bool TManifestos::LoadFromFile(const QString &caminhoArquivo, bool gerarMDFe)
{
    // Never waits on what is not a regular file (a named pipe nobody writes to).
    const int fd = ::open(QFile::encodeName(caminhoArquivo).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // On success arquivo owns the descriptor and closes it on every way out, the exceptions below
    // included. When its open fails, the descriptor has to be closed by hand.
    QFile arquivo;
    if (fd >= 0 && !arquivo.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        ::close(fd);
    if (!arquivo.isOpen())
        throw EROZaZEDoException(u"Arquivo não encontrado: "_s + caminhoArquivo);
    struct stat info {};
    // The check is made on the open descriptor and not on the path, so it concerns the very file
    // that is read next.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        throw EROZaZEDoException(u"\"%1\" não é um arquivo comum."_s.arg(caminhoArquivo));
    // Remembers where the new items begin, so that NomeArq is set on them alone. Assinar saves
    // under that name later, and GerarXML keeps its folder when the key changes.
    const int antes = Count();
    const bool ok = LoadFromString(DecodificarArquivo(arquivo.readAll()), gerarMDFe);
    if (ok)
        for (int i = antes; i < Count(); ++i)
            Items(i).NomeArq = caminhoArquivo;
    return ok;
}

bool TManifestos::LoadFromIni(const QString &ini)
{
    Add().LerArqIni(ini);
    return Count() > 0;
}

// Exports only the first manifest; an empty list gives an empty text.
QString TManifestos::GerarIni()
{
    return m_itens.empty() ? QString() : m_itens.front()->GerarMDFeIni();
}

// "dir/" leaves the file name empty, so each manifest gets its own name inside dir; "dir/x.xml"
// names one file and is refused for more than one manifest, since each would overwrite the last.
// An empty argument uses the configured folder. Stops at the first save that returns false.
bool TManifestos::GravarXML(const QString &pathNomeArquivo)
{
    const QFileInfo info(pathNomeArquivo);
    const QString nome = pathNomeArquivo.isEmpty() ? QString() : info.fileName();
    const QString pasta = pathNomeArquivo.isEmpty() || !pathNomeArquivo.contains(u'/') ? QString() : info.path();
    if (!nome.isEmpty() && Count() > 1)
        throw EROZaZEDoException(u"Não é possível gravar %1 manifestos no mesmo arquivo: %2"_s.arg(Count()).arg(nome));
    for (auto &m : m_itens)
        if (!m->GravarXML(nome, pasta))
            return false;
    return true;
}
