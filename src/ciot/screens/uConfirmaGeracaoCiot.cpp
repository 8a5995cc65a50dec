/*
 * Gathers the data of one CIOT, lets the user correct it and has it generated. SetDocumento comes
 * first, then the two optional setters, then the show, where FormShow resets the state, fills the
 * edits from the manifest and lays a previous attempt over them. Typing in an edit runs
 * AtualizaValidacao, which copies the widgets into FDados through ColetaDados and lists what
 * Verificacoes refuses. "Confirmar" repeats both steps and, with nothing pending, calls Transmite.
 * A failure keeps the dialog open for another try, and the buttons close it through Fecha, because
 * reject and closeEvent refuse until a result is set.
 */
#include "uConfirmaGeracaoCiot.h"

#include "Controller.Ciot.h"
#include "Controller.CiotOrigemDestino.h"
#include "Controller.EmitenteDFe.h"
#include "Controller.Mdfe.h"
#include "Controller.MdfeCondutor.h"
#include "Controller.MdfeCondutorRel.h"
#include "Controller.MdfeContratante.h"
#include "Controller.MdfeContratanteRel.h"
#include "Controller.MdfeInfPag.h"
#include "Controller.MdfePedagio.h"
#include "Controller.MdfeVeiculo.h"
#include "UCarregando.h"
#include "db/Query.h"
#include "motor/qxMDFe.h"
#include "service/CiotExcecao.h"
#include "service/cFuncoesModuloCIOT.h"
#include "service/qxCiot.h"
#include "service/qxCiotOperacaoUnica.h"
#include "uDM1.h"
#include "util/Respondedor.h"
#include "util/uLogErro.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QShowEvent>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// Module and table under which this screen's failures are logged.
const QString kModuloConfirma = u"CIOT"_s;
const QString kTabelaConfirma = u"ciot"_s;

bool IguaisConfirma(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

void AvisaConfirma(const QString &texto)
{
    ExibeAlerta(texto, TTipoAlerta::TAPressioneESC);
}

// The weight in kg of a value in the manifest's unit: "TN", "T" and "TON" are tonnes.
double PesoEmKgConfirma(double valor, const QString &unidade)
{
    // Spaces and case do not matter: 12.5 with " ton " gives 12500. Another unit, or none, is
    // taken as kg already.
    const QString u = unidade.trimmed().toUpper();
    if (u == u"TN"_s || u == u"T"_s || u == u"TON"_s)
        return valor * 1000.0;
    return valor;
}

// The SQL must take the parameter :cod and name its result "soma". No row counts as zero.
double SomaConfirma(const QString &sql, qint32 codMdfe)
{
    Query q(TDM1::GetConn());
    q.SetSQL(sql);
    q.ParamByName(u"cod"_s).SetAsInteger(codMdfe);
    q.Open();
    return q.IsEmpty() ? 0.0 : q.FieldByName(u"soma"_s).AsFloat();
}

// A maximo of 0 sets no limit, leaving the one QLineEdit has by default.
QLineEdit *EditConfirma(QWidget *pai, const QString &nome, int maximo = 0)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(nome);
    if (maximo > 0)
        e->setMaxLength(maximo);
    return e;
}

QComboBox *ComboConfirma(QWidget *pai, const QString &nome, const QStringList &itens)
{
    auto *c = new QComboBox(pai);
    c->setObjectName(nome);
    c->addItems(itens);
    return c;
}

QPushButton *BotaoConfirma(QWidget *pai, const QString &nome, const QString &texto)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(nome);
    // Otherwise Enter in an edit could press a button, "Confirmar" among them.
    b->setAutoDefault(false);
    return b;
}
// Where the user corrects what made a generation fail: the CIOT configuration, a register,
// or this screen's data.
QString OndeCorrigirConfirma(const QString &mensagem)
{
    // The first test that matches decides, so a message naming both the configuration and a
    // "cadastro" gets the configuration's advice. The tests look for pieces of the messages' own
    // wording: a message reworded elsewhere silently falls through to another advice.
    if (mensagem.startsWith(u"Falha no login"_s) || mensagem.contains(u"Gerais › CIOT"_s)
        || mensagem.startsWith(u"Pre-requisitos ANTT"_s) || mensagem.contains(u"nao suportada"_s))
        return u"Corrija a configuração em Configurações › Gerais › CIOT e clique em Confirmar para reenviar."_s;
    if (mensagem.contains(u"cadastro"_s, Qt::CaseInsensitive))
        return u"Complete o cadastro indicado e clique em Confirmar para reenviar."_s;
    // Nothing to correct: the contractor has its CIOT, or another workstation is at work or the
    // connection failed before anything was sent (those messages already say to try again).
    if (mensagem.contains(u"nenhuma nova operação foi declarada"_s))
        return u"Feche esta tela e consulte o CIOT na lista do MDF-e."_s;
    if (mensagem.contains(MensagemTravaCiot()) || mensagem.contains(TqxMDFe::TextoDesistencia())
        || mensagem.contains(TqxCiotBase::ConselhoNadaEnviado()))
        return {};
    // The message says what the next generation does (it asks the provider before declaring
    // anything again): nothing here is corrected, and nothing is simply sent again.
    if (mensagem.contains(u"próxima geração"_s, Qt::CaseInsensitive))
        return {};
    // A message none of the tests knows is taken to be about the data on this screen.
    return u"Corrija os dados nesta tela e clique em Confirmar para reenviar."_s;
}

// The failure's message and, after a blank line, where to correct it, when it says nothing of
// that itself.
QString ComOndeCorrigir(const QString &mensagem, const QString &quebra)
{
    // The break is the caller's: "\n" for the panel, "\r\n" for the alert. Without advice the
    // message is returned unchanged, with no blank line after it.
    const QString onde = OndeCorrigirConfirma(mensagem);
    return onde.isEmpty() ? mensagem : mensagem + quebra + quebra + onde;
}
} // namespace

// Writes a number in the screen's form, with points between thousands and a decimal comma. The
// sign is set aside while grouping and put back at the end: -1234567.5 with two decimals becomes
// "1234567.50", then "1.234.567" and "50", and finally "-1.234.567,50".
QString TextoNumeroCiot(double valor, int casas)
{
    const bool negativo = valor < 0;
    QString texto = QString::number(std::fabs(valor), 'f', casas);
    QString inteiro = texto.section(u'.', 0, 0);
    const QString decimais = casas > 0 ? texto.section(u'.', 1, 1) : QString();
    // Works from right to left, so a point already inserted does not shift the places still to
    // come. Stopping above 0 keeps "123" from becoming ".123".
    for (int i = inteiro.size() - 3; i > 0; i -= 3)
        inteiro.insert(i, u'.');
    texto = inteiro;
    if (casas > 0)
        texto += u',' + decimais;
    return negativo ? u'-' + texto : texto;
}

namespace {
// Digits grouped by the separator: a leading group of one to three digits that does not start
// with "0", then groups of exactly three ("1.234", "12.345.678").
bool AgrupadoCiot(const QString &texto, QChar separador)
{
    // At least two groups are needed, so a text without the separator is refused. "0.500" fails by
    // its leading zero, "1500.5" by its four leading digits and "1.50" by its last group. Only
    // sizes are tested for the later groups, because LeNumeroCiot has already limited the
    // characters.
    const QStringList grupos = texto.split(separador);
    if (grupos.size() < 2 || grupos.first().isEmpty() || grupos.first().size() > 3 || grupos.first().startsWith(u'0'))
        return false;
    return std::all_of(grupos.cbegin() + 1, grupos.cend(), [](const QString &g) { return g.size() == 3; });
}
} // namespace

// Reads a typed number, working out which mark is the decimal one. On false, valor is 0 and
// motivo, if given, says why in words that follow the field's name and text. No maximum is tested
// here; the callers compare the value with their own.
bool LeNumeroCiot(const QString &texto, int casas, double &valor, QString *motivo)
{
    valor = 0;
    const auto recusa = [&](const QString &porque) {
        if (motivo)
            *motivo = porque;
        return false;
    };
    const QString invalido = u"não é um número válido (use vírgula para os decimais, ex.: 1.234,56)"_s;
    QString t = texto.trimmed();
    // Blank reads as zero and is no error. Whether the field may be zero is for Verificacoes to
    // say.
    if (t.isEmpty())
        return true;
    const bool negativo = t.startsWith(u'-');
    if (negativo)
        t.remove(0, 1);
    if (t.isEmpty() || !std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c.isDigit() || c == u'.' || c == u','; })
        || std::none_of(t.cbegin(), t.cend(), [](QChar c) { return c.isDigit(); }))
        return recusa(invalido);
    // How many of each mark there are, and which comes last, picks the branch. A text with
    // neither, such as "1500", enters none and stays whole in inteiro.
    const qsizetype virgulas = t.count(u','), pontos = t.count(u'.');
    const qsizetype virgula = t.lastIndexOf(u','), ponto = t.lastIndexOf(u'.');
    QString inteiro = t, decimais;
    if (virgulas == 1 && ponto < virgula) {
        // The screen's own form: points grouping the digits before one decimal comma.
        inteiro = t.left(virgula);
        // "1.234,56" gives "1.234" and "56", read as 1234.56, while "12.34,5" is refused for its
        // grouping. A lone comma is always decimal: "1,234" is 1.234, not 1234, and is therefore
        // refused where two decimals are allowed.
        decimais = t.mid(virgula + 1);
        if (pontos > 0 && !AgrupadoCiot(inteiro, u'.'))
            return recusa(invalido);
        inteiro.remove(u'.');
    } else if (virgulas == 0 && pontos > 0) {
        // Points group digits only in groups of three after a leading group that is not zero
        // ("1.500" is 1500); otherwise a lone point is the decimal separator ("0.500", "1500.5").
        if (AgrupadoCiot(t, u'.')) {
            inteiro.remove(u'.');
        } else if (pontos == 1) {
            inteiro = t.left(ponto);
            decimais = t.mid(ponto + 1);
        } else {
            return recusa(invalido); // "1.234.5": grouping and a decimal point mixed, or a typo
        }
    } else if (virgulas > 0 && pontos == 1 && ponto > virgula) {
        // "1,500.25": commas group, the point is the decimal separator.
        inteiro = t.left(ponto);
        // Here "1,500" must be a proper grouping by commas before the point counts as decimal, so
        // "1,5.2" is refused.
        decimais = t.mid(ponto + 1);
        if (!AgrupadoCiot(inteiro, u','))
            return recusa(invalido);
        inteiro.remove(u',');
    } else if (virgulas > 0 || pontos > 0) {
        // What is left has no single reading, such as "1,500,000" with its two commas and no
        // point, or "1.2,3.4".
        return recusa(invalido);
    }
    // Decimals past the field's are refused unless they are zeros.
    QString significativos = decimais;
    // Stops as soon as the length fits. With two decimals allowed, "500" is cut to "50" and
    // passes, while "505" stays at three and is refused. The cut copy is only for this test; the
    // value is read from decimais.
    while (significativos.size() > casas && significativos.endsWith(u'0'))
        significativos.chop(1);
    if (significativos.size() > casas)
        return recusa(u"tem mais de %1 casas decimais"_s.arg(casas));
    bool ok = false;
    const double lido = (inteiro.isEmpty() ? u"0"_s : inteiro).append(u'.').append(decimais).toDouble(&ok);
    // Catches a run of digits too long for a double, which would otherwise become infinity.
    if (!ok || !std::isfinite(lido))
        return recusa(invalido);
    valor = negativo ? -lido : lido;
    return true;
}

TFConfirmaGeracaoCiot::TFConfirmaGeracaoCiot(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"FConfirmaGeracaoCiot"_s);
    setWindowTitle(u"Confirmação da geração do CIOT"_s);
    setFixedSize(760, 674);
    LimparDadosViagem(FDados);

    auto *v = new QVBoxLayout(this);
    lblTitulo = new QLabel(u"Confirmação da geração do CIOT"_s, this);
    lblTitulo->setTextFormat(Qt::PlainText);
    lblTitulo->setObjectName(u"lblTitulo"_s);
    v->addWidget(lblTitulo);

    // Only the groups of fields scroll. Title, validation panel and buttons are added to the outer
    // layout, so they stay visible in the fixed window.
    auto *rolagem = new QScrollArea(this);
    rolagem->setWidgetResizable(true);
    auto *corpo = new QWidget(rolagem);
    auto *vc = new QVBoxLayout(corpo);
    rolagem->setWidget(corpo);
    v->addWidget(rolagem, 1);

    auto *gOperacao = new QGroupBox(u" Operação "_s, corpo);
    auto *fOperacao = new QFormLayout(gOperacao);
    // The items' order carries the codes: ColetaDados stores the index plus one and
    // PreencheDaTentativa selects the code minus one. An item inserted in the middle would shift
    // the codes after it. The same holds for cbTipoCarga.
    cbTipoOperacao = ComboConfirma(gOperacao, u"cbTipoOperacao"_s,
                                   {u"1 - Carga lotação"_s, u"2 - Carga fracionada"_s, u"3 - TAC-Agregado"_s});
    fOperacao->addRow(u"Tipo de operação"_s, cbTipoOperacao);
    vc->addWidget(gOperacao);

    auto *gPartes = new QGroupBox(u" Partes envolvidas "_s, corpo);
    auto *fPartes = new QGridLayout(gPartes);
    edtCpfCnpjContratado = EditConfirma(gPartes, u"edtCpfCnpjContratado"_s);
    edtRntrcContratado = EditConfirma(gPartes, u"edtRntrcContratado"_s, 9);
    edtCpfCnpjContratante = EditConfirma(gPartes, u"edtCpfCnpjContratante"_s);
    edtRntrcContratante = EditConfirma(gPartes, u"edtRntrcContratante"_s, 9);
    edtCpfMotorista = EditConfirma(gPartes, u"edtCpfMotorista"_s);
    edtCnhMotorista = EditConfirma(gPartes, u"edtCnhMotorista"_s);
    const QList<std::pair<QString, QLineEdit *>> partes = {{u"Contratado (CNPJ/CPF)"_s, edtCpfCnpjContratado},
                                                           {u"RNTRC contratado"_s, edtRntrcContratado},
                                                           {u"Contratante (CNPJ/CPF)"_s, edtCpfCnpjContratante},
                                                           {u"RNTRC contratante"_s, edtRntrcContratante},
                                                           {u"Motorista CPF"_s, edtCpfMotorista},
                                                           {u"CNH"_s, edtCnhMotorista}};
    // Two label and edit pairs go to each row: pair 3 lands in row 1, with its label in column 2
    // and its edit in column 3.
    for (int i = 0; i < partes.size(); ++i) {
        fPartes->addWidget(new QLabel(partes[i].first, gPartes), i / 2, (i % 2) * 2);
        fPartes->addWidget(partes[i].second, i / 2, (i % 2) * 2 + 1);
    }
    vc->addWidget(gPartes);

    auto *gVeiculo = new QGroupBox(u" Veículo "_s, corpo);
    auto *hVeiculo = new QHBoxLayout(gVeiculo);
    edtPlaca = EditConfirma(gVeiculo, u"edtPlaca"_s, 8);
    // setText moves the cursor to the end, so its place is put back for typing in the middle of
    // the plate. textEdited is not emitted by setText, so this does not call itself. It is
    // connected before the panel's slot, which therefore reads the upper-case text.
    connect(edtPlaca, &QLineEdit::textEdited, edtPlaca, [this](const QString &texto) {
        const int pos = edtPlaca->cursorPosition();
        edtPlaca->setText(texto.toUpper());
        edtPlaca->setCursorPosition(pos);
    });
    edtRntrcVeiculo = EditConfirma(gVeiculo, u"edtRntrcVeiculo"_s, 9);
    edtNumEixos = EditConfirma(gVeiculo, u"edtNumEixos"_s, 1);
    edtNumEixos->setText(u"2"_s);
    hVeiculo->addWidget(new QLabel(u"Placa"_s, gVeiculo));
    hVeiculo->addWidget(edtPlaca);
    hVeiculo->addWidget(new QLabel(u"RNTRC"_s, gVeiculo));
    hVeiculo->addWidget(edtRntrcVeiculo);
    hVeiculo->addWidget(new QLabel(u"Nº eixos"_s, gVeiculo));
    hVeiculo->addWidget(edtNumEixos);
    vc->addWidget(gVeiculo);

    auto *gTrechos = new QGroupBox(u" Origem / Destino "_s, corpo);
    auto *vTrechos = new QVBoxLayout(gTrechos);
    vTrechos->addWidget(new QLabel(u"Trechos da viagem (Origem -> Destino)"_s, gTrechos));
    sgTrechos = new QTableWidget(gTrechos);
    sgTrechos->setObjectName(u"sgTrechos"_s);
    sgTrechos->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgTrechos->setSelectionMode(QAbstractItemView::SingleSelection);
    // The cells are not typed in: the data sent comes from FTrechos, not from the table.
    sgTrechos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgTrechos->verticalHeader()->hide();
    vTrechos->addWidget(sgTrechos);
    auto *hBotoesTrecho = new QHBoxLayout;
    btnAdicionarTrecho = BotaoConfirma(gTrechos, u"btnAdicionarTrecho"_s, u"Adicionar trecho"_s);
    btnEditarTrecho = BotaoConfirma(gTrechos, u"btnEditarTrecho"_s, u"Editar trecho"_s);
    btnRemoverTrecho = BotaoConfirma(gTrechos, u"btnRemoverTrecho"_s, u"Remover trecho"_s);
    btnEstimarKmTodos = BotaoConfirma(gTrechos, u"btnEstimarKmTodos"_s, u"Estimar km de todos"_s);
    btnEstimarKmTodos->setToolTip(u"Calcula via Haversine (Lat/Lon) e fator 1.3 para todos os trechos"_s);
    for (QPushButton *b : {btnAdicionarTrecho, btnEditarTrecho, btnRemoverTrecho, btnEstimarKmTodos})
        hBotoesTrecho->addWidget(b);
    vTrechos->addLayout(hBotoesTrecho);
    vc->addWidget(gTrechos);

    auto *gCarga = new QGroupBox(u" Carga "_s, corpo);
    auto *fCarga = new QFormLayout(gCarga);
    edtCodNaturezaCarga = EditConfirma(gCarga, u"edtCodNaturezaCarga"_s, 8);
    edtPesoCargaKg = EditConfirma(gCarga, u"edtPesoCargaKg"_s);
    cbTipoCarga = ComboConfirma(gCarga, u"cbTipoCarga"_s,
                                {u"1 - Granel sólido"_s, u"2 - Granel líquido"_s, u"3 - Frigorificada/Aquecida"_s,
                                 u"4 - Conteinerizada"_s, u"5 - Carga geral"_s, u"6 - Neogranel"_s,
                                 u"7 - Perigosa (granel sólido)"_s, u"8 - Perigosa (granel líquido)"_s,
                                 u"9 - Perigosa (frigorificada/aquec.)"_s, u"10 - Perigosa (conteinerizada)"_s,
                                 u"11 - Perigosa (carga geral)"_s, u"12 - Carga granel pressurizada"_s});
    fCarga->addRow(u"NCM natureza"_s, edtCodNaturezaCarga);
    fCarga->addRow(u"Peso (kg)"_s, edtPesoCargaKg);
    fCarga->addRow(u"Tipo de carga"_s, cbTipoCarga);
    vc->addWidget(gCarga);

    auto *gValores = new QGroupBox(u" Valores e pagamento "_s, corpo);
    auto *fValores = new QFormLayout(gValores);
    edtValorFrete = EditConfirma(gValores, u"edtValorFrete"_s);
    edtValorAdiantamento = EditConfirma(gValores, u"edtValorAdiantamento"_s);
    edtValorPedagio = EditConfirma(gValores, u"edtValorPedagio"_s);
    // Unlike the two other combos, the index is the code itself, starting at 0.
    cbTipoPagamento = ComboConfirma(gValores, u"cbTipoPagamento"_s, {u"0 - À Vista"_s, u"1 - À Prazo"_s});
    fValores->addRow(u"Frete (R$)"_s, edtValorFrete);
    fValores->addRow(u"Adiantam. (R$)"_s, edtValorAdiantamento);
    fValores->addRow(u"Pedágio (R$)"_s, edtValorPedagio);
    fValores->addRow(u"Pagamento"_s, cbTipoPagamento);
    vc->addWidget(gValores);
    // Number edits: at most their decimals while typed, shown grouped with all of them once left.
    const auto numerico = [](QLineEdit *e, int casas, double maximo) {
        // The validator restricts typing to the screen's form: an optional minus, digits and
        // points, then one comma with at most the given decimals. It lets doubtful grouping such
        // as "1.2.3" through, which LeNumeroCiot refuses later.
        e->setValidator(
            new QRegularExpressionValidator(QRegularExpression(u"-?[0-9.]*(,[0-9]{0,%1})?"_s.arg(casas)), e));
        // Leaving the edit turns "1500,5" into "1.500,50" when two decimals are set. A blank edit
        // stays blank. The captures are copies, since the helper's own parameters are gone by the
        // time this runs.
        connect(e, &QLineEdit::editingFinished, e, [e, casas, maximo] {
            // What cannot be taken stays as typed, for "Confirmar" to name.
            double valor = 0;
            if (!e->text().trimmed().isEmpty() && LeNumeroCiot(e->text(), casas, valor) && valor <= maximo)
                e->setText(TextoNumeroCiot(valor, casas));
        });
    };
    // Decimals and maximum must match those ColetaDados uses for the same edit; otherwise a number
    // formatted here as accepted could be refused there.
    numerico(edtPesoCargaKg, 3, kMaximoPesoCiot);
    for (QLineEdit *e : {edtValorFrete, edtValorAdiantamento, edtValorPedagio})
        numerico(e, 2, kMaximoValorCiot);

    v->addWidget(new QLabel(u"Validação de consistência:"_s, this));
    memValidacao = new QTextEdit(this);
    memValidacao->setObjectName(u"memValidacao"_s);
    memValidacao->setReadOnly(true);
    memValidacao->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memValidacao->setFixedHeight(110);
    v->addWidget(memValidacao);

    auto *hBotoes = new QHBoxLayout;
    hBotoes->addStretch();
    btnConfirmar = BotaoConfirma(this, u"btnConfirmar"_s, u"Confirmar"_s);
    btnConfirmar->setToolTip(u"F9"_s);
    btnCancelar = BotaoConfirma(this, u"btnCancelar"_s, u"Cancelar"_s);
    btnCancelar->setToolTip(u"F10"_s);
    hBotoes->addWidget(btnConfirmar);
    hBotoes->addWidget(btnCancelar);
    v->addLayout(hBotoes);

    // The panel follows what the user types.
    for (QLineEdit *e : findChildren<QLineEdit *>())
        connect(e, &QLineEdit::textEdited, this, &TFConfirmaGeracaoCiot::AtualizaValidacao);
    connect(btnConfirmar, &QPushButton::clicked, this, &TFConfirmaGeracaoCiot::btnConfirmarClick);
    connect(btnCancelar, &QPushButton::clicked, this, &TFConfirmaGeracaoCiot::btnCancelarClick);
    connect(btnAdicionarTrecho, &QPushButton::clicked, this, &TFConfirmaGeracaoCiot::btnAdicionarTrechoClick);
    connect(btnEditarTrecho, &QPushButton::clicked, this, &TFConfirmaGeracaoCiot::btnEditarTrechoClick);
    connect(btnRemoverTrecho, &QPushButton::clicked, this, &TFConfirmaGeracaoCiot::btnRemoverTrechoClick);
    connect(btnEstimarKmTodos, &QPushButton::clicked, this, &TFConfirmaGeracaoCiot::btnEstimarKmTodosClick);
    connect(sgTrechos, &QTableWidget::cellDoubleClicked, this, &TFConfirmaGeracaoCiot::sgTrechosDblClick);
}

TFConfirmaGeracaoCiot::~TFConfirmaGeracaoCiot() = default;

// Starts afresh for a document and forgets the preferred contractor and the attempt to resend, so
// SetContratante and SetCiotReenvio have to be called after it.
void TFConfirmaGeracaoCiot::SetDocumento(const QString &TipoDoc, qint32 CodDoc)
{
    FTipoDoc = TipoDoc;
    FCodDoc = CodDoc;
    FCodContratantePref = 0;
    FCodCiotReenvio = 0;
    QString nome = TipoDoc;
    if (IguaisConfirma(TipoDoc, u"MDFe"_s))
        nome = u"MDF-e"_s;
    else if (IguaisConfirma(TipoDoc, u"CTe"_s))
        nome = u"CT-e"_s;
    // The code stands in the title unless a manifest is found, whose own number then replaces it.
    QString numero = QString::number(CodDoc);
    if (IguaisConfirma(TipoDoc, u"MDFe"_s) && CodDoc > 0) {
        try {
            const auto mdfe = ControllerMdfe::Obter(CodDoc);
            if (mdfe && mdfe->Codmdfe > 0)
                numero = QString::number(mdfe->Numerodfe);
        } catch (...) {
            // the code is shown instead
        }
    }
    lblTitulo->setText(u"Confirmação da geração do CIOT  -  %1 %2"_s.arg(nome, numero));
}

// Takes effect when PreencheDoMdfe next runs. Zero means no preference: the manifest's first
// contractor is used.
void TFConfirmaGeracaoCiot::SetContratante(qint32 CodContratante)
{
    FCodContratantePref = CodContratante;
}

// Names the failed attempt that FormShow brings back and Transmite passes on. A later SetDocumento
// would clear the code and rewrite the title extended here.
void TFConfirmaGeracaoCiot::SetCiotReenvio(qint32 CodCiot)
{
    FCodCiotReenvio = CodCiot;
    if (CodCiot > 0)
        lblTitulo->setText(lblTitulo->text() + u"  -  correção do CIOT com erro"_s);
}

void TFConfirmaGeracaoCiot::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    // A spontaneous show, such as a restore from minimised, must not prepare again: FormShow would
    // overwrite what the user has typed.
    if (evento->spontaneous() || m_preparado)
        return;
    // A failure must not cross the event loop: it is logged and shown, and the screen goes.
    try {
        FormShow();
    } catch (...) {
        const TExcecaoCiot e = DescreveExcecaoCiot(std::current_exception());
        GravaLogErro(kModuloConfirma, kTabelaConfirma, u"FormShow"_s, e.Mensagem, true, false);
        // Queued, so the dialog closes after the show event has ended and not from inside it. With
        // this dialog as the context, the call is dropped if the dialog is destroyed first.
        QMetaObject::invokeMethod(
            this, [this] { Fecha(QDialog::Rejected); }, Qt::QueuedConnection);
    }
}

void TFConfirmaGeracaoCiot::hideEvent(QHideEvent *evento)
{
    QDialog::hideEvent(evento);
    // A real hide makes the next show prepare the screen again, for the same or another document.
    // Minimising is spontaneous and keeps the typed data.
    if (!evento->spontaneous())
        m_preparado = false;
}

void TFConfirmaGeracaoCiot::FormShow()
{
    // Has to be true before ValidaValores below, because AtualizaValidacao returns at once while
    // it is false.
    m_preparado = true;
    // From here until Fecha runs, reject and closeEvent refuse to close the dialog.
    m_resultadoDefinido = false;
    LimparDadosViagem(FDados);
    FDados.TpDocumento = FTipoDoc;
    FDados.CodDocumento = FCodDoc;
    // Reads the rows of the document type and code just stored in FDados, so it must follow those
    // two assignments and the clearing before them.
    LeLinhasDaTela();
    FMensagemAnterior.clear();
    m_tituloFalha.clear();
    m_mensagemFalha.clear();
    m_conselhoFalha = true;
    FTrechos.clear();

    sgTrechos->setColumnCount(6);
    sgTrechos->setHorizontalHeaderLabels(
        {u"#"_s, u"Cidade Origem"_s, u"CEP Orig."_s, u"Cidade Destino"_s, u"CEP Dest."_s, u"KM"_s});
    const int larguras[] = {28, 200, 80, 200, 80, 80};
    for (int i = 0; i < 6; ++i)
        sgTrechos->setColumnWidth(i, larguras[i]);
    sgTrechos->verticalHeader()->setDefaultSectionSize(18);
    sgTrechos->setRowCount(1);

    // The order gives the precedence: manifest first, then the previous attempt over it. Standard
    // segments are made only when the attempt brought none, so a corrected route is not replaced.
    PreencheDoMdfe();
    if (FCodCiotReenvio > 0)
        PreencheDaTentativa();
    if (FTrechos.isEmpty())
        MontaTrechosPadrao();
    MostraTrechos();
    // Comes after all filling, because it ends in AtualizaValidacao, which reads the widgets.
    ValidaValores();
    // The code is tested again because PreencheDaTentativa zeroes it when the attempt's row is not
    // found.
    if (FCodCiotReenvio > 0 && !FMensagemAnterior.isEmpty())
        MostraFalha(u"Retorno da última tentativa de geração:"_s, FMensagemAnterior);
}

// Fills the edits from the manifest and the registers tied to it. Another document type, or a
// manifest that is not found, leaves them untouched for the user to fill.
void TFConfirmaGeracaoCiot::PreencheDoMdfe()
{
    if (!IguaisConfirma(FTipoDoc, u"MDFe"_s))
        return;
    const auto mdfe = ControllerMdfe::Obter(FCodDoc);
    if (!mdfe || mdfe->Codmdfe <= 0)
        return;
    const auto emitente = ControllerEmitenteDFe::Obter(0);
    const bool temEmitente = emitente && !emitente->Cnpjcpf.trimmed().isEmpty();
    const auto veiculo = ControllerMdfeVeiculo::Obter(mdfe->Codveiculomdfe);
    const bool temVeiculo = veiculo && veiculo->Codveiculomdfe > 0;

    // Only the first driver linked to the manifest is used.
    std::unique_ptr<TMdfeCondutor> condutor;
    {
        const auto rels = ControllerMdfeCondutorRel::Listar(mdfe->Codmdfe);
        if (rels->Count() > 0)
            condutor = ControllerMdfeCondutor::Obter((*rels)[0]->Codcondutor);
    }
    std::unique_ptr<TMdfeContratante> contratante;
    {
        const auto rels = ControllerMdfeContratanteRel::Listar(mdfe->Codmdfe);
        // The preferred contractor is accepted only if it is linked to this manifest. If it is
        // not, or its register is not found, the first link is used.
        if (FCodContratantePref > 0) {
            for (const auto &rel : *rels) {
                if (rel->Codcontratante == FCodContratantePref) {
                    contratante = ControllerMdfeContratante::Obter(rel->Codcontratante);
                    break;
                }
            }
        }
        if ((!contratante || contratante->Codcontratante <= 0) && rels->Count() > 0)
            contratante = ControllerMdfeContratante::Obter((*rels)[0]->Codcontratante);
        // A contractor without a valid code is dropped, so that the emitter can take its place
        // below.
        if (contratante && contratante->Codcontratante <= 0)
            contratante.reset();
    }

    double frete = 0;
    double adiantamento = 0;
    QString indPag;
    {
        const auto pags = ControllerMdfeInfPag::Listar(mdfe->Codmdfe);
        // Freight and advance are summed over all payment groups: 1000 and 500 give 1500. The
        // payment form is that of the first group which has one.
        for (const auto &pag : *pags) {
            frete += pag->Valortotal;
            adiantamento += pag->Vadiant;
            if (indPag.isEmpty() && !QString(pag->Indpag).isEmpty())
                indPag = pag->Indpag;
        }
    }
    double pedagio = 0;
    {
        const auto vales = ControllerMdfePedagio::Listar(mdfe->Codmdfe);
        for (const auto &vale : *vales)
            pedagio += vale->Valorvalepedagio;
    }

    cbTipoOperacao->setCurrentIndex(0);
    // A vehicle of someone else's is hired from its owner: the owner's document and RNTRC.
    const QString dono = temVeiculo ? SomenteDigitosCiot(veiculo->Cpfcnpj) : QString();
    if (!dono.isEmpty() && !IguaisConfirma(QString(veiculo->Emitenteproprietario).trimmed(), u"Emitente"_s)) {
        edtCpfCnpjContratado->setText(dono);
        edtRntrcContratado->setText(veiculo->Rntrcproprietario);
    } else {
        // Reached with the emitter's own vehicle, with no vehicle, or with an owner that has no
        // document: the emitter is then the hired party, under the vehicle's RNTRC.
        if (temEmitente)
            edtCpfCnpjContratado->setText(SomenteDigitosCiot(emitente->Cnpjcpf));
        if (temVeiculo)
            edtRntrcContratado->setText(veiculo->Rntrcveiculo);
    }
    if (contratante) {
        edtCpfCnpjContratante->setText(SomenteDigitosCiot(contratante->Cnpjcpf));
        // No RNTRC is taken from the contractor's data, so the edit is emptied and does not keep
        // one from an earlier show.
        edtRntrcContratante->clear();
    } else if (temEmitente) {
        // Without a contractor the emitter fills this role as well; with its own vehicle it stands
        // on both sides.
        edtCpfCnpjContratante->setText(SomenteDigitosCiot(emitente->Cnpjcpf));
        const QString rntrc = temVeiculo ? QString(veiculo->Rntrcveiculo) : QString();
        edtRntrcContratante->setText(rntrc.trimmed().isEmpty() ? QString() : rntrc);
    }
    if (condutor && condutor->Codcondutor > 0) {
        edtCpfMotorista->setText(SomenteDigitosCiot(condutor->Cpfcondutor));
        edtCnhMotorista->clear();
    }
    if (temVeiculo) {
        // "ABC-1234" is shown as "ABC1234", the form ColetaDados produces too.
        edtPlaca->setText(QString(veiculo->Placa).remove(u'-'));
        edtRntrcVeiculo->setText(veiculo->Rntrcveiculo);
        // The axle count is not read from the vehicle: each filling starts at 2 and the user
        // changes it.
        edtNumEixos->setText(u"2"_s);
    }
    edtCodNaturezaCarga->setText(SomenteDigitosCiot(mdfe->Ncmproduto));

    // The manifest's weight is in its unit; the NF-e and CT-e weights are already in kg.
    double peso = PesoEmKgConfirma(mdfe->Pesobruto, mdfe->Undpesobruto);
    // Each source is asked only if the one before gave nothing above zero: the manifest, then its
    // NF-e, then the notes of its CT-e. A manifest with 12.5 tonnes already gives 12500 and runs
    // neither query.
    if (peso <= 0)
        peso = SomaConfirma(u"SELECT COALESCE(SUM(pesobruto), 0) AS soma FROM nfemdfe WHERE codmdfe = :cod"_s,
                            mdfe->Codmdfe);
    if (peso <= 0)
        peso = SomaConfirma(u"SELECT COALESCE(SUM(cn.pesototal), 0) AS soma   FROM ctemdfe cm   JOIN ctenf cn ON "
                            u"cn.codcte = cm.codcte  WHERE cm.codmdfe = :cod"_s,
                            mdfe->Codmdfe);
    if (peso < 0)
        peso = 0;
    edtPesoCargaKg->setText(TextoNumeroCiot(peso, 3));
    // Index 4 is "5 - Carga geral", the same type ColetaDados assumes when nothing is selected.
    cbTipoCarga->setCurrentIndex(4);
    // The freight is what the payment groups hold; the cargo's value is no freight.
    edtValorFrete->setText(frete > 0 ? TextoNumeroCiot(frete, 2) : QString());
    edtValorAdiantamento->setText(TextoNumeroCiot(adiantamento, 2));
    edtValorPedagio->setText(TextoNumeroCiot(pedagio, 2));
    // Only a form containing "Prazo" selects the second item; an empty one counts as "À Vista".
    cbTipoPagamento->setCurrentIndex(indPag.contains(u"Prazo"_s, Qt::CaseInsensitive) ? 1 : 0);
}

// Lays the failed attempt's cargo, values and route over what came from the manifest. Parties,
// driver and vehicle are not taken from it, so corrections made in their registers since then
// appear.
void TFConfirmaGeracaoCiot::PreencheDaTentativa()
{
    const auto ciot = ControllerCiot::Obter(FCodCiotReenvio);
    if (!ciot || ciot->Codciot <= 0) {
        // The attempt is gone: with the code at zero, FormShow shows no earlier message and
        // Transmite names no row to resend.
        FCodCiotReenvio = 0;
        return;
    }
    const NullableInteger tipoOperacao = ciot->Tipo_operacao;
    // Codes start at 1 and indexes at 0, so code 3 selects index 2. A missing code, or one beyond
    // the list, keeps the item already selected.
    if (tipoOperacao.HasValue() && tipoOperacao.Value() > 0 && cbTipoOperacao->count() >= tipoOperacao.Value())
        cbTipoOperacao->setCurrentIndex(tipoOperacao.Value() - 1);
    const NullableInteger tipoCarga = ciot->Codigo_tipo_carga;
    if (tipoCarga.HasValue() && tipoCarga.Value() > 0 && cbTipoCarga->count() >= tipoCarga.Value())
        cbTipoCarga->setCurrentIndex(tipoCarga.Value() - 1);
    if (!ciot->Codigo_natureza_carga.trimmed().isEmpty())
        edtCodNaturezaCarga->setText(ciot->Codigo_natureza_carga.trimmed());
    // A null keeps the manifest's value, but a stored zero replaces it.
    const auto substitui = [](QLineEdit *edit, const NullableDouble &valor, int casas) {
        if (valor.HasValue())
            edit->setText(TextoNumeroCiot(valor.Value(), casas));
    };
    substitui(edtPesoCargaKg, ciot->Peso_carga_kg, 3);
    substitui(edtValorFrete, ciot->Valor_frete, 2);
    substitui(edtValorAdiantamento, ciot->Valor_adiantamento, 2);
    substitui(edtValorPedagio, ciot->Valor_pedagio, 2);
    FMensagemAnterior = ciot->Mensagem_retorno.trimmed();

    const auto trechos = ControllerCiotOrigemDestino::ListarPorCiot(ciot->Codciot);
    for (const auto &t : *trechos) {
        TCiotOrigemDestinoItem item;
        LimparTrecho(item);
        const NullableInteger cidO = t->Codcidade_origem;
        const NullableInteger cidD = t->Codcidade_destino;
        const NullableDouble latO = t->Lat_origem;
        const NullableDouble lonO = t->Lon_origem;
        const NullableDouble latD = t->Lat_destino;
        const NullableDouble lonD = t->Lon_destino;
        // A null city or coordinate is given its default value; Verificacoes takes zero in these
        // fields as not informed.
        item.CodCidadeOrigem = cidO.GetValueOrDefault();
        item.CodCidadeDestino = cidD.GetValueOrDefault();
        item.CepOrigem = t->Cep_origem.trimmed();
        item.CepDestino = t->Cep_destino.trimmed();
        item.LatOrigem = latO.GetValueOrDefault();
        item.LonOrigem = lonO.GetValueOrDefault();
        item.LatDestino = latD.GetValueOrDefault();
        item.LonDestino = lonD.GetValueOrDefault();
        item.DistanciaKm = t->Distancia_km;
        FTrechos.append(item);
    }
}

// Runs the checks that read the manifest and keeps their outcome in m_validacao. AtualizaValidacao
// reuses it while the user types, so the database is not asked at each key.
void TFConfirmaGeracaoCiot::ValidaValores()
{
    m_validacao = {};
    if (!IguaisConfirma(FTipoDoc, u"MDFe"_s)) {
        m_validacao.SoMdfe = true;
    } else {
        try {
            TqxMDFe motor(0, false);
            m_validacao.ValoresOk = motor.ValidarValoresMDFe(FCodDoc, m_validacao.ErrosValores);
            // What the manifest's own check says of the need for a CIOT: an exempt operation
            // may still have one, but the user hears it is not required.
            if (const auto mdfe = ControllerMdfe::Obter(FCodDoc); mdfe && mdfe->Codmdfe > 0) {
                QString motivo;
                // An exemption is kept only with its reason, because the panel's sentence quotes
                // it.
                if (!motor.ExigeCIOT(*mdfe, motivo) && !motivo.isEmpty())
                    m_validacao.Dispensa = motivo;
            }
        } catch (...) {
            // A failing check shows as an inconsistency; the screen goes on.
            m_validacao.ValoresOk = false;
            const TExcecaoCiot e = DescreveExcecaoCiot(std::current_exception());
            m_validacao.ErrosValores = e.Classe + u": "_s + e.Mensagem;
        }
    }
    AtualizaValidacao();
}

void TFConfirmaGeracaoCiot::AtualizaValidacao()
{
    // Outside the time between FormShow and hiding there is no prepared data to judge.
    if (!m_preparado)
        return;
    // Must come before Verificacoes, which reads FDados and the number errors and not the widgets.
    ColetaDados();
    const QStringList pendencias = Verificacoes();
    QString texto;
    bool problema = !pendencias.isEmpty();
    if (m_validacao.SoMdfe) {
        texto = u"Validação automática disponível apenas para MDF-e."_s;
    } else if (m_validacao.ValoresOk) {
        texto = u"Valores do MDF-e consistentes (ER59 / regras CIOT)."_s;
    } else {
        // Colours the panel but blocks nothing: btnConfirmarClick stops only for what Verificacoes
        // returns.
        problema = true;
        texto = u"Inconsistências encontradas nos valores:\n"_s + m_validacao.ErrosValores
            + u"\n\nVocê ainda pode confirmar, mas a IPEF/ANTT poderá rejeitar."_s;
    }
    // What "Confirmar" would refuse, said before it is pressed.
    if (!pendencias.isEmpty())
        texto += u"\n\nAntes de transmitir o CIOT, corrija:\n- "_s + pendencias.join(u"\n- "_s);
    if (!m_validacao.Dispensa.isEmpty())
        texto += u"\n\nCIOT não exigido para este MDF-e (%1). Gerá-lo é opcional."_s.arg(m_validacao.Dispensa);
    // Kept without the failure text, which is put above it from here on.
    FTextoValidacao = texto.trimmed();
    // A failure stays at the top while the user types the correction, until another one replaces
    // it or FormShow clears it.
    if (!m_tituloFalha.isEmpty()) {
        problema = true;
        texto = m_tituloFalha + u'\n' + TextoDaFalha(u"\n"_s)
            + (FTextoValidacao.isEmpty() ? QString() : u"\n\n"_s + FTextoValidacao);
    }
    QPalette paleta = memValidacao->palette();
    // Red wins over the rest, so pending items show red even when the manifest's values are
    // consistent or the document is not an MDF-e.
    if (problema)
        paleta.setColor(QPalette::Text, Qt::red);
    else if (m_validacao.SoMdfe)
        paleta.setColor(QPalette::Text, paleta.color(QPalette::Disabled, QPalette::Text));
    else
        paleta.setColor(QPalette::Text, Qt::darkGreen);
    memValidacao->setPalette(paleta);
    memValidacao->setPlainText(texto);
    // Brings the panel back to its first line, where a failure stands.
    QTextCursor cursor = memValidacao->textCursor();
    cursor.movePosition(QTextCursor::Start);
    memValidacao->setTextCursor(cursor);
}

// Stores the parts and not the finished text, so that each refresh can compose it anew. With
// conselho false the message is shown without the advice on where to correct.
void TFConfirmaGeracaoCiot::MostraFalha(const QString &titulo, const QString &mensagem, bool conselho)
{
    m_tituloFalha = titulo;
    m_mensagemFalha = mensagem;
    m_conselhoFalha = conselho;
    AtualizaValidacao();
}

QString TFConfirmaGeracaoCiot::TextoDaFalha(const QString &quebra) const
{
    return m_conselhoFalha ? ComOndeCorrigir(m_mensagemFalha, quebra) : m_mensagemFalha;
}

// Copies the widgets into FDados. It also runs at each key, so it shows no alert and leaves number
// errors in m_errosNumeros for Verificacoes. The document, the rows read at the show and
// NoLugarDoCiot are not touched, so they survive into a repeated generation.
void TFConfirmaGeracaoCiot::ColetaDados()
{
    FDados.DadosConfirmados = true;
    // currentIndex() is -1 when nothing is selected; the first type is then assumed.
    FDados.TipoOperacao = cbTipoOperacao->currentIndex() >= 0 ? cbTipoOperacao->currentIndex() + 1 : 1;
    FDados.CpfCnpjContratado = SomenteDigitosCiot(edtCpfCnpjContratado->text());
    FDados.CpfCnpjContratante = SomenteDigitosCiot(edtCpfCnpjContratante->text());
    FDados.CpfMotorista = SomenteDigitosCiot(edtCpfMotorista->text());
    FDados.CodNaturezaCarga = SomenteDigitosCiot(edtCodNaturezaCarga->text());
    FDados.RNTRCContratado = edtRntrcContratado->text().trimmed();
    FDados.RNTRCContratante = edtRntrcContratante->text().trimmed();
    FDados.CnhMotorista = edtCnhMotorista->text().trimmed();
    FDados.RNTRCVeiculo = edtRntrcVeiculo->text().trimmed();
    FDados.Placa = edtPlaca->text().trimmed().remove(u'-');
    bool ok = false;
    const int eixos = edtNumEixos->text().trimmed().toInt(&ok);
    // Only a text that is no number becomes 2. A typed 0 is kept, and Verificacoes refuses it.
    FDados.NumeroEixos = ok ? eixos : 2;
    FDados.OrigensDestinos = FTrechos;
    // The single-route fields repeat the first segment beside the full list. With no segment they
    // take a cleared one, so none of a removed segment's data remains.
    TCiotOrigemDestinoItem primeiro;
    LimparTrecho(primeiro);
    if (!FTrechos.isEmpty())
        primeiro = FTrechos.first();
    FDados.CodCidadeOrigem = primeiro.CodCidadeOrigem;
    FDados.CodCidadeDestino = primeiro.CodCidadeDestino;
    FDados.CepOrigem = primeiro.CepOrigem;
    FDados.CepDestino = primeiro.CepDestino;
    FDados.DistanciaKm = primeiro.DistanciaKm;
    FDados.LatOrigem = primeiro.LatOrigem;
    FDados.LonOrigem = primeiro.LonOrigem;
    FDados.LatDestino = primeiro.LatDestino;
    FDados.LonDestino = primeiro.LonDestino;
    FDados.CodMunOrigem = 0;
    FDados.CodMunDestino = 0;
    // Emptied at each pass, so a corrected edit loses its error.
    m_errosNumeros.clear();
    // Reports the first problem found: unreadable, above the maximum, or negative where positivo
    // is set. Any of them also zeroes the target, so "-5,00" as advance leaves an error and 0 in
    // FDados. Weight and freight pass false because Verificacoes demands more than zero of them
    // anyway.
    const auto numero = [&](QLineEdit *edit, const QString &rotulo, int casas, double maximo, bool positivo,
                            double &destino) {
        QString motivo;
        if (!LeNumeroCiot(edit->text(), casas, destino, &motivo))
            m_errosNumeros.insert(edit, u"%1: \"%2\" %3."_s.arg(rotulo, edit->text().trimmed(), motivo));
        else if (destino > maximo)
            m_errosNumeros.insert(edit, u"%1 acima do máximo aceito (%2)."_s.arg(rotulo, TextoNumeroCiot(maximo, 2)));
        else if (positivo && destino < 0)
            m_errosNumeros.insert(edit, u"%1 não pode ser negativo."_s.arg(rotulo));
        else
            return;
        destino = 0;
    };
    numero(edtPesoCargaKg, u"Peso (kg)"_s, 3, kMaximoPesoCiot, false, FDados.PesoCargaKg);
    numero(edtValorFrete, u"Frete (R$)"_s, 2, kMaximoValorCiot, false, FDados.ValorFrete);
    numero(edtValorAdiantamento, u"Adiantam. (R$)"_s, 2, kMaximoValorCiot, true, FDados.ValorAdiantamento);
    numero(edtValorPedagio, u"Pedágio (R$)"_s, 2, kMaximoValorCiot, true, FDados.ValorPedagio);
    // Cargo codes start at 1, with 5 when nothing is selected; payment codes start at 0 and are
    // the index itself.
    FDados.CodTipoCarga = cbTipoCarga->currentIndex() >= 0 ? cbTipoCarga->currentIndex() + 1 : 5;
    FDados.TipoPagamento = cbTipoPagamento->currentIndex() >= 0 ? cbTipoPagamento->currentIndex() : 0;
}

// Lists what stops a transmission; an empty list lets it go on. It judges FDados, FTrechos and
// m_errosNumeros as ColetaDados left them, so that has to run first.
QStringList TFConfirmaGeracaoCiot::Verificacoes() const
{
    QStringList linhas;
    const TCiotDadosViagem &d = FDados;
    if (d.CpfCnpjContratado.isEmpty())
        linhas << u"CPF/CNPJ do contratado é obrigatório."_s;
    if (d.RNTRCContratado.isEmpty())
        linhas << u"RNTRC do contratado é obrigatório (ou do contratante, em auto-contratacao ETC)."_s;
    if (d.CpfCnpjContratante.isEmpty())
        linhas << u"CPF/CNPJ do contratante é obrigatório."_s;
    if (d.Placa.isEmpty())
        linhas << u"Placa do veículo é obrigatória."_s;
    if (d.NumeroEixos < 1)
        linhas << u"Número de eixos deve ser maior que zero."_s;
    if (FTrechos.isEmpty())
        linhas << u"Adicione pelo menos um trecho de viagem."_s;
    for (int i = 0; i < FTrechos.size(); ++i) {
        const TCiotOrigemDestinoItem &t = FTrechos.at(i);
        // One of the three is enough: city, CEP or a pair of coordinates. A zero in either
        // coordinate counts as missing, so latitude -23.5 with longitude 0 does not do.
        if (t.CodCidadeOrigem < 1 && t.CepOrigem.trimmed().isEmpty() && (t.LatOrigem == 0.0 || t.LonOrigem == 0.0))
            linhas << u"Trecho %1: informe cidade ou CEP ou Lat/Lon da origem."_s.arg(i + 1);
        if (t.CodCidadeDestino < 1 && t.CepDestino.trimmed().isEmpty() && (t.LatDestino == 0.0 || t.LonDestino == 0.0))
            linhas << u"Trecho %1: informe cidade ou CEP ou Lat/Lon do destino."_s.arg(i + 1);
        if (t.DistanciaKm < 1)
            linhas << u"Trecho %1: distancia em km deve ser maior que zero."_s.arg(i + 1);
    }
    // The number's own error takes the place of the "greater than zero" line. ColetaDados zeroed
    // the value, so that line would otherwise hide the real cause.
    if (m_errosNumeros.contains(edtPesoCargaKg))
        linhas << m_errosNumeros.value(edtPesoCargaKg);
    else if (d.PesoCargaKg <= 0)
        linhas << u"Peso da carga deve ser maior que zero."_s;
    if (d.CodNaturezaCarga.isEmpty())
        linhas << u"Código da natureza da carga (NCM) é obrigatório."_s;
    if (m_errosNumeros.contains(edtValorFrete))
        linhas << m_errosNumeros.value(edtValorFrete);
    else if (d.ValorFrete <= 0)
        linhas << u"Valor do frete deve ser maior que zero."_s;
    // Both values are optional: zero is accepted and only a number error is listed.
    for (QLineEdit *e : {edtValorAdiantamento, edtValorPedagio})
        if (m_errosNumeros.contains(e))
            linhas << m_errosNumeros.value(e);
    return linhas;
}

void TFConfirmaGeracaoCiot::btnConfirmarClick()
{
    // Collected again because choosing an item in a combo does not refresh the panel, which would
    // leave FDados with the earlier choice.
    ColetaDados();
    const QStringList linhas = Verificacoes();
    if (!linhas.isEmpty()) {
        AvisaConfirma(u"Antes de transmitir o CIOT para a ANTT, corrija:\r\n\r\n- "_s + linhas.join(u"\r\n- "_s));
        return;
    }
    Transmite();
}

// The document's CIOT rows as the screen is shown: a CIOT another workstation stores and ends while
// it stays open is told, and asked about, before anything is declared. Unread, the generation
// checks only the rows it names.
void TFConfirmaGeracaoCiot::LeLinhasDaTela()
{
    try {
        FDados.LinhasNaPergunta = TqxCiotBase::RetratoDoDocumento(FDados.TpDocumento, FDados.CodDocumento);
        // Tells an empty list that was read, meaning no rows, from one left empty by a failed
        // read.
        FDados.LinhasLidas = true;
    } catch (const std::exception &e) {
        GravaLogErro(kModuloConfirma, kTabelaConfirma, u"LeLinhasDaTela"_s, QString::fromUtf8(e.what()), false, false);
        FDados.LinhasNaPergunta.clear();
        FDados.LinhasLidas = false;
    }
}

// Makes one attempt and shows its outcome. Some failures come with a question; on Sim the answer
// is recorded and the method calls itself. Each further round needs another Sim, so it cannot
// repeat unattended.
void TFConfirmaGeracaoCiot::Transmite()
{
    TCiotResultado resultado;
    LimparResultado(resultado);
    FDados.CodCiotReenvio = FCodCiotReenvio;
    // A stop at the answers kept on this workstation says itself what to do.
    bool paradaGuardadas = false;
    // Declared outside the try because the service is destroyed at its end, while the questions
    // are asked afterwards from these copies.
    TqxCiotBase::TRespostaIncerta incerta;
    TqxCiotBase::TNovaNoLugar novaNoLugar;
    try {
        TqxCiot servico(0);
        servico.EsperaTravaMs = EsperaTravaMs;
        Carregando(TTipoCarregando::TCInicio);
        // The inner try closes the waiting notice before the exception moves on; otherwise the
        // alert would appear with the notice still up.
        try {
            AtualizaTextoCarregando(u"Gerando CIOT, aguarde..."_s);
            servico.Gerar(FDados, resultado);
        } catch (...) {
            Carregando(TTipoCarregando::TCFim);
            // The service may have a row's code even though it threw. Keeping it makes the next
            // "Confirmar" name that row as the one to resend.
            if (servico.UltimoCodCiot() > 0)
                FCodCiotReenvio = servico.UltimoCodCiot();
            throw;
        }
        Carregando(TTipoCarregando::TCFim);
        // The same holds when the service returns a failure without throwing.
        if (servico.UltimoCodCiot() > 0)
            FCodCiotReenvio = servico.UltimoCodCiot();
        paradaGuardadas = !resultado.Sucesso && servico.ParouNasRespostasGuardadas();
        if (paradaGuardadas)
            incerta = servico.RespostaGuardadaIncerta();
        if (!resultado.Sucesso)
            novaNoLugar = servico.NovaNoLugar();
    } catch (...) {
        const TExcecaoCiot e = DescreveExcecaoCiot(std::current_exception());
        GravaLogErro(kModuloConfirma, kTabelaConfirma, u"TransmitirCiot"_s, e.Mensagem, true, false);
        // An exception becomes an ordinary failed result, so both kinds of failure are shown by
        // the same code below.
        LimparResultado(resultado);
        resultado.Sucesso = false;
        resultado.Mensagem = e.Classe + u": "_s + e.Mensagem;
    }
    if (resultado.Sucesso) {
        AvisaConfirma(u"CIOT gerado: "_s + resultado.Numero + u"\r\n"_s + resultado.Mensagem);
        Fecha(QDialog::Accepted);
        return;
    }
    // A stop that asks its own question says itself what follows: nothing on this screen to correct.
    MostraFalha(u"Falha na geração do CIOT:"_s, resultado.Mensagem, !paradaGuardadas && novaNoLugar.Numero.isEmpty());
    // The panel was filled first, so the same text is still there to read once this alert is
    // closed.
    AvisaConfirma(u"Falha na geração do CIOT:\r\n"_s + TextoDaFalha(u"\r\n"_s));
    // Another workstation ended the contractor's CIOT: a new one only when the clerk asks for it,
    // with no lock held; the generation then runs again naming the ended one.
    if (!novaNoLugar.Numero.isEmpty()) {
        // On Não the dialog stays open, with the failure in the panel.
        if (!ExibeAlerta(novaNoLugar.Pergunta, TTipoAlerta::TANaoSim))
            return;
        // Names the ended CIOT the user agreed to replace. The rows become those the question was
        // based on, in place of the ones read when the screen was shown.
        FDados.NoLugarDoCiot = novaNoLugar.Numero;
        FDados.LinhasNaPergunta = novaNoLugar.Linhas;
        Transmite();
        return;
    }
    // Only the clerk can say whether the kept answer is this database's: asked with no lock held;
    // on Sim it is filed under this database and the generation runs again, which records it.
    if (incerta.Arquivo.isEmpty() || !ExibeAlerta(incerta.Pergunta, TTipoAlerta::TANaoSim))
        return;
    QString erro;
    // If the kept answer cannot be filed, the reason is shown and nothing is generated again.
    if (!AdotarRespostaGuardadaCiot(incerta.Arquivo, incerta.Chave, erro)) {
        AvisaConfirma(erro);
        return;
    }
    Transmite();
}

void TFConfirmaGeracaoCiot::btnCancelarClick()
{
    Fecha(QDialog::Rejected);
}

// The flag goes first, so that a close event or reject arising from done() is let through.
void TFConfirmaGeracaoCiot::Fecha(int resultado)
{
    m_resultadoDefinido = true;
    done(resultado);
}

// Esc arrives here. Without a result set it only shows the notice, so a stray key does not discard
// the typed data.
void TFConfirmaGeracaoCiot::reject()
{
    if (m_resultadoDefinido) {
        QDialog::reject();
        return;
    }
    AvisaConfirma(u"Use os botoes \"Confirmar\" ou \"Cancelar\" para fechar esta janela."_s);
}

void TFConfirmaGeracaoCiot::closeEvent(QCloseEvent *evento)
{
    if (m_resultadoDefinido) {
        QDialog::closeEvent(evento);
        return;
    }
    // The window's own close button arrives as this event; ignoring it keeps the dialog open.
    evento->ignore();
    AvisaConfirma(u"Use os botoes \"Confirmar\" ou \"Cancelar\" para fechar esta janela."_s);
}
