/*
 * Lays out the MDF-e entry screen over the manifest dataset and keeps open only the child lists
 * that belong to the tab in view. A static table of tab name, host widget name and list module
 * drives this: the constructor gives the widgets those names, and ChamaListasFilhas looks them up
 * when the screen is shown and when a tab changes, opening what AbaAtiva accepts and freeing the
 * rest. Registra gives the manifest module a function that runs the screen modally. Saving and
 * cancelling go back to that module together with the list source it passed in.
 */
#include "UCadastroMDFe.h"

#include "cFuncoesModuloCTE_MDFE.h"
#include "cFuncoesModuloCnpj_Cpf_Mdfe.h"
#include "cFuncoesModuloCondutor_No_MDFE.h"
#include "cFuncoesModuloContratante_MDFE.h"
#include "cFuncoesModuloLocalCarregamentoMDFe.h"
#include "cFuncoesModuloMDFe.h"
#include "cFuncoesModuloNFe_MDFe.h"
#include "cFuncoesModuloPedagio_Mdfe.h"
#include "cFuncoesModuloSeguro_MDFE.h"
#include "cFuncoesModuloUFsPercurso.h"
#include "cFuncoesModuloVeiculoNoMDFE.h"
#include "cFuncoesModulomdfe_infPag.h"
#include "dbDMMDFe.h"
#include "uCadastroFilhoMDFe.h"

#include "DBEditC.h"
#include "DBLookupComboBoxC.h"
#include "DBMemoC.h"
#include "cFuncoesModuloCadastro.h"
#include "cFuncoesModuloModelo_Serie.h"
#include "cFuncoesModuloVeiculoMDFe.h"
#include "uControlesCadastro.h"

#include "uFuncoesDocumentos.h"
#include "uLiberaMemoria.h"
#include "uModulos.h"
#include "util/Respondedor.h"

#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
const QString kModuloCadastroMDFe = u"MDFe"_s;
const QString kTabelaCadastroMDFe = u"mdfe"_s;

// One row of the table that ties a child list to the screen. The link is by object name, so
// renaming a widget in the constructor without changing its row here leaves the list closed, with
// no build error.
struct TListaAba
{
    QString Aba;
    // Widget that receives the list. It equals Aba when the list fills the whole tab and differs
    // when the tab holds other controls too, as GBCnpjCpfAutorizados does inside TabTotalizadores.
    QString Hospedeiro;
    // Not owned: the table stores the address of a module object that has to outlive it.
    TModuloFilho *Modulo;
};

// Function-local static, so the table is built on the first call and not during static
// initialisation, when the modules it points to might not be ready.
QList<TListaAba> &ListasAba()
{
    // A tab may have several rows: TabRota has two, and both lists open together. Rows are handled
    // in this order when the tab changes.
    static QList<TListaAba> listas{
        {u"TabSeguro"_s, u"TabSeguro"_s, &cFuncoesModuloSeguro_MDFE::Modulo()},
        {u"TabValores"_s, u"TabValores"_s, &cFuncoesModulomdfe_infPag::Modulo()},
        {u"TabVeiculo"_s, u"TabVeiculo"_s, &cFuncoesModuloVeiculoNoMDFE::Modulo()},
        {u"TabCondutor"_s, u"TabCondutor"_s, &cFuncoesModuloCondutor_No_MDFE::Modulo()},
        {u"TabContratante"_s, u"TabContratante"_s, &cFuncoesModuloContratante_MDFE::Modulo()},
        {u"TabTotalizadores"_s, u"GBCnpjCpfAutorizados"_s, &cFuncoesModuloCnpj_Cpf_Mdfe::Modulo()},
        {u"TabRota"_s, u"GBLocalCarregamento"_s, &cFuncoesModuloLocalCarregamentoMDFe::Modulo()},
        {u"TabRota"_s, u"GBUFsPercurso"_s, &cFuncoesModuloUFsPercurso::Modulo()},
        {u"TabPedagio"_s, u"PainelPedagio"_s, &cFuncoesModuloPedagio_Mdfe::Modulo()},
        {u"TabNFE"_s, u"TabNFE"_s, &cFuncoesModuloNFe_MDFe::Modulo()},
        {u"TabCTe"_s, u"TabCTe"_s, &cFuncoesModuloCTE_MDFE::Modulo()}};
    return listas;
}

// The page is created without a parent because addTab gives it one. The object name matters as
// much as the title: AbaAtiva and findChild work from it.
QWidget *NovaAba(QTabWidget *pagina, const QString &nome, const QString &titulo)
{
    auto *aba = new QWidget;
    aba->setObjectName(nome);
    pagina->addTab(aba, titulo);
    return aba;
}

// The caller must pass the layout that manages `pai`, or one nested in it, since the group is made
// a child of `pai` and placed through `layout`.
QGroupBox *NovoGrupo(QWidget *pai, QLayout *layout, const QString &nome, const QString &titulo)
{
    auto *grupo = new QGroupBox(titulo, pai);
    grupo->setObjectName(nome);
    layout->addWidget(grupo);
    return grupo;
}
} // namespace

// Builds the controls first and connects the tab signals last. A QTabWidget emits currentChanged
// when its first page is added, and at that moment most of the tab pointers are still unset.
TFCadastroMDFe::TFCadastroMDFe(QWidget *parent) : TFCadastroPadrao(parent)
{
    setObjectName(u"FCadastroMDFe"_s);
    setWindowTitle(u"Cadastro MDFe"_s);
    resize(980, 680);
    TDMMDFe &dm = cFuncoesModuloMDFe::DM();
    // The source gets its dataset before the controls below are bound to it. The dataset belongs
    // to the manifest data module, which is why the destructor detaches it again.
    DSTabela()->SetDataSet(&dm.TabMDFe);
    DataSource *ds = DSTabela();

    auto *geral = new QVBoxLayout(PainelSuperior());
    auto *cabecalho = new QFormLayout;
    geral->addLayout(cabecalho);
    CriaEditCadastro(*cabecalho, ds, u"edtNumeroDFe"_s, u"Nº MDF-e"_s, u"numerodfe"_s, {true, true, false})
        ->setEnabled(false);
    CriaEditCadastro(*cabecalho, ds, u"edtDataHoraEmissao"_s, u"Data / Hora Emissão"_s, u"datahoraemissao"_s,
                     {true, false, false});
    CriaEditCadastro(*cabecalho, ds, u"edtDataHoraViagem"_s, u"Data / Hora Viagem"_s, u"datahorainicioviagem"_s);
    CriaListaCadastro(*cabecalho, ds, u"dbcModalidade"_s, u"Modalidade"_s, u"modalidade"_s,
                      {u"Rodoviário"_s, u"Aquaviário"_s, u"Aereo"_s, u"Ferroviário"_s}, {true, false, false});
    CriaListaCadastro(*cabecalho, ds, u"dbcUFDescarregamento"_s, u"UF Descarregamento"_s, u"localdedescarregamento"_s,
                      ItensUF(), {true, false, false});
    CriaListaCadastro(*cabecalho, ds, u"dbcUFOrigem"_s, u"UF Origem"_s, u"uf"_s, ItensUF(), {true, false, false});
    auto *btnPesquisaVeiculo = new QPushButton(u"..."_s, PainelSuperior());
    btnPesquisaVeiculo->setObjectName(u"btnPesquisaVeiculo"_s);
    // In a dialog, Enter presses an auto-default button, so without this Enter in a header field
    // could open the vehicle search.
    btnPesquisaVeiculo->setAutoDefault(false);
    dblVeiculo = CriaLookupCadastro(*cabecalho, btnPesquisaVeiculo, ds, u"dblVeiculo"_s, u"Veículo Tração"_s,
                                    u"codveiculomdfe"_s, {true, false, false});

    PCPrincipal = new QTabWidget(PainelSuperior());
    PCPrincipal->setObjectName(u"PCPrincipal"_s);
    geral->addWidget(PCPrincipal, 1);
    TabCondutor = NovaAba(PCPrincipal, u"TabCondutor"_s, u"Condutor"_s);
    TabVeiculo = NovaAba(PCPrincipal, u"TabVeiculo"_s, u"Veículo Reboque"_s);
    TabRota = NovaAba(PCPrincipal, u"TabRota"_s, u"Rota"_s);
    auto *rota = new QHBoxLayout(TabRota);
    // These two groups stay empty here. They are the host widgets for the two TabRota rows of the
    // table, and ChamaListasFilhas fills them by name.
    NovoGrupo(TabRota, rota, u"GBLocalCarregamento"_s, u" Local de Carregamento "_s);
    NovoGrupo(TabRota, rota, u"GBUFsPercurso"_s, u" UF's do Percurso "_s);
    TabDocumentos = NovaAba(PCPrincipal, u"TabDocumentos"_s, u"Documentos"_s);
    auto *documentos = new QVBoxLayout(TabDocumentos);
    PCDocumentos = new QTabWidget(TabDocumentos);
    PCDocumentos->setObjectName(u"PCDocumentos"_s);
    documentos->addWidget(PCDocumentos);
    TabNFE = NovaAba(PCDocumentos, u"TabNFE"_s, u"NF-e"_s);
    TabCTe = NovaAba(PCDocumentos, u"TabCTe"_s, u"CT-e"_s);

    TabTotalizadores = NovaAba(PCPrincipal, u"TabTotalizadores"_s, u"Totalizadores"_s);
    // The totals on the left, the CIOT and the authorised list on the right: the tab is no
    // taller than the totals, so the list created on entering it does not grow the window.
    auto *colunas = new QHBoxLayout(TabTotalizadores);
    auto *totalizadores = new QVBoxLayout;
    colunas->addLayout(totalizadores);
    QGroupBox *total = NovoGrupo(TabTotalizadores, totalizadores, u"GBTotalGeral"_s, u" Total Geral "_s);
    auto *formTotal = new QFormLayout(total);
    const std::pair<QString, QString> totais[] = {{u"qtdnfe"_s, u"QTD. NF-e"_s},
                                                  {u"qtdcte"_s, u"Qtd. CTE"_s},
                                                  {u"valormercadoria"_s, u"Valor Mercadoria"_s},
                                                  {u"pesobruto"_s, u"Peso Bruto"_s},
                                                  {u"nlacre"_s, u"QTD. Lacre"_s}};
    // The field name also forms the object name, so qtdnfe gives the control edtqtdnfe.
    for (const auto &[campo, titulo] : totais)
        CriaEditCadastro(*formTotal, ds, u"edt"_s + campo, titulo, campo);
    CriaListaCadastro(*formTotal, ds, u"dbcUndPeso"_s, u"UND. Peso"_s, u"undpesobruto"_s,
                      {u"KG"_s, u"TON"_s, u"UNIDADE"_s, u"M3"_s, u"LITROS"_s, u"MMBTU"_s}, {true, false, false});
    CriaListaCadastro(*formTotal, ds, u"dbcTipoCarga"_s, u"Tipo da Carga"_s, u"tipocarga"_s,
                      {u"Carga Geral"_s, u"Granel sólido"_s, u"Granel líquido"_s, u"Frigorificada"_s,
                       u"Conteinerizada"_s, u"Neogranel"_s, u"Perigosa (Carga Geral)"_s, u"Perigosa (Granel Sólido)"_s,
                       u"Perigosa (Granel Líquido)"_s, u"Perigosa (Carga Frigorificada)"_s,
                       u"Perigosa (Conteinerizada)"_s});
    CriaEditCadastro(*formTotal, ds, u"edtProdutoPredominante"_s, u"Produto Predominante"_s, u"produtopredominante"_s,
                     {true, false, false});
    const std::pair<QString, QString> produto[] = {{u"gtinproduto"_s, u"GTIN"_s},
                                                   {u"ncmproduto"_s, u"NCM"_s},
                                                   {u"cepcarregamento"_s, u"CEP Carregamento"_s},
                                                   {u"cepdescarregamento"_s, u"CEP Descarregamento"_s}};
    for (const auto &[campo, titulo] : produto) {
        TDBEditC *edit = CriaEditCadastro(*formTotal, ds, u"edt"_s + campo, titulo, campo);
        // Of the four fields in this loop only cepcarregamento and cepdescarregamento match the
        // prefix; GTIN and NCM stay unmasked. The doubled backslash reaches the mask as one, which
        // gives 00000\-999;1;_.
        if (campo.startsWith(u"cep"_s))
            edit->SetEditMask(u"00000\\-999;1;_"_s);
    }
    totalizadores->addStretch();
    auto *direita = new QVBoxLayout;
    colunas->addLayout(direita, 1);
    QGroupBox *ciot = NovoGrupo(TabTotalizadores, direita, u"GBDadosCiot"_s, u" Dados do CIOT "_s);
    auto *formCiot = new QFormLayout(ciot);
    CriaEditCadastro(*formCiot, ds, u"edtCiot"_s, u"Código Identificador"_s, u"ciot"_s, {false, true, false});
    edtCiotCnpjCpf = CriaEditCadastro(*formCiot, ds, u"DBEditC15"_s, u"CNPJ / CPF Responsável Pela Geração do CIOT"_s,
                                      u"ciot_cnpjcpf"_s);
    QGroupBox *autorizados = NovoGrupo(TabTotalizadores, direita, u"GBCnpjCpfAutorizados"_s,
                                       u" CNPJ / CPF Autorizados para Download XML Do MDF-e "_s);
    direita->setStretchFactor(autorizados, 1);

    TabContratante = NovaAba(PCPrincipal, u"TabContratante"_s, u"Contratantes"_s);
    TabPedagio = NovaAba(PCPrincipal, u"TabPedagio"_s, u"Pedágio"_s);
    auto *pedagio = new QVBoxLayout(TabPedagio);
    auto *formPedagio = new QFormLayout;
    pedagio->addLayout(formPedagio);
    // The blank first item lets the category be left unset. The item texts are the choices
    // themselves, so their wording matters to rows already stored.
    CriaListaCadastro(*formPedagio, ds, u"dbcCategoria"_s, u"Categoria"_s, u"categcombveic"_s,
                      {QString(), u"Veículo Comercial 2 eixos"_s, u"Veículo Comercial 3 eixos"_s,
                       u"Veículo Comercial 4 eixos"_s, u"Veículo Comercial 5 eixos"_s, u"Veículo Comercial 6 eixos"_s,
                       u"Veículo Comercial 7 eixos"_s, u"Veículo Comercial 8 eixos"_s, u"Veículo Comercial 9 eixos"_s,
                       u"Veículo Comercial 10 eixos"_s, u"Veículo Comercial Acima de 10 eixos"_s});
    // A plain widget that hosts the toll list below the category. It takes the stretch, so the
    // list gets the spare height and the form keeps its own.
    auto *painelPedagio = new QWidget(TabPedagio);
    painelPedagio->setObjectName(u"PainelPedagio"_s);
    pedagio->addWidget(painelPedagio, 1);

    TabInformacoesAdicionais = NovaAba(PCPrincipal, u"TabInformacoesAdicionais"_s, u"Informações Adicionais"_s);
    auto *formInformacoes = new QFormLayout(TabInformacoesAdicionais);
    const std::pair<QString, QString> memos[] = {{u"inffisco"_s, u"Fisco"_s},
                                                 {u"infcontribuinte"_s, u"Contribuinte"_s}};
    for (const auto &[campo, titulo] : memos) {
        auto *memo = new TDBMemoC(TabInformacoesAdicionais);
        memo->setObjectName(u"mmo"_s + campo);
        memo->SetDataSource(ds);
        memo->SetDataField(campo);
        formInformacoes->addRow(titulo, memo);
    }
    TabSeguro = NovaAba(PCPrincipal, u"TabSeguro"_s, u"Seguro"_s);
    TabValores = NovaAba(PCPrincipal, u"TabValores"_s, u"Valores"_s);

    // Only this edit is filtered; eventFilter compares the object with the same pointer.
    edtCiotCnpjCpf->installEventFilter(this);
    // Wraps a handler so that it runs through ExecutaHandler under its own name. Name and body are
    // captured by value because the returned lambda is called long after these arguments are gone.
    const auto liga = [](const QString &nome, const std::function<void()> &corpo) {
        return [nome, corpo] { ExecutaHandler(kModuloCadastroMDFe, nome, corpo); };
    };
    connect(PCPrincipal, &QTabWidget::currentChanged, this,
            liga(u"PCPrincipalChange"_s, [this] { PCPrincipalChange(); }));
    connect(PCDocumentos, &QTabWidget::currentChanged, this,
            liga(u"PCDocumentosChange"_s, [this] { PCDocumentosChange(); }));
    connect(btnPesquisaVeiculo, &QPushButton::clicked, this,
            liga(u"btnPesquisaVeiculoClick"_s, [this] { btnPesquisaVeiculoClick(); }));
}

// Cuts the callbacks before the base destructors delete the child widgets. A tab widget that loses
// its pages can emit currentChanged, and the connections to this object would otherwise still be
// live with the derived part already destroyed.
TFCadastroMDFe::~TFCadastroMDFe()
{
    edtCiotCnpjCpf->removeEventFilter(this);
    disconnect(PCPrincipal, nullptr, this, nullptr);
    disconnect(PCDocumentos, nullptr, this, nullptr);
    // Runs while the host widgets still exist. After a normal close FormClose has already freed
    // the lists, and this second call then finds nothing to do.
    cFuncoesCadastroMDFe::LiberaListasFilhas();
    DSTabela()->SetDataSet(nullptr);
}

// Only watches the CIOT document edit for loss of focus. The event is not consumed: it goes on to
// the base filter, so the edit still handles its own focus change.
bool TFCadastroMDFe::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == edtCiotCnpjCpf && evento->type() == QEvent::FocusOut)
        ExecutaHandler(kModuloCadastroMDFe, u"DBEditC15_OnExit"_s, [this] { DBEditC15_OnExit(); });
    return TFCadastroPadrao::eventFilter(objeto, evento);
}

// Resets the screen to a known state: navigation off, vehicle lookup filled, first tabs selected,
// lists opened for them, and then the document tabs trimmed by issuer type.
void TFCadastroMDFe::FormShow()
{
    TFCadastroPadrao::FormShow();
    HabilitaBotoesNavegacao(false);
    cFuncoesModuloVeiculoMDFe::Modulo().Lista(*dblVeiculo);
    {
        // Selecting the tabs would fire both change handlers, and each would go through all the
        // lists. The signals are blocked for this scope, and ChamaListasFilhas is called once
        // after it.
        const QSignalBlocker bloqueiaDocumentos(PCDocumentos);
        const QSignalBlocker bloqueiaPrincipal(PCPrincipal);
        PCDocumentos->setCurrentWidget(TabNFE);
        PCPrincipal->setCurrentWidget(TabCondutor);
    }
    cFuncoesCadastroMDFe::ChamaListasFilhas(*this);
    MostraAbasDocumentos();
}

// Chooses which document tabs are visible. For "Prestador de Serviço de Transporte" NF-e is hidden
// and CT-e becomes current. That can fire PCDocumentosChange, but when called from FormShow the
// outer tab is still TabCondutor, so no document list opens.
void TFCadastroMDFe::MostraAbasDocumentos()
{
    DataSet *tab = DSTabela()->GetDataSet();
    QString tipo = tab && tab->Active() ? tab->FieldByName(u"tipoemitente"_s).AsString() : QString();
    // The manifest's own type wins. The configuration is consulted, and opened if needed, only
    // when the manifest gives none.
    if (tipo.isEmpty()) {
        DataSet &configuracao = cFuncoesModuloMDFe::DM().TabConfiguracaoMDFe;
        if (!configuracao.Active())
            configuracao.Open();
        if (!configuracao.IsEmpty())
            tipo = configuracao.FieldByName(u"tipoemitente"_s).AsString();
    }
    // A type that is empty or matches neither text leaves both tabs visible. The comparison is
    // exact, and the texts must stay equal to the items of the issuer radio group in the
    // configuration screen.
    bool nfe = true;
    bool cte = true;
    if (tipo == u"Prestador de Serviço de Transporte"_s)
        nfe = false;
    else if (tipo == u"Transportador de Carga Própria"_s)
        cte = false;
    PCDocumentos->setTabVisible(PCDocumentos->indexOf(TabNFE), nfe);
    PCDocumentos->setTabVisible(PCDocumentos->indexOf(TabCTe), cte);
    // If one tab is hidden, the other is selected explicitly, so the current page does not depend
    // on which one the tab widget picks. With both visible the current page is left alone.
    if (!nfe)
        PCDocumentos->setCurrentWidget(TabCTe);
    else if (!cte)
        PCDocumentos->setCurrentWidget(TabNFE);
}

// Inner tabs need two conditions. With "Documentos" in front and CT-e selected inside it, TabCTe
// is active and TabNFE is not; with "Rota" in front neither is, whatever the inner page.
bool TFCadastroMDFe::AbaAtiva(const QString &Aba) const
{
    QWidget *atual = PCPrincipal->currentWidget();
    if (Aba == TabNFE->objectName() || Aba == TabCTe->objectName())
        return atual == TabDocumentos && PCDocumentos->currentWidget()
            && PCDocumentos->currentWidget()->objectName() == Aba;
    return atual && atual->objectName() == Aba;
}

// The lists go first, while the screen and its dataset are still in place for them.
void TFCadastroMDFe::FormClose()
{
    cFuncoesCadastroMDFe::LiberaListasFilhas();
    TFCadastroPadrao::FormClose();
}

void TFCadastroMDFe::PCPrincipalChange()
{
    cFuncoesCadastroMDFe::ChamaListasFilhas(*this);
}

void TFCadastroMDFe::PCDocumentosChange()
{
    cFuncoesCadastroMDFe::ChamaListasFilhas(*this);
}

// The base step runs before the save. The save result is not used here, and `true` passes the wish
// to close on to the manifest module, so this handler does not call Fecha itself.
void TFCadastroMDFe::BtnConfirmarClick()
{
    TFCadastroPadrao::BtnConfirmarClick();
    cFuncoesCadastroMDFe::Gravar(*this, true);
}

void TFCadastroMDFe::BtnCancelarClick()
{
    TFCadastroPadrao::BtnCancelarClick();
    cFuncoesCadastroMDFe::Cancelar(*this);
}

void TFCadastroMDFe::btnPesquisaVeiculoClick()
{
    cFuncoesModuloVeiculoMDFe::Modulo().Pesquisa(*dblVeiculo);
}

// Field() can be null when the edit has no bound field, and then there is nothing to validate.
void TFCadastroMDFe::DBEditC15_OnExit()
{
    if (TField *campo = edtCiotCnpjCpf->Field())
        ValidaCampoCnpjCpf(*campo);
}

namespace cFuncoesCadastroMDFe {
void Registra()
{
    // The inner scope destroys the screen before LiberaMemoria runs. ListaChamada is set before
    // exec because Gravar and Cancelar need it while the screen is open.
    cFuncoesModuloMDFe::RegistraCadastro([](DataSource *Lista) {
        {
            TFCadastroMDFe tela;
            tela.ListaChamada = Lista;
            tela.exec();
        }
        LiberaMemoria();
    });
}

// Removing first keeps one row per module: registering a module again moves it to the end with its
// new tab and host instead of opening it twice.
void RegistraListaAba(const QString &Aba, const QString &Hospedeiro, TModuloFilho &Modulo)
{
    RemoveListaAba(Modulo);
    ListasAba().append({Aba, Hospedeiro, &Modulo});
}

// Matches by address and does nothing if the module is not in the table. An open list is not freed
// here, and once its row is gone LiberaListasFilhas no longer reaches it.
void RemoveListaAba(TModuloFilho &Modulo)
{
    ListasAba().removeIf([&](const TListaAba &l) { return l.Modulo == &Modulo; });
}

// Brings the lists into line with the current tab. The loop walks the shared table directly, so a
// list that is opening or closing must not register or remove rows.
void ChamaListasFilhas(TFCadastroMDFe &Tela)
{
    ChamaRotinaModulo(
        kModuloCadastroMDFe, kTabelaCadastroMDFe, u"ChamaListasFilhas"_s,
        [&] {
            DataSet *tab = Tela.DSTabela()->GetDataSet();
            // With no dataset, or a closed one, the lists are called with code 0.
            const int codigo = tab && tab->Active() ? tab->FieldByName(u"codmdfe"_s).AsInteger() : 0;
            for (const TListaAba &l : ListasAba()) {
                QWidget *hospedeiro = Tela.findChild<QWidget *>(l.Hospedeiro);
                // A host that is not found counts as not shown. Opening and freeing follow table
                // order: going from TabSeguro to TabRota frees the insurance list first, while the
                // way back opens it before the two route lists are freed, so both sets exist for a
                // moment.
                if (hospedeiro && Tela.AbaAtiva(l.Aba))
                    l.Modulo->ChamaLista(*hospedeiro, codigo, Tela.DSTabela());
                else if (l.Modulo->Lista())
                    l.Modulo->LiberaLista();
            }
        },
        false);
}

// Can be called repeatedly, because modules without an open list are skipped.
void LiberaListasFilhas()
{
    for (const TListaAba &l : ListasAba())
        if (l.Modulo->Lista())
            l.Modulo->LiberaLista();
}

bool Gravar(TFCadastroMDFe &Tela, bool FecharCadastro)
{
    // Set inside the routine below, so it stays false if the body ends before the assignment.
    bool gravou = false;
    ChamaRotinaModulo(
        kModuloCadastroMDFe, kTabelaCadastroMDFe, u"Gravar"_s,
        [&] {
            gravou = cFuncoesModuloMDFe::Gravar(Tela, Tela.ListaChamada, FecharCadastro);
            // The list's model-and-series selector on the last one chosen.
            DataSet &selecao = cFuncoesModuloModelo_Serie::Modulo().DM().QListaLoockup;
            // The selector moves only after a successful save and only if its query is open;
            // otherwise its position is kept.
            if (gravou && selecao.Active())
                selecao.Locate(u"codmodeloserie"_s, cFuncoesModuloMDFe::UltimoModeloSerie());
        },
        false);
    return gravou;
}

// The module cancels while the screen is still open, and only then is the screen closed.
void Cancelar(TFCadastroMDFe &Tela)
{
    cFuncoesModuloMDFe::Cancelar(Tela.ListaChamada);
    Tela.Fecha();
}
} // namespace cFuncoesCadastroMDFe
