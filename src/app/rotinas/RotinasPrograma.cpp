/*
 * Connects the program's modules at start-up by calling their install and registration functions
 * in one fixed sequence. The maintenance routines are tied here to TRotinaModulo codes through
 * lambdas that capture nothing, so whatever they need is looked up when they run.
 */
#include "RotinasPrograma.h"

#include "CFuncoesModuloRelatorio.h"
#include "UCadastroMDFe.h"
#include "UFuncoesFormulariosPadrao.h"
#include "cFuncoesModuloMDFe.h"
#include "documento/ROZaZEDo.Conversao.h"
#include "screens/uJanelasCIOT.h"
#include "service/qxCiotAntt.h"
#include "service/qxCiotZoro.h"
#include "uComportamentoTelas.h"
#include "uAvisoCiot.h"
#include "uBackup.h"
#include "uDM1.h"
#include "uDMConexao.h"
#include "uEmailSugestao.h"
#include "uModulos.h"
#include "uRotinasCadastros.h"
#include "uSaidaRelatorioQt.h"
#include "uSuporteRemoto.h"
#include "uVerificaVersao.h"

using namespace Qt::StringLiterals;

namespace {
// The maintenance routines the login and the main window call.
void RegistraRotinasManutencao()
{
    RegistraRotina(TRotinaModulo::CopiaSeguranca, [] {
        // The connection and the logged-in employee are read on each call, not at registration,
        // which main does before TInicio runs.
        EfetuaCopiaSeguranca(TDM1::GetConn()->Handle(),
                             DMConexao->QFuncionarioLogado.FieldByName(u"codfuncionario"_s).AsInteger());
    });
    RegistraRotina(TRotinaModulo::VerificaVersao, [] {
        // The updater starts only when the check returns true; the Atualizador routine below
        // starts it without checking.
        if (VerificaVersaoPrograma())
            IniciaAtualizador();
    });
    RegistraRotina(TRotinaModulo::Atualizador, [] { IniciaAtualizador(); });
    RegistraRotina(TRotinaModulo::AvisoCiot, [] { ExibirAvisoCiot(); });
    RegistraRotina(TRotinaModulo::SuporteRemoto, [] { IniciaSuporteRemoto(); });
}
} // namespace

void RegistraRotinasPrograma()
{
    // Nothing is caught here, so an exception from one call leaves the later ones unregistered.
    InstalaComportamentoTelas();
    InstalaSaidaRelatorioQt();
    InstalaJanelaEsperaEmail();
    RegistrarConversoesMDFe();
    RegistraRotinasManutencao();
    RegistraRotinasFormulario();
    RegistraRotinasCadastros();
    RegistraRotinasRelatorio();
    cFuncoesModuloMDFe::RegistraRotinasMDFe();
    cFuncoesCadastroMDFe::Registra();
    RegistraProvedorCiotAntt();
    RegistraProvedorCiotZoro();
    RegistraTelasCIOT();
}
