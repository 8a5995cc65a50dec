/*
 * Keeps the trailers of a manifest: the data sets, the list window, the register form and the rule
 * that decides whether a vehicle may be added. Modulo() hands out one shared module, whose
 * descriptor carries the factories for the data module, the register and the list. As the module's
 * check on a register, VerificaReboque compares the chosen vehicle with the manifest's traction
 * vehicle and then with the rows already listed. The register stores just the vehicle code; the
 * RENAVAM it shows comes from the lookup's own list.
 */
#include "cFuncoesModuloVeiculoNoMDFE.h"

#include "cFuncoesModuloMDFe.h"
#include "dbDMMDFe.h"

#include "DBEditC.h"
#include "DBLookupComboBoxC.h"
#include "cFuncoesModuloCadastro.h"
#include "cFuncoesModuloVeiculoMDFe.h"
#include "uControlesCadastro.h"

#include "util/Respondedor.h"

#include <QFormLayout>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {
const QString kModuloVeiculoNoMDFE = u"Veiculo No MDFE"_s;

// Tab holds the one row being edited, found by its key and its manifest; QLista holds the rows of
// the whole manifest for the grid.
class TDMVeiculoNoMDFE final : public TDMFilho
{
public:
    explicit TDMVeiculoNoMDFE(Connection *conexao) : TDMFilho(conexao)
    {
        Tab.SetSQL(u"select vm.codveiculonomdfe, vm.codmdfe, vm.codveiculomdfe from veiculonomdfe vm "
                   "where vm.codveiculonomdfe = :codveiculonomdfe and vm.codmdfe = :codmdfe"_s);
        // The inner join brings in the vehicle's own data for display, so a row without a matching
        // vehicle would drop out of the list.
        QLista.SetSQL(u"select vm.codveiculonomdfe, vm.codmdfe, vm.codveiculomdfe, v.tipocarroceria, v.placa, "
                      "v.renanvan, v.ufplaca from veiculonomdfe vm "
                      "inner join veiculomdfe v on v.codveiculomdfe=vm.codveiculomdfe "
                      "where vm.codmdfe = :codmdfe order by vm.codveiculonomdfe"_s);
        // Both sets write to veiculonomdfe alone, which matters for QLista because its join also
        // returns veiculomdfe columns.
        for (DataSet *q : {&Tab, &QLista}) {
            q->SetUpdatingTable(u"veiculonomdfe"_s);
            q->SetKeyFields(u"codveiculonomdfe"_s);
            q->FieldOptions(u"codveiculomdfe"_s).displayLabel = u"Cód. Veículo"_s;
        }
        QLista.FieldOptions(u"codveiculonomdfe"_s).visible = false;
        QLista.FieldOptions(u"codmdfe"_s).visible = false;
        const std::pair<QString, QString> colunas[] = {{u"tipocarroceria"_s, u"Tipo Correceria"_s},
                                                       {u"placa"_s, u"Placa"_s},
                                                       {u"renanvan"_s, u"Renavan"_s},
                                                       {u"ufplaca"_s, u"UF Placa"_s}};
        ColunasSoLeitura(QLista, colunas);
    }
};

class TFListaVeiculoNoMDFE final : public TFListaFilho
{
public:
    explicit TFListaVeiculoNoMDFE(TModuloFilho &Modulo) : TFListaFilho(Modulo)
    {
        setObjectName(u"FListaVeiculoNoMDFE"_s);
    }
};

// The traction vehicle, the insert-time scan of the calling list; the standard duplicate
// check follows.
bool VerificaReboque(TFCadastroFilho &Tela)
{
    DataSet &tab = Tela.ModuloFilho().DM().Tab;
    const int veiculo = tab.FieldByName(u"codveiculomdfe"_s).AsInteger();
    // The manifest's data module may be absent or have no open row; the traction test is then
    // skipped, not failed. The condition veiculo > 0 keeps two unset codes, 0 and 0, from counting
    // as the same vehicle.
    TDMMDFe *mdfe = cFuncoesModuloMDFe::DMExistente();
    if (mdfe && mdfe->TabMDFe.Active() && !mdfe->TabMDFe.IsEmpty() && veiculo > 0
        && veiculo == mdfe->TabMDFe.FieldByName(u"codveiculomdfe"_s).AsInteger()) {
        ExibeAlerta(u"Este veículo já está cadastrado como veículo de TRAÇÃO do MDF-e.\r\n"
                    "Selecione um veículo diferente para o reboque."_s,
                    TTipoAlerta::TAPressioneESC);
        return false;
    }
    // Run on insert alone: an edited row is itself in the calling list, so its unchanged vehicle
    // would be found there and refused.
    if (tab.State() == TDataSetState::Insert
        && ValorNaListaChamada(Tela.ListaChamada, u"codveiculomdfe"_s, tab.FieldByName(u"codveiculomdfe"_s).Value())) {
        ExibeAlerta(u"Este veículo já está cadastrado como reboque deste MDF-e."_s, TTipoAlerta::TAPressioneESC);
        return false;
    }
    return true;
}
} // namespace

TFCadastroVeiculoNoMDFE::TFCadastroVeiculoNoMDFE(TModuloFilho &Modulo) : TFCadastroFilho(Modulo, kModuloVeiculoNoMDFE)
{
    setObjectName(u"FCadastroVeiculoNoMDFE"_s);
    auto *form = new QFormLayout(PainelSuperior());
    btnPesquisaVeiculo = new QPushButton(u"..."_s, PainelSuperior());
    btnPesquisaVeiculo->setObjectName(u"btnPesquisaVeiculo"_s);
    btnPesquisaVeiculo->setAutoDefault(false);
    dblVeiculo = CriaLookupCadastro(*form, btnPesquisaVeiculo, DSTabela(), u"dblVeiculo"_s, u"Placa"_s,
                                    u"codveiculomdfe"_s, {true, false, true});
    edtRenavam = new TDBEditC(PainelSuperior());
    edtRenavam->setObjectName(u"edtRenavam"_s);
    // Display only: the number belongs to the vehicle, and FormShow binds this edit to the
    // lookup's list instead of the trailer's row.
    edtRenavam->setEnabled(false);
    form->addRow(u"Renavam"_s, edtRenavam);
    connect(btnPesquisaVeiculo, &QPushButton::clicked, this, [this] {
        ExecutaHandler(kModuloVeiculoNoMDFE, u"btnPesquisaVeiculoClick"_s, [this] { btnPesquisaVeiculoClick(); });
    });
}

void TFCadastroVeiculoNoMDFE::FormShow()
{
    TFCadastroFilho::FormShow();
    // Lista has to come before ListSource is read below, since the RENAVAM edit is bound to
    // whatever source the lookup has by then.
    cFuncoesModuloVeiculoMDFe::Modulo().Lista(*dblVeiculo);
    // The lookup's list rests on the vehicle chosen.
    DataSource *lista = dblVeiculo->ListSource();
    DataSet *veiculos = lista ? lista->GetDataSet() : nullptr;
    const QVariant veiculo = DSTabela()->GetDataSet()->FieldByName(u"codveiculomdfe"_s).Value();
    if (veiculos && veiculos->Active() && !veiculo.isNull())
        veiculos->Locate(u"codveiculomdfe"_s, veiculo);
    edtRenavam->SetDataSource(lista);
    edtRenavam->SetDataField(u"renanvan"_s);
}

void TFCadastroVeiculoNoMDFE::btnPesquisaVeiculoClick()
{
    cFuncoesModuloVeiculoMDFe::Modulo().Pesquisa(*dblVeiculo);
}

namespace cFuncoesModuloVeiculoNoMDFE {
// The static is built on the first call and shared by later ones, so callers work on the same
// module object.
TModuloFilho &Modulo()
{
    static TModuloFilho modulo([] {
        TDescritorFilho d;
        d.Modulo = kModuloVeiculoNoMDFE;
        d.Tabela = u"veiculonomdfe"_s;
        d.CampoCodigo = u"codveiculonomdfe"_s;
        d.CampoPai = u"codmdfe"_s;
        d.CriaDM = [](Connection *c) { return std::make_unique<TDMVeiculoNoMDFE>(c); };
        d.CriaCadastro = [](TModuloFilho &m) { return std::make_unique<TFCadastroVeiculoNoMDFE>(m); };
        d.CriaLista = [](TModuloFilho &m) { return std::make_unique<TFListaVeiculoNoMDFE>(m); };
        // Three trailers are allowed per manifest; going beyond that is answered with MsgLimite.
        d.Limite = 3;
        d.MsgLimite = u"Limite de Veículo Excedido!"_s;
        d.VerificaCadastro = VerificaReboque;
        return d;
    }());
    return modulo;
}
} // namespace cFuncoesModuloVeiculoNoMDFE
