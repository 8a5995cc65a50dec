/*
 * Builds the vehicle form in two columns, vehicle data on the left and owner data on the right,
 * with most controls tied to the table source by helpers. The transporter type is kept in step by
 * hand: MostraTipoTransportador copies the field to the combo, and EscolheuTipoTransportador
 * writes the user's pick back. The owner rule lives in HabilitaCamposProprietario, called when the
 * form is shown and when the user picks an owner kind during an edit or insert.
 */
#include "UCadastroVeiculoMDFe.h"

#include "cFuncoesModuloVeiculoMDFe.h"
#include "uControlesCadastro.h"

#include "DBComboBoxC.h"
#include "DBEditC.h"
#include "uFuncoesDocumentos.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace {
// Selector items 1 to 3 stand for the stored texts "1" to "3", the empty item for empty text.
QString TextoTipoTransportador(int indice)
{
    // Index 0 and the -1 of a combo without selection both give empty text; index 2 gives "2".
    return indice >= 1 && indice <= 3 ? QString::number(indice) : QString();
}
} // namespace

TFCadastroVeiculoMDFe::TFCadastroVeiculoMDFe(TModuloRegistro &Modulo, QWidget *parent)
    : TFCadastroRegistro(Modulo, u"Cadastro Veículo"_s, parent)
{
    auto *colunas = new QHBoxLayout(PainelSuperior());
    auto *veiculo = new QFormLayout;
    auto *dono = new QFormLayout;
    colunas->addLayout(veiculo);
    colunas->addLayout(dono);
    DataSource *ds = DSTabela();
    edtCodigo = CriaEditCadastro(*veiculo, ds, u"edtCodigo"_s, u"Código"_s, u"codveiculomdfe"_s);
    edtCodigo->setEnabled(false);
    edtCodigo->setReadOnly(true);
    edtRntrcVeiculo = CriaEditCadastro(*veiculo, ds, u"edtRntrcVeiculo"_s, u"RNTRC Veículo"_s, u"rntrcveiculo"_s);
    cbTipoCarroceria = CriaListaCadastro(
        *veiculo, ds, u"cbTipoCarroceria"_s, u"Tipo Correceria"_s, u"tipocarroceria"_s,
        {u"Não Aplicável"_s, u"Aberta"_s, u"Fechada/Baú"_s, u"Granelera"_s, u"Porta-Contêiner"_s, u"Sider"_s}, {true});
    edtPlaca = CriaEditCadastro(*veiculo, ds, u"edtPlaca"_s, u"Placa"_s, u"placa"_s, {true});
    edtTara = CriaEditCadastro(*veiculo, ds, u"edtTara"_s, u"Tara"_s, u"tarakg"_s, {true, true});
    edtRenavan = CriaEditCadastro(*veiculo, ds, u"edtRenavan"_s, u"Renavan"_s, u"renanvan"_s);
    cbUFPlaca = CriaListaCadastro(*veiculo, ds, u"cbUFPlaca"_s, u"UF Placa"_s, u"ufplaca"_s, ItensUF(), {true});
    cbTipoRodado = CriaListaCadastro(
        *veiculo, ds, u"cbTipoRodado"_s, u"Tipo Rodado"_s, u"tiporodado"_s,
        {u"Truck"_s, u"Toco"_s, u"Cavalo Mecânico"_s, u"VAN"_s, u"Utilitário"_s, u"Outros"_s}, {true});
    edtCapacidadeKG =
        CriaEditCadastro(*veiculo, ds, u"edtCapacidadeKG"_s, u"Capacidade KG"_s, u"capacidadekg"_s, {false, true});
    edtCapacidadeM3 =
        CriaEditCadastro(*veiculo, ds, u"edtCapacidadeM3"_s, u"Capacidade M3"_s, u"capacidadem3"_s, {false, true});
    cbTipoVeiculo = CriaListaCadastro(*veiculo, ds, u"cbTipoVeiculo"_s, u"Tipo Veículo"_s, u"tipoveiculo"_s,
                                      {u"Tração"_s, u"Reboque"_s}, {true});

    cbProprietario = CriaListaCadastro(*dono, ds, u"cbProprietario"_s, u"Proprietário"_s, u"emitenteproprietario"_s,
                                       {u"Emitente"_s, u"Outros"_s}, {true});
    cbTipoProprietario =
        CriaListaCadastro(*dono, ds, u"cbTipoProprietario"_s, u"Tipo Proprietário"_s, u"tipoproprietario"_s,
                          {u"TAC Agregado"_s, u"TAC Independente"_s, u"Outros"_s});
    edtRntrcProprietario =
        CriaEditCadastro(*dono, ds, u"edtRntrcProprietario"_s, u"RNTRC Proprietário"_s, u"rntrcproprietario"_s);
    cbUFProprietario = CriaListaCadastro(*dono, ds, u"cbUFProprietario"_s, u"UF Proprietário"_s, u"uf"_s, ItensUF());
    edtCpfCnpj = CriaEditCadastro(*dono, ds, u"edtCpfCnpj"_s, u"CPF/CNPJ"_s, u"cpfcnpj"_s);
    edtNome = CriaEditCadastro(*dono, ds, u"edtNome"_s, u"Nome"_s, u"nome"_s);
    edtIE = CriaEditCadastro(*dono, ds, u"edtIE"_s, u"IE Proprietário"_s, u"ie"_s);

    auto *antt = new QGroupBox(u" ANTT 4.777/2015 - Transporte de Passageiros "_s, PainelSuperior());
    antt->setObjectName(u"gbANTT"_s);
    auto *formAntt = new QFormLayout(antt);
    edtTAF = CriaEditCadastro(*formAntt, ds, u"edtTAF"_s, u"TAF"_s, u"taf"_s);
    edtNroRegEstadual =
        CriaEditCadastro(*formAntt, ds, u"edtNroRegEstadual"_s, u"Número do Registro Estadual"_s, u"nroregestadual"_s);
    dono->addRow(antt);

    auto *rotulo = new QLabel(u"Tipo Transportador (ANTT - usado no CIOT, só p/ proprietário diferente do emitente)"_s,
                              PainelSuperior());
    rotulo->setObjectName(u"lblTipoTransportador"_s);
    cbTipoTransportador = new QComboBox(PainelSuperior());
    cbTipoTransportador->setObjectName(u"cbTipoTransportador"_s);
    // The position of an item carries its value, since the field stores just the digit and not
    // this text. Keep the order in step with TextoTipoTransportador and MostraTipoTransportador.
    cbTipoTransportador->addItems({QString(), u"1 - ETC (Empresa de Transporte de Cargas)"_s,
                                   u"2 - TAC (Transportador Autônomo de Cargas)"_s,
                                   u"3 - CTC (Cooperativa de Transporte de Cargas)"_s});
    dono->addRow(rotulo);
    dono->addRow(cbTipoTransportador);

    // An invalid number keeps the focus in the control.
    edtCpfCnpj->_OnExit = [this](QObject *) {
        // The order of the tests matters: the number is checked whenever there is a field, even
        // with the edit disabled, but the focus is pulled back only to an enabled edit, as a
        // disabled one cannot take it.
        if (TField *campo = edtCpfCnpj->Field(); campo && !ValidaCampoCnpjCpf(*campo) && edtCpfCnpj->isEnabled())
            edtCpfCnpj->setFocus();
    };
    // After the combo has written its field (its own connection comes first).
    connect(cbProprietario, &QComboBox::activated, this, [this] {
        // The activated signal comes only from a user's pick, and the owner controls are changed
        // only while the record is being edited or inserted. The flag true marks a new choice,
        // where FormShow passes false for a stored one.
        const TDataSetState estado = DSTabela()->State();
        if (estado == TDataSetState::Edit || estado == TDataSetState::Insert)
            ExecutaHandler(objectName(), u"cbProprietarioChange"_s,
                           [this] { cFuncoesModuloVeiculoMDFe::HabilitaCamposProprietario(*this, true); });
    });
    connect(DSTabela(), &DataSource::DataChange, this, &TFCadastroVeiculoMDFe::MostraTipoTransportador);
    connect(cbTipoTransportador, &QComboBox::activated, this, &TFCadastroVeiculoMDFe::EscolheuTipoTransportador);
    // A DataChange sent before the connection above existed is not repeated, so the selector is
    // filled once by hand.
    MostraTipoTransportador();
}

// QObject drops its connections only in its own destructor, which runs after this one. Without the
// disconnect, a DataChange raised by the base's clean-up could still call MostraTipoTransportador
// on a half-destroyed form.
TFCadastroVeiculoMDFe::~TFCadastroVeiculoMDFe()
{
    // The base lets the register query go after this part is gone.
    disconnect(DSTabela(), nullptr, this, nullptr);
}

// The order is part of the contract, so keep edtTAF and edtNroRegEstadual last. cbProprietario is
// left out because it is the control that decides about these, and cbTipoTransportador is not
// among them either.
QList<QWidget *> TFCadastroVeiculoMDFe::ControlesProprietario() const
{
    return {cbTipoProprietario, cbUFProprietario, edtRntrcProprietario, edtNome, edtCpfCnpj, edtIE, edtTAF,
            edtNroRegEstadual};
}

void TFCadastroVeiculoMDFe::FormShow()
{
    // The base runs first, so the enabling done below has the last word on the owner controls.
    TFCadastroRegistro::FormShow();
    // A stored "Outros" vehicle is held to the same rule as a new choice, never cleared.
    ExecutaHandler(objectName(), u"FormShow"_s,
                   [this] { cFuncoesModuloVeiculoMDFe::HabilitaCamposProprietario(*this, false); });
}

void TFCadastroVeiculoMDFe::MostraTipoTransportador()
{
    DataSet *tab = DSTabela()->GetDataSet();
    // No dataset, a closed table or a missing column all lead to the empty item instead of an
    // error.
    const TField *campo = tab && tab->Active() ? tab->FindField(u"tipotransportador"_s) : nullptr;
    const QString texto = campo ? campo->AsString() : QString();
    // Only the exact texts "1", "2" and "3" are matched. Another stored text, such as "4", shows
    // the empty item and stays in the field untouched until the user picks something.
    const int indice = texto == u"1"_s ? 1 : texto == u"2"_s ? 2 : texto == u"3"_s ? 3 : 0;
    // setCurrentIndex does not emit activated, but it does emit currentIndexChanged; the blocker
    // keeps a mere refresh from looking like a change until it goes out of scope.
    const QSignalBlocker bloqueio(cbTipoTransportador);
    cbTipoTransportador->setCurrentIndex(indice);
}

void TFCadastroVeiculoMDFe::EscolheuTipoTransportador()
{
    ExecutaHandler(objectName(), u"cbTipoTransportadorChange"_s, [this] {
        DataSet *tab = DSTabela()->GetDataSet();
        if (!tab || !tab->Active())
            return;
        TField &campo = tab->FieldByName(u"tipotransportador"_s);
        const QString texto = TextoTipoTransportador(cbTipoTransportador->currentIndex());
        // Picking the item already shown emits activated again. Leaving here keeps an unchanged
        // record from being put into edit state.
        if (texto == campo.AsString())
            return;
        // The record must be in Edit or Insert before the write, and a new record stays in Insert.
        // With "1" stored in a record being browsed, picking item 2 calls Edit and then stores
        // "2"; picking the empty item stores empty text.
        if (tab->State() != TDataSetState::Edit && tab->State() != TDataSetState::Insert)
            tab->Edit();
        campo.SetAsString(texto);
    });
}
