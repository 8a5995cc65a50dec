/*
 * Gives fiscal-document components their common services: it fills the signing and transport
 * facade from the configuration, saves XML files, sends mail, logs and raises errors, and resolves
 * service addresses and schema files. An address look-up parses the configured list once, walks
 * its sections from one to the next until an address turns up, then lets a matching schema file
 * decide the version. Versions go in and out by reference, and 0 means that no version was found.
 * Errors pass through the log handler, which may absorb some of them, so a method that raises can
 * also return normally. Inicializar must run before anything that reads the configuration.
 */
#include "REZaVOv.h"

#include "REZaVOvUtil.h"
#include "ZORoConversao.h"
#include "util/GravacaoArquivo.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <set>

using namespace Qt::StringLiterals;

namespace {
// Two fixed decimals, so 4 becomes "4.00" and 3.1 becomes "3.10". Address keys and schema file
// names are both matched against this form.
QString VersaoTexto(double versao)
{
    return QString::number(versao, 'f', 2);
}
} // namespace

// m_configuracoes stays null until Inicializar, and Configuracoes() dereferences it without a
// check.
TREZaVOv::TREZaVOv() = default;
TREZaVOv::~TREZaVOv() = default;

// A derived component overrides this to supply its own configuration; Inicializar takes ownership
// of the result.
std::unique_ptr<TConfiguracoes> TREZaVOv::CreateConfiguracoes()
{
    return TConfiguracoes::Nova(this);
}

void TREZaVOv::Inicializar()
{
    // Replaces any earlier configuration, so references obtained from the old one dangle after a
    // second call.
    m_configuracoes = CreateConfiguracoes();
    const TConfiguracoes &c = *m_configuracoes;
    // The facade also raises the framework's exceptions, so callers see one family.
    m_ssl.SetLancadorErro([](TDFeSSL::TErro tipo, const QString &m) {
        // The missing private key keeps an exception type of its own, so callers can tell it from
        // other facade errors.
        if (tipo == TDFeSSL::TErro::SemChavePrivada)
            throw EREZaVOvExceptionNoPrivateKey(m);
        throw EREZaVOvException(m);
    });
    m_ssl.SetURLPFX(c.Certificados().URLPFX());
    m_ssl.SetArquivoPFX(c.Certificados().ArquivoPFX());
    m_ssl.SetDadosPFX(c.Certificados().DadosPFX());
    // Virtual: the base gives an empty text, and a derived component's value is reached only
    // because this runs after construction.
    m_ssl.NameSpaceURI = GetNameSpaceURI();
    m_ssl.SetNumeroSerie(c.Certificados().NumeroSerie());
    m_ssl.SetSenha(c.Certificados().Senha());
    m_ssl.ProxyHost = c.WebServices().ProxyHost();
    m_ssl.ProxyPort = c.WebServices().ProxyPort();
    m_ssl.ProxyUser = c.WebServices().ProxyUser();
    m_ssl.ProxyPass = c.WebServices().ProxyPass();
    m_ssl.TimeOut = c.WebServices().TimeOut();
    m_ssl.TimeOutPorThread = c.WebServices().TimeOutPorThread();
    m_ssl.SSLType = c.WebServices().SSLType();
    m_ssl.SSLCryptLib = c.Geral().SSLCryptLib();
    m_ssl.SSLHttpLib = c.Geral().SSLHttpLib();
    m_ssl.SSLXmlSignLib = c.Geral().SSLXmlSignLib();
    // The parsed address list belonged to the previous configuration; clearing the flag makes the
    // next LerParamsIni parse again.
    m_iniCarregado = false;
}

// With an empty message or no handler, tratado ends false, which callers read as "not absorbed, so
// throw".
void TREZaVOv::FazerLog(const QString &msg, bool &tratado)
{
    tratado = false;
    if (!msg.isEmpty() && OnGerarLog)
        OnGerarLog(msg, tratado);
}

// Returns normally when the log handler sets tratado, so a caller needs its own exit after the
// call, as Gravar has with its return false.
void TREZaVOv::GerarException(const QString &msg, const std::exception *e)
{
    QString texto = msg;
    if (e) {
        // The framework's exceptions carry their text as a QString; for others, what() is decoded
        // as UTF-8.
        const auto *nosso = dynamic_cast<const Exception *>(e);
        const QString daExcecao = nosso ? nosso->Message() : QString::fromUtf8(e->what());
        // With both texts the message comes first, for example "Erro ao salvar.", then a line
        // break and the exception's text.
        texto = msg.isEmpty() ? daExcecao : msg + u"\r\n"_s + daExcecao;
    }
    bool tratado = false;
    FazerLog(u"ERRO: "_s + texto, tratado);
    if (!tratado)
        throw EREZaVOvException(texto);
}

bool TREZaVOv::Gravar(const QString &nomeArquivo, const QString &conteudoXML, const QString &aPath,
                      [[maybe_unused]] bool conteudoEhUTF8, bool nomeDeResposta)
{
    try {
        const QFileInfo info(nomeArquivo.trimmed());
        // Catches blank names and names that end in a separator, such as "pasta/".
        if (info.fileName().isEmpty())
            throw EREZaVOvException(u"Nome de arquivo não informado"_s);
        // For ordinary names only a whole ".." component is refused, so "a..b.xml" passes and
        // "../b.xml" does not. A name from an answer is refused for any separator or any "..", so
        // "a..b.xml" fails there.
        const bool comSeparador = nomeArquivo.contains(u'/') || nomeArquivo.contains(u'\\');
        if (nomeArquivo.split(QRegularExpression(u"[/\\\\]"_s)).contains(u".."_s)
            || (nomeDeResposta && (comSeparador || nomeArquivo.contains(u".."_s))))
            throw EREZaVOvException(u"Nome de arquivo inválido: %1"_s.arg(nomeArquivo));

        // QFileInfo::path() gives "." for a bare name, which would hide aPath and PathSalvar;
        // hence the test for a slash first.
        QString pasta = nomeArquivo.contains(u'/') ? info.path() : QString();
        if (pasta.isEmpty())
            pasta = aPath.trimmed();
        if (pasta.isEmpty())
            pasta = Configuracoes().Arquivos().PathSalvar();

        QString conteudo = conteudoXML;
        conteudo.remove(u"<-><->"_s);
        // Flagged or not, the text travels as UTF-8: a declaration of another kind is replaced,
        // never left behind the new one.
        conteudo = XmlComDeclaracaoUtf8(conteudo);
        const QString caminho = QDir(pasta).filePath(info.fileName());
        // A folder that can't be made raises the same exception as a failed write, so both reach
        // the handler that always rethrows.
        if (const QString motivo = CriaPastaGravacao(pasta, PapelDaPasta::DeDocumentos); !motivo.isEmpty())
            throw EArquivoNaoGravado(MensagemArquivoNaoGravado(caminho, motivo));
        // A document is a file of its own: a link or FIFO in its place is replaced, never written
        // through.
        OpcoesGravacao opcoes;
        opcoes.substituiNaoComum = true;
        GravaArquivo(caminho, conteudo.toUtf8(), opcoes);
        return true;
    } catch (const EArquivoNaoGravado &e) {
        // A file not written fails the action whatever the log handler says.
        bool tratado = false;
        // Handlers are tried in order, so this one stays ahead of the general ones, which return
        // false once the log handler absorbs the error.
        FazerLog(u"ERRO: "_s + e.Message(), tratado);
        throw;
    } catch (const EREZaVOvException &e) {
        bool tratado = false;
        FazerLog(u"ERRO: "_s + e.Message(), tratado);
        // The bare throw keeps the exception's own type, which going through GerarException would
        // replace.
        if (!tratado)
            throw;
        return false;
    } catch (const std::exception &e) {
        // A throw from here leaves Gravar without entering the sibling handlers, so the error is
        // logged once.
        GerarException(u"Erro ao salvar."_s, &e);
        return false;
    }
}

void TREZaVOv::EnviarEmail(const QString &sPara, const QString &sAssunto, const QStringList &sMensagem,
                           const QStringList &sCC, const QStringList &anexos, const QByteArray &streamNFe,
                           const QString &nomeArq, const QStringList &sReplyTo, const QStringList &sBCC)
{
    if (!m_mail)
        throw EREZaVOvException(u"Componente ZORoMail não associado"_s);
    // The component is reused between messages, so it is emptied before the new recipients and
    // texts go in.
    m_mail->Clear();
    m_mail->AddAddress(sPara);
    m_mail->SetSubject(sAssunto);
    if (!sMensagem.isEmpty()) {
        const QString corpo = sMensagem.join(u"\r\n"_s);
        static const QRegularExpression marca(u"<[^>]*>"_s);
        m_mail->SetBody(corpo);
        // The plain alternative is the body without its tags: "<p>Nota</p>" becomes "Nota". It
        // works on a copy because remove() edits in place, and a tag split over two lines is
        // matched too.
        m_mail->SetAltBody(QString(corpo).remove(marca));
    }
    m_mail->ClearAttachments();
    // The name decides: without nomeArq the bytes in streamNFe are not attached.
    if (!nomeArq.isEmpty())
        m_mail->AddAttachment(streamNFe, nomeArq);
    for (const QString &a : anexos)
        m_mail->AddAttachmentFile(a);
    for (const QString &e : sCC)
        m_mail->AddCC(e);
    for (const QString &e : sBCC)
        m_mail->AddBCC(e);
    for (const QString &e : sReplyTo)
        m_mail->AddReplyTo(e);
    m_mail->Send();
}

// Passing false parses again, which picks up changes made to Params, but LerParams is called only
// when Params is empty. The flag is set last, so a failure on the way leaves the list marked as
// unread.
void TREZaVOv::LerParamsIni(bool apenasSeNaoLido)
{
    if (apenasSeNaoLido && m_iniCarregado)
        return;
    TWebServicesConf &ws = Configuracoes().WebServices();
    if (ws.Params.isEmpty())
        ws.LerParams();
    m_iniParams = IniFile::FromText(ws.Params.join(u"\n"_s));
    m_iniCarregado = true;
}

// A missing section leaves versao as it came in. Otherwise versao becomes the version of the
// chosen key, or 0 when only the key without a version is left to read.
void TREZaVOv::LerServicoChaveDeParams(const QString &nomeSessao, const QString &nomeServico, double &versao,
                                       QString &url)
{
    url.clear();
    LerParamsIni(true);
    if (!m_iniParams.SectionExists(nomeSessao))
        return;
    const QString prefixo = nomeServico.toUpper() + u'_';
    double achada = 0;
    QString chave = prefixo + VersaoTexto(versao);
    if (!m_iniParams.ReadString(nomeSessao, chave).isEmpty()) {
        achada = versao;
    } else {
        // Without an exact key, takes the highest version not above the one asked for. Asked for
        // 3.50 with keys ending in _2.00, _3.10 and _4.00, it picks 3.10.
        for (const QString &nome : m_iniParams.Keys(nomeSessao)) {
            if (!nome.toUpper().startsWith(prefixo))
                continue;
            bool ok = false;
            const double v = LerNumeroFlexivel(nome.mid(prefixo.size()), &ok);
            if (ok && v > achada && v <= versao) {
                achada = v;
                chave = nome;
            }
        }
    }
    versao = achada;
    url = achada > 0 ? m_iniParams.ReadString(nomeSessao, chave) : m_iniParams.ReadString(nomeSessao, nomeServico);
}

// Builds a section name such as "NFe_SP_H" and follows its "Usar" entries until one section yields
// an address. It throws when the chain breaks, loops or ends without one; versao changes only at
// the end, so each section is searched with the version asked for.
void TREZaVOv::LerServicoDeParams(const QString &modeloDFe, const QString &uf, TZORoTipoAmbiente ambiente,
                                  const QString &nomeServico, double &versao, QString &url, QString &servico,
                                  QString &soapAction)
{
    if (modeloDFe.isEmpty())
        throw EREZaVOvException(u"ModeloDFe não pode ser vazio"_s);
    if (uf.isEmpty())
        throw EREZaVOvException(u"UF não pode ser vazia"_s);
    LerParamsIni(true);
    const QString recurso = Configuracoes().WebServices().ResourceName;
    QString sessao = modeloDFe + u'_' + uf + u'_' + (ambiente == taHomologacao ? u'H' : u'P');

    double trabalho = versao;
    const auto procura = [&] {
        trabalho = versao;
        // Each look-up that finds its section sets the working version; the last one decides.
        const auto umaChave = [&](const QString &secao, QString &destino) {
            double v = versao;
            if (secao.isEmpty() || !m_iniParams.SectionExists(secao)) {
                destino.clear();
                return;
            }
            LerServicoChaveDeParams(secao, nomeServico, v, destino);
            trabalho = v;
        };
        umaChave(sessao, url);
        // The section's "WSDL" and "SoapAction" entries name other sections, in which the same
        // service is looked up.
        umaChave(m_iniParams.ReadString(sessao, u"WSDL"_s), servico);
        umaChave(m_iniParams.ReadString(sessao, u"SoapAction"_s), soapAction);
    };
    procura();
    std::set<QString> visitadas;
    while (url.isEmpty()) {
        // Upper case makes names differing only in case count as one visit. If A uses B and B uses
        // A, the second arrival at A throws instead of looping forever.
        if (!visitadas.insert(sessao.toUpper()).second)
            throw EREZaVOvException(u"Redirecionamento circular detectado: Sessão \"%1\" no arquivo \"%2\""_s
                                        .arg(sessao, recurso));
        if (!m_iniParams.SectionExists(sessao))
            throw EREZaVOvException(u"Sessão \"%1\", não encontrada no arquivo \"%2\""_s.arg(sessao, recurso));
        const QString usar = m_iniParams.ReadString(sessao, u"Usar"_s).trimmed();
        if (usar.isEmpty())
            throw EREZaVOvException(u"URL para o serviço \"%1\" não encontrada na sessão \"%2\" no arquivo \"%3\""_s
                                        .arg(nomeServico, sessao, recurso));
        sessao = usar;
        // Searches all three values again, so servico and soapAction come from the same section as
        // the address.
        procura();
    }
    const QString schema = NomeServicoToNomeSchema(nomeServico);
    if (!schema.isEmpty()) {
        // Starts from the version asked for, not the address's. Asked for 4.00 with an address key
        // at 3.10 and a schema at 4.00, the result is 4.00.
        double v = versao;
        QString arquivo;
        LocalizarArquivoSchema(schema, v, arquivo);
        if (v > 0)
            trabalho = v;
    }
    // Zero means that the deciding look-up had only a key without a version; the caller's version
    // then stays.
    if (trabalho > 0)
        versao = trabalho;
}

void TREZaVOv::LerServicoDeParams(const QString &modeloDFe, const QString &uf, TZORoTipoAmbiente ambiente,
                                  const QString &nomeServico, double &versao, QString &url)
{
    QString servico, soapAction;
    LerServicoDeParams(modeloDFe, uf, ambiente, nomeServico, versao, url, servico, soapAction);
}

// Runs the whole address look-up, so it throws when no address exists, even though only the
// version is returned.
double TREZaVOv::LerVersaoDeParams(const QString &modeloDFe, const QString &uf, TZORoTipoAmbiente ambiente,
                                   const QString &nomeServico, double versaoBase)
{
    double versao = versaoBase;
    QString url;
    LerServicoDeParams(modeloDFe, uf, ambiente, nomeServico, versao, url);
    return versao;
}

QString TREZaVOv::LerURLDeParams(const QString &modeloDFe, const QString &uf, TZORoTipoAmbiente ambiente,
                                 const QString &nomeServico, double versaoBase)
{
    double versao = versaoBase;
    QString url;
    LerServicoDeParams(modeloDFe, uf, ambiente, nomeServico, versao, url);
    return url;
}

// An empty name makes LerServicoDeParams skip the schema step; a derived component overrides this
// to switch it on.
QString TREZaVOv::NomeServicoToNomeSchema(const QString &) const
{
    return {};
}

// "nfe_v4.00.xsd" gives "4.00"; a name without the separator gives an empty text, which
// StrToVersaoSchema turns into 0.
QString TREZaVOv::ExtrairVersaoSchema(const QString &nomeArquivo) const
{
    const qsizetype p = nomeArquivo.indexOf(m_separadorVersao);
    if (p < 0)
        return {};
    const QString resto = nomeArquivo.mid(p + m_separadorVersao.size());
    const qsizetype fim = resto.indexOf(u".xsd"_s);
    return fim < 0 ? resto : resto.left(fim);
}

QString TREZaVOv::VersaoSchemaToStr(double versao) const
{
    return versao <= 0 ? QString() : VersaoTexto(versao);
}

double TREZaVOv::StrToVersaoSchema(const QString &texto) const
{
    bool ok = false;
    const double v = texto.isEmpty() ? 0 : LerNumeroFlexivel(texto, &ok);
    return ok ? v : 0;
}

// An empty name changes nothing. Otherwise arquivo is cleared first and stays empty when no file
// fits.
void TREZaVOv::LocalizarArquivoSchema(const QString &nomeSchema, double &versao, QString &arquivo)
{
    if (nomeSchema.isEmpty())
        return;
    arquivo.clear();
    const QString pasta = Configuracoes().Arquivos().PathSchemas();
    // The listing is kept until the folder setting changes, so files added to the same folder
    // later are not seen. An empty listing is read again on the next call.
    if (pasta != m_pastaSchemas) {
        m_listaDeSchemas.clear();
        m_pastaSchemas = pasta;
    }
    if (m_listaDeSchemas.isEmpty()) {
        m_listaDeSchemas = ArquivosDaPasta(pasta, {u"*.xsd"_s});
        if (m_listaDeSchemas.isEmpty())
            throw EREZaVOvException(u"Nenhum arquivo de Schema encontrado na pasta: \r\n"_s + pasta);
    }
    const QString procurado = versao != 0 ? nomeSchema + m_separadorVersao + VersaoSchemaToStr(versao) + u".xsd"_s
                                          : nomeSchema + u".xsd"_s;
    QString achado;
    for (const QString &nome : std::as_const(m_listaDeSchemas))
        if (nome.compare(procurado, Qt::CaseInsensitive) == 0)
            achado = nome;
    if (achado.isEmpty()) {
        double melhor = 0;
        if (versao > 0) {
            for (const QString &nome : std::as_const(m_listaDeSchemas)) {
                // The separator is part of the prefix, so "cte" does not match "cteOS_v4.00.xsd".
                if (!nome.startsWith(nomeSchema + m_separadorVersao, Qt::CaseInsensitive))
                    continue;
                const double v = StrToVersaoSchema(ExtrairVersaoSchema(nome));
                // Asked for 4.00 with files at 3.10 and 4.01, this keeps 3.10, since a newer
                // schema never stands in for an older one.
                if (v > 0 && v <= versao && v > melhor) {
                    melhor = v;
                    achado = nome;
                }
            }
        }
        versao = melhor;
    }
    if (!achado.isEmpty())
        arquivo = QDir(pasta).filePath(achado);
}

TDateTime TREZaVOv::ObterDataHoraTimeZone(const QString &uf)
{
    const TWebServicesConf &ws = Configuracoes().WebServices();
    // Applied on every call and before the clock is read, so a changed time zone setting takes
    // effect at once.
    AplicaFusoHorario(ws.TimeZoneConf);
    return AgoraNaUF(uf.isEmpty() ? ws.UF() : uf);
}
