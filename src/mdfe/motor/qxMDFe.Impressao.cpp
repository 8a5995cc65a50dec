// Printing, e-mail and closure-event files of an authorised manifest.
#include "motor/qxMDFe.h"

#include "Controller.MdfeXml.h"
#include "DTO.EmitenteDFe.h"
#include "DTO.MdfeConfiguracao.h"
#include "DTO.MdfeXml.h"
#include "TextoExcecao.h"
#include "servicos/ROZaZEDo.EventoMDFe.h"
#include "servicos/ROZaZEDo.Manifestos.h"
#include "servicos/ROZaZEDoWebServices.h"
#include "util/GravacaoArquivo.h"
#include "util/TextoArquivo.h"
#include "zcnConversao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString NaoTransmitidoImpressao = u"MDFe ainda não foi transmitido."_s;

// The key of the manifest's XML-status row; empty when it was never transmitted.
QString ChaveTransmitidaImpressao(int CodMdfe)
{
    // A null row and one whose key is not positive both count as never transmitted. A row with a
    // blank Idmdfe also yields an empty string, so callers need only test isEmpty().
    const std::unique_ptr<TMdfeXml> linha = ControllerMdfeXml::Obter(CodMdfe);
    if (!linha || linha->Codxmlmdfe <= 0)
        return {};
    return linha->Idmdfe.trimmed();
}

// Reads the status row anew. With no row the result is empty and matches neither status compared
// in Imprimir, so both flags there come out false.
QString StatusImpressao(int CodMdfe)
{
    const std::unique_ptr<TMdfeXml> linha = ControllerMdfeXml::Obter(CodMdfe);
    return linha ? linha->Status.trimmed() : QString();
}

// The content of the first element of that local name (any prefix, any letter case), up to
// its first closing tag, or its last one for an element that holds others of its name.
QString ConteudoElementoImpressao(const QString &xml, const QString &nome, bool ateOUltimo = false)
{
    // The name is escaped to be matched literally, and attributes must follow whitespace, so
    // asking for "tpEvento" does not stop at a longer name that begins with it.
    const QRegularExpression abre(u"<(?:[A-Za-z_][\\w.-]*:)?%1(?:\\s[^>]*)?>"_s.arg(QRegularExpression::escape(nome)),
                                  QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression fecha(u"</(?:[A-Za-z_][\\w.-]*:)?%1\\s*>"_s.arg(QRegularExpression::escape(nome)),
                                   QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch a = abre.match(xml);
    if (!a.hasMatch())
        return {};
    // Stays -1 when no closing tag follows the opening one, and the result is then empty instead
    // of the rest of the text. With ateOUltimo the loop runs on and keeps overwriting this
    // position, which leaves the last closing tag.
    qsizetype fim = -1;
    for (auto it = fecha.globalMatch(xml, a.capturedEnd()); it.hasNext();) {
        fim = it.next().capturedStart();
        if (!ateOUltimo)
            break;
    }
    return fim < 0 ? QString() : xml.mid(a.capturedEnd(), fim - a.capturedEnd());
}

} // namespace

// Returns false with the reason in Mensagem both for a manifest that was never transmitted and for
// an exception on the way; no std::exception reaches the caller.
bool TqxMDFe::Imprimir(int CodMdfe, QString &Mensagem)
{
    Mensagem.clear();
    const QString chave = ChaveTransmitidaImpressao(CodMdfe);
    if (chave.isEmpty()) {
        Mensagem = NaoTransmitidoImpressao;
        return false;
    }
    try {
        LimparComponente();
        CarregarXmlMdfe(chave);
        // The print component may be absent, in which case only the flags are skipped. Both are
        // assigned on every print, so the state of a manifest printed earlier does not carry over
        // to this one.
        if (TROZaZEDoDAMDFeClass *damdfe = Componente().DAMDFE()) {
            const QString status = StatusImpressao(CodMdfe);
            damdfe->Encerrado = status.compare(u"Encerrado"_s, Qt::CaseInsensitive) == 0;
            damdfe->Cancelada = status.compare(u"Cancelado"_s, Qt::CaseInsensitive) == 0;
        }
        Componente().Manifestos().Imprimir();
        return true;
    } catch (const std::exception &e) {
        Mensagem = TextoDaExcecao(e);
        return false;
    }
}

// Mensagem is filled on success as well as on failure, so the return value alone tells them apart.
bool TqxMDFe::EnviarEmail(int CodMdfe, const QString &EmailDestino, const QString &ComplementoMensagem,
                          QString &Mensagem)
{
    Mensagem.clear();
    const QString chave = ChaveTransmitidaImpressao(CodMdfe);
    if (chave.isEmpty()) {
        Mensagem = NaoTransmitidoImpressao;
        return false;
    }
    try {
        // The message is sent from Items(0) further down, so the component has to be emptied
        // before this manifest is loaded; a leftover one could otherwise hold the first position.
        LimparComponente();
        CarregarXmlMdfe(chave);
        QStringList corpo;
        if (FConfig) {
            QString texto = FConfig->Emailmensagem;
            // Line ends are unified first so that the split leaves no stray carriage return:
            // "a\r\nb" gives the two lines "a" and "b". An empty text is not split, because that
            // would give one blank line instead of none.
            texto.replace(u"\r\n"_s, u"\n"_s);
            if (!texto.isEmpty())
                corpo = texto.split(u'\n');
        }
        if (!ComplementoMensagem.trimmed().isEmpty())
            corpo << ComplementoMensagem;
        const QString assunto = FConfig ? FConfig->Emailassunto : QString();
        Componente().Manifestos().Items(0).EnviarEmail(EmailDestino, assunto, corpo, true, {}, {}, {}, true, {});
        Mensagem = u"Email enviado com sucesso."_s;
        return true;
    } catch (const std::exception &e) {
        Mensagem = TextoDaExcecao(e);
        return false;
    }
}

QString TqxMDFe::CaminhoXmlEncerramento(const QString &Chave) const
{
    // The event id is the type, the manifest key and the two-digit sequence, in that order.
    // ObterXmlEncerramento builds its id from the same three pieces, and both must agree for the
    // file to be found and accepted.
    return CaminhoXmlEvento(Chave, u"110112"_s + Chave + u"01"_s);
}

// Walks the answer block by block and returns the first one whose tpEvento is 110112, or an empty
// string when none is. The root tag is written anew with the given version and namespace, so the
// block can stand as a document of its own outside the answer.
QString TqxMDFe::ExtrairProcEventoEncerramento(const QString &RetWS, const QString &Versao)
{
    const QString abre = u"<procEventoMDFe"_s;
    const QString fecha = u"</procEventoMDFe>"_s;
    qsizetype inicio = RetWS.indexOf(abre);
    while (inicio >= 0) {
        const qsizetype fim = RetWS.indexOf(fecha, inicio);
        // A block without its closing tag ends the search, since nothing after it can be
        // delimited.
        if (fim < 0)
            break;
        const QString bloco = RetWS.mid(inicio, fim + fecha.size() - inicio);
        if (ConteudoElementoImpressao(bloco, u"tpEvento"_s).trimmed() == u"110112"_s)
            return u"<procEventoMDFe versao=\"%1\" xmlns=\"%2\">"_s.arg(Versao, kNamespaceMDFe)
                + ConteudoElementoImpressao(bloco, u"procEventoMDFe"_s, true) + fecha;
        inicio = RetWS.indexOf(abre, fim + fecha.size());
    }
    return {};
}

// Tries the local file first and asks the authority only when that file is not accepted. On
// success Conteudo holds the bytes that passed the check. On failure Chave and Arquivo may already
// be filled, so callers must go by the return value.
bool TqxMDFe::ObterXmlEncerramento(int CodMdfe, QString &Chave, QString &Arquivo, QByteArray &Conteudo,
                                   QString &Mensagem)
{
    Chave.clear();
    Arquivo.clear();
    Conteudo.clear();
    Mensagem.clear();
    Chave = ChaveTransmitidaImpressao(CodMdfe);
    if (Chave.isEmpty()) {
        Mensagem = NaoTransmitidoImpressao;
        return false;
    }
    const QString id = TipoEventoToStr(teEncerramento) + Chave + u"01"_s;
    try {
        Arquivo = CaminhoXmlEncerramento(Chave);
        // The file stands only as the authority's registration of this closure; otherwise the
        // authority's own takes its place.
        QString motivo;
        if (RegistroNoArquivo(Chave, id, motivo, &Conteudo))
            return true;
        // The certificate is asked for only here, so a closure already held in a valid local file
        // is obtained without one.
        if (!CertificadoDoAutor(Chave, Mensagem))
            return false;
        LimparComponente();
        TMDFeConsulta &consulta = Componente().WebServices().Consulta();
        consulta.SetMDFeChave(Chave);
        consulta.Executar();
        // The final 1 is the event sequence, the same one that ends the id as "01".
        const std::optional<TEventoRegistrado> registrado = EventoRegistrado(consulta.RetWS, Chave, teEncerramento, 1);
        if (!registrado) {
            Mensagem = u"A SEFAZ não tem evento de encerramento registrado para este MDFe."_s;
            if (!motivo.isEmpty())
                Mensagem += u"\r\nO arquivo \"%1\" não vale como o XML do encerramento: %2."_s.arg(Arquivo, motivo);
            return false;
        }
        // A failed write is caught apart from the rest because the closure does exist at the
        // authority by then; the outer message would wrongly suggest that it could not be
        // obtained.
        try {
            GravarXmlEvento(Arquivo, registrado->Xml);
        } catch (const EArquivoNaoGravado &e) {
            Mensagem = u"O encerramento está registrado na SEFAZ, mas o XML dele não foi gravado neste computador: "_s
                + e.Message();
            return false;
        }
        // What was written, read back as any file of it is.
        if (!RegistroNoArquivo(Chave, id, motivo, &Conteudo))
            throw Exception(u"o XML gravado em \"%1\" não pôde ser lido de volta: %2."_s.arg(Arquivo, motivo));
        return true;
    } catch (const std::exception &e) {
        // The reads above are given this buffer to fill, so it is emptied lest a failure hand out
        // bytes.
        Conteudo.clear();
        Mensagem = u"Não foi possível obter o XML do encerramento na SEFAZ: "_s + TextoFalhaConsulta(e);
        return false;
    }
}

bool TqxMDFe::SalvarXmlEncerramento(int CodMdfe, const QString &PastaDestino, QString &Mensagem)
{
    QString chave, arquivo;
    QByteArray conteudo;
    if (!ObterXmlEncerramento(CodMdfe, chave, arquivo, conteudo, Mensagem))
        return false;
    try {
        QString pasta = PastaDestino;
        if (!pasta.endsWith(u'/'))
            pasta += u'/';
        const QString destino = pasta + QFileInfo(arquivo).fileName();
        // The bytes read as the closure's record, never the path again; a link or FIFO in the
        // copy's place is replaced, never written through.
        if (QFileInfo(destino).absoluteFilePath() != QFileInfo(arquivo).absoluteFilePath()) {
            OpcoesGravacao opcoes;
            opcoes.substituiNaoComum = true;
            GravaArquivo(destino, conteudo, opcoes);
        }
        // Also reached when the destination is the very file the engine keeps. Nothing is copied
        // then, and the message still names where the XML is.
        Mensagem = u"XML do encerramento salvo em \"%1\"."_s.arg(destino);
        return true;
    } catch (const std::exception &e) {
        Mensagem = u"Não foi possível salvar o XML do encerramento: "_s + TextoDaExcecao(e);
        return false;
    }
}

bool TqxMDFe::ImprimirEncerramento(int CodMdfe, QString &Mensagem)
{
    QString chave, arquivo;
    QByteArray conteudo;
    if (!ObterXmlEncerramento(CodMdfe, chave, arquivo, conteudo, Mensagem))
        return false;
    try {
        LimparComponente();
        // The manifest is loaded only if its file exists; without it the event is still read and
        // printed on its own.
        if (QFileInfo::exists(CaminhoXmlMdfe(chave)))
            CarregarXmlMdfe(chave);
        // Parses the bytes ObterXmlEncerramento has checked instead of opening the path again, so
        // what is printed is what was checked.
        if (!Componente().EventoMDFe().LerXMLFromString(DecodificaTextoArquivo(conteudo))) {
            Mensagem = u"XML do encerramento inválido em \"%1\"."_s.arg(arquivo);
            return false;
        }
        Componente().ImprimirEvento();
        return true;
    } catch (const std::exception &e) {
        Mensagem = TextoDaExcecao(e);
        return false;
    }
}

bool TqxMDFe::ConsultaNaoEncerrados(const QString &CnpjCpf, QString &Mensagem, QStringList &Chaves)
{
    Chaves.clear();
    Mensagem.clear();
    // Keeps ASCII digits only, so "00.000.000/0001-00" becomes "00000000000100".
    const auto digitos = [](const QString &texto) {
        QString r;
        for (QChar c : texto)
            if (c >= u'0' && c <= u'9')
                r += c;
        return r;
    };
    try {
        QString documento = digitos(CnpjCpf);
        // A document without any digit counts as not given, and the issuer's own is used if an
        // issuer is loaded.
        if (documento.isEmpty() && FEmit)
            documento = digitos(FEmit->Cnpjcpf);
        // The register's certificate, whatever an earlier request of this engine was asked with.
        if (!VerificarCertificado(0, Mensagem))
            return false;
        Componente().WebServices().ConsultaMDFeNaoEnc(documento);
        const TMDFeConsultaMDFeNaoEnc &consulta = Componente().WebServices().ConsMDFeNaoEnc();
        // The authority's text is handed over on success too. True with an empty Chaves means that
        // the query ran and listed no manifest.
        Mensagem = consulta.xMotivo;
        for (const TRetInfMDFeCollectionItem &item : consulta.InfMDFe())
            Chaves << item.chMDFe;
        return true;
    } catch (const std::exception &e) {
        Mensagem = TextoFalhaConsulta(e);
        return false;
    }
}
