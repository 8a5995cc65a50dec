#pragma once

#include "report/ListaExibicao.h"

#include <QString>

#include <functional>
#include <vector>

// How a print is printed.
struct TOpcoesImpressao
{
    QString impressora;      // by name; unknown or empty: the default printer
    int copias = 0;          // above 0: that many copies (else the printer's own setting)
    bool mostraSetup = false;
};

// The output policy: the shell registers the modal preview and the printer at start-up.
struct TPoliticaSaidaRelatorio
{
    std::function<void(const TListaExibicao &lista)> visualiza;
    std::function<void(const TListaExibicao &lista, const TOpcoesImpressao &opcoes)> imprime;
};

// An empty policy goes back to the default: both outputs write the PDF into the output folder
// and keep the display list (what tests and the headless program read).
void RegistraPoliticaSaidaRelatorio(TPoliticaSaidaRelatorio politica);

// Shows the preview, or prints; throws what the output throws.
void VisualizaRelatorio(const TListaExibicao &lista);
void ImprimeRelatorio(const TListaExibicao &lista, const TOpcoesImpressao &opcoes = {});

// What the default outputs did, oldest first.
struct TSaidaGuardada
{
    TListaExibicao lista;
    QString arquivoPdf;
    bool impressao = false;
    TOpcoesImpressao opcoes;
};
// The folder of the default outputs: "<base>/relatorios" unless set (empty: back to it).
void DefinePastaSaidaRelatorio(const QString &pasta);
QString PastaSaidaRelatorio();
const std::vector<TSaidaGuardada> &SaidasGuardadas();
void LimpaSaidasGuardadas();
