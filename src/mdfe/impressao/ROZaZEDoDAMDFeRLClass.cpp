/*
 * Sends manifests and their events to the preview, the printer, a PDF file or a stream. The print
 * methods share one path: choose the manifests or events, build a TRelatorio for each, prepare it
 * into a display list and pass that to Saida or to the PDF writer. A manifest given by the caller
 * takes precedence over the component's list. The event methods take their events from the
 * component and print nothing without one.
 */
#include "impressao/ROZaZEDoDAMDFeRLClass.h"

#include "REZaVOvUtil.h"
#include "impressao/REZaVOvReportFortes.h"
#include "impressao/ROZaZEDoDAEventoRLRetrato.h"
#include "impressao/ROZaZEDoDAMDFeRLRetrato.h"
#include "report/MotorRelatorio.h"
#include "report/PdfRelatorio.h"
#include "report/SaidaRelatorio.h"
#include "servicos/ROZaZEDo.EventoMDFe.h"
#include "servicos/ROZaZEDo.Manifestos.h"

#include <QBuffer>
#include <QFileDevice>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

void EsvaziaStreamDAMDFe(QIODevice &stream)
{
    if (auto *buffer = qobject_cast<QBuffer *>(&stream)) {
        if (!buffer->isOpen())
            buffer->open(QIODevice::ReadWrite);
        // Clearing the bytes does not move the buffer's position, so the seek is needed for the
        // next write to begin at 0.
        buffer->buffer().clear();
        buffer->seek(0);
        return;
    }
    if (!stream.isOpen())
        stream.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // A file that was already open did not pass through the Truncate above, so it is cut here.
    if (auto *arquivo = qobject_cast<QFileDevice *>(&stream))
        arquivo->resize(0);
    // Sequential devices, such as sockets, have no position to go back to.
    if (!stream.isSequential())
        stream.seek(0);
}

std::vector<TMDFe *> TROZaZEDoDAMDFeRL::Manifestos(TMDFe *mdfe) const
{
    // The pointers are borrowed, from the caller or from the component's list; the result is empty
    // when there is neither a manifest nor a component.
    if (mdfe)
        return {mdfe};
    std::vector<TMDFe *> lista;
    if (ROZaZEDo())
        for (int i = 0; i < ROZaZEDo()->Manifestos().Count(); ++i)
            lista.push_back(&ROZaZEDo()->Manifestos().Items(i).MDFe());
    return lista;
}

void TROZaZEDoDAMDFeRL::Saida(const TListaExibicao &lista, TStatusRelatorio &status) const
{
    if (MostraPreview) {
        status.Fecha(); // the preview is modal
        VisualizaRelatorio(lista);
        return;
    }
    TOpcoesImpressao opcoes;
    // Zero copies is a valid setting: printer and copies then keep the defaults of
    // TOpcoesImpressao.
    if (NumCopias() > 0) {
        opcoes.impressora = Impressora;
        opcoes.copias = NumCopias();
    }
    opcoes.mostraSetup = MostraSetup;
    ImprimeRelatorio(lista, opcoes);
}

QString TROZaZEDoDAMDFeRL::ArquivoPdf(const QString &nomePadrao) const
{
    const QString nome = NomeDocumento().isEmpty() ? nomePadrao : NomeDocumento();
    // PathPDF ends with a separator, so the name can follow directly.
    return PathPDF() + nome;
}

void TROZaZEDoDAMDFeRL::ImprimirDAMDFe(TMDFe *mdfe)
{
    const std::vector<TMDFe *> manifestos = Manifestos(mdfe);
    // Checked before the status object exists, so that no window opens when there is nothing to
    // print.
    if (manifestos.empty())
        return;
    TStatusRelatorio status(MostraStatus);
    std::vector<std::unique_ptr<TRelatorio>> relatorios;
    // Plain pointers to the reports owned by relatorios, which must live until PreparaTrabalho
    // returns. Growing the vector moves the owners, not the reports, so the pointers stay valid.
    // All the manifests go out as one job.
    std::vector<TRelatorio *> trabalho;
    for (TMDFe *m : manifestos) {
        relatorios.push_back(CriaDAMDFeRetrato(*m, *this));
        trabalho.push_back(relatorios.back().get());
    }
    Saida(PreparaTrabalho(trabalho), status);
}

void TROZaZEDoDAMDFeRL::ImprimirDAMDFePDF(TMDFe *mdfe)
{
    ArquivoPDF.clear();
    TStatusRelatorio status(MostraStatus);
    for (TMDFe *m : Manifestos(mdfe)) {
        const std::unique_ptr<TRelatorio> relatorio = CriaDAMDFeRetrato(*m, *this);
        // Set before the report is prepared, because the display list is all that the PDF writer
        // receives.
        relatorio->titulo = TituloPdfDAMDFe(*m);
        relatorio->palavrasChave = PalavrasChavePdfDAMDFe(*m);
        const TListaExibicao lista = PreparaRelatorio(*relatorio);
        ArquivoPDF = GravaPdfRelatorioArquivo(lista, ArquivoPdf(ExtrairChaveAcesso(m->infMDFe.Id) + u"-mdfe.pdf"_s));
    }
}

void TROZaZEDoDAMDFeRL::ImprimirDAMDFePDF(QIODevice &stream, TMDFe *mdfe)
{
    TStatusRelatorio status(MostraStatus);
    for (TMDFe *m : Manifestos(mdfe)) {
        const std::unique_ptr<TRelatorio> relatorio = CriaDAMDFeRetrato(*m, *this);
        relatorio->titulo = TituloPdfDAMDFe(*m);
        relatorio->palavrasChave = PalavrasChavePdfDAMDFe(*m);
        const TListaExibicao lista = PreparaRelatorio(*relatorio);
        EsvaziaStreamDAMDFe(stream);
        GravaPdfRelatorio(lista, stream);
    }
}

// Finds the manifest an event refers to by access key, or null when none matches. porDigitos
// compares the keys as ExtrairChaveAcesso extracts them; otherwise the event's key must equal the
// Id without its first four characters. evento must be a valid index of the event list.
TMDFe *TROZaZEDoDAMDFeRL::ManifestoDoEvento(int evento, bool porDigitos) const
{
    if (!ROZaZEDo())
        return nullptr;
    const QString chEvento = ROZaZEDo()->EventoMDFe().Evento().GetItem(evento).InfEvento.chMDFe;
    const QString chave = porDigitos ? ExtrairChaveAcesso(chEvento) : chEvento;
    for (int i = 0; i < ROZaZEDo()->Manifestos().Count(); ++i) {
        TMDFe &m = ROZaZEDo()->Manifestos().Items(i).MDFe();
        const QString id = porDigitos ? ExtrairChaveAcesso(m.infMDFe.Id) : m.infMDFe.Id.mid(4);
        // An empty key is refused, or an event without a key would match a manifest without one.
        if (!chave.isEmpty() && id == chave)
            return &m;
    }
    return nullptr;
}

void TROZaZEDoDAMDFeRL::ImprimirEVENTO(TMDFe *mdfe)
{
    if (!ROZaZEDo())
        return;
    TEventoMDFe &eventos = ROZaZEDo()->EventoMDFe();
    for (int i = 0; i < eventos.Evento().Count(); ++i) {
        TMDFe *manifesto = mdfe ? mdfe : ManifestoDoEvento(i, false);
        // One for each event, since Saida closes it before a preview and the next event needs it
        // again.
        TStatusRelatorio status(MostraStatus);
        const std::unique_ptr<TRelatorio> relatorio = CriaEventoRetrato(eventos.Evento().GetItem(i), manifesto, *this);
        Saida(PreparaRelatorio(*relatorio), status);
    }
}

void TROZaZEDoDAMDFeRL::ImprimirEVENTOPDF(TMDFe *mdfe)
{
    ArquivoPDF.clear();
    if (!ROZaZEDo())
        return;
    TEventoMDFe &eventos = ROZaZEDo()->EventoMDFe();
    const bool semLista = ROZaZEDo()->Manifestos().Count() == 0;
    TStatusRelatorio status(MostraStatus);
    QStringList arquivos;
    for (int i = 0; i < eventos.Evento().Count(); ++i) {
        const TInfEventoCollectionItem &evento = eventos.Evento().GetItem(i);
        // With a manifest given, it goes with every event; with an empty list there is nothing to
        // search and mdfe is null, so the event prints without the manifest sections.
        TMDFe *manifesto = (mdfe || semLista) ? mdfe : ManifestoDoEvento(i, true);
        const std::unique_ptr<TRelatorio> relatorio = CriaEventoRetrato(evento, manifesto, *this);
        relatorio->titulo = TituloPdfEvento(evento);
        relatorio->palavrasChave = PalavrasChavePdfEvento(evento);
        arquivos << GravaPdfRelatorioArquivo(
            PreparaRelatorio(*relatorio),
            ArquivoPdf(ExtrairChaveAcesso(evento.InfEvento.Id) + u"-procEventoMDFe.pdf"_s));
    }
    ArquivoPDF = arquivos.join(u"\r\n"_s);
}

void TROZaZEDoDAMDFeRL::ImprimirEVENTOPDF(QIODevice &stream, TMDFe *mdfe)
{
    if (!ROZaZEDo())
        return;
    TEventoMDFe &eventos = ROZaZEDo()->EventoMDFe();
    const int quantos = eventos.Evento().Count();
    if (quantos == 0)
        return;
    // Pairs of event index and manifest. Without mdfe but with a list, every event is chosen with
    // its own manifest, or null. With mdfe, only the first event of its key is chosen, and event 0
    // without a manifest when none has that key. With neither, event 0 alone.
    std::vector<std::pair<int, TMDFe *>> escolhidos;
    if (!mdfe && ROZaZEDo()->Manifestos().Count() > 0) {
        for (int i = 0; i < quantos; ++i)
            escolhidos.emplace_back(i, ManifestoDoEvento(i, true));
    } else if (mdfe) {
        const QString chave = ExtrairChaveAcesso(mdfe->infMDFe.Id);
        escolhidos.emplace_back(0, nullptr);
        for (int i = 0; i < quantos; ++i)
            if (ExtrairChaveAcesso(eventos.Evento().GetItem(i).InfEvento.chMDFe) == chave) {
                escolhidos.front() = {i, mdfe};
                break;
            }
    } else {
        escolhidos.emplace_back(0, nullptr);
    }
    TStatusRelatorio status(MostraStatus);
    std::vector<std::unique_ptr<TRelatorio>> relatorios;
    std::vector<TRelatorio *> trabalho;
    for (const auto &[i, manifesto] : escolhidos) {
        const TInfEventoCollectionItem &evento = eventos.Evento().GetItem(i);
        relatorios.push_back(CriaEventoRetrato(evento, manifesto, *this));
        relatorios.back()->titulo = TituloPdfEvento(evento);
        relatorios.back()->palavrasChave = PalavrasChavePdfEvento(evento);
        trabalho.push_back(relatorios.back().get());
    }
    if (!stream.isOpen())
        stream.open(QIODevice::WriteOnly);
    // The chosen events are prepared as one job, so the stream receives a single PDF.
    GravaPdfRelatorio(PreparaTrabalho(trabalho), stream);
}
