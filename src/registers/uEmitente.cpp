/*
 * Shows the modal dialog that edits the issuer's record held in the shared DMConexao. The
 * constructor builds the controls on DSTabEmitente, FormShow loads the city and tax-regime lists,
 * and leaving a phone or document field formats or checks it. Confirm saves the pending change,
 * reads the row again and closes; Cancel throws the change away. A failure in either is logged and
 * the dialog stays open.
 */
#include "uEmitente.h"

#include "cFuncoesModuloCadastro.h"
#include "cFuncoesModuloCidade.h"
#include "cFuncoesModuloRegime_Tributario.h"
#include "uControlesCadastro.h"

#include "DBEditC.h"
#include "DBLookupComboBoxC.h"
#include "EnterTabC.h"
#include "UFuncoesFormulariosPadrao.h"
#include "uCadastroPadrao.h"
#include "uDMConexao.h"
#include "uFuncoesDocumentos.h"
#include "uModulos.h"
#include "util/Respondedor.h"
#include "util/uLogErro.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
const QString kModuloEmitente = u"Emitente"_s;

// Buttons in a dialog are auto-default in Qt, so Enter could press one; that is turned off because
// Enter is used here to move between fields.
QPushButton *BotaoEmitente(QWidget *pai, const QString &nome, const QString &texto)
{
    auto *botao = new QPushButton(texto, pai);
    botao->setObjectName(nome);
    botao->setAutoDefault(false);
    return botao;
}
} // namespace

TFEmitente::TFEmitente(QWidget *parent) : TTelaPadrao(parent)
{
    setObjectName(u"FEmitente"_s);
    setWindowTitle(u"Emitente"_s);
    setWindowFlags(Qt::Dialog | Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    SetFechaSoPorBotoes(true);
    resize(453, 425);
    // Without the connection module the controls are still built, just bound to no data source.
    DataSource *ds = DMConexao ? &DMConexao->DSTabEmitente : nullptr;

    auto *layout = new QVBoxLayout(this);
    auto *painel = new QWidget(this);
    painel->setObjectName(u"PainelSuperior"_s);
    auto *form = new QFormLayout(painel);
    layout->addWidget(painel, 1);
    const TOpcoesCampo obrigatorio{true};
    // The order of these calls is the order of the rows, and by Qt's default also that of the tab
    // stops.
    edtRazaoSocial = CriaEditCadastro(*form, ds, u"edtRazaoSocial"_s, u"Razão Social"_s, u"razaosocial"_s, obrigatorio);
    edtNomeFantasia =
        CriaEditCadastro(*form, ds, u"edtNomeFantasia"_s, u"Nome Fantasia"_s, u"nomefantasia"_s, obrigatorio);
    edtLogradouro = CriaEditCadastro(*form, ds, u"edtLogradouro"_s, u"Logradouro"_s, u"logradouro"_s, obrigatorio);
    edtNumero = CriaEditCadastro(*form, ds, u"edtNumero"_s, u"Número"_s, u"numero"_s, obrigatorio);
    edtComplemento = CriaEditCadastro(*form, ds, u"edtComplemento"_s, u"Complemento"_s, u"complemento"_s);
    edtBairro = CriaEditCadastro(*form, ds, u"edtBairro"_s, u"Bairro"_s, u"bairro"_s, obrigatorio);
    edtCep = CriaEditCadastro(*form, ds, u"edtCep"_s, u"CEP"_s, u"cep"_s, obrigatorio);
    // Created before the lookup because CriaLookupCadastro needs the button to lay both out on one
    // row.
    btnPesquisaCidade = BotaoEmitente(painel, u"btnPesquisaCidade"_s, u"..."_s);
    cbCidade =
        CriaLookupCadastro(*form, btnPesquisaCidade, ds, u"cbCidade"_s, u"Cidade"_s, u"codcidade"_s, obrigatorio);
    edtTelefone = CriaEditCadastro(*form, ds, u"edtTelefone"_s, u"Telefone"_s, u"telefone"_s, obrigatorio);
    edtFax = CriaEditCadastro(*form, ds, u"edtFax"_s, u"Fax"_s, u"fax"_s);
    edtCelular = CriaEditCadastro(*form, ds, u"edtCelular"_s, u"Celular"_s, u"celular"_s);
    edtResponsavel = CriaEditCadastro(*form, ds, u"edtResponsavel"_s, u"Responsável"_s, u"responsavel"_s, obrigatorio);
    edtCnaePrimario = CriaEditCadastro(*form, ds, u"edtCnaePrimario"_s, u"CNAE Primário"_s, u"cnaeprimario"_s);
    edtCnaeSecundario = CriaEditCadastro(*form, ds, u"edtCnaeSecundario"_s, u"CNAE Secundário"_s, u"cnaesecundario"_s);
    edtCnpjCpf = CriaEditCadastro(*form, ds, u"edtCnpjCpf"_s, u"CNPJ / CPF"_s, u"cnpjcpf"_s, obrigatorio);
    edtInscricaoEstadualRg =
        CriaEditCadastro(*form, ds, u"edtInscricaoEstadualRg"_s, u"Insc. Est. / RG"_s, u"inscricaoestadualrg"_s);
    edtInscricaoMunicipal =
        CriaEditCadastro(*form, ds, u"edtInscricaoMunicipal"_s, u"Inscrição Municipal"_s, u"inscricaomunicipal"_s);
    edtEmail = CriaEditCadastro(*form, ds, u"edtEmail"_s, u"E-mail"_s, u"email"_s);
    edtSite = CriaEditCadastro(*form, ds, u"edtSite"_s, u"Site"_s, u"site"_s);
    btnPesquisaRegime = BotaoEmitente(painel, u"btnPesquisaRegime"_s, u"..."_s);
    cbRegime = CriaLookupCadastro(*form, btnPesquisaRegime, ds, u"cbRegime"_s, u"Regime Tributário"_s, u"codregime"_s,
                                  obrigatorio);
    // The braces fill TOpcoesCampo in order, so this field is not required but is set to digits
    // only; obrigatorio above sets just the first flag.
    edtCpfResponsavel =
        CriaEditCadastro(*form, ds, u"edtCpfResponsavel"_s, u"CPF Responsável"_s, u"cpfresponsavel"_s, {false, true});
    edtCei = CriaEditCadastro(*form, ds, u"edtCei"_s, u"CEI"_s, u"cei"_s, {false, true});

    auto *botoes = new QWidget(this);
    botoes->setObjectName(u"PainelInferior"_s);
    auto *linha = new QHBoxLayout(botoes);
    btnConfirmar = BotaoEmitente(botoes, u"btnConfirmar"_s, u"&Confirmar"_s);
    btnCancelar = BotaoEmitente(botoes, u"btnCancelar"_s, u"C&ancelar"_s);
    btnSuporte = BotaoEmitente(botoes, u"btnSuporte"_s, u"S&uporte"_s);
    linha->addWidget(btnConfirmar);
    linha->addWidget(btnCancelar);
    linha->addWidget(btnSuporte);
    layout->addWidget(botoes);
    m_enterTab = new TEnterTabC(this);
    m_enterTab->setObjectName(u"EnterTabC1"_s);
    m_enterTab->SetEnterAsTab(true);

    // The lambda keeps its own copy of the pointer, as the loop variable is gone when the event
    // comes. A control that has no field is skipped.
    for (TDBEditC *telefone : {edtTelefone, edtFax, edtCelular}) {
        telefone->_OnExit = [telefone](QObject *) {
            if (TField *campo = telefone->Field())
                FormataTelefone(*campo);
        };
    }
    for (TDBEditC *documento : {edtCnpjCpf, edtCpfResponsavel}) {
        documento->_OnExit = [documento](QObject *) {
            if (TField *campo = documento->Field())
                ValidaCampoCnpjCpf(*campo);
        };
    }
    connect(btnConfirmar, &QPushButton::clicked, this, &TFEmitente::BtnConfirmarClick);
    connect(btnCancelar, &QPushButton::clicked, this, &TFEmitente::BtnCancelarClick);
    connect(btnPesquisaCidade, &QPushButton::clicked, this,
            [this] { cFuncoesModuloCidade::Modulo().Pesquisa(*cbCidade); });
    connect(btnPesquisaRegime, &QPushButton::clicked, this,
            [this] { cFuncoesModuloRegime_Tributario::Modulo().Pesquisa(*cbRegime); });
    connect(btnSuporte, &QPushButton::clicked, this, [] { ExecutaRotina(TRotinaModulo::SuporteRemoto); });
}

void TFEmitente::FormShow()
{
    cFuncoesModuloCidade::Modulo().Lista(*cbCidade);
    cFuncoesModuloRegime_Tributario::Modulo().Lista(*cbRegime);
}

// Hands the dataset's state and the Cancel handler to FechaPeloCancelar, so that closing this way
// can discard changes just as the button does. Without the connection module the state counts as
// Inactive.
void TFEmitente::PedidoFechar()
{
    const TDataSetState estado = DMConexao ? DMConexao->TabEmitente.State() : TDataSetState::Inactive;
    FechaPeloCancelar(estado, [this] { BtnCancelarClick(); });
}

void TFEmitente::BtnConfirmarClick()
{
    try {
        // Taking the focus away first lets the field being typed in run its exit step, such as the
        // phone mask, before the required check and the save.
        TiraFoco();
        if (!VerificaCamposObrigatorios(*this))
            return;
        DataSet &emitente = DMConexao->TabEmitente;
        const TDataSetState estado = emitente.State();
        // With nothing being edited the save is skipped, yet the rest still runs and the dialog
        // closes as accepted.
        if (estado == TDataSetState::Edit || estado == TDataSetState::Insert) {
            try {
                emitente.ApplyUpdates();
            } catch (...) {
                // The change stays pending; the row goes back to edit for the user to correct.
                if (emitente.State() == TDataSetState::Browse)
                    emitente.Edit();
                // Passing the same exception on skips the refresh and the closing and leaves the
                // logging to the outer handler, so the dialog remains open for another try.
                throw;
            }
        }
        // Reading the row again comes before AplicaFusoDoEmitente, so that whatever it takes from
        // the dataset is the saved row.
        emitente.Refresh();
        DMConexao->AplicaFusoDoEmitente();
        ExibeAlerta(u"Operação realizada com sucesso!"_s, TTipoAlerta::TAPressioneESC);
        Fecha(QDialog::Accepted);
    } catch (...) {
        GravaLogErro(kModuloEmitente, kModuloEmitente, u"GravarEmitente"_s, MensagemExcecao(std::current_exception()),
                     true, false);
    }
}

void TFEmitente::BtnCancelarClick()
{
    try {
        TiraFoco();
        DataSet &emitente = DMConexao->TabEmitente;
        // Cancel ends the edit of the row, and CancelUpdates then drops changes already pending,
        // as after a save that failed; without the second call such a change would remain in the
        // dataset.
        emitente.Cancel();
        emitente.CancelUpdates();
        ExibeAlerta(u"Operação Cancelada Com Sucesso!"_s, TTipoAlerta::TAPressioneESC);
        Fecha();
    } catch (...) {
        GravaLogErro(kModuloEmitente, kModuloEmitente, u"FecharEmitente"_s, MensagemExcecao(std::current_exception()),
                     true, false);
    }
}

// Blocks until the dialog closes and ignores its result. It does not put TabEmitente into edit
// itself, and Confirm saves only in the Edit or Insert state.
void ChamaEmitente()
{
    TFEmitente tela;
    tela.exec();
}
