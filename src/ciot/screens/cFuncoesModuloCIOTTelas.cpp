// The CIOT module's routines that open the search and the external-CIOT screen.
#include "service/cFuncoesModuloCIOT.h"

#include "DBEditC.h"
#include "DBLookupComboBoxC.h"
#include "UFuncoesFormulariosPadrao.h"
#include "db/DataSource.h"
#include "screens/uInformarCiotExterno.h"
#include "screens/uPesquisaCIOT.h"
#include "service/dbDMCIOT.h"
#include "uLiberaMemoria.h"
#include "uModulos.h"
#include "util/Respondedor.h"

#include <QDialog>
#include <QLineEdit>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
const QString kModuloTelasCIOT = u"CIOT"_s;
const QString kTabelaTelasCIOT = u"ciot"_s;
const QString kCampoCodigoTelasCIOT = u"codciot"_s;

// Shows the search with `prepara` applied and hands the screen to `depois`; the screen goes and
// the working set is trimmed whatever happens.
void MostraPesquisaCIOT(const std::function<void(TFPesquisaCIOT &)> &prepara,
                        const std::function<void(TFPesquisaCIOT &)> &depois)
{
    // The lambda captures by reference, and callers such as Pesquisa() use what it stored as soon
    // as this returns.
    ChamaRotinaModulo(kModuloTelasCIOT, kTabelaTelasCIOT, u"Pesquisa"_s, [&] {
        TmCIOT::CriarDM();
        struct Libera
        {
            // Declared before the screen, so it is destroyed after it: the memory is trimmed once
            // the screen is gone, also when an exception leaves the block.
            ~Libera() { LiberaMemoria(); }
        } libera;
        auto tela = std::make_unique<TFPesquisaCIOT>();
        tela->CampoCodigo = kCampoCodigoTelasCIOT;
        tela->Modulo = kModuloTelasCIOT;
        // prepara may be empty, as two callers pass {}, but depois is called without a test and
        // must be set.
        if (prepara)
            prepara(*tela);
        tela->exec();
        // Runs whatever exec() returned, so it is up to depois to check whether something was
        // chosen.
        depois(*tela);
    });
}

bool CampoSoLeituraCIOT(const TField *campo)
{
    // No field counts as not read-only, so a control without one can still be searched for.
    return campo && campo->ReadOnly();
}
} // namespace

int TmCIOT::Pesquisa()
{
    // Stays 0 if the routine is not run.
    int codigo = 0;
    MostraPesquisaCIOT({}, [&](TFPesquisaCIOT &tela) { codigo = tela.codigo; });
    return codigo;
}

void TmCIOT::Pesquisa(DataSource *ListaChamada)
{
    MostraPesquisaCIOT([&](TFPesquisaCIOT &tela) { tela.ListaChamada = ListaChamada; },
                       [&](TFPesquisaCIOT &tela) {
                           // The screen opens without a data source too; then the choice is not
                           // applied anywhere.
                           if (ListaChamada)
                               PesquisaPadrao(kCampoCodigoTelasCIOT, tela.codigo, *ListaChamada);
                       });
}

void TmCIOT::Pesquisa(TDBLookupComboBoxC &LCLista)
{
    // The field is asked for just when the combo has both a field name and a source. An unbound
    // combo skips the read-only test and opens the search.
    if (!LCLista.DataField().isEmpty() && LCLista.GetDataSource() && CampoSoLeituraCIOT(LCLista.Field()))
        return;
    MostraPesquisaCIOT({}, [&](TFPesquisaCIOT &tela) { PesquisaPadrao(tela.codigo, LCLista); });
}

void TmCIOT::Pesquisa(TDBEditC &DBEdit, const QString &Campo)
{
    if (CampoSoLeituraCIOT(DBEdit.Field()))
        return;
    MostraPesquisaCIOT([&](TFPesquisaCIOT &tela) { tela.Campo = Campo; },
                       [&](TFPesquisaCIOT &tela) {
                           // Without a chosen code the edit keeps its text. What goes in is
                           // ValorCampo, not the code itself.
                           if (tela.codigo > 0)
                               PesquisaPadrao(tela.ValorCampo, DBEdit);
                       });
}

void TmCIOT::Pesquisa(QLineEdit &Edit, const QString &Campo)
{
    MostraPesquisaCIOT([&](TFPesquisaCIOT &tela) { tela.Campo = Campo; },
                       [&](TFPesquisaCIOT &tela) {
                           // As with the TDBEditC version, but a plain edit has no field, so there
                           // is no read-only test.
                           if (tela.codigo > 0)
                               PesquisaPadrao(tela.ValorCampo, Edit);
                       });
}

void TmCIOT::Lista(TDBLookupComboBoxC &LCLista)
{
    ChamaRotinaModulo(kModuloTelasCIOT, kTabelaTelasCIOT, u"Lista"_s, [&] {
        TmCIOT::CriarDM();
        if (!DMCIOT)
            return;
        DataSet &q = DMCIOT->QListaLoockupCIOT;
        // An open list is refreshed to bring in changed rows; a closed one must be connected
        // before it is opened.
        if (q.Active()) {
            q.Refresh();
        } else {
            TDMCIOT::ConectaCIOT(q);
            q.Open();
        }
        // The source belongs to the shared DMCIOT, so combos filled here use the same list. They
        // show numero_ciot and are keyed by codciot.
        LCLista.SetListSource(&DMCIOT->DSListaLoockupCIOT);
        LCLista.SetListField(u"numero_ciot"_s);
        LCLista.SetKeyField(kCampoCodigoTelasCIOT);
    });
}

// Returns true just when the screen is accepted. An MDFe must first pass ValidarGeracaoCiot; other
// document types go straight to the screen with no suggested contractor.
bool TmCIOT::InformarCiotExterno(const QString &TipoDoc, qint32 CodDoc)
{
    if (CodDoc <= 0) {
        ExibeAlerta(u"Selecione um MDF-e."_s, TTipoAlerta::TAPressioneESC);
        return false;
    }
    QString cnpj;
    QString nome;
    if (TipoDoc.compare(u"MDFe"_s, Qt::CaseInsensitive) == 0) {
        const TCiotValidacaoGeracao validacao = ValidarGeracaoCiot(CodDoc);
        if (!validacao.PodeGerar) {
            ExibeAlerta(validacao.MotivoBloqueio, TTipoAlerta::TAPressioneESC);
            return false;
        }
        if (validacao.CodPrimeiroContratantePendente > 0) {
            for (const TCiotContratanteValidacao &c : validacao.Contratantes) {
                // Takes the pending contractor if it is in the list without an active CIOT;
                // otherwise both texts stay empty and nothing is suggested.
                if (!c.TemCiotAtivo && c.CodContratante == validacao.CodPrimeiroContratantePendente) {
                    cnpj = c.CnpjCpf;
                    nome = c.Nome;
                    break;
                }
            }
        }
    }
    TFInformarCiotExterno tela;
    tela.SetDocumento(TipoDoc, CodDoc);
    if (!cnpj.isEmpty() || !nome.isEmpty())
        tela.SetContratanteSugerido(cnpj, nome);
    return tela.exec() == QDialog::Accepted;
}
