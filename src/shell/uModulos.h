#pragma once

#include <QString>

#include <exception>
#include <functional>

class QWidget;

// The routines the main window and the login call in modules that live in higher layers
// (registers, MDF-e screens, CIOT, maintenance). Each module registers its routine at start-up;
// until one is registered its entry is disabled. Main thread only.
enum class TRotinaModulo {
    ListaVeiculo,               // cFuncoesModuloVeiculoMDFe.ChamaLista
    ListaCondutor,              // cFuncoesModuloCondutorMDFE.ChamaLista
    ListaContratante,           // cFuncoesModuloContratante.ChamaLista
    ListaSeguradora,            // cFuncoesModuloSeguradora.ChamaLista
    ListaApolice,               // cFuncoesModuloApoliceSeguro.ChamaLista
    ListaMDFe,                  // cFuncoesModuloMDFe.ChamaLista
    ListaCIOT,                  // TmCIOT.ChamaLista
    ConfiguracaoMDFe,           // cFuncoesModuloMDFe.ChamaConfiguracao
    ListaCidade,                // cFuncoesModuloCidade.ChamaLista
    ConfiguracaoCIOT,           // TmCIOT.ChamaConfiguracao
    ListaInstituicaoPagamento,  // cFuncoesModuloInstituicaoPagamento_MDFE.ChamaLista
    ListaTagPedagio,            // cFuncoesModuloTagPedagio.ChamaLista
    ListaModeloSerie,           // cFuncoesModuloModelo_Serie.ChamaLista
    // The issuing-company window, shown modally on DMConexao->TabEmitente already in edit or
    // insert state.
    CadastroEmitente,
    // The database backup. A failure it throws stops the main window's close.
    CopiaSeguranca,
    Atualizador,                // start or fetch the updater
    VerificaVersao,             // ask the version service; start the updater when outdated
    AvisoCiot,                  // the CIOT notice, unless switched off
    SuporteRemoto,              // the remote-support tool
};

using TRotina = std::function<void()>;

// Replaces the routine of an entry; an empty one disables it again.
void RegistraRotina(TRotinaModulo rotina, TRotina executa);
bool RotinaDisponivel(TRotinaModulo rotina);
// The routine's own name ("cFuncoesModuloVeiculoMDFe.ChamaLista").
QString NomeRotina(TRotinaModulo rotina);

// Runs the routine. A disabled entry does nothing; with `avisaIndisponivel` it says so first.
// Exceptions other than those of CopiaSeguranca are logged under the routine's name and shown;
// they never reach the caller. CopiaSeguranca passes its exceptions on.
void ExecutaRotina(TRotinaModulo rotina, bool avisaIndisponivel = false);

// Routines of a module that act on one fiscal document (its type, "MDFe", and its code), called
// from screens below the module's layer; registered and run like the entries above.
enum class TRotinaDocumento {
    ListaCiotDocumento,         // TmCIOT.ChamaListaPorDocumento
};
using TRotinaDoc = std::function<void(const QString &tipoDocumento, qint32 codDocumento)>;
void RegistraRotinaDocumento(TRotinaDocumento rotina, TRotinaDoc executa);
bool RotinaDocumentoDisponivel(TRotinaDocumento rotina);
// A disabled entry does nothing (with `avisaIndisponivel` it says so first). Exceptions are
// logged under the routine's name and shown; they never reach the caller.
void ExecutaRotinaDocumento(TRotinaDocumento rotina, const QString &tipoDocumento, qint32 codDocumento,
                            bool avisaIndisponivel = false);

// The message of a caught exception, in the user's words.
QString MensagemExcecao(const std::exception_ptr &erro);

// Disables every entry, those of documents included (tests).
void LimpaRotinas();

// The shape every module routine shares: runs `corpo`, and when it throws writes the message
// to the error log under the module, table and routine names and shows it (no screen
// capture); then trims the working set. Never throws.
void ChamaRotinaModulo(const QString &modulo, const QString &tabela, const QString &funcao,
                       const std::function<void()> &corpo, bool liberaMemoria = true);

// The saved layout of a screen for the logged-in employee. The default keeps the screen row of
// configuracaoformulario (the last ordering code); the screens layer registers the full form
// with its grids. Both log and show their failures and never throw; Carrega leaves the code
// unchanged when nothing is saved or reading fails.
using TSalvaLayout = std::function<void(QWidget &tela, int codigoUltimaOrdenacao)>;
using TCarregaLayout = std::function<void(QWidget &tela, int &codigoUltimaOrdenacao)>;
void DefineRotinasLayout(TSalvaLayout salva, TCarregaLayout carrega);
void SalvaConfiguracaoTela(QWidget &tela, int codigoUltimaOrdenacao);
void CarregaConfiguracaoTela(QWidget &tela, int &codigoUltimaOrdenacao);
