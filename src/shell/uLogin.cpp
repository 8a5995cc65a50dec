/*
 * Asks for user, password and company, and accepts the dialog only when a query finds that user.
 * The first show queues FormShow, which loads the companies and reads an automatic user and
 * password; when both are present, a timer fills them in and takes the same path as the confirm
 * button. The combo and DMListaBancos->QListaEmpresas move together, the item's position giving
 * the record. DMListaBancos and DMConexao must exist before the window is shown.
 */
#include "uLogin.h"

#include "EnterTabC.h"
#include "Exception.h"
#include "dbDMListaBancos.h"
#include "uDMConexao.h"
#include "uModulos.h"
#include "uTitulo.h"
#include "util/Respondedor.h"
#include "util/uLogErro.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TFLogin::TFLogin(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"FLogin"_s);
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    QPalette fundo = palette();
    fundo.setColor(QPalette::Window, QColor(102, 152, 216));
    setPalette(fundo);
    setAutoFillBackground(true);
    Cria();
    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(u"Timer1"_s);
    // Three seconds in which the user can still cancel or confirm by hand. FormShow starts the
    // timer, and only for an automatic login.
    m_timer1->setInterval(3000);
    m_timer1->setSingleShot(true);
    connect(m_timer1, &QTimer::timeout, this, &TFLogin::Timer1Timer);
}

void TFLogin::Cria()
{
    m_image2 = new QLabel(TituloAplicacao());
    m_image2->setObjectName(u"Image2"_s);
    m_image2->setAlignment(Qt::AlignCenter);
    QFont titulo = m_image2->font();
    titulo.setPointSize(titulo.pointSize() * 2);
    titulo.setBold(true);
    m_image2->setFont(titulo);

    m_edtUsuario = new QLineEdit;
    m_edtUsuario->setObjectName(u"EdtUsuario"_s);
    m_edtSenha = new QLineEdit;
    m_edtSenha->setObjectName(u"EdtSenha"_s);
    m_edtSenha->setEchoMode(QLineEdit::Password);
    m_dbLookupComboBox1 = new QComboBox;
    m_dbLookupComboBox1->setObjectName(u"DBLookupComboBox1"_s);
    m_dbLookupComboBox1->setMinimumWidth(320);
    connect(m_dbLookupComboBox1, &QComboBox::currentIndexChanged, this, &TFLogin::EmpresaEscolhida);

    auto *form = new QFormLayout;
    const auto rotulo = [](const QString &nome, const QString &texto) {
        auto *label = new QLabel(texto);
        label->setObjectName(nome);
        return label;
    };
    form->addRow(rotulo(u"Usuario"_s, u"Usuário"_s), m_edtUsuario);
    form->addRow(rotulo(u"Senha"_s, u"Senha"_s), m_edtSenha);
    form->addRow(rotulo(u"Label4"_s, u"Empresa"_s), m_dbLookupComboBox1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_image2);
    layout->addLayout(form);
    layout->addWidget(CriaBotoes());
    // Enter moves to the next field; on a button it clicks it.
    auto *enterTab = new TEnterTabC(this);
    enterTab->setObjectName(u"EnterTabC1"_s);
    enterTab->SetEnterAsTab(true);
}

QWidget *TFLogin::CriaBotoes()
{
    auto *painel = new QWidget;
    auto *linha = new QHBoxLayout(painel);
    linha->setContentsMargins(0, 0, 0, 0);
    m_btnConfirmar = new QPushButton(u"&Confirmar"_s);
    m_btnConfirmar->setObjectName(u"BtnConfirmar"_s);
    m_btnCancelar = new QPushButton(u"C&ancelar"_s);
    m_btnCancelar->setObjectName(u"BtnCancelar"_s);
    m_pngBitBtn1 = new QPushButton(u"Suporte"_s);
    m_pngBitBtn1->setObjectName(u"PngBitBtn1"_s);
    for (QPushButton *botao : {m_btnConfirmar, m_btnCancelar, m_pngBitBtn1}) {
        // QDialog would otherwise let Enter in a field click one of these buttons, getting in the
        // way of Enter as Tab.
        botao->setAutoDefault(false);
        linha->addWidget(botao);
    }
    connect(m_btnConfirmar, &QPushButton::clicked, this, &TFLogin::BtnConfirmarClick);
    connect(m_btnCancelar, &QPushButton::clicked, this, &TFLogin::BtnCancelarClick);
    connect(m_pngBitBtn1, &QPushButton::clicked, this, &TFLogin::PngBitBtn1Click);
    return painel;
}

void TFLogin::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    // A show event comes each time the window is shown, but the opening steps must run only once.
    if (m_mostrada)
        return;
    m_mostrada = true;
    // After the window has painted: the steps may ask questions of their own.
    QTimer::singleShot(0, this, &TFLogin::FormShow);
}

void TFLogin::FormShow()
{
    ExecutaRotina(TRotinaModulo::VerificaVersao);
    // An empty result means there is no list to choose from: the login ends as refused, before the
    // combo is filled.
    const std::optional<int> selecionada = CarregaListaBancos();
    if (!selecionada) {
        reject();
        return;
    }
    PreencheEmpresas(*selecionada);
    // A configuration that cannot be read is logged and leaves both values empty, so the timer
    // stays off and the user types them.
    try {
        const TConfiguracaoBanco cfg = LeConfiguracaoBanco();
        m_usuarioIni = cfg.usuarioAutomatico;
        m_senhaIni = cfg.senhaAutomatica;
    } catch (const Exception &e) {
        GravaLogErro(u"Login"_s, QString(), u"FormShow"_s, e.Message(), true, false);
    }
    if (!m_usuarioIni.isEmpty() && !m_senhaIni.isEmpty())
        m_timer1->start();
    m_edtUsuario->setFocus();
}

void TFLogin::PreencheEmpresas(int selecionada)
{
    DataSet &lista = DMListaBancos->QListaEmpresas;
    // Adding the first item selects it, and that signal would reach EmpresaEscolhida, which moves
    // the same dataset the loop below is walking.
    const QSignalBlocker bloqueio(m_dbLookupComboBox1);
    m_dbLookupComboBox1->clear();
    // The loop leaves the dataset at its end, so the current record is kept here and put back
    // afterwards; an empty list has none to restore.
    const int atual = lista.RecNo();
    for (lista.First(); !lista.Eof(); lista.Next())
        m_dbLookupComboBox1->addItem(lista.FieldByName(u"empresa"_s).AsString(), lista.FieldByName(u"banco"_s).AsString());
    if (atual > 0)
        lista.SetRecNo(atual);
    // Signals are still blocked, so this changes the combo alone and the dataset stays on the
    // restored record.
    m_dbLookupComboBox1->setCurrentIndex(selecionada);
}

void TFLogin::EmpresaEscolhida(int indice)
{
    // Items count from 0 and records from 1: item 2 is record 3. This holds only while the combo
    // keeps the dataset's order. An index of -1 means nothing is selected.
    if (indice >= 0 && DMListaBancos)
        DMListaBancos->QListaEmpresas.SetRecNo(indice + 1);
}

void TFLogin::Timer1Timer()
{
    m_edtUsuario->setText(m_usuarioIni);
    m_edtSenha->setText(m_senhaIni);
    m_timer1->stop();
    BtnConfirmarClick();
}

void TFLogin::BtnConfirmarClick()
{
    // Stops a pending automatic login from firing while this one is being checked or its alert is
    // open.
    m_timer1->stop();
    // Exceptions must not leave a slot, since Qt does not support them passing through its event
    // loop. A failure while checking the password leaves the window open for another try.
    try {
        if (!m_dbLookupComboBox1->currentText().isEmpty())
            AtivarDB();
        // The chosen company's database is activated before this check, and the company is
        // prepared only after it passes.
        if (!SenhaConfere()) {
            ExibeAlerta(u"Senha ou Usuário incorreto, por favor tente novamente."_s, TTipoAlerta::TAPressioneESC);
            m_edtUsuario->clear();
            m_edtSenha->clear();
            m_edtUsuario->setFocus();
            return;
        }
        if (!m_dbLookupComboBox1->currentText().isEmpty())
            PreparaEmpresaAutenticada();
        hide();
        DMListaBancos->DBLogin.Disconnect();
        accept();
    } catch (const Exception &e) {
        // The main connection's handler has logged and shown a database error already.
        if (!dynamic_cast<const EDatabaseError *>(&e))
            GravaLogErro(u"Login"_s, QString(), u"BtnConfirmarClick"_s, e.Message(), true, false);
    }
}

bool TFLogin::SenhaConfere()
{
    DataSet &funcionario = DMConexao->QFuncionarioLogado;
    // Closed first so that Open runs the query again with the new parameters instead of keeping
    // the rows of the previous try.
    funcionario.Close();
    funcionario.ParamByName(u"usuario"_s).SetAsString(m_edtUsuario->text());
    funcionario.ParamByName(u"senha"_s).SetAsString(m_edtSenha->text());
    funcionario.Open();
    // The query does the matching: one row is enough, and the dataset stays open on it.
    return !funcionario.IsEmpty();
}

void TFLogin::BtnCancelarClick()
{
    // Without this, a waiting automatic login could still try to confirm after the user cancelled.
    m_timer1->stop();
    reject();
}

void TFLogin::PngBitBtn1Click()
{
    ExecutaRotina(TRotinaModulo::SuporteRemoto, true);
}
