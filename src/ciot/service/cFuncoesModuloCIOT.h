#pragma once

#include <QString>

#include <functional>
#include <memory>

class QDialog;

// The windows the CIOT module opens, registered by the CIOT screens at start-up. Each factory
// makes a new window owned by the caller; an empty one leaves its entry unavailable.
struct TJanelasCIOT
{
    std::function<void()> CriarDM; // the module's data module, once
    std::function<std::unique_ptr<QDialog>(const QString &modulo)> Lista;
    std::function<std::unique_ptr<QDialog>()> Configuracao;
    std::function<std::unique_ptr<QDialog>(const QString &tipoDocumento, qint32 codDocumento)> ListaPorDocumento;
};

// The CIOT module's ways in from the main window and the manifest list. Each shows its window
// modally and frees it; a failure is written to the error log (module "CIOT", table "ciot",
// the routine's name) and shown, and never reaches the caller. Only ChamaLista trims the
// working set afterwards. Main thread only.
class TmCIOT
{
public:
    static void DefineJanelas(TJanelasCIOT janelas);
    static void ChamaLista();
    static void ChamaConfiguracao();
    static void ChamaListaPorDocumento(const QString &TipoDoc, qint32 CodDoc);
    // Puts the three routines in the main window's and the manifest list's entries.
    static void RegistraRotinas();
};
