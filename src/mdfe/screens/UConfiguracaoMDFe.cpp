/*
 * Provides a generic settings dialog, the MDF-e settings screen built on it, a radio group that
 * stores its choice as text, and a certificate picker. Controls and dialogs change the current row
 * of the configuration table, which belongs to the manifest data module and not to the screen.
 * Nothing is stored until "Confirmar" passes the row and the certificate serial to that module;
 * other ways out discard what is pending. FormShow must therefore prepare a row, loading the radio
 * groups and the serial by hand because they are not data-bound.
 */
#include "UConfiguracaoMDFe.h"

#include "cFuncoesModuloMDFe.h"
#include "dbDMMDFe.h"

#include "DBCheckBoxC.h"
#include "DBComboBoxC.h"
#include "DBEditC.h"
#include "DBMemoC.h"
#include "UFuncoesFormulariosPadrao.h"

#include "Exception.h"
#include "ssl/RepositorioCertificados.h"
#include "uDMConexao.h"
#include "uModulos.h"
#include "util/PastaBase.h"
#include "util/Respondedor.h"

#include <QButtonGroup>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Called before a field is set by code. Only a browsing table is switched to edit; a row just
// appended by FormShow is already being inserted and keeps that state.
void PoeEmEdicaoConfiguracao(DataSet &tabela)
{
    if (tabela.State() == TDataSetState::Browse)
        tabela.Edit();
}

// Binds an edit to a field and names it after the field, so proxyhost gives edt_proxyhost.
TDBEditC *EditConfiguracao(DataSource *fonte, const QString &campo, QWidget *pai)
{
    auto *edit = new TDBEditC(pai);
    edit->setObjectName(u"edt_"_s + campo);
    edit->SetDataSource(fonte);
    edit->SetDataField(campo);
    return edit;
}
} // namespace

// Builds the shared frame: an empty tab control for derived screens to fill, with the four command
// buttons below it.
TFConfiguracaoPadrao::TFConfiguracaoPadrao(QWidget *parent) : TTelaPadrao(parent)
{
    setObjectName(u"FConfiguracaoPadrao"_s);
    setWindowTitle(u"Configuração Padrão"_s);
    setWindowFlag(Qt::Tool);
    auto *layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(u"PageControl1"_s);
    layout->addWidget(PageControl1, 1);
    PainelBotoes = new QWidget(this);
    PainelBotoes->setObjectName(u"PainelBotoes"_s);
    auto *botoes = new QHBoxLayout(PainelBotoes);
    botoes->addStretch(1);
    // Creates a button and connects it to a member function. The tooltip is the shortcut text, and
    // it has to agree with the keys handled in FormKeyDown.
    const auto cria = [&](const QString &nome, const QString &texto, const QString &dica,
                          void (TFConfiguracaoPadrao::*handler)()) {
        auto *b = new QPushButton(texto, PainelBotoes);
        b->setObjectName(nome);
        b->setToolTip(dica);
        // Enter in a field (the UF box takes typing) must not save and close: F9 confirms.
        b->setAutoDefault(false);
        botoes->addWidget(b);
        // Name and handler are copied because they are parameters of a call that has ended by the
        // time of the click. Calling through the member pointer lets a virtual handler resolve to
        // the derived screen's version.
        connect(b, &QPushButton::clicked, this, [this, nome, handler] {
            ExecutaHandler(u"FConfiguracaoPadrao"_s, nome + u"Click"_s, [this, handler] { (this->*handler)(); });
        });
        return b;
    };
    BtnConfirmar = cria(u"BtnConfirmar"_s, u"Confirmar"_s, u"F9"_s, &TFConfiguracaoPadrao::BtnConfirmarClick);
    BtnCancelar = cria(u"BtnCancelar"_s, u"Cancelar"_s, u"F10"_s, &TFConfiguracaoPadrao::BtnCancelarClick);
    BtnSair = cria(u"BtnSair"_s, u"Sair"_s, u"F8"_s, &TFConfiguracaoPadrao::BtnSairClick);
    BtnSuporte = cria(u"BtnSuporte"_s, u"S&uporte"_s, u"F7"_s, &TFConfiguracaoPadrao::BtnSuporteClick);
    layout->addWidget(PainelBotoes);
}

void TFConfiguracaoPadrao::FormShow()
{
    HabilitaDicas(*this);
}

// Turns the function keys into button clicks, so keyboard and mouse take the same path. Modifiers
// are not checked, so Ctrl+F9 acts like F9.
void TFConfiguracaoPadrao::FormKeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    ExecutaHandler(u"FConfiguracaoPadrao"_s, u"FormKeyDown"_s, [&] {
        QPushButton *botao = nullptr;
        switch (Key) {
        case Qt::Key_F9: botao = BtnConfirmar; break;
        case Qt::Key_F10: botao = BtnCancelar; break;
        case Qt::Key_F8: botao = BtnSair; break;
        case Qt::Key_F7: botao = BtnSuporte; break;
        default: break;
        }
        if (botao) {
            // Zeroing the key marks it as used before the click, which may close the screen. The
            // key is used up even if the button is disabled, as click() then does nothing.
            Key = 0;
            botao->click();
        }
    });
    // Only keys not handled above go on to the base screen.
    if (Key)
        TTelaPadrao::FormKeyDown(Key, Shift);
}

// The common step is just to drop the focus. Derived screens call it first and then save or
// discard.
void TFConfiguracaoPadrao::BtnConfirmarClick()
{
    TiraFoco();
}

void TFConfiguracaoPadrao::BtnCancelarClick()
{
    TiraFoco();
}

void TFConfiguracaoPadrao::BtnSairClick()
{
    TiraFoco();
}

void TFConfiguracaoPadrao::BtnSuporteClick()
{
    TiraFoco();
    ExecutaRotina(TRotinaModulo::SuporteRemoto, true);
}

// Creates one radio button per item and writes the chosen text to the field. The group box owns
// this object, which in turn owns the button group. The table is held by reference and must
// outlive both.
TGrupoRadioConfiguracao::TGrupoRadioConfiguracao(QGroupBox *grupo, DataSet &tabela, const QString &campo,
                                                 const QStringList &itens, int colunas, const QString &vazio)
    : QObject(grupo), m_tabela(tabela), m_campo(campo), m_itens(itens), m_vazio(vazio),
      m_botoes(new QButtonGroup(this))
{
    auto *layout = new QGridLayout(grupo);
    for (int i = 0; i < itens.size(); ++i) {
        auto *item = new QRadioButton(itens.at(i), grupo);
        // The button id is the item's index, which the click handler, Carrega and ItemMarcado all
        // use to get from button to text.
        m_botoes->addButton(item, i);
        // Fills the grid row by row, so `colunas` must not be zero. With the nine emission items
        // in 3 columns, "SVCAN" at index 5 lands in row 1, column 2.
        layout->addWidget(item, i / colunas, i % colunas);
    }
    // idClicked comes from a click, not from setChecked, and m_carregando is a second guard during
    // Carrega. Clicking the button already marked also counts, which is how a default that is only
    // displayed gets stored.
    connect(m_botoes, &QButtonGroup::idClicked, this, [this](int id) {
        if (m_carregando)
            return;
        ExecutaHandler(u"FConfiguracaoMDFe"_s, m_campo + u"Click"_s, [this, id] {
            PoeEmEdicaoConfiguracao(m_tabela);
            // The text is stored, not the index. Items can be reordered freely, but rewording one
            // leaves rows saved with the old text without a marked button.
            m_tabela.FieldByName(m_campo).SetAsString(m_itens.at(id));
        });
    });
}

// Shows the row's value on the buttons without changing the row. It has to be called again
// whenever the row changes, since nothing here listens to the table.
void TGrupoRadioConfiguracao::Carrega()
{
    m_carregando = true;
    QString valor = m_tabela.Active() && !m_tabela.IsEmpty() ? m_tabela.FieldByName(m_campo).AsString() : QString();
    // The substitute is only displayed. An empty tipoambiente marks "Homologação", while the field
    // stays empty until someone clicks.
    if (valor.isEmpty())
        valor = m_vazio;
    const int indice = m_itens.indexOf(valor);
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // while all are cleared.
    m_botoes->setExclusive(false);
    for (QAbstractButton *b : m_botoes->buttons())
        b->setChecked(false);
    m_botoes->setExclusive(true);
    // The match is exact. A value outside the list gives -1 and leaves every button clear.
    if (indice >= 0)
        m_botoes->button(indice)->setChecked(true);
    m_carregando = false;
}

// checkedId is -1 with nothing marked, which gives an empty string. The answer is what is
// displayed, so it can differ from the field when the substitute is showing.
QString TGrupoRadioConfiguracao::ItemMarcado() const
{
    const int id = m_botoes->checkedId();
    return id >= 0 ? m_itens.at(id) : QString();
}

// Builds the pages and binds them to the configuration table. The table need not be open yet;
// FormShow opens it and fills the controls that are not bound.
TFConfiguracaoMDFe::TFConfiguracaoMDFe(QWidget *parent) : TFConfiguracaoPadrao(parent)
{
    setObjectName(u"FConfiguracaoMDFe"_s);
    setWindowTitle(u"Configuração MDFe"_s);
    TDMMDFe &dm = cFuncoesModuloMDFe::DM();
    DataSet &tab = dm.TabConfiguracaoMDFe;
    DataSource *fonte = &dm.DSConfiguracaoMDFe;

    TabGerais = new QWidget;
    TabGerais->setObjectName(u"TabGerais"_s);
    auto *gerais = new QVBoxLayout(TabGerais);
    chkValorTotalNF = new TDBCheckBoxC(u"Utilizar Vlr Total NF Como Valor Total da Carga"_s, TabGerais);
    chkValorTotalNF->setObjectName(u"chkValorTotalNF"_s);
    chkValorTotalNF->SetDataSource(fonte);
    chkValorTotalNF->SetDataField(u"tipovalormercadoriaigualtotalnf"_s);
    gerais->addWidget(chkValorTotalNF);
    gerais->addStretch(1);
    PageControl1->addTab(TabGerais, u"Gerais"_s);

    TabMDFe = new QWidget;
    TabMDFe->setObjectName(u"TabMDFe"_s);
    auto *paginaMDFe = new QVBoxLayout(TabMDFe);
    PageControl2 = new QTabWidget(TabMDFe);
    PageControl2->setObjectName(u"PageControl2"_s);
    paginaMDFe->addWidget(PageControl2);
    PageControl1->addTab(TabMDFe, u"MDF-e"_s);

    // Certificado
    auto *tabCertificado = new QWidget;
    tabCertificado->setObjectName(u"TabSheet1"_s);
    auto *certLayout = new QVBoxLayout(tabCertificado);
    auto *gbCert = new QGroupBox(u"Certificado"_s, tabCertificado);
    auto *certLinha = new QHBoxLayout(gbCert);
    certLinha->addWidget(new QLabel(u"Número de Série"_s, gbCert));
    // A plain edit, not bound to the table. FormShow fills it from LerCertificadoMDFe, and
    // BtnConfirmarClick passes its text to GravarConfiguracao.
    edtNumSerie = new QLineEdit(gbCert);
    edtNumSerie->setObjectName(u"edtNumSerie"_s);
    certLinha->addWidget(edtNumSerie, 1);
    btnLocalizaCertificadoDigital = new QPushButton(u"..."_s, gbCert);
    btnLocalizaCertificadoDigital->setObjectName(u"btnLocalizaCertificadoDigital"_s);
    certLinha->addWidget(btnLocalizaCertificadoDigital);
    certLayout->addWidget(gbCert);
    certLayout->addStretch(1);
    PageControl2->addTab(tabCertificado, u"Certificado"_s);

    // Geral
    auto *tabGeral = new QWidget;
    tabGeral->setObjectName(u"TabSheet2"_s);
    auto *geralLayout = new QVBoxLayout(tabGeral);
    auto *gbDamdfe = new QGroupBox(u" DAMDFe "_s, tabGeral);
    rgDamdfe = new TGrupoRadioConfiguracao(gbDamdfe, tab, u"tipodanfe"_s, {u"Retrato"_s, u"Paisagem"_s}, 2);
    auto *gbForma = new QGroupBox(u" Forma de Emissão "_s, tabGeral);
    rgFormaEmissao = new TGrupoRadioConfiguracao(
        gbForma, tab, u"formaemissao"_s,
        {u"Normal"_s, u"Contingência"_s, u"SCAN"_s, u"DPEC"_s, u"FSDA"_s, u"SVCAN"_s, u"SVCRS"_s, u"SVCSP"_s,
         u"OffLine"_s},
        3);
    auto *gbEmitente = new QGroupBox(u" Tipo Emitente (SEFAZ - tag tpEmit do XML do MDF-e) "_s, tabGeral);
    // These two texts are also compared literally by the manifest entry screen to decide which
    // document tabs it shows, so both places must change together.
    rgTipoEmitente = new TGrupoRadioConfiguracao(
        gbEmitente, tab, u"tipoemitente"_s,
        {u"Prestador de Serviço de Transporte"_s, u"Transportador de Carga Própria"_s});
    geralLayout->addWidget(gbDamdfe);
    geralLayout->addWidget(gbForma);
    geralLayout->addWidget(gbEmitente);
    auto *gbArquivos = new QGroupBox(u" Arquivos "_s, tabGeral);
    auto *arquivos = new QGridLayout(gbArquivos);
    // Builds one row of label, bound edit and "..." button. The last two parameters are references
    // to pointers, so the call fills the class members directly.
    const auto linhaArquivo = [&](int linha, const QString &rotulo, const QString &campo, const QString &botao,
                                  TDBEditC *&edit, QPushButton *&b) {
        arquivos->addWidget(new QLabel(rotulo, gbArquivos), linha, 0);
        edit = EditConfiguracao(fonte, campo, gbArquivos);
        arquivos->addWidget(edit, linha, 1);
        b = new QPushButton(u"..."_s, gbArquivos);
        b->setObjectName(botao);
        arquivos->addWidget(b, linha, 2);
    };
    linhaArquivo(0, u"Logo Marca"_s, u"logodanfe"_s, u"PngSpeedButton1"_s, edtLogo, PngSpeedButton1);
    linhaArquivo(1, u"Respostas"_s, u"caminhorespostas"_s, u"PngSpeedButton2"_s, edtRespostas, PngSpeedButton2);
    linhaArquivo(2, u"Caminho XML"_s, u"caminhoxml"_s, u"PngSpeedButton3"_s, edtCaminhoXml, PngSpeedButton3);
    linhaArquivo(3, u"Schemas"_s, u"schemamdfe"_s, u"PngSpeedButton4"_s, edtSchemas, PngSpeedButton4);
    geralLayout->addWidget(gbArquivos);
    PageControl2->addTab(tabGeral, u"Geral"_s);

    // WebService
    auto *tabWeb = new QWidget;
    tabWeb->setObjectName(u"TabSheet3"_s);
    auto *webLayout = new QVBoxLayout(tabWeb);
    auto *gbWeb = new QGroupBox(u"WebService"_s, tabWeb);
    auto *web = new QVBoxLayout(gbWeb);
    web->addWidget(new QLabel(u"Selecione UF de Destino:"_s, gbWeb));
    cbUF = new TDBComboBoxC(gbWeb);
    cbUF->setObjectName(u"cbUF"_s);
    // SugereUFDoEmitente accepts only a UF found in this list.
    cbUF->addItems({u"AC"_s, u"AL"_s, u"AP"_s, u"AM"_s, u"BA"_s, u"CE"_s, u"DF"_s, u"ES"_s, u"GO"_s,
                    u"MA"_s, u"MT"_s, u"MS"_s, u"MG"_s, u"PA"_s, u"PB"_s, u"PR"_s, u"PE"_s, u"PI"_s,
                    u"RJ"_s, u"RN"_s, u"RS"_s, u"RO"_s, u"RR"_s, u"SC"_s, u"SP"_s, u"SE"_s, u"TO"_s});
    cbUF->SetDataSource(fonte);
    cbUF->SetDataField(u"ufambiente"_s);
    web->addWidget(cbUF);
    auto *gbAmbiente = new QGroupBox(u"Selecione o Ambiente de Destino "_s, gbWeb);
    // An empty environment is the one the engine uses for it.
    rgAmbiente = new TGrupoRadioConfiguracao(gbAmbiente, tab, u"tipoambiente"_s,
                                             {u"Produção"_s, u"Homologação"_s}, 2, u"Homologação"_s);
    web->addWidget(gbAmbiente);
    webLayout->addWidget(gbWeb);
    auto *gbProxy = new QGroupBox(u"Proxy"_s, tabWeb);
    auto *proxy = new QFormLayout(gbProxy);
    edtProxyHost = EditConfiguracao(fonte, u"proxyhost"_s, gbProxy);
    edtProxyPorta = EditConfiguracao(fonte, u"proxyporta"_s, gbProxy);
    edtProxyUsuario = EditConfiguracao(fonte, u"proxyusuario"_s, gbProxy);
    edtProxySenha = EditConfiguracao(fonte, u"proxysenha"_s, gbProxy);
    // Masks the characters on screen only; the bound field receives the text as typed.
    edtProxySenha->setEchoMode(QLineEdit::Password);
    proxy->addRow(u"Host"_s, edtProxyHost);
    proxy->addRow(u"Porta"_s, edtProxyPorta);
    proxy->addRow(u"Usuário"_s, edtProxyUsuario);
    proxy->addRow(u"Senha"_s, edtProxySenha);
    webLayout->addWidget(gbProxy);
    auto *gbVersao = new QGroupBox(u" Versão do Documento Fiscal "_s, tabWeb);
    rgVersao = new TGrupoRadioConfiguracao(gbVersao, tab, u"versaodocumento"_s, {u"1.00"_s, u"3.00"_s}, 2);
    webLayout->addWidget(gbVersao);
    PageControl2->addTab(tabWeb, u"WebService"_s);

    // Email
    auto *tabEmail = new QWidget;
    tabEmail->setObjectName(u"TabSheet7"_s);
    auto *emailLayout = new QVBoxLayout(tabEmail);
    auto *gbEmail = new QGroupBox(u"Email"_s, tabEmail);
    auto *email = new QFormLayout(gbEmail);
    edtEmailServidor = EditConfiguracao(fonte, u"emailservidor"_s, gbEmail);
    edtEmailPorta = EditConfiguracao(fonte, u"emailporta"_s, gbEmail);
    edtEmailUsuario = EditConfiguracao(fonte, u"emailusuario"_s, gbEmail);
    edtEmailSenha = EditConfiguracao(fonte, u"emailsenha"_s, gbEmail);
    edtEmailSenha->setEchoMode(QLineEdit::Password);
    edtEmailAssunto = EditConfiguracao(fonte, u"emailassunto"_s, gbEmail);
    chkEmailSeguro = new TDBCheckBoxC(u"SMTP exige conexão segura"_s, gbEmail);
    chkEmailSeguro->setObjectName(u"chkEmailSeguro"_s);
    chkEmailSeguro->SetDataSource(fonte);
    chkEmailSeguro->SetDataField(u"emailconseg"_s);
    mmEmailMensagem = new TDBMemoC(gbEmail);
    mmEmailMensagem->setObjectName(u"mmEmailMensagem"_s);
    mmEmailMensagem->SetDataSource(fonte);
    mmEmailMensagem->SetDataField(u"emailmensagem"_s);
    email->addRow(u"Servidor SMTP"_s, edtEmailServidor);
    email->addRow(u"Porta"_s, edtEmailPorta);
    email->addRow(u"Usuário"_s, edtEmailUsuario);
    email->addRow(u"Senha"_s, edtEmailSenha);
    email->addRow(u"Assunto do email enviado"_s, edtEmailAssunto);
    email->addRow(chkEmailSeguro);
    email->addRow(u"Mensagem do Email"_s, mmEmailMensagem);
    emailLayout->addWidget(gbEmail);
    PageControl2->addTab(tabEmail, u"Email"_s);

    // The handler name is read from the button when clicked, so PngSpeedButton2 reports as
    // PngSpeedButton2Click although it runs the shared EscolhePasta.
    const auto liga = [this](QPushButton *b, std::function<void()> acao) {
        connect(b, &QPushButton::clicked, this, [b, acao] {
            ExecutaHandler(u"FConfiguracaoMDFe"_s, b->objectName() + u"Click"_s, acao);
        });
    };
    liga(btnLocalizaCertificadoDigital, [this] { btnLocalizaCertificadoDigitalClick(); });
    liga(PngSpeedButton1, [this] { PngSpeedButton1Click(); });
    // These three choose folders, and each names the field to fill. The logo button above chooses
    // a file and has its own handler.
    liga(PngSpeedButton2, [this] { EscolhePasta(u"caminhorespostas"_s); });
    liga(PngSpeedButton3, [this] { EscolhePasta(u"caminhoxml"_s); });
    liga(PngSpeedButton4, [this] { EscolhePasta(u"schemamdfe"_s); });
}

TFConfiguracaoMDFe::~TFConfiguracaoMDFe() = default;

// Order matters inside the handler: the table must be open and have a row before the UF suggestion
// can write to it and the radio groups can read from it.
void TFConfiguracaoMDFe::FormShow()
{
    TFConfiguracaoPadrao::FormShow();
    ExecutaHandler(u"FConfiguracaoMDFe"_s, u"FormShow"_s, [this] {
        DataSet &tab = cFuncoesModuloMDFe::DM().TabConfiguracaoMDFe;
        if (!tab.Active())
            tab.Open();
        // A company without a configuration row edits a new one.
        if (tab.IsEmpty())
            tab.Append();
        SugereUFDoEmitente(tab);
        for (TGrupoRadioConfiguracao *g : {rgDamdfe, rgFormaEmissao, rgTipoEmitente, rgAmbiente, rgVersao})
            g->Carrega();
        edtNumSerie->setText(cFuncoesModuloMDFe::LerCertificadoMDFe());
    });
    // Each opening starts on the first pages, even if the screen object was last left on others.
    PageControl1->setCurrentWidget(TabGerais);
    PageControl2->setCurrentIndex(0);
}

// An empty destination UF starts as the issuer's: saved by "Confirmar", dropped by "Cancelar".
void TFConfiguracaoMDFe::SugereUFDoEmitente(DataSet &tab)
{
    // A value of blanks counts as empty. Without a connection module there is no issuer to ask, so
    // the field stays as it is.
    if (!tab.FieldByName(u"ufambiente"_s).AsString().trimmed().isEmpty() || !DMConexao)
        return;
    DataSet &emitente = DMConexao->TabEmitente;
    if (!emitente.Active())
        emitente.Open();
    const QString uf = emitente.IsEmpty() ? QString() : emitente.FieldByName(u"uf"_s).AsString().trimmed();
    // The trimmed UF must match a list item, and findText compares case by default: "SP" is
    // accepted and "sp" is not. With no match the row is left untouched and does not enter edit
    // mode.
    if (uf.isEmpty() || cbUF->findText(uf) < 0)
        return;
    // From here the row has a pending change although the user has typed nothing, so leaving
    // without confirming has to discard it.
    PoeEmEdicaoConfiguracao(tab);
    tab.FieldByName(u"ufambiente"_s).SetAsString(uf);
}

// Closes only if the module reports the save as done. Otherwise the screen stays open with the
// entries still in place.
void TFConfiguracaoMDFe::BtnConfirmarClick()
{
    TFConfiguracaoPadrao::BtnConfirmarClick();
    if (cFuncoesModuloMDFe::GravarConfiguracao(edtNumSerie->text()))
        Fecha(QDialog::Accepted);
}

void TFConfiguracaoMDFe::BtnCancelarClick()
{
    TFConfiguracaoPadrao::BtnCancelarClick();
    cFuncoesModuloMDFe::CancelarConfiguracao();
    Fecha(QDialog::Rejected);
}

// Discards nothing itself: the Rejected result makes FormClose do it.
void TFConfiguracaoMDFe::BtnSairClick()
{
    TFConfiguracaoPadrao::BtnSairClick();
    Fecha(QDialog::Rejected);
}

// Left without "Confirmar" (Sair, Esc, the window manager's close): what was typed is dropped,
// so the row and the screen opened next show what is stored.
void TFConfiguracaoMDFe::FormClose()
{
    // Relies on the dialog result being set before this runs. In this class only BtnConfirmarClick
    // closes with Accepted, after a successful save.
    if (result() == QDialog::Accepted)
        return;
    ExecutaHandler(u"FConfiguracaoMDFe"_s, u"FormClose"_s,
                   [] { cFuncoesModuloMDFe::DescartarConfiguracaoPendente(); });
}

// Changes the text box only. The new serial is stored when GravarConfiguracao receives it on
// confirming.
void TFConfiguracaoMDFe::btnLocalizaCertificadoDigitalClick()
{
    // Leaving the picker without a choice keeps the serial.
    if (const std::optional<QString> serie = cFuncoesModuloMDFe::SelecionaCertificado())
        edtNumSerie->setText(*serie);
}

// Picks the logo file. The row enters edit mode only after a file is chosen, so a cancelled dialog
// leaves no pending change.
void TFConfiguracaoMDFe::PngSpeedButton1Click()
{
    TPedidoArquivo pedido;
    pedido.tipo = TTipoDialogoArquivo::Abrir;
    pedido.titulo = u"Selecione o Logo"_s;
    pedido.pastaInicial = PastaBase();
    pedido.filtro = u"Arquivos BMP (*.bmp);;Todos os Arquivos (*)"_s;
    pedido.extensaoPadrao = u"bmp"_s;
    const std::optional<QString> arquivo = EscolheArquivo(pedido);
    if (!arquivo || arquivo->isEmpty())
        return;
    DataSet &tab = cFuncoesModuloMDFe::DM().TabConfiguracaoMDFe;
    PoeEmEdicaoConfiguracao(tab);
    tab.FieldByName(u"logodanfe"_s).SetAsString(*arquivo);
}

// Shared by the three folder buttons; `campo` must be a field of the configuration table, which
// FormShow has opened.
void TFConfiguracaoMDFe::EscolhePasta(const QString &campo)
{
    DataSet &tab = cFuncoesModuloMDFe::DM().TabConfiguracaoMDFe;
    TPedidoArquivo pedido;
    pedido.tipo = TTipoDialogoArquivo::Pasta;
    const QString atual = tab.FieldByName(campo).AsString();
    // The dialog starts at the folder already configured, or at the base folder when the field is
    // empty.
    pedido.pastaInicial = atual.isEmpty() ? PastaBase() : atual;
    const std::optional<QString> pasta = EscolheArquivo(pedido);
    if (!pasta || pasta->isEmpty())
        return;
    // Only the row changes: "Confirmar" saves it, "Cancelar" discards it.
    PoeEmEdicaoConfiguracao(tab);
    tab.FieldByName(campo).SetAsString(*pasta);
}

// Lists the certificates in the repository and returns the serial of the chosen one in Escolhido,
// which is meaningful only when the dialog closes with Accepted.
TFSelecionaCertificado::TFSelecionaCertificado(QWidget *parent) : TTelaPadrao(parent)
{
    setObjectName(u"FSelecionaCertificado"_s);
    setWindowTitle(u"Selecione o Certificado"_s);
    auto *layout = new QVBoxLayout(this);
    lblVazio = new QLabel(
        u"Nenhum certificado no repositório. Use \"Importar\" para trazer um arquivo .pfx."_s, this);
    lblVazio->setObjectName(u"lblVazio"_s);
    lblVazio->setWordWrap(true);
    layout->addWidget(lblVazio);
    lbCertificados = new QListWidget(this);
    lbCertificados->setObjectName(u"lbCertificados"_s);
    layout->addWidget(lbCertificados, 1);
    auto *botoes = new QHBoxLayout;
    btnImportar = new QPushButton(u"Importar"_s, this);
    btnImportar->setObjectName(u"btnImportar"_s);
    btnSelecionar = new QPushButton(u"Selecionar"_s, this);
    btnSelecionar->setObjectName(u"btnSelecionar"_s);
    btnFechar = new QPushButton(u"Fechar"_s, this);
    btnFechar->setObjectName(u"btnFechar"_s);
    botoes->addWidget(btnImportar);
    botoes->addStretch(1);
    botoes->addWidget(btnSelecionar);
    botoes->addWidget(btnFechar);
    layout->addLayout(botoes);
    connect(btnImportar, &QPushButton::clicked, this, [this] {
        ExecutaHandler(u"FSelecionaCertificado"_s, u"btnImportarClick"_s, [this] { btnImportarClick(); });
    });
    // Shared by the button and the double click. The clicked item is not needed as an argument,
    // because a double click has already made it current.
    const auto escolhe = [this] {
        QListWidgetItem *item = lbCertificados->currentItem();
        if (!item) {
            ExibeAlerta(u"Selecione um certificado da lista ou use \"Importar\" para trazer um arquivo .pfx."_s,
                        TTipoAlerta::TAPressioneESC);
            return;
        }
        // Set before closing, so the caller finds the serial ready when the dialog returns.
        Escolhido = item->data(Qt::UserRole).toString();
        Fecha(QDialog::Accepted);
    };
    connect(btnSelecionar, &QPushButton::clicked, this, escolhe);
    connect(lbCertificados, &QListWidget::itemDoubleClicked, this, escolhe);
    connect(btnFechar, &QPushButton::clicked, this, [this] { Fecha(QDialog::Rejected); });
    // Last, because it uses the list and the label created above.
    Carrega();
}

// Rebuilds the list from the repository, both at start and after an import. Clearing deletes the
// old items, so pointers to them must not be kept across this call.
void TFSelecionaCertificado::Carrega()
{
    lbCertificados->clear();
    for (const TDadosCertificado &c : TRepositorioCertificados().Listar()) {
        // Passing the three values in one arg call fills them in a single pass, so a name
        // containing "%3" is not replaced by the date. Giving the list as parent adds the item and
        // hands over its ownership.
        auto *item = new QListWidgetItem(u"%1 - %2 (válido até %3)"_s.arg(
                                             c.NumeroSerie, c.RazaoSocial,
                                             c.DataVencimento.toLocalTime().toString(u"dd/MM/yyyy"_s)),
                                         lbCertificados);
        // The serial is kept apart from the label, so choosing and finding a certificate do not
        // depend on how the text is laid out.
        item->setData(Qt::UserRole, c.NumeroSerie);
    }
    // Preselects the first row so that "Selecionar" works at once. An empty list has no current
    // item and shows the hint label instead.
    if (lbCertificados->count() > 0)
        lbCertificados->setCurrentRow(0);
    lblVazio->setVisible(lbCertificados->count() == 0);
}

// Asks for the file, then for its password, and reads the file only when it has both. Giving up at
// either question leaves the repository and the list unchanged.
void TFSelecionaCertificado::btnImportarClick()
{
    TPedidoArquivo pedido;
    pedido.tipo = TTipoDialogoArquivo::Abrir;
    pedido.titulo = u"Selecione o Certificado"_s;
    pedido.filtro = u"Certificados (*.pfx *.p12);;Todos os Arquivos (*)"_s;
    const std::optional<QString> arquivo = EscolheArquivo(pedido);
    if (!arquivo || arquivo->isEmpty())
        return;
    TPedidoCampo senha;
    senha.tituloJanela = u"Importar Certificado"_s;
    senha.titulo = u"Senha do certificado"_s;
    senha.operacao = TCOperacaoCampo::tcSenha;
    const std::optional<QString> valor = PerguntaCampo(senha);
    // Only a missing answer counts as giving up; an empty password is still passed to Importar.
    if (!valor)
        return;
    QFile f(*arquivo);
    // The exception leaves through the ExecutaHandler call that wraps this handler, before
    // anything is imported.
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(u"Não foi possível ler o arquivo do certificado."_s);
    const TDadosCertificado dados = TRepositorioCertificados().Importar(f.readAll(), valor->toUtf8());
    Carrega();
    // Carrega has just selected the first row, so the imported certificate is looked up by its
    // serial and made current. Pressing "Selecionar" next then picks it; if no row matches, the
    // first stays selected.
    for (int i = 0; i < lbCertificados->count(); ++i)
        if (lbCertificados->item(i)->data(Qt::UserRole).toString() == dados.NumeroSerie)
            lbCertificados->setCurrentRow(i);
}
