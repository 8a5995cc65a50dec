/*
 * Draws a display list as a PDF, either to a device the caller gives or to a file. The file route
 * settles the path and its folder, has the other route build the whole PDF in memory, and only
 * then writes it, so a failure while drawing does not touch the target file.
 */
#include "report/PdfRelatorio.h"

#include "Exception.h"
#include "report/PinturaRelatorio.h"
#include "util/GravacaoArquivo.h"
#include "util/PastaBase.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

using namespace Qt::Literals::StringLiterals;

namespace {

// The ampersand must go first: done last, it would turn the "&lt;" just written into "&amp;lt;".
QString EscapaXmpRelatorio(QString texto)
{
    return texto.replace(u'&', u"&amp;"_s).replace(u'<', u"&lt;"_s).replace(u'>', u"&gt;"_s).replace(u'"', u"&quot;"_s);
}

QByteArray XmpRelatorio(const TListaExibicao &lista)
{
    // Both texts go into a single arg call, so a title that contains "%2" is not filled in with
    // the keywords.
    const QString xmp = uR"(<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?>
<x:xmpmeta xmlns:x="adobe:ns:meta/">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:pdf="http://ns.adobe.com/pdf/1.3/">
   <dc:title><rdf:Alt><rdf:li xml:lang="x-default">%1</rdf:li></rdf:Alt></dc:title>
   <pdf:Keywords>%2</pdf:Keywords>
   <pdf:Producer>Pandrivel MDF-e</pdf:Producer>
  </rdf:Description>
 </rdf:RDF>
</x:xmpmeta>
<?xpacket end="w"?>)"_s.arg(EscapaXmpRelatorio(lista.titulo), EscapaXmpRelatorio(lista.palavrasChave));
    return xmp.toUtf8();
}

// The margins are zero because the items' positions already include them.
QPageLayout LayoutPaginaRelatorio(const TPaginaExibicao &pagina)
{
    return QPageLayout(QPageSize(QPageSize::A4),
                       pagina.paisagem ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

} // namespace

void GravaPdfRelatorio(const TListaExibicao &lista, QIODevice &destino)
{
    QPdfWriter pdf(&destino);
    pdf.setPdfVersion(QPagedPaintDevice::PdfVersion_1_6);
    pdf.setResolution(600);
    pdf.setTitle(lista.titulo);
    pdf.setCreator(u"Pandrivel MDF-e"_s);
    pdf.setDocumentXmpMetadata(XmpRelatorio(lista));
    // Set before the painter begins, since that opens the first page.
    if (!lista.paginas.empty())
        pdf.setPageLayout(LayoutPaginaRelatorio(lista.paginas.front()));
    QPainter painter;
    if (!painter.begin(&pdf))
        throw Exception(u"Erro ao gerar PDF."_s);
    for (std::size_t i = 0; i < lista.paginas.size(); ++i) {
        if (i > 0) {
            // A layout applies to pages opened after it, so it comes before newPage; this lets
            // portrait and landscape reports share a job.
            pdf.setPageLayout(LayoutPaginaRelatorio(lista.paginas[i]));
            pdf.newPage();
        }
        DesenhaPaginaRelatorio(painter, lista.paginas[i]);
    }
    if (!painter.end())
        throw Exception(u"Erro ao gerar PDF."_s);
}

QString GravaPdfRelatorioArquivo(const TListaExibicao &lista, const QString &arquivo)
{
    const QString nome = arquivo.trimmed();
    if (nome.isEmpty())
        throw Exception(u"Erro ao gerar PDF. Arquivo não informado"_s);
    QFileInfo info(nome);
    // A relative name is taken from PastaBase, not from the process's current folder.
    if (info.isRelative())
        info = QFileInfo(QDir(PastaBase()).filePath(nome));
    const QString pasta = info.absolutePath();
    // An empty reason means the folder is ready.
    if (const QString motivo = CriaPastaGravacao(pasta, PapelDaPasta::DeDocumentos); !motivo.isEmpty())
        throw Exception(u"Erro ao gerar PDF. Diretório: %1 não pode ser criado\n"_s.arg(pasta)
                        + MensagemPastaNaoCriada(pasta, motivo));
    QByteArray pdf;
    QBuffer saida(&pdf);
    saida.open(QIODevice::WriteOnly);
    GravaPdfRelatorio(lista, saida);
    try {
        GravaArquivo(info.absoluteFilePath(), pdf);
    } catch (const EArquivoNaoGravado &e) {
        // Rethrown with the PDF message in front, so callers see the same kind of error for each
        // failure here.
        throw Exception(u"Erro ao gerar PDF. "_s + e.Message());
    }
    return info.absoluteFilePath();
}
