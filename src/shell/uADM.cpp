/*
 * Asks for an employee's password or card and checks the answer against the database.
 * SolicitaAutorizacaoAdministrador reads from the configuration which page to start on, gets the
 * answer through PerguntaAutorizacao and passes it to ConfereCartao or ConfereSenha. TFADM only
 * gathers what was typed or chosen; the two checks decide, show any refusal and, on success, leave
 * the employee's code in DM1. The configuration and employee queries are shared objects of the
 * data modules, so they are closed and reopened for each use. GravaOperacaoADM is a separate step
 * that records an operation.
 */
#include "uADM.h"

#include "Exception.h"
#include "uDM1.h"
#include "uDMConexao.h"
#include "uDMUteis.h"
#include "uObterCampo.h"
#include "util/FusoHorario.h"

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
QLabel *Rotulo(const QString &nome, const QString &texto, QWidget *pai)
{
    auto *l = new QLabel(texto, pai);
    l->setObjectName(nome);
    return l;
}

bool Refuta(const QString &mensagem)
{
    ExibeAlerta(mensagem, TTipoAlerta::TAPressioneESC);
    return false;
}

// Reopens the shared query on each call, so a setting changed in the database counts at once. The
// reference is to that one query: a later call reloads it under anyone still holding it.
DataSet &Configuracao()
{
    if (!DMConexao)
        throw Exception(u"A conexão principal com o banco de dados não foi criada."_s);
    DataSet &q = DMConexao->QConfiguracao;
    q.Close();
    q.Open();
    return q;
}

TDMUteis &Uteis()
{
    if (!DMUteis)
        throw Exception(u"O módulo de utilidades não foi criado."_s);
    return *DMUteis;
}

// Code 0 means that nobody has authorised. Without DM1 the code is dropped silently, though the
// check still returns its result.
void Libera(int codigo)
{
    if (DM1)
        DM1->CodFuncionarioLiberacao = codigo;
}

// Tests run from cheapest to dearest: an empty card is refused before the configuration is read,
// and a malformed one before the employee query runs.
bool ConfereCartao(quint8 modo, const QString &cartao)
{
    const auto invalido = [] { return Refuta(u"Cartão Inválido!"_s); };
    try {
        if (cartao.isEmpty())
            return invalido();
        const QString prefixo = Configuracao().FieldByName(u"pdvprefixocartao"_s).AsString();
        if (prefixo.isEmpty() || !cartao.contains(prefixo, Qt::CaseInsensitive))
            return invalido();
        // With prefix "AB", the card "ab15" leaves "15", so employee 15 is looked up; "ab1x" or
        // "ab" alone is refused. Case is ignored here as in the test above, otherwise "ab" would
        // pass that test and then stay in the text.
        const QString resto = QString(cartao).remove(prefixo, Qt::CaseInsensitive);
        // Only a number is an employee code: anything else is refused before any query.
        bool numero = !resto.isEmpty();
        for (const QChar c : resto)
            numero = numero && c >= u'0' && c <= u'9';
        bool cabe = false;
        // Digits alone are not enough: 2147483648 does not fit an int, so cabe turns false and the
        // card is refused instead of being looked up under a wrong code.
        const int codigo = numero ? resto.toInt(&cabe) : 0;
        if (!numero || !cabe)
            return invalido();
        Query &q = Uteis().QFuncionarioCartao;
        q.Close();
        q.ParamByName(u"codfuncionario"_s).SetAsInteger(codigo);
        q.Open();
        if (q.IsEmpty() || q.FieldByName(u"codfuncionario"_s).AsInteger() <= 0)
            return invalido();
        // Inactivity is tested before the administrator flag, so an inactive employee who is no
        // administrator sees "Usuário Inativo!".
        if (q.FieldByName(u"inativo"_s).AsBoolean())
            return Refuta(u"Usuário Inativo!"_s);
        if (modo == 0 && !q.FieldByName(u"administrador"_s).AsBoolean())
            return Refuta(u"Cartão Não e de Um Usuário ADM!"_s);
        Libera(q.FieldByName(u"codfuncionario"_s).AsInteger());
        return true;
    } catch (...) {
        // Database errors and a missing data module also end here, so for a card they look like an
        // invalid one. ConfereSenha lets them reach the caller.
        return invalido();
    }
}

// Code and password go to the query together, and an empty result is the refusal. In mode 0 an
// employee without the administrator flag gets the same message as a wrong password.
bool ConfereSenha(quint8 modo, const TRespostaAutorizacao &resposta)
{
    Query &q = Uteis().QListaUsuario;
    q.Close();
    q.ParamByName(u"CODFUNCIONARIO"_s).SetAsInteger(resposta.codfuncionario > 0 ? resposta.codfuncionario : 0);
    q.ParamByName(u"SENHA"_s).SetAsString(resposta.senha);
    q.Open();
    // Mode 0 needs an administrator whoever answered: the list offered only those, but the
    // row found decides.
    if (q.IsEmpty() || (modo == 0 && !q.FieldByName(u"administrador"_s).AsBoolean()))
        return Refuta(u"Senha Incorreta!"_s);
    if (q.FieldByName(u"inativo"_s).AsBoolean())
        return Refuta(u"Usuário Inativo!"_s);
    Libera(q.FieldByName(u"codfuncionario"_s).AsInteger());
    return true;
}
} // namespace

TFADM::TFADM(const TPedidoAutorizacao &pedido, QWidget *parent) : QDialog(parent), m_pedido(pedido)
{
    setObjectName(u"FADM"_s);
    // CustomizeWindowHint with only the title hint asks for a title bar without a close button;
    // the user leaves by the buttons or by Esc, which QDialog turns into a reject.
    setWindowFlags(Qt::Dialog | Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setStyleSheet(u"#FADM { background: rgb(102, 151, 216); }"_s);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    auto *pnPrincipal = new QWidget(this);
    pnPrincipal->setObjectName(u"pnPrincipal"_s);
    auto *principal = new QVBoxLayout(pnPrincipal);
    // The order in which pages are added matters: SetSolicitaCartao selects them by index, 0 for
    // the password and 1 for the card.
    m_paginas = new QStackedWidget(pnPrincipal);
    m_paginas->setObjectName(u"pcPrincipal"_s);

    auto *abaSenha = new QWidget;
    abaSenha->setObjectName(u"TabSenha"_s);
    auto *senha = new QVBoxLayout(abaSenha);
    m_label1 = Rotulo(u"Label1"_s, QString(), abaSenha);
    QFont fonte(u"Arial"_s);
    fonte.setPixelSize(19);
    fonte.setBold(true);
    m_label1->setFont(fonte);
    m_label1->setStyleSheet(u"color: navy;"_s);
    m_funcionarios = new QComboBox(abaSenha);
    m_funcionarios->setObjectName(u"DBLookupComboBox1"_s);
    m_senha = new QLineEdit(abaSenha);
    m_senha->setObjectName(u"edtSenha"_s);
    m_senha->setEchoMode(QLineEdit::Password);
    senha->addWidget(m_label1);
    senha->addWidget(m_funcionarios);
    senha->addWidget(Rotulo(u"Label2"_s, u"Senha"_s, abaSenha));
    senha->addWidget(m_senha);
    m_paginas->addWidget(abaSenha);

    auto *abaCartao = new QWidget;
    abaCartao->setObjectName(u"TabCartao"_s);
    auto *cartao = new QVBoxLayout(abaCartao);
    cartao->addWidget(Rotulo(u"Label3"_s, u"Informe o Cartão"_s, abaCartao));
    m_cartao = new QLineEdit(abaCartao);
    m_cartao->setObjectName(u"edtCartao"_s);
    m_cartao->setEchoMode(QLineEdit::Password);
    cartao->addWidget(m_cartao);
    QLabel *menu = Rotulo(u"lbMenuFiscal"_s, u"F1 - Selecionar Usuário"_s, abaCartao);
    menu->setStyleSheet(u"color: grey;"_s);
    cartao->addWidget(menu);
    m_paginas->addWidget(abaCartao);
    principal->addWidget(m_paginas, 1);

    auto *painel3 = new QWidget(pnPrincipal);
    painel3->setObjectName(u"Panel3"_s);
    painel3->setFixedHeight(54);
    auto *botoes = new QHBoxLayout(painel3);
    auto *confirmar = new QPushButton(u"Confirmar"_s, painel3);
    confirmar->setObjectName(u"BitBtn1"_s);
    auto *cancelar = new QPushButton(u"Cancelar"_s, painel3);
    cancelar->setObjectName(u"BitBtn2"_s);
    for (QPushButton *b : {confirmar, cancelar}) {
        // 57 x 49, wider when the font needs it for the whole caption.
        b->setFixedHeight(49);
        b->setMinimumWidth(std::max(57, b->sizeHint().width()));
        // An auto-default button clicks itself when Enter is pressed on it, which would bypass the
        // move to the next control in keyPressEvent.
        b->setAutoDefault(false);
        botoes->addWidget(b);
    }
    principal->addWidget(painel3);
    layout->addWidget(pnPrincipal, 1);
    auto *teclado = new QWidget(this);
    teclado->setObjectName(u"pnTeclado"_s);
    teclado->setFixedWidth(192);
    layout->addWidget(teclado);
    setFixedSize(562, 198);

    connect(confirmar, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    // Resposta returns CartaoDigitado, not the field's text, so the two must be kept in step.
    connect(m_cartao, &QLineEdit::textChanged, this, [this](const QString &texto) { CartaoDigitado = texto; });
    m_label1->setText(pedido.modo == 0 ? u"Administrador"_s : u"Usuário"_s);
    // Must stay last: it uses the pages and fields built above, and on the password page it also
    // queries the employees.
    SetSolicitaCartao(pedido.cartao);
}

TFADM::~TFADM() = default;

void TFADM::CarregaFuncionarios()
{
    m_funcionarios->clear();
    const bool ocultaInativos = Configuracao().FieldByName(u"naoexibir_usuario_inativo"_s).AsBoolean();
    Query q(TDM1::GetConn());
    QStringList sql{u"select f.codfuncionario, f.nome, f.administrador, f.inativo from funcionario f"_s};
    QStringList condicoes;
    if (ocultaInativos)
        condicoes << u"f.inativo = false"_s;
    if (m_pedido.modo == 0)
        condicoes << u"f.administrador = true"_s;
    // In mode 0 with inactive employees hidden this gives "where f.inativo = false and
    // f.administrador = true"; with no condition the clause is left out.
    if (!condicoes.isEmpty())
        sql << u"where "_s + condicoes.join(u" and "_s);
    sql << u"ORDER BY NOME"_s;
    q.SetSQL(sql);
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        m_funcionarios->addItem(q.FieldByName(u"nome"_s).AsString(), q.FieldByName(u"codfuncionario"_s).AsInteger());
    // A combo box selects its first item when one is added to an empty list. Clearing that makes
    // the user choose, and Resposta gives code 0 until then.
    m_funcionarios->setCurrentIndex(-1);
}

void TFADM::SetSolicitaCartao(bool cartao)
{
    m_solicitaCartao = cartao;
    if (cartao) {
        m_cartao->clear();
        m_paginas->setCurrentIndex(1);
        m_cartao->setFocus();
    } else {
        // The list is loaded only when the password page is entered, so starting on the card page
        // costs no employee query until F1 is pressed.
        CarregaFuncionarios();
        m_senha->clear();
        m_paginas->setCurrentIndex(0);
        m_funcionarios->setFocus();
    }
}

// Fills only the fields of the current page. The cartao flag tells the caller which ones count, so
// a card typed before F1 is not returned.
TRespostaAutorizacao TFADM::Resposta() const
{
    TRespostaAutorizacao r;
    r.cartao = m_solicitaCartao;
    if (m_solicitaCartao) {
        r.cartaoDigitado = CartaoDigitado;
    } else {
        r.codfuncionario = m_funcionarios->currentIndex() >= 0 ? m_funcionarios->currentData().toInt() : 0;
        r.senha = m_senha->text();
    }
    return r;
}

void TFADM::keyPressEvent(QKeyEvent *evento)
{
    if (evento->key() == Qt::Key_F1 && m_solicitaCartao) {
        SetSolicitaCartao(false);
        return;
    }
    if (evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Enter) {
        // Enter moves to the next control, as on the other forms.
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(evento);
}

void TFADM::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    // A spontaneous event comes from the window system, for example on restoring a minimised
    // window; the focus then stays where the user left it.
    if (evento->spontaneous())
        return;
    OcultaTecladoVirtual(*this, true);
    (m_solicitaCartao ? static_cast<QWidget *>(m_cartao) : m_funcionarios)->setFocus();
}

std::optional<TRespostaAutorizacao> ExecutaAutorizacao(const TPedidoAutorizacao &pedido)
{
    TFADM tela(pedido);
    if (tela.exec() != QDialog::Accepted)
        return std::nullopt;
    return tela.Resposta();
}

bool SolicitaAutorizacaoAdministrador(quint8 Modo, const QString &, const QString &)
{
    // Done before anything that can throw or be cancelled, so the code of an earlier authorisation
    // does not outlive a failed one.
    Libera(0);
    const bool cartao = Configuracao().FieldByName(u"retaguardausacartaosenhaadm"_s).AsBoolean();
    const std::optional<TRespostaAutorizacao> resposta = PerguntaAutorizacao(TPedidoAutorizacao{Modo, cartao});
    if (!resposta)
        return false;
    // The answer, not the configuration, picks the check, because F1 may have moved the user from
    // the card to the password.
    return resposta->cartao ? ConfereCartao(Modo, resposta->cartaoDigitado) : ConfereSenha(Modo, *resposta);
}

// Nothing is caught here: a failed insert or a missing DMUteis reaches the caller.
void GravaOperacaoADM(const QString &Formulario, const QString &TipoOperacao, int CodUsuario)
{
    Query &q = Uteis().qInsereOperacoes;
    q.Close();
    q.ParamByName(u"formulario"_s).SetAsString(Formulario);
    q.ParamByName(u"codusuario"_s).SetAsInteger(CodUsuario);
    q.ParamByName(u"dataoperacao"_s).SetAsDateTime(AgoraDoPrograma());
    q.ParamByName(u"tipooperacao"_s).SetAsString(TipoOperacao);
    q.ExecSQL();
}
