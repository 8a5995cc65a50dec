/*
 * Hands a finished display list to the registered preview or printer; an output with no handler
 * writes a numbered PDF and keeps the list instead. The policy, the folder and the kept outputs
 * live in one state for the whole process.
 */
#include "report/SaidaRelatorio.h"

#include "report/PdfRelatorio.h"
#include "util/PastaBase.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

namespace {

struct EstadoSaidaRelatorio
{
    TPoliticaSaidaRelatorio politica;
    QString pasta;
    std::vector<TSaidaGuardada> saidas;
};

EstadoSaidaRelatorio &Estado()
{
    static EstadoSaidaRelatorio estado;
    return estado;
}

void GuardaSaida(const TListaExibicao &lista, bool impressao, const TOpcoesImpressao &opcoes)
{
    auto &saidas = Estado().saidas;
    // The number is the count of kept outputs plus one, so the first is relatorio-0001.pdf and
    // clearing the list starts the numbering again.
    const QString nome = u"relatorio-%1.pdf"_s.arg(int(saidas.size()) + 1, 4, 10, QChar(u'0'));
    const QString arquivo = GravaPdfRelatorioArquivo(lista, QDir(PastaSaidaRelatorio()).filePath(nome));
    // Reached only once the PDF is written; a write that throws keeps nothing.
    saidas.push_back({lista, arquivo, impressao, opcoes});
}

} // namespace

void RegistraPoliticaSaidaRelatorio(TPoliticaSaidaRelatorio politica)
{
    Estado().politica = std::move(politica);
}

void VisualizaRelatorio(const TListaExibicao &lista)
{
    // A copy, so the handler stays alive if it registers another policy while it runs.
    const auto visualiza = Estado().politica.visualiza;
    if (visualiza)
        visualiza(lista);
    else
        GuardaSaida(lista, false, {});
}

void ImprimeRelatorio(const TListaExibicao &lista, const TOpcoesImpressao &opcoes)
{
    const auto imprime = Estado().politica.imprime;
    if (imprime)
        imprime(lista, opcoes);
    else
        GuardaSaida(lista, true, opcoes);
}

void DefinePastaSaidaRelatorio(const QString &pasta)
{
    Estado().pasta = pasta;
}

QString PastaSaidaRelatorio()
{
    return Estado().pasta.isEmpty() ? QDir(PastaBase()).filePath(u"relatorios"_s) : Estado().pasta;
}

const std::vector<TSaidaGuardada> &SaidasGuardadas()
{
    return Estado().saidas;
}

void LimpaSaidasGuardadas()
{
    Estado().saidas.clear();
}
