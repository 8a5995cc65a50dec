/*
 * Answers the program's requests for alerts, files, field values and authorisation with Qt
 * dialogs, through one registered object. The alert is routed by UsaAlertaTelaCheia at the moment
 * of the call, the file dialog is built here from the request, and the other two requests pass
 * straight to their own routines. A cancelled file dialog gives an empty optional, so a caller
 * tests the result before using it.
 */
#include "uRespondedorQt.h"

#include "uADM.h"
#include "uAlerta.h"
#include "uAlertaTelaCheia.h"
#include "uObterCampo.h"

#include <QFileDialog>

bool TRespondedorQt::ExibeAlerta(const QString &texto, TTipoAlerta tipo,
                                 const QString &captionConfirmar, const QString &captionCancelar)
{
    if (UsaAlertaTelaCheia())
        return ExibeAlertaTelaCheia(texto, tipo, captionConfirmar, captionCancelar);
    return ExibeAlertaPadrao(texto, tipo, captionConfirmar, captionCancelar);
}

std::optional<QString> TRespondedorQt::EscolheArquivo(const TPedidoArquivo &pedido)
{
    QFileDialog dialogo(nullptr, pedido.titulo, pedido.pastaInicial, pedido.filtro);
    dialogo.setObjectName(QStringLiteral("DialogoArquivo"));
    switch (pedido.tipo) {
    case TTipoDialogoArquivo::Abrir:
        dialogo.setAcceptMode(QFileDialog::AcceptOpen);
        dialogo.setFileMode(QFileDialog::ExistingFile);
        break;
    case TTipoDialogoArquivo::Salvar:
        dialogo.setAcceptMode(QFileDialog::AcceptSave);
        dialogo.setFileMode(QFileDialog::AnyFile);
        break;
    case TTipoDialogoArquivo::Pasta:
        dialogo.setAcceptMode(QFileDialog::AcceptOpen);
        dialogo.setFileMode(QFileDialog::Directory);
        dialogo.setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    if (!pedido.extensaoPadrao.isEmpty())
        dialogo.setDefaultSuffix(pedido.extensaoPadrao);
    if (!pedido.nomeSugerido.isEmpty())
        dialogo.selectFile(pedido.nomeSugerido);
    // An accepted dialog without a selection counts as cancelled, so constFirst never runs on an
    // empty list.
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
        return std::nullopt;
    return dialogo.selectedFiles().constFirst();
}

std::optional<QString> TRespondedorQt::ObterCampo(const TPedidoCampo &pedido)
{
    return ExecutaObterCampo(pedido);
}

std::optional<TRespostaAutorizacao> TRespondedorQt::SolicitaAutorizacao(const TPedidoAutorizacao &pedido)
{
    return ExecutaAutorizacao(pedido);
}

void InstalaRespondedorQt()
{
    // Static, because RegistraRespondedor receives just the address, which must stay valid after
    // this function returns.
    static TRespondedorQt respondedor;
    RegistraRespondedor(&respondedor);
}
