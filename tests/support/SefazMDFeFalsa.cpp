/*
 * Plays the tax authority's MDF-e web services for tests. A SOAP request is matched to a service
 * by its action, its envelope and message are checked, and the service's method answers from the
 * manifests, receipts and counters kept in memory. Atender() holds the mutex for the whole
 * request, and the methods a test uses to queue rejections, losses and delays take the same mutex,
 * so they act between requests. Requests are logged with their schema and signature results; the
 * destructor turns undeclared invalid requests and answers outside the schema into test failures.
 */
#include "SefazMDFeFalsaInterno.h"
#include "EsperaProcesso.h"

using namespace SefazFalsaInterno;

QString VerificaComXmlsec1(const QByteArray &xml, const QStringList &opcoes)
{
    QTemporaryDir pasta;
    QFile f(pasta.filePath(u"assinado.xml"_s));
    if (xml.isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(xml) != xml.size())
        return u"não gravou o documento para conferir"_s;
    // Closing writes out what QFile still buffers; xmlsec1 opens the file by name and would
    // otherwise read an incomplete document.
    f.close();
    QProcess p;
    p.start(u"xmlsec1"_s, QStringList{u"--verify"_s} + opcoes + QStringList{f.fileName()});
    // An empty result means the signature was accepted. The space at the end keeps a failure from
    // looking like that when xmlsec1 writes nothing to its error output; callers that show the
    // text trim it.
    if (!EsperaProcesso(p, 30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString::fromUtf8(p.readAllStandardError()).simplified().left(300) + u" "_s;
    return {};
}

QString VerificaAssinaturaSefaz(const QByteArray &xml, const char *elemento)
{
    const QString nome = QString::fromLatin1(elemento);
    // The signature covers the inner element that carries the Id: infProt in a protocol, infEvento
    // for the other elements. xmlsec1 has to be told that Id is an identifier there, or it cannot
    // resolve the signature's reference.
    const QString assinado = nome == u"protMDFe"_s ? u"infProt"_s : u"infEvento"_s;
    // The XPath picks the Signature directly under the named element, since a document can hold
    // several and xmlsec1 takes the first one by default. The CA here is the authority's, not the
    // one the issuers' signatures are checked against.
    return VerificaComXmlsec1(xml,
                              {u"--trusted-pem"_s, TPkiTeste::Instancia().ArquivoCASefaz, u"--id-attr:Id"_s,
                               QString::fromUtf8(kNs) + u':' + assinado, u"--node-xpath"_s,
                               u"//*[local-name()='%1']/*[local-name()='Signature']"_s.arg(nome)});
}

TSefazMDFeFalsa::TSefazMDFeFalsa() : TSefazMDFeFalsa(TOpcoes{})
{ }

TSefazMDFeFalsa::TSefazMDFeFalsa(const TOpcoes &opcoes) : d(std::make_unique<Private>())
{
    d->opcoes = opcoes;
    d->dono = this;
    m_servidor = std::make_unique<TServidorSoapFalso>(TServidorSoapFalso::TOpcoes{.ExigirCertificadoCliente = true});
    // Installed after opcoes and dono are set, because Atender() uses both from the first request
    // on.
    m_servidor->SetTratador([this](const TRequisicaoRecebida &req) { return d->Atender(req); });
}

TSefazMDFeFalsa::~TSefazMDFeFalsa()
{
    m_servidor.reset(); // no request is answered any more
    int invalidas = 0;
    QString resumo;
    for (const TRequisicaoSefaz &r : std::as_const(d->requisicoes)) {
        if (r.Invalida()) {
            ++invalidas;
            resumo += r.Servico + u": "_s + r.ErrosSchema + u" "_s + r.Assinatura + u"\n"_s;
        }
    }
    // The declared number is a ceiling, not an exact count: with 1 declared, 0 or 1 invalid
    // requests pass and 2 fail.
    if (invalidas > d->invalidasDeclaradas)
        ADD_FAILURE() << "requisições inválidas não declaradas (" << invalidas << " > " << d->invalidasDeclaradas
                      << "):\n"
                      << resumo.toStdString();
    for (const QString &e : std::as_const(d->errosRespostas))
        ADD_FAILURE() << "resposta da SEFAZ falsa fora do schema: " << e.toStdString();
}

QString TSefazMDFeFalsa::Url(const QString &servico) const
{
    // The service name appears twice in the path: MDFeConsulta gives
    // /ws/MDFeConsulta/MDFeConsulta.asmx.
    return m_servidor->Url(u"/ws/"_s + servico + u'/' + servico + u".asmx"_s);
}

void TSefazMDFeFalsa::EscreverListaServicos(const QString &arquivo) const
{
    QByteArray ini;
    // Writes two sets of sections, P and H. A state's section holds just a Usar line that points
    // to the shared MDFe_FALSA_P or MDFe_FALSA_H section, so all states reach this one server. The
    // addresses come from the running server, so the file is good only for this instance.
    for (const char *amb : {"P", "H"}) {
        for (const char *uf : kUFs)
            ini += QByteArray("[MDFe_") + uf + '_' + amb + "]\nUsar=MDFe_FALSA_" + amb + "\n\n";
        ini += QByteArray("[MDFe_FALSA_") + amb + "]\n";
        for (const auto &[chave, servico] : kChavesIni)
            ini += QByteArray(chave) + '=' + Url(QString::fromUtf8(servico)).toUtf8() + '\n';
        ini += "URL-QRCode=" + m_servidor->Url(u"/mdfe/qrCode"_s).toUtf8() + '\n';
        ini += "URL-ConsultaMDFe=" + m_servidor->Url(u"/mdfe/Consulta"_s).toUtf8() + "\n\n";
    }
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(ini) != ini.size())
        ADD_FAILURE() << "não gravou a lista de serviços " << arquivo.toStdString();
}

void TSefazMDFeFalsa::Rejeitar(int cStat, const QString &xMotivo, const QString &servico)
{
    std::lock_guard trava(d->mutex);
    // There is a single slot: a second call made before the first rejection was used replaces it.
    d->rejeicao = std::make_tuple(cStat, xMotivo, servico);
}

void TSefazMDFeFalsa::PerderResposta(const QString &servico)
{
    std::lock_guard trava(d->mutex);
    // One entry loses one answer. Adding the same service twice loses its next two answers, while
    // the requests themselves are still processed and logged.
    d->respostasPerdidas << servico;
}

void TSefazMDFeFalsa::AtrasarResposta(const QString &servico, int ms)
{
    std::lock_guard trava(d->mutex);
    d->respostasAtrasadas.append({servico, ms});
}

void TSefazMDFeFalsa::DeclararInvalidas(int n)
{
    std::lock_guard trava(d->mutex);
    // Adds to what was declared before, so separate parts of a test can each declare their own
    // invalid requests.
    d->invalidasDeclaradas += n;
}

QList<TRequisicaoSefaz> TSefazMDFeFalsa::Requisicoes() const
{
    std::lock_guard trava(d->mutex);
    // A copy made under the mutex, so the caller can go through it while new requests are being
    // logged.
    return d->requisicoes;
}

void TSefazMDFeFalsa::RegistrarSequencia(const QString &chave, const QString &tpEvento, int ultima)
{
    std::lock_guard trava(d->mutex);
    // A key that was never registered is ignored; the manifest has to be authorised before its
    // sequence can be set.
    if (const auto it = d->manifestos.find(chave); it != d->manifestos.end())
        it->UltimaSequencia[tpEvento] = ultima;
}

std::optional<TManifestoSefaz> TSefazMDFeFalsa::Manifesto(const QString &chave) const
{
    std::lock_guard trava(d->mutex);
    const auto it = d->manifestos.constFind(chave);
    // The manifest is copied out, so later events do not show in a value already returned; ask
    // again to see them.
    return it == d->manifestos.cend() ? std::nullopt : std::optional(*it);
}

// --- dispatch ---------------------------------------------------------------------------------

TRespostaFalsa TSefazMDFeFalsa::Private::Envelope(const TServicoSefaz &s, const QByteArray &resultado) const
{
    const QByteArray ns = kNs + "/wsdl/" + s.servico;
    // With RespostaEscapada the result travels as escaped text inside the element instead of as
    // child elements, and the client has to unescape it before parsing.
    const QByteArray conteudo =
        opcoes.RespostaEscapada ? QString::fromUtf8(resultado).toHtmlEscaped().toUtf8() : resultado;
    const QByteArray elemento = QByteArray(opcoes.ResultadoPrefixado ? "ws:" : "") + s.resultado;
    // Both forms put the result element in the service's WSDL namespace, one through the ws prefix
    // and the other as the default namespace. The content declares its own namespace either way.
    const QByteArray declaracao = opcoes.ResultadoPrefixado ? " xmlns:ws=\"" + ns + '"' : " xmlns=\"" + ns + '"';
    return TRespostaFalsa::Soap('<' + elemento + declaracao + '>' + conteudo + "</" + elemento + '>');
}

// Finds the service, checks the envelope and its header, extracts the message, lets the service's
// method build the result, and only then applies losses, changes and delays. A request that fails
// before reaching a method is logged with the reason in ErrosSchema and gets a SOAP fault; it uses
// up no queued rejection, loss or delay.
TRespostaFalsa TSefazMDFeFalsa::Private::Atender(const TRequisicaoRecebida &req)
{
    std::lock_guard trava(mutex);
    TRequisicaoSefaz r;
    // Autorizar() sets this again when it registers a manifest. Left over from an earlier request,
    // it would make AoRegistrarRecepcao run for a request that registered nothing.
    chaveRegistrada.clear();
    const auto falha = [&](const QString &motivo) {
        r.ErrosSchema = motivo;
        requisicoes << r;
        return TRespostaFalsa::FaultSoap(Escapa(motivo));
    };

    QByteArray acao = req.Cabecalhos.value("soapaction");
    // SOAP 1.2 carries the action as a parameter of Content-Type, while SOAP 1.1 uses the
    // SOAPAction header; either is accepted.
    if (acao.isEmpty()) {
        static const QRegularExpression doTipo(u"action=\"([^\"]*)\""_s);
        acao = doTipo.match(QString::fromUtf8(req.Cabecalhos.value("content-type"))).captured(1).toUtf8();
    }
    acao.replace('"', "");
    const TServicoSefaz *servico = nullptr;
    for (const TServicoSefaz &s : kServicos)
        if (acao == kNs + "/wsdl/" + s.servico + '/' + s.operacao)
            servico = &s;
    if (!servico)
        return falha(u"Ação SOAP desconhecida: "_s + QString::fromUtf8(acao));
    r.Servico = QString::fromUtf8(servico->servico);

    // The nodes taken below point into this document, so it has to stay alive as long as they are
    // used. The same goes for documento and msg further down.
    DocPtr envelope = Analisa(req.Corpo);
    xmlNode *raiz = envelope ? xmlDocGetRootElement(envelope.get()) : nullptr;
    if (!raiz || Nome(raiz) != "Envelope" || NsDe(raiz) != kNsSoap)
        return falha(u"Envelope SOAP 1.2 inválido"_s);
    const QByteArray nsServico = kNs + "/wsdl/" + servico->servico;
    xmlNode *cabecalho = Filho(Filho(raiz, "Header"), "mdfeCabecMsg");
    xmlNode *dados = Filho(Filho(raiz, "Body"), "mdfeDadosMsg");
    if (!cabecalho || NsDe(cabecalho) != nsServico)
        return falha(u"mdfeCabecMsg ausente ou fora do namespace "_s + QString::fromUtf8(nsServico));
    if (!dados || NsDe(dados) != nsServico)
        return falha(u"mdfeDadosMsg ausente ou fora do namespace "_s + QString::fromUtf8(nsServico));
    const QString textoUF = Texto(Filho(cabecalho, "cUF"));
    const int cUF = textoUF.toInt();
    if (std::find(std::begin(kCodigosUF), std::end(kCodigosUF), cUF) == std::end(kCodigosUF))
        return falha(u"cUF do cabeçalho inválido: "_s + textoUF);
    const QString versaoDados = Texto(Filho(cabecalho, "versaoDados"));

    // The data message; the synchronous reception sends the MDFe gzipped in Base64.
    if (r.Servico == u"MDFeRecepcaoSinc"_s) {
        QString erro;
        r.Xml = Gunzip(QByteArray::fromBase64(Texto(dados).toLatin1()), erro);
        if (!erro.isEmpty())
            return falha(u"MDFe compactado inválido: "_s + erro);
    } else {
        // The message as it came: a signature covers its bytes, not a re-serialised copy.
        static const QRegularExpression conteudo(u"<(?:\\w+:)?mdfeDadosMsg\\b[^>]*>(.*)</(?:\\w+:)?mdfeDadosMsg>"_s,
                                                 QRegularExpression::DotMatchesEverythingOption);
        r.Xml = conteudo.match(QString::fromUtf8(req.Corpo)).captured(1).trimmed().toUtf8();
    }
    DocPtr documento = Analisa(r.Xml);
    xmlNode *msg = documento ? xmlDocGetRootElement(documento.get()) : nullptr;
    if (!msg)
        return falha(u"Mensagem de dados ausente ou mal formada"_s);
    if (NsDe(msg) != kNs)
        return falha(u"Mensagem fora do namespace "_s + QString::fromUtf8(kNs));
    // The message's version: its root's, or that of infMDFe for a lone MDFe.
    const QString versaoMsg = Nome(msg) == "MDFe" ? Atributo(Filho(msg, "infMDFe"), "versao") : Atributo(msg, "versao");
    // distDFeInt carries a layout version of its own ("1.00") under the service's.
    if (versaoDados != versaoMsg && r.Servico != u"MDFeDistribuicaoDFe"_s)
        return falha(u"versaoDados \"%1\" difere da versão da mensagem \"%2\""_s.arg(versaoDados, versaoMsg));

    // The chosen method fills in the request's cStat and errors and returns the result XML. The
    // last branch takes whatever is left, so a service added to kServicos needs a branch of its
    // own or it is answered as a distribution request.
    QByteArray resultado;
    if (r.Servico == u"MDFeStatusServico"_s)
        resultado = Status(r);
    else if (r.Servico == u"MDFeRecepcaoSinc"_s || r.Servico == u"MDFeRecepcao"_s)
        resultado = Recepcao(r, msg, r.Servico == u"MDFeRecepcaoSinc"_s, cUF);
    else if (r.Servico == u"MDFeRetRecepcao"_s)
        resultado = RetRecepcao(r, msg);
    else if (r.Servico == u"MDFeConsulta"_s)
        resultado = Consulta(r, msg, cUF);
    else if (r.Servico == u"MDFeRecepcaoEvento"_s)
        resultado = Evento(r, msg);
    else if (r.Servico == u"MDFeConsNaoEnc"_s)
        resultado = NaoEncerrados(r, msg);
    else
        resultado = Distribuicao(r, msg);
    requisicoes << r;
    // By now the request is logged and its effects are stored. A manifest authorised in a lost
    // answer is therefore found by a later query, and sending it again gives 204.
    if (respostasPerdidas.removeOne(r.Servico))
        return TRespostaFalsa::Queda();
    // Called just when this request registered a manifest; for a batch the key is that of the last
    // one registered. The callback runs with the mutex held, so it must not wait for a thread that
    // calls this class's locking methods.
    if (!chaveRegistrada.isEmpty() && dono->AoRegistrarRecepcao && dono->AoRegistrarRecepcao(chaveRegistrada))
        return TRespostaFalsa::Queda();
    // The change comes after the answer was checked against its schema, so a test can send a
    // broken answer here without the destructor reporting it.
    if (dono->AlterarResposta)
        dono->AlterarResposta(r.Servico, resultado);
    TRespostaFalsa resposta = Envelope(*servico, resultado);
    for (qsizetype i = 0; i < respostasAtrasadas.size(); ++i)
        if (respostasAtrasadas.at(i).first == r.Servico) {
            // One delay per answer, in the order they were queued: with 100 and 200 ms set for a
            // service, its next answer waits 100 and the following one 200. A lost answer returns
            // earlier and leaves the delays in place.
            resposta.AtrasoMs = respostasAtrasadas.takeAt(i).second;
            break;
        }
    return resposta;
}

// xmlsec1 against the test CA, then the CNPJ root of the signing certificate, or its CPF for a
// person issuer ("ok" when both pass; else why, with r.cStat left to the caller).
QString TSefazMDFeFalsa::Private::ConfereAssinatura(const QByteArray &documento, const char *inf,
                                                    const QString &cnpjEmitente)
{
    DocPtr doc = Analisa(documento);
    // Only a Signature directly under the root counts as the document's own.
    xmlNode *assinatura = doc ? Filho(xmlDocGetRootElement(doc.get()), "Signature") : nullptr;
    if (!assinatura)
        return u"documento sem assinatura"_s;
    const QString erro = VerificaComXmlsec1(
        documento,
        {u"--trusted-pem"_s, TPkiTeste::Instancia().ArquivoCA, u"--id-attr:Id"_s, QString::fromUtf8(kNs + ':' + inf)});
    if (!erro.isEmpty())
        return u"assinatura não confere: "_s + erro.trimmed();
    // Eleven digits are a CPF and must match the certificate's in full. For a CNPJ the first eight
    // digits are enough, so a certificate of 12345678000100 also signs for the branch
    // 12345678000200.
    const bool pessoa = cnpjEmitente.size() == 11;
    if (pessoa ? CpfDoCertificado(assinatura) != cnpjEmitente
               : CnpjDoCertificado(assinatura).left(8) != cnpjEmitente.left(8))
        return u"cnpj-base"_s;
    return u"ok"_s;
}

// --- answers ----------------------------------------------------------------------------------

QByteArray TSefazMDFeFalsa::Private::RetEnvi(int cStat, const QString &xMotivo, int cUF)
{
    // Refuses a whole batch: without infRec the client receives no receipt number to ask about
    // later.
    const QByteArray xml = "<retEnviMDFe xmlns=\"" + kNs + "\" versao=\"3.00\"><tpAmb>"
        + QByteArray::number(opcoes.Ambiente) + "</tpAmb><cUF>" + QByteArray::number(cUF) + "</cUF><verAplic>"
        + kVerAplic + "</verAplic><cStat>" + QByteArray::number(cStat) + "</cStat><xMotivo>" + Escapa(xMotivo)
        + "</xMotivo></retEnviMDFe>";
    ConfereResposta(xml, Schema(u"retEnviMDFe"_s));
    return xml;
}

QByteArray TSefazMDFeFalsa::Private::Status(TRequisicaoSefaz &r)
{
    r.ErrosSchema = ErrosXsd(r.Xml, Schema(u"consStatServMDFe"_s));
    static const QMap<int, QString> motivos = {{107, u"Serviço em Operação"_s},
                                               {108, u"Serviço Paralisado Momentaneamente (curto prazo)"_s},
                                               {109, u"Serviço Paralisado sem Previsão"_s}};
    int cStat = dono->cStatStatus;
    QString xMotivo = motivos.value(cStat, u"Serviço em Operação"_s);
    // A request outside its schema gets 215 without calling TomaRejeicao(), so a queued rejection
    // stays for a later request. The code set by the test in cStatStatus holds only when neither
    // applies.
    if (!r.ErrosSchema.isEmpty()) {
        cStat = 215;
        xMotivo = u"Rejeição: Falha no schema XML"_s;
    } else if (auto rej = TomaRejeicao(r.Servico)) {
        std::tie(cStat, xMotivo) = *rej;
    }
    r.cStat = cStat;
    r.xMotivo = xMotivo;
    const QString agora = Agora();
    // dhRetorno is left out for 107 alone; other codes, rejections included, carry it.
    const QByteArray xml = "<retConsStatServMDFe xmlns=\"" + kNs + "\" versao=\"3.00\"><tpAmb>"
        + QByteArray::number(opcoes.Ambiente) + "</tpAmb><verAplic>" + kVerAplic + "</verAplic><cStat>"
        + QByteArray::number(cStat) + "</cStat><xMotivo>" + Escapa(xMotivo) + "</xMotivo><cUF>35</cUF><dhRecbto>"
        + agora.toUtf8() + "</dhRecbto><tMed>" + QByteArray::number(dono->tMedStatus) + "</tMed>"
        + (cStat == 107 ? QByteArray() : "<dhRetorno>" + agora.toUtf8() + "</dhRetorno>") + "</retConsStatServMDFe>";
    ConfereResposta(xml, Schema(u"retConsStatServMDFe"_s));
    return xml;
}

QByteArray TSefazMDFeFalsa::Private::AssinadoPelaSefaz(const QByteArray &elemento, const char *inf)
{
    // Without AssinarRespostas the element goes out unsigned; otherwise the authority's key signs
    // the part named by inf.
    return dono->AssinarRespostas ? AssinarXml(elemento, *autoridade, {}, QString::fromLatin1(inf)) : elemento;
}

// The protocol says 110 for a denied manifest and 100 for any other status, so one built for a
// manifest already cancelled (101) would still state the authorisation.
QByteArray TSefazMDFeFalsa::Private::ProtMDFe(const TManifestoSefaz &m)
{
    // Signed on its own; inside an answer or mdfeProc it inherits the namespace.
    return HerdaNamespace(
        AssinadoPelaSefaz("<protMDFe xmlns=\"" + kNs + "\" versao=\"3.00\"><infProt Id=\"MDFe" + m.nProt.toUtf8()
                              + "\"><tpAmb>" + QByteArray::number(opcoes.Ambiente) + "</tpAmb><verAplic>" + kVerAplic
                              + "</verAplic><chMDFe>" + m.Chave.toUtf8() + "</chMDFe><dhRecbto>" + m.dhRecbto.toUtf8()
                              + "</dhRecbto><nProt>" + m.nProt.toUtf8() + "</nProt><digVal>" + m.digVal.toUtf8()
                              + "</digVal><cStat>" + QByteArray::number(m.cStat == 110 ? 110 : 100)
                              + "</cStat><xMotivo>" + Escapa(m.xMotivo) + "</xMotivo></infProt></protMDFe>",
                          "infProt"));
}

// Checks one signed MDFe and registers it; the cStat and reason of its protocol or rejection.
std::pair<int, QString> TSefazMDFeFalsa::Private::Autorizar(xmlNode *mdfe, const QByteArray &texto,
                                                            QByteArray &protocolo)
{
    xmlNode *inf = Filho(mdfe, "infMDFe");
    xmlNode *ide = Filho(inf, "ide");
    // The Id is the word MDFe followed by the key, so dropping four characters leaves the key.
    const QString chave = Atributo(inf, "Id").mid(4);
    // The issuer has either a CNPJ or a CPF, so joining the two texts gives the one that is
    // present.
    const QString cnpj = Texto(Filho(Filho(inf, "emit"), "CNPJ")) + Texto(Filho(Filho(inf, "emit"), "CPF"));
    const int serie = Texto(Filho(ide, "serie")).toInt();
    const int numero = Texto(Filho(ide, "nMDF")).toInt();

    if (Texto(Filho(ide, "tpAmb")).toInt() != opcoes.Ambiente)
        return {252, u"Rejeição: Ambiente informado diverge do Ambiente de recebimento"_s};
    // The key's issuer, read as the authority reads it: a CPF (characters 10-20) on series 920 to
    // 969, a CNPJ (7-20) on the others. A CPF on another series, or a CNPJ on those, reads back
    // as another document: the key is not the one the document's fields make.
    const bool chaveDePessoa = serie >= 920 && serie <= 969;
    if ((chaveDePessoa ? chave.mid(9, 11) : chave.mid(6, 14)) != cnpj)
        return {227, u"Rejeição: Chave de Acesso do Campo Id difere da concatenação dos campos correspondentes"_s};
    if (const auto it = manifestos.constFind(chave); it != manifestos.cend())
        return {204, u"Rejeição: Duplicidade de MDF-e [nProt:%1]"_s.arg(it->nProt)};
    // The same key was answered with 204 above, so a match on issuer, series and number here means
    // the number was used again under a different key.
    for (const TManifestoSefaz &m : std::as_const(manifestos))
        if (m.CNPJ == cnpj && m.Serie == serie && m.Numero == numero)
            return {539,
                    u"Rejeição: Duplicidade de MDF-e, com diferença na Chave de Acesso [chMDFe:%1][nProt:%2]"_s.arg(
                        m.Chave, m.nProt)};
    // Both kinds of reception ask under this one name. A duplicate returns before this point and
    // leaves the queued rejection unused.
    if (auto rej = TomaRejeicao(u"MDFeRecepcao"_s))
        return *rej;

    TManifestoSefaz m;
    m.Chave = chave;
    m.CNPJ = cnpj;
    m.Serie = serie;
    m.Numero = numero;
    m.cStat = dono->cStatAutorizacao;
    m.xMotivo = m.cStat == 110 ? u"Uso Denegado"_s : u"Autorizado o uso do MDF-e"_s;
    m.nProt = NovoProtocolo(chave.left(2).toInt());
    m.dhRecbto = Agora();
    // The protocol repeats the document's own digest, which ties it to the signed content.
    // DigValErrado puts a fixed value there instead, so the two no longer agree.
    m.digVal = dono->DigValErrado ? u"AAAAAAAAAAAAAAAAAAAAAAAAAAA="_s : Texto(Busca(mdfe, "DigestValue"));
    m.MDFe = texto;
    // Padded to 15 digits, so counter value 7 becomes fourteen zeros and a 7, and comparing the
    // texts gives the numeric order.
    m.NSU = u"%1"_s.arg(++contadorNsu, 15, 10, QChar(u'0'));
    // ProtMDFe() reads the number, date, digest, status and reason set above, so it comes after
    // them; it comes before the insert because the map keeps a copy of m.
    m.ProtMDFe = ProtMDFe(m);
    protocolo = m.ProtMDFe;
    manifestos.insert(chave, m);
    chaveRegistrada = chave;
    return {m.cStat, m.xMotivo};
}

QByteArray TSefazMDFeFalsa::Private::Recepcao(TRequisicaoSefaz &r, xmlNode *raiz, bool sincrona, int cUFCabecalho)
{
    // A synchronous request is a lone MDFe, its root. A batch holds its MDFe elements as children
    // of the root, among other elements that are skipped.
    QList<xmlNode *> documentos;
    if (sincrona) {
        documentos << raiz;
    } else {
        for (xmlNode *c = raiz->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE && Nome(c) == "MDFe")
                documentos << c;
    }
    // Signature first (an unsigned document is refused as such), then the schemas.
    int cStat = 0;
    QString xMotivo;
    QStringList assinaturas;
    // The raw text of each MDFe, paired with documentos by position, because the signature must be
    // checked on the bytes as they came. value() gives an empty text where there is no
    // counterpart.
    const QList<QByteArray> trechos = TrechosMDFe(r.Xml);
    for (qsizetype i = 0; i < documentos.size(); ++i) {
        xmlNode *emitente = Filho(Filho(documentos[i], "infMDFe"), "emit");
        const QString a = ConfereAssinatura(trechos.value(i), "infMDFe",
                                            Texto(Filho(emitente, "CNPJ")) + Texto(Filho(emitente, "CPF")));
        if (a != u"ok"_s && a != u"cnpj-base"_s)
            assinaturas << a;
        // The first refusal decides the answer. The loop still goes through the remaining
        // documents, so r.Assinatura lists each signature that failed.
        if (a == u"cnpj-base"_s && !cStat) {
            cStat = 213;
            xMotivo = u"Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital"_s;
        } else if (a != u"ok"_s && !cStat) {
            cStat = 297;
            xMotivo = u"Rejeição: Assinatura difere do calculado ["_s + a.left(200) + u']';
        }
    }
    // A valid signature with another company's certificate is still a valid request.
    r.Assinatura = assinaturas.isEmpty() ? u"ok"_s : assinaturas.join(u"; "_s);
    QString erros = ErrosXsd(r.Xml, Schema(sincrona ? u"mdfe"_s : u"enviMDFe"_s));
    // The main schema skips the modal group: each is checked against its modal's schema.
    static const QMap<QByteArray, QString> modais = {{"rodo", u"mdfeModalRodoviario"_s},
                                                     {"aereo", u"mdfeModalAereo"_s},
                                                     {"aquav", u"mdfeModalAquaviario"_s},
                                                     {"ferrov", u"mdfeModalFerroviario"_s}};
    for (xmlNode *mdfe : std::as_const(documentos)) {
        xmlNode *modal = PrimeiroElemento(Busca(mdfe, "infModal"));
        if (!modais.contains(Nome(modal)))
            erros += u"grupo do modal ausente ou desconhecido em infModal"_s;
        else
            erros += ErrosXsd(Serializa(modal), Schema(modais.value(Nome(modal))));
    }
    r.ErrosSchema = erros;
    if (!cStat && !erros.isEmpty()) {
        cStat = 215;
        // The errors are put on one line and the text is cut to 250 characters, so that with the
        // closing bracket it fits the 255 the layout allows for xMotivo.
        xMotivo = (u"Rejeição: Falha no schema XML ["_s + erros.simplified()).left(250) + u']';
    }
    // The batch is judged by the state of its first document. The number is compared with the
    // header's, so 35 in the document and 31 in the header give 226.
    const int cUF = Texto(Filho(Filho(Filho(documentos.value(0), "infMDFe"), "ide"), "cUF")).toInt();
    if (!cStat && cUF != cUFCabecalho) {
        cStat = 226;
        xMotivo = u"Rejeição: Código da UF do Emitente diverge da UF autorizadora"_s;
    }

    if (sincrona) {
        QByteArray protocolo;
        // An earlier refusal skips the registration and leaves protocolo empty, so the answer has
        // no protMDFe and the same document can be sent again once corrected.
        if (!cStat)
            std::tie(cStat, xMotivo) = Autorizar(raiz, trechos.value(0), protocolo);
        r.cStat = cStat;
        r.xMotivo = xMotivo;
        const QByteArray xml = "<retMDFe xmlns=\"" + kNs + "\" versao=\"3.00\"><tpAmb>"
            + QByteArray::number(opcoes.Ambiente) + "</tpAmb><cUF>" + QByteArray::number(cUFCabecalho)
            + "</cUF><verAplic>" + kVerAplic + "</verAplic><cStat>" + QByteArray::number(cStat) + "</cStat><xMotivo>"
            + Escapa(xMotivo) + "</xMotivo>" + protocolo + "</retMDFe>";
        ConfereResposta(xml, Schema(u"retMDFe"_s));
        return xml;
    }
    // Taken here, a rejection refuses the whole batch before any of its documents is registered.
    if (!cStat)
        if (auto rej = TomaRejeicao(r.Servico))
            std::tie(cStat, xMotivo) = *rej;
    if (cStat) {
        r.cStat = cStat;
        r.xMotivo = xMotivo;
        return RetEnvi(cStat, xMotivo, cUFCabecalho);
    }
    TRecibo recibo;
    // Two digits of the state and thirteen of a counter: state 35 and counter 1 give 35, twelve
    // zeros and a 1. RetRecepcao() reads the state back from the first two digits.
    recibo.nRec = u"%1%2"_s.arg(cUFCabecalho, 2, 10, QChar(u'0')).arg(++contadorRec, 13, 10, QChar(u'0'));
    for (qsizetype i = 0; i < documentos.size(); ++i) {
        QByteArray protocolo;
        // Documents are judged one by one, and a refused one does not stop the batch, which is
        // answered with 103 all the same. Since each is registered at once, a repeated MDFe in the
        // same batch meets the first as a duplicate.
        const auto res = Autorizar(documentos[i], trechos.value(i), protocolo);
        recibo.chaves << Atributo(Filho(documentos[i], "infMDFe"), "Id").mid(4);
        recibo.rejeicoes << res;
    }
    recibos.insert(recibo.nRec, recibo);
    r.cStat = 103;
    r.xMotivo = u"Arquivo recebido com sucesso"_s;
    const QByteArray xml = "<retEnviMDFe xmlns=\"" + kNs + "\" versao=\"3.00\"><tpAmb>"
        + QByteArray::number(opcoes.Ambiente) + "</tpAmb><cUF>" + QByteArray::number(cUFCabecalho) + "</cUF><verAplic>"
        + kVerAplic + "</verAplic><cStat>103</cStat><xMotivo>" + Escapa(r.xMotivo) + "</xMotivo><infRec><nRec>"
        + recibo.nRec.toUtf8() + "</nRec><dhRecbto>" + Agora().toUtf8()
        + "</dhRecbto><tMed>1</tMed></infRec></retEnviMDFe>";
    ConfereResposta(xml, Schema(u"retEnviMDFe"_s));
    return xml;
}

QByteArray TSefazMDFeFalsa::Private::RetRecepcao(TRequisicaoSefaz &r, xmlNode *raiz)
{
    r.ErrosSchema = ErrosXsd(r.Xml, Schema(u"consReciMDFe"_s));
    const QString nRec = Texto(Filho(raiz, "nRec"));
    int cStat = 104;
    QString xMotivo = u"Lote processado"_s;
    QByteArray protocolos;
    const auto it = recibos.constFind(nRec);
    if (!r.ErrosSchema.isEmpty()) {
        cStat = 215;
        xMotivo = u"Rejeição: Falha no schema XML"_s;
    } else if (auto rej = TomaRejeicao(r.Servico)) {
        std::tie(cStat, xMotivo) = *rej;
    } else if (it == recibos.cend()) {
        cStat = 106;
        xMotivo = u"Lote não localizado"_s;
    } else if (dono->ConsultasEmProcessamento > 0) {
        // Counts down only for a receipt that exists: with 2 set, two queries get 105 and the
        // third gets 104 with the protocols.
        --dono->ConsultasEmProcessamento;
        cStat = 105;
        xMotivo = u"Lote em processamento"_s;
    } else {
        // Keys without a registered manifest add no protocol, so 104 can come back with fewer
        // protocols than the batch had documents.
        for (const QString &chave : it->chaves)
            if (const auto m = manifestos.constFind(chave); m != manifestos.cend())
                protocolos += m->ProtMDFe;
    }
    r.cStat = cStat;
    r.xMotivo = xMotivo;
    const QByteArray xml = "<retConsReciMDFe xmlns=\"" + kNs + "\" versao=\"3.00\"><tpAmb>"
        + QByteArray::number(opcoes.Ambiente) + "</tpAmb><verAplic>" + kVerAplic + "</verAplic><nRec>" + Escapa(nRec)
        + "</nRec><cStat>" + QByteArray::number(cStat) + "</cStat><xMotivo>" + Escapa(xMotivo) + "</xMotivo><cUF>"
        + nRec.left(2).toUtf8() + "</cUF>" + protocolos + "</retConsReciMDFe>";
    ConfereResposta(xml, Schema(u"retConsReciMDFe"_s));
    return xml;
}

QByteArray TSefazMDFeFalsa::Private::Consulta(TRequisicaoSefaz &r, xmlNode *raiz, int cUFCabecalho)
{
    r.ErrosSchema = ErrosXsd(r.Xml, Schema(u"consSitMDFe"_s));
    const QString chave = Texto(Filho(raiz, "chMDFe"));
    int cStat = 0;
    QString xMotivo;
    // Looked up before the checks, so it can point to a manifest even when the query is refused;
    // the test further down that adds the protocol depends on telling these cases apart.
    const auto it = manifestos.constFind(chave);
    if (!r.ErrosSchema.isEmpty()) {
        cStat = 215;
        xMotivo = u"Rejeição: Falha no schema XML"_s;
    } else if (chave.left(2).toInt() != cUFCabecalho) {
        // The first two digits of a key are the state's code, so a key starting with 35 has to be
        // asked for under cUF 35.
        cStat = 226;
        xMotivo = u"Rejeição: Código da UF do cabeçalho diverge da UF da chave de acesso"_s;
    } else if (Texto(Filho(raiz, "tpAmb")).toInt() != opcoes.Ambiente) {
        cStat = 252;
        xMotivo = u"Rejeição: Ambiente informado diverge do Ambiente de recebimento"_s;
    } else if (auto rej = TomaRejeicao(r.Servico)) {
        std::tie(cStat, xMotivo) = *rej;
    } else if (it == manifestos.cend()) {
        cStat = 217;
        xMotivo = u"Rejeição: MDF-e não consta na base de dados da SEFAZ"_s;
    } else {
        // The answer carries the manifest's present status, so after a cancellation the query
        // itself returns 101 rather than 100.
        cStat = it->cStat;
        static const QMap<int, QString> motivos = {{100, u"Autorizado o uso do MDF-e"_s},
                                                   {110, u"Uso Denegado"_s},
                                                   {101, u"Cancelamento de MDF-e homologado"_s},
                                                   {132, u"Encerramento de MDF-e homologado"_s}};
        xMotivo = motivos.value(cStat);
    }
    r.cStat = cStat;
    r.xMotivo = xMotivo;
    QByteArray corpo = "<retConsSitMDFe xmlns=\"" + kNs + "\" versao=\"3.00\"><tpAmb>"
        + QByteArray::number(opcoes.Ambiente) + "</tpAmb><verAplic>" + kVerAplic + "</verAplic><cStat>"
        + QByteArray::number(cStat) + "</cStat><xMotivo>" + Escapa(xMotivo) + "</xMotivo><cUF>"
        + QByteArray::number(cUFCabecalho) + "</cUF>";
    QByteArray eventos;
    // Equal codes mean the query was answered from the manifest. If a queued rejection gives 999
    // for a manifest at 100, the codes differ and neither protocol nor events go out.
    if (it != manifestos.cend() && cStat == it->cStat) {
        corpo += it->ProtMDFe;
        for (const TEventoSefaz &e : it->Eventos) {
            eventos += e.ProcEvento;
            ConfereResposta(e.ProcEvento, Schema(u"procEventoMDFe"_s));
        }
    }
    // The schema admits one child in protMDFe and in each procEventoMDFe: the answer is checked
    // without the events and the protocol's signature.
    ConfereResposta(SemAssinaturas(corpo) + "</retConsSitMDFe>", Schema(u"retConsSitMDFe"_s));
    // The signed text is what the client receives; the copy without signatures served only for the
    // check. Events follow the protocol, in the order they are stored in the manifest.
    return corpo + eventos + "</retConsSitMDFe>";
}
