/*
 * Builds the main window, whose buttons and menu items run entries of the module table, and takes
 * it from first show to close. Actions tied to an entry are kept in m_acoes, from which
 * AtualizaRotinas enables those that have a routine; it must be called again when registrations
 * change after construction. The first show places the window, fills the title from the main
 * connection and queues the CIOT notice. Closing asks the user, deals with the backup and is
 * refused when that fails.
 */
#include "uPrincipal.h"
#include "uGeometriaJanela.h"

#include "Exception.h"
#include "dbDMListaBancos.h"
#include "uAplicacao.h"
#include "uDMConexao.h"
#include "uModulos.h"
#include "uLiberaMemoria.h"
#include "uTitulo.h"
#include "uVerificaVersao.h"
#include "util/Respondedor.h"
#include "util/uLogErro.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {
// Plain pointers to UTF-16 literals, so that the button table can be constexpr.
struct TBotao
{
    const char16_t *nome;
    const char16_t *texto;
    TRotinaModulo rotina;
};

// The buttons appear from left to right in this order. Each name needs its three-letter prefix,
// which CriaBotoes cuts off to name the action.
constexpr TBotao kBotoes[] = {
    {u"btnVeiculo", u"Veículo", TRotinaModulo::ListaVeiculo},
    {u"btnCondutor", u"Condutor", TRotinaModulo::ListaCondutor},
    {u"btnContratante", u"Contratante", TRotinaModulo::ListaContratante},
    {u"btnSeguradora", u"Seguradora", TRotinaModulo::ListaSeguradora},
    {u"btnApolice", u"Apólice", TRotinaModulo::ListaApolice},
    {u"btnMDFe", u"MDF-e", TRotinaModulo::ListaMDFe},
    {u"btnCIOT", u"CIOT", TRotinaModulo::ListaCIOT},
    {u"btnBackup", u"Backup", TRotinaModulo::CopiaSeguranca},
};

} // namespace

int VersaoMaiorPrograma()
{
    // toInt gives 0 when the text as a whole is not an integer.
    return VersaoPrograma().toInt();
}

TFPrincipal::TFPrincipal(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(u"FPrincipal"_s);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setWindowTitle(TituloAplicacao());
    // While a statement runs, the whole program shows the hourglass.
    DefineCursorComandos(Qt::WaitCursor);
    CriaBotoes();
    CriaMenu();
    // Must come last: it goes through m_acoes, which the two calls above fill.
    AtualizaRotinas();
}

QAction *TFPrincipal::CriaAcao(const QString &nome, const QString &texto, TRotinaModulo rotina)
{
    auto *acao = new QAction(texto, this);
    acao->setObjectName(nome);
    // An entry may be listed more than once: ListaApolice has both a button and a menu item, and
    // both are enabled or disabled together.
    m_acoes.append({acao, rotina});
    connect(acao, &QAction::triggered, this, [rotina] {
        // Qt does not support exceptions leaving a slot, so this handler must let nothing through.
        try {
            ExecutaRotina(rotina);
        } catch (...) {
            // Only the backup passes its failures on; here they are shown and the window stays.
            GravaLogErro(u"Principal"_s, QString(), NomeRotina(rotina), MensagemExcecao(std::current_exception()), true, false);
        }
    });
    return acao;
}

void TFPrincipal::CriaBotoes()
{
    auto *panel1 = new QWidget(this);
    panel1->setObjectName(u"Panel1"_s);
    auto *linha = new QHBoxLayout(panel1);
    linha->setContentsMargins(2, 2, 2, 2);
    linha->setSpacing(2);
    for (const TBotao &b : kBotoes) {
        // "btnVeiculo" loses its first three characters and becomes the action "actVeiculo".
        QAction *acao = CriaAcao(u"act"_s + QString::fromUtf16(b.nome).mid(3), QString::fromUtf16(b.texto), b.rotina);
        auto *botao = new QToolButton;
        botao->setObjectName(QString::fromUtf16(b.nome));
        // The button takes its caption and enabled state from the action, so AtualizaRotinas has
        // to deal with actions only.
        botao->setDefaultAction(acao);
        botao->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        botao->setFixedWidth(80);
        botao->setMinimumHeight(48);
        linha->addWidget(botao);
    }
    linha->addStretch();
    setCentralWidget(panel1);
}

void TFPrincipal::CriaMenu()
{
    QMenuBar *menu = menuBar();
    menu->setObjectName(u"MainMenu"_s);
    QMenu *configuracoes = menu->addMenu(u"Configurações"_s);
    QMenu *gerais = configuracoes->addMenu(u"Gerais"_s);
    gerais->addAction(CriaAcao(u"ParametrosdoSistema1"_s, u"Parâmetros do Sistema"_s, TRotinaModulo::ConfiguracaoMDFe));
    gerais->addAction(CriaAcao(u"Cidade1"_s, u"Cidade"_s, TRotinaModulo::ListaCidade));
    // Not made by CriaAcao, because its click goes to MenuEmitenteClick and not to ExecutaRotina.
    // It is added to m_acoes by hand so that it still follows the registration of
    // CadastroEmitente.
    auto *emitente = new QAction(u"Emitente"_s, this);
    emitente->setObjectName(u"Emitente1"_s);
    connect(emitente, &QAction::triggered, this, &TFPrincipal::MenuEmitenteClick);
    m_acoes.append({emitente, TRotinaModulo::CadastroEmitente});
    gerais->addAction(emitente);
    gerais->addAction(CriaAcao(u"CIOT1"_s, u"CIOT"_s, TRotinaModulo::ConfiguracaoCIOT));
    gerais->addAction(CriaAcao(u"InstituicaodePagamento1"_s, u"Instituição de Pagamento"_s,
                               TRotinaModulo::ListaInstituicaoPagamento));
    gerais->addAction(CriaAcao(u"ApolicedeSeguro1"_s, u"Apólice de Seguro"_s, TRotinaModulo::ListaApolice));
    gerais->addAction(CriaAcao(u"TAGdePedagio1"_s, u"TAG de Pedágio"_s, TRotinaModulo::ListaTagPedagio));
    QMenu *fiscais = configuracoes->addMenu(u"Fiscais"_s);
    fiscais->addAction(CriaAcao(u"ModeloSerie1"_s, u"Modelo / Série"_s, TRotinaModulo::ListaModeloSerie));

    // Left out of m_acoes on purpose of its use: it depends on no module and stays enabled. It
    // calls close(), so closeEvent asks the same questions as for the title bar button.
    auto *sair = menu->addAction(u"Sair"_s);
    sair->setObjectName(u"Sair1"_s);
    connect(sair, &QAction::triggered, this, &QWidget::close);
    QMenu *atualizar = menu->addMenu(u"Atualizar"_s);
    atualizar->addAction(CriaAcao(u"DownloadAtualizador1"_s, u"Download Atualizador"_s, TRotinaModulo::Atualizador));
}

void TFPrincipal::AtualizaRotinas()
{
    for (const auto &[acao, rotina] : std::as_const(m_acoes))
        acao->setEnabled(RotinaDisponivel(rotina));
}

void TFPrincipal::MenuEmitenteClick()
{
    // The final false skips the trimming of memory after the call; a failure is logged and shown
    // there and does not leave the slot.
    ChamaRotinaModulo(u"Emitente"_s, u"Emitente"_s, u"AbreCadastroEmitente"_s, [] { AbreCadastroEmitente(); }, false);
}

// A part that is empty keeps its label, so the title has the same layout before an employee or
// company is known.
QString TFPrincipal::Titulo(int versao, const QString &funcionario, const QString &empresa, const QString &servidor)
{
    return TituloAplicacao() + u" - Versão: "_s + QString::number(versao) + u" - Usuário: "_s + funcionario
           + u" - Empresa: "_s + empresa + u" - IP: "_s + servidor;
}

void TFPrincipal::showEvent(QShowEvent *evento)
{
    QMainWindow::showEvent(evento);
    // Later shows, such as restoring the window, neither move it back nor load its settings again.
    if (m_mostrada)
        return;
    m_mostrada = true;
    // Across the top of the screen, its frame and title bar inside it.
    const TLugarNaTela lugar = LugarNaTela(*this);
    const QRect &area = lugar.area;
    const QMargins &moldura = lugar.moldura;
    // setGeometry takes the client area without the frame, so the margins are taken off first.
    // With an area 1920 wide starting at 0 and side margins of 8, the client area starts at 8 and
    // is 1904 wide. The height is the size hint, but at least 71.
    const QRect cliente(area.left() + moldura.left(), area.top() + moldura.top(),
                        area.width() - moldura.left() - moldura.right(), qMax(71, sizeHint().height()));
    setGeometry(GeometriaNaTela(cliente, moldura, minimumSize(), area));
    FormShow();
}

void TFPrincipal::FormShow()
{
    Versao = VersaoMaiorPrograma();
    // Passed by reference and left as it is when nothing was saved; FormClose writes the same
    // member back.
    CarregaConfiguracaoTela(*this, CodigoUltimaOrdenacao);
    QString funcionario, empresa, servidor;
    if (DMConexao) {
        const DataSet &logado = DMConexao->QFuncionarioLogado;
        // A field is read only from an open dataset with a row; otherwise its part of the title
        // stays empty. The same holds for the company below.
        if (logado.Active() && !logado.IsEmpty())
            funcionario = logado.FieldByName(u"nomefuncionario"_s).AsString();
        const DataSet &emitente = DMConexao->TabEmitente;
        if (emitente.Active() && !emitente.IsEmpty())
            empresa = emitente.FieldByName(u"razaosocial"_s).AsString();
        servidor = DMConexao->DBPostgres.Server();
    }
    setWindowTitle(Titulo(Versao, funcionario, empresa, servidor));
    LiberaMemoria();
    // A zero timer fires once control is back in the event loop, so the notice does not hold up
    // the show event. With this as context, the call is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, [] { ExecutaRotina(TRotinaModulo::AvisoCiot); });
}

void TFPrincipal::closeEvent(QCloseEvent *evento)
{
    // Fechada is emitted only for a close that goes ahead, so a receiver may take it as final.
    if (FormClose()) {
        evento->accept();
        Q_EMIT Fechada();
    } else
        evento->ignore();
}

bool TFPrincipal::FormClose()
{
    // Declining returns before the backup and the layout save, leaving everything as it was.
    if (!ExibeAlerta(u"Você deseja fechar o Programa?"_s, TTipoAlerta::TASimNao))
        return false;
    bool fecha = true;
    try {
        ExecutaCopiaAoFechar();
    } catch (const EDatabaseError &) {
        // Logged and shown by the main connection's handler.
        fecha = false;
    } catch (...) {
        GravaLogErro(u"Principal"_s, QString(), u"FormClose"_s, MensagemExcecao(std::current_exception()), true, false);
        // Any failure keeps the window open, so the program does not end as if the backup had been
        // made.
        fecha = false;
    }
    // Also runs when the backup failed and the window stays. Its failures do not change the
    // result.
    SalvaConfiguracaoTela(*this, CodigoUltimaOrdenacao);
    return fecha;
}

void TFPrincipal::ExecutaCopiaAoFechar()
{
    DataSet &backup = DMConexao->TabConfiguracaoBackup;
    // Reopened so that settings changed while the program was running count for this close.
    backup.Close();
    backup.Open();
    backup.First();
    // Without a settings row both flags are false, which leads to the question below.
    const bool automatica = !backup.IsEmpty() && backup.FieldByName(u"copiasegurancaautomatica"_s).AsBoolean();
    const bool naoEfetuar = !backup.IsEmpty() && backup.FieldByName(u"naoefetuarcopia"_s).AsBoolean();
    // The automatic copy wins when both flags are set. With neither set the user decides, and with
    // only naoefetuarcopia set nothing is run or asked.
    if (automatica) {
        // With true, an installation without a backup routine says so. ExecutaRotina then returns
        // normally, so the close still goes ahead.
        ExecutaRotina(TRotinaModulo::CopiaSeguranca, true);
    } else if (!naoEfetuar) {
        if (ExibeAlerta(u"Deseja realizar uma cópia de segurança antes de finalizar o programa ?"_s, TTipoAlerta::TASimNao))
            ExecutaRotina(TRotinaModulo::CopiaSeguranca, true);
    }
}
