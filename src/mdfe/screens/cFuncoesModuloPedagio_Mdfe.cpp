/*
 * Lets a user keep the toll vouchers of one manifest, either typed into a form or built from a
 * registered tag. The form's edits are bound to the row through the data source, but the kind
 * drop-down is not, so one handler copies its choice to tpvalepedagio and another copies the field
 * back. The tag path skips the form: the list's button asks for a tag and a value, fills a row of
 * Tab and stores it through GravaNoManifesto. Modulo ties the queries, form and list together in
 * one descriptor.
 */
#include "cFuncoesModuloPedagio_Mdfe.h"

#include "Controller.TagPedagio.h"
#include "DBGridC.h"
#include "DBEditC.h"
#include "USelecionaTagPedagio.h"
#include "cFuncoesModuloCadastro.h"
#include "cFuncoesModuloTagPedagio.h"
#include "uControlesCadastro.h"

#include "uFuncoesDocumentos.h"
#include "uLiberaMemoria.h"
#include "uModulos.h"
#include "util/Respondedor.h"
#include "util/uLogErro.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLayout>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {
const QString kModuloPedagio = u"Pedágio MDFe"_s;
const QString kTabelaPedagio = u"pedagio"_s;
// The order matters: entry n - 1 is the code for item n of the drop-down, whose item 0 is blank. A
// new kind must be added at the same place in both lists, and the range test in
// cbTipoValePedagioChange widened.
const QStringList kTiposValePedagio{u"01"_s, u"02"_s, u"03"_s};

// Tab reads a single voucher by key and manifest, while QLista reads all the vouchers of the
// manifest for the grid.
class TDMPedagio_Mdfe final : public TDMFilho
{
public:
    explicit TDMPedagio_Mdfe(Connection *conexao) : TDMFilho(conexao)
    {
        const QString colunas = u"select p.codpedagio, p.codmdfe, p.cnpjempresafornecedoracnpj, p.numerocomprovamente, "
                                "p.cnpjresponsavelpagamento, p.cpfresponsavelpagamento, p.valorvalepedagio, "
                                "p.tpvalepedagio from pedagio p"_s;
        Tab.SetSQL(colunas + u" where p.codpedagio = :codpedagio and p.codmdfe = :codmdfe"_s);
        QLista.SetSQL(colunas + u" where p.codmdfe = :codmdfe order by p.codpedagio"_s);
        const std::pair<QString, QString> colunasGrade[] = {
            {u"cnpjempresafornecedoracnpj"_s, u"CNPJ Fornecedor"_s},
            {u"numerocomprovamente"_s, u"Nº do Comprovante"_s},
            {u"cnpjresponsavelpagamento"_s, u"CNPJ responsável  Pedágio"_s},
            {u"cpfresponsavelpagamento"_s, u"CPF responsável  Pedágio"_s},
            {u"valorvalepedagio"_s, u"Valor Vale-Pedágio"_s},
            {u"tpvalepedagio"_s, u"Tipo Vale-Pedágio"_s}};
        for (DataSet *q : {&Tab, &QLista}) {
            q->SetUpdatingTable(kTabelaPedagio);
            q->SetKeyFields(u"codpedagio"_s);
            for (const auto &[campo, titulo] : colunasGrade)
                q->FieldOptions(campo).displayLabel = titulo;
        }
        QLista.FieldOptions(u"valorvalepedagio"_s).currency = true;
        // Hidden but still selected, because codpedagio is the key field by which a row is
        // identified.
        QLista.FieldOptions(u"codpedagio"_s).visible = false;
        QLista.FieldOptions(u"codmdfe"_s).visible = false;
    }
};

// "Não foi possível inserir a TAG: " once a step of NovoComTag fails.
void NovoComTagOuFalha(DataSource *ListaChamada, int CodMDFe)
{
    TModuloFilho &modulo = cFuncoesModuloPedagio_Mdfe::Modulo();
    TDMFilho &dm = modulo.DM();
    cFuncoesModuloTagPedagio::Modulo().DM();
    int codTag = 0;
    double valor = 0;
    {
        // The block destroys the dialog before anything is stored, so the code and value are
        // copied out first. Closing it in any way but Accepted returns with Tab untouched.
        TFSelecionaTagPedagio dialogo;
        if (dialogo.exec() != QDialog::Accepted)
            return;
        codTag = dialogo.CodTag;
        valor = dialogo.Valor;
    }
    LiberaMemoria();
    if (codTag <= 0)
        return;
    // The tag is read again by its code. A null result or one without a key ends quietly, just
    // like a cancelled dialog.
    const std::unique_ptr<TTagPedagio> tag = ControllerTagPedagio::Obter(codTag);
    if (!tag || tag->Codtagpedagio <= 0)
        return;
    DataSet &tab = dm.Tab;
    // Tab is closed so that it can be reopened with this manifest's parameters; codpedagio 0 asks
    // for no existing voucher, since the row is appended below.
    tab.Close();
    tab.ParamByName(u"codpedagio"_s).SetAsInteger(0);
    tab.ParamByName(u"codmdfe"_s).SetAsInteger(CodMDFe);
    tab.Open();
    tab.Append();
    // From here a new row is pending in Tab. Every failure must discard it before the exception
    // goes on to NovoComTag, or it would stay there for the next use of the dataset.
    try {
        tab.FieldByName(u"codmdfe"_s).SetAsInteger(CodMDFe);
        tab.FieldByName(u"cnpjempresafornecedoracnpj"_s).SetAsString(tag->Cnpj_fornecedor);
        tab.FieldByName(u"numerocomprovamente"_s).SetAsString(tag->Numero_tag);
        tab.FieldByName(u"valorvalepedagio"_s).SetAsFloat(valor);
        tab.FieldByName(u"tpvalepedagio"_s).SetAsString(u"01"_s);
        // Only a tag paid by "Outros", whatever its case or outer blanks, carries a payer's
        // document over to the voucher.
        if (QString(tag->Responsavel_pagamento).trimmed().compare(u"Outros"_s, Qt::CaseInsensitive) == 0) {
            // By the digits stored: the formatter pads a short number to a CPF.
            const QString digitos = LimpaCnpjCpf(tag->Cnpjcpf_responsavel);
            // The length picks the column: 14 digits are a CNPJ, stored formatted, and 11 are a
            // CPF, stored as bare digits to fit the form's limit of 11 characters. With any other
            // length both columns are left unset.
            if (digitos.size() == 14)
                tab.FieldByName(u"cnpjresponsavelpagamento"_s).SetAsString(FormataCnpjCpf(digitos));
            else if (digitos.size() == 11)
                tab.FieldByName(u"cpfresponsavelpagamento"_s).SetAsString(digitos);
        }
        tab.Post();
        // A false result raises no exception, so the row is dropped here and NovoComTag shows no
        // message for it.
        if (!modulo.GravaNoManifesto(CodMDFe, u"gravar"_s, [&] { tab.ApplyUpdates(); }))
            tab.CancelUpdates();
    } catch (...) {
        tab.CancelUpdates();
        throw;
    }
    if (ListaChamada && ListaChamada->GetDataSet() && ListaChamada->GetDataSet()->Active())
        ListaChamada->GetDataSet()->Refresh();
}
} // namespace

TFCadastroPedagio_Mdfe::TFCadastroPedagio_Mdfe(TModuloFilho &Modulo) : TFCadastroFilho(Modulo, kModuloPedagio)
{
    setObjectName(u"FCadastroPedagio_Mdfe"_s);
    auto *form = new QFormLayout(PainelSuperior());
    DataSource *ds = DSTabela();
    edtCnpjFornecedor = CriaEditCadastro(*form, ds, u"edtCnpjFornecedor"_s, u"CNPJ Fornecedor"_s,
                                         u"cnpjempresafornecedoracnpj"_s, {true});
    CriaEditCadastro(*form, ds, u"edtNumeroComprovante"_s, u"Nº do Comprovante"_s, u"numerocomprovamente"_s);
    edtCnpjResponsavel = CriaEditCadastro(*form, ds, u"edtCnpjResponsavel"_s, u"CNPJ responsável  Pedágio"_s,
                                          u"cnpjresponsavelpagamento"_s);
    edtCpfResponsavel =
        CriaEditCadastro(*form, ds, u"edtCpfResponsavel"_s, u"CPF responsável (alt.)"_s, u"cpfresponsavelpagamento"_s);
    // Room for the 11 digits of a CPF without punctuation.
    edtCpfResponsavel->setMaxLength(11);
    edtValor = CriaEditCadastro(*form, ds, u"edtValor"_s, u"Valor Vale-Pedágio"_s, u"valorvalepedagio"_s, {true, true});
    cbTipoValePedagio = new QComboBox(PainelSuperior());
    cbTipoValePedagio->setObjectName(u"cbTipoValePedagio"_s);
    cbTipoValePedagio->addItems({QString(), u"01 - TAG"_s, u"02 - Cupom"_s, u"03 - Cartão"_s});
    form->addRow(u"Tipo Vale-Pedágio"_s, cbTipoValePedagio);

    edtCnpjFornecedor->_OnExit = [this](QObject *) {
        ExecutaHandler(kModuloPedagio, u"edtCnpjFornecedorExit"_s, [this] { edtCnpjFornecedorExit(); });
    };
    edtCnpjResponsavel->_OnExit = [this](QObject *) {
        ExecutaHandler(kModuloPedagio, u"edtCnpjResponsavelExit"_s, [this] { edtCnpjResponsavelExit(); });
    };
    // This signal also fires when code changes the index, which is why DSTabelaDataChange blocks
    // it.
    connect(cbTipoValePedagio, &QComboBox::currentIndexChanged, this, [this] {
        ExecutaHandler(kModuloPedagio, u"cbTipoValePedagioChange"_s, [this] { cbTipoValePedagioChange(); });
    });
    connect(ds, &DataSource::DataChange, this,
            [this] { ExecutaHandler(kModuloPedagio, u"DSTabelaDataChange"_s, [this] { DSTabelaDataChange(); }); });
    // Shows the kind of a row that was already loaded before the signals were connected.
    DSTabelaDataChange();
}

TFCadastroPedagio_Mdfe::~TFCadastroPedagio_Mdfe()
{
    // The base unbinds the data source after this part is gone.
    disconnect(DSTabela(), nullptr, this, nullptr);
}

void TFCadastroPedagio_Mdfe::edtCnpjFornecedorExit()
{
    if (TField *campo = edtCnpjFornecedor->Field())
        ValidaCampoCnpjCpf(*campo);
}

void TFCadastroPedagio_Mdfe::edtCnpjResponsavelExit()
{
    TField *campo = edtCnpjResponsavel->Field();
    // A blank payer CNPJ skips validation, as the payer may be given by CPF instead; the
    // supplier's field has no such exception.
    if (campo && !LimpaCnpjCpf(campo->AsString()).isEmpty())
        ValidaCampoCnpjCpf(*campo);
}

void TFCadastroPedagio_Mdfe::cbTipoValePedagioChange()
{
    DataSet *tab = DSTabela()->GetDataSet();
    if (!tab || !tab->Active())
        return;
    const int item = cbTipoValePedagio->currentIndex();
    // Item 2 gives kTiposValePedagio[1], "02"; the blank item 0, or -1 for no selection, gives an
    // empty text.
    const QString tipo = item >= 1 && item <= 3 ? kTiposValePedagio[item - 1] : QString();
    TField &campo = tab->FieldByName(u"tpvalepedagio"_s);
    // Leaving early on an equal value keeps the row from entering edit when nothing changed.
    if (campo.AsString() == tipo)
        return;
    if (tab->State() != TDataSetState::Insert && tab->State() != TDataSetState::Edit)
        tab->Edit();
    campo.SetAsString(tipo);
}

void TFCadastroPedagio_Mdfe::DSTabelaDataChange()
{
    DataSet *tab = DSTabela()->GetDataSet();
    if (!tab || !tab->Active() || !cbTipoValePedagio)
        return;
    // indexOf is -1 for a blank or unknown kind, so adding 1 selects the blank item; "03" is found
    // at 2 and selects item 3.
    const int item = int(kTiposValePedagio.indexOf(tab->FieldByName(u"tpvalepedagio"_s).AsString())) + 1;
    if (cbTipoValePedagio->currentIndex() == item)
        return;
    // Without the blocker, an unknown stored kind would select the blank item and
    // cbTipoValePedagioChange would then overwrite the field with an empty text.
    const QSignalBlocker bloqueia(cbTipoValePedagio);
    cbTipoValePedagio->setCurrentIndex(item);
}

TFListaPedagio_Mdfe::TFListaPedagio_Mdfe(TModuloFilho &Modulo) : TFListaFilho(Modulo)
{
    setObjectName(u"FListaPedagio_Mdfe"_s);
    btnTag = new QPushButton(u"TAG"_s, PainelBotoes());
    btnTag->setObjectName(u"btnTag"_s);
    btnTag->setToolTip(u"Inserir pedágio a partir de uma TAG cadastrada"_s);
    btnTag->setAutoDefault(false);
    btnTag->setFocusPolicy(Qt::NoFocus);
    if (PainelBotoes()->layout())
        PainelBotoes()->layout()->addWidget(btnTag);
    // CodigoPai is read at the click, not at construction, so the voucher goes to the manifest the
    // list shows at that moment.
    connect(btnTag, &QPushButton::clicked, this,
            [this] { cFuncoesModuloPedagio_Mdfe::NovoComTag(DGLista()->GetDataSource(), CodigoPai); });
}

namespace cFuncoesModuloPedagio_Mdfe {
TModuloFilho &Modulo()
{
    // Built on the first call and shared by all later ones; the descriptor's factories create the
    // data module, form and list.
    static TModuloFilho modulo([] {
        TDescritorFilho d;
        d.Modulo = kModuloPedagio;
        d.Tabela = kTabelaPedagio;
        d.CampoCodigo = u"codpedagio"_s;
        d.CampoPai = u"codmdfe"_s;
        d.CriaDM = [](Connection *c) { return std::make_unique<TDMPedagio_Mdfe>(c); };
        d.CriaCadastro = [](TModuloFilho &m) { return std::make_unique<TFCadastroPedagio_Mdfe>(m); };
        d.CriaLista = [](TModuloFilho &m) { return std::make_unique<TFListaPedagio_Mdfe>(m); };
        d.AuditaExclusao = false;
        return d;
    }());
    return modulo;
}

void NovoComTag(DataSource *ListaChamada, int CodMDFe)
{
    // Nothing thrown by the dialog, the tag lookup or the storing leaves this function, so a
    // button handler can call it directly.
    try {
        NovoComTagOuFalha(ListaChamada, CodMDFe);
    } catch (...) {
        const QString mensagem = MensagemExcecao(std::current_exception());
        GravaLogErro(kModuloPedagio, kTabelaPedagio, u"NovoComTag"_s, mensagem, false, false);
        ExibeAlerta(u"Não foi possível inserir a TAG: "_s + mensagem, TTipoAlerta::TAPressioneESC);
    }
}
} // namespace cFuncoesModuloPedagio_Mdfe
