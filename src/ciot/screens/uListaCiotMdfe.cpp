/*
 * Shows the CIOT rows of one document and runs the actions on them. SetDocumento comes first, as
 * FormShow loads whatever document is stored, and without one the query stays closed. Rows come
 * from the per-document query in the shared DMCIOT; Recarregar opens or refreshes it, and done
 * closes it. Query, close and cancel pass through AcaoProvedor, which checks the chosen row, calls
 * TqxCiot and reads the list again. Generating, recording an external CIOT and deleting are left
 * to TmCIOT.
 */
#include "uListaCiotMdfe.h"

#include "ColunasGradeCIOT.h"
#include "Controller.Ciot.h"
#include "Controller.Mdfe.h"
#include "DBGridC.h"
#include "UCarregando.h"
#include "db/DataSource.h"
#include "service/cFuncoesModuloCIOT.h"
#include "service/dbDMCIOT.h"
#include "service/qxCiot.h"
#include "uTelaPadrao.h"
#include "util/Respondedor.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
const QString kModuloListaDoc = u"CIOT"_s;

bool MesmoTipoDoc(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Null covers both a missing data module and a closed query, so callers test one pointer before
// reading a row.
DataSet *ConsultaAbertaDoc()
{
    if (!DMCIOT || !DMCIOT->QListaCiotPorDoc.Active())
        return nullptr;
    return &DMCIOT->QListaCiotPorDoc;
}

QString CampoDoc(const DataSet &q, const QString &nome)
{
    const TField *f = q.FindField(nome);
    return f ? f->AsString() : QString();
}
} // namespace

TFListaCiotMdfe::TFListaCiotMdfe(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"FListaCiotMdfe"_s);
    setWindowTitle(u"CIOTs do MDF-e"_s);
    resize(800, 380);
    if (const QScreen *tela = QGuiApplication::primaryScreen())
        move(tela->availableGeometry().center() - rect().center());
    auto *layout = new QVBoxLayout(this);
    lblTitulo = new QLabel(this);
    lblTitulo->setTextFormat(Qt::PlainText);
    lblTitulo->setObjectName(u"lblTitulo"_s);
    layout->addWidget(lblTitulo);
    dbgLista = new TDBGridC(this);
    dbgLista->setObjectName(u"dbgLista"_s);
    dbgLista->setSelectionBehavior(QAbstractItemView::SelectRows);
    DefineColunasGradeCIOT(*dbgLista, {{u"codciot", u"Código", 7},
                                       {u"numero_ciot", u"Número CIOT", 18},
                                       {u"status", u"Status", 11},
                                       {u"rota_usada", u"Via", 6},
                                       {u"ipef_usada", u"IPEF", 14},
                                       {u"data_geracao", u"Geração", 18},
                                       {u"data_encerramento", u"Encerramento", 18},
                                       {u"data_cancelamento", u"Cancelamento", 18},
                                       {u"mensagem_retorno", u"Mensagem de Retorno", 50}});
    layout->addWidget(dbgLista, 1);

    auto *botoes = new QHBoxLayout;
    const auto cria = [&](const QString &nome, const QString &texto, void (TFListaCiotMdfe::*handler)()) {
        auto *b = new QPushButton(texto, this);
        b->setObjectName(nome);
        // Buttons in a QDialog are auto-default unless told otherwise; without this, Enter could
        // press one of them, such as Gerar.
        b->setAutoDefault(false);
        botoes->addWidget(b);
        if (handler) {
            connect(b, &QPushButton::clicked, this, [this, handler, nome] {
                ExecutaHandler(kModuloListaDoc, nome + u"Click"_s, [&] { (this->*handler)(); });
            });
        }
        return b;
    };
    btnGerar = cria(u"btnGerar"_s, u"Gerar"_s, &TFListaCiotMdfe::btnGerarClick);
    btnExterno = cria(u"btnExterno"_s, u"Externo"_s, &TFListaCiotMdfe::btnExternoClick);
    btnConsultar = cria(u"btnConsultar"_s, u"Consultar"_s, &TFListaCiotMdfe::btnConsultarClick);
    btnEncerrar = cria(u"btnEncerrar"_s, u"Encerrar"_s, &TFListaCiotMdfe::btnEncerrarClick);
    btnCancelar = cria(u"btnCancelar"_s, u"Cancelar"_s, &TFListaCiotMdfe::btnCancelarClick);
    btnExcluir = cria(u"btnExcluir"_s, u"Excluir"_s, &TFListaCiotMdfe::btnExcluirClick);
    btnExcluir->setToolTip(u"Exclui CIOT em Erro ou Pendente"_s);
    btnAtualizar = cria(u"btnAtualizar"_s, u"Atualizar"_s, &TFListaCiotMdfe::Recarregar);
    btnFechar = cria(u"btnFechar"_s, u"Fechar"_s, nullptr);
    connect(btnFechar, &QPushButton::clicked, this, &QDialog::reject);
    layout->addLayout(botoes);

    pmLista = new QMenu(this);
    miVisualizarRetorno = pmLista->addAction(u"Visualizar retorno"_s);
    miVisualizarRetorno->setObjectName(u"miVisualizarRetorno"_s);
    connect(miVisualizarRetorno, &QAction::triggered, this, [this] {
        ExecutaHandler(kModuloListaDoc, u"miVisualizarRetornoClick"_s, [this] { miVisualizarRetornoClick(); });
    });
    dbgLista->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports this position in viewport coordinates, so the viewport does the
    // mapping; mapping from the grid would shift the menu by the header's height.
    connect(dbgLista, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pmLista->popup(dbgLista->viewport()->mapToGlobal(p)); });
}

TFListaCiotMdfe::~TFListaCiotMdfe()
{
    // The data source belongs to DMCIOT and not to this window, so the grid lets go of it before
    // being destroyed.
    dbgLista->SetDataSource(nullptr);
}

void TFListaCiotMdfe::SetDocumento(const QString &TipoDoc, qint32 CodDoc)
{
    FTipoDoc = TipoDoc;
    FCodDoc = CodDoc;
    QString rotulo = TipoDoc;
    if (MesmoTipoDoc(TipoDoc, u"MDFe"_s))
        rotulo = u"MDF-e"_s;
    else if (MesmoTipoDoc(TipoDoc, u"CTe"_s))
        rotulo = u"CT-e"_s;
    QString numero = QString::number(CodDoc);
    // A manifest is shown by its number: code 57 with Numerodfe 1234 gives "CIOTs do MDF-e 1234".
    // A manifest not found, a failed read or another document type leaves the code, 57.
    if (MesmoTipoDoc(TipoDoc, u"MDFe"_s) && CodDoc > 0) {
        try {
            const auto mdfe = ControllerMdfe::Obter(CodDoc);
            if (mdfe && mdfe->Codmdfe > 0)
                numero = QString::number(mdfe->Numerodfe);
        } catch (...) {
            // The heading falls back to the code.
        }
    }
    lblTitulo->setText(u"CIOTs do %1 %2"_s.arg(rotulo, numero));
}

void TFListaCiotMdfe::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    if (!m_mostrado) {
        m_mostrado = true;
        ExecutaHandler(kModuloListaDoc, u"FormShow"_s, [this] { FormShow(); });
    }
}

void TFListaCiotMdfe::FormShow()
{
    // The application object owns the new module. The pointer is not kept here, so the constructor
    // itself must set DMCIOT, which the next lines use.
    if (!DMCIOT)
        new TDMCIOT(QCoreApplication::instance());
    dbgLista->SetDataSource(&DMCIOT->DSListaCiotPorDoc);
    // A new showing starts on the first row, whatever another one left.
    DMCIOT->QListaCiotPorDoc.Close();
    Recarregar();
}

// Accept, reject, Escape and the title bar's close button all end here, so the shared query does
// not stay open behind the finished dialog.
void TFListaCiotMdfe::done(int resultado)
{
    if (DMCIOT && DMCIOT->QListaCiotPorDoc.Active())
        DMCIOT->QListaCiotPorDoc.Close();
    QDialog::done(resultado);
}

void TFListaCiotMdfe::Recarregar()
{
    if (!DMCIOT)
        return;
    DataSet &q = DMCIOT->QListaCiotPorDoc;
    // No document means no rows: the query is closed so that the grid does not keep another
    // document's.
    if (FTipoDoc.isEmpty() || FCodDoc <= 0) {
        q.Close();
        return;
    }
    TDMCIOT::ConectaCIOT(q);
    // Open on this document: read again on the row the clerk chose.
    if (q.Active() && q.ParamByName(u"tipo_documento"_s).Value().toString() == FTipoDoc
        && q.ParamByName(u"cod_documento"_s).Value().toInt() == FCodDoc) {
        q.Refresh();
        return;
    }
    q.Close();
    q.ParamByName(u"tipo_documento"_s).SetAsString(FTipoDoc);
    q.ParamByName(u"cod_documento"_s).SetAsInteger(FCodDoc);
    q.Open();
}

qint32 TFListaCiotMdfe::Selecionado()
{
    const DataSet *q = RegistroEscolhido(ConsultaAbertaDoc(), TmCIOT::EscolhaCiot());
    return q ? q->FieldByName(u"codciot"_s).AsInteger() : 0;
}

void TFListaCiotMdfe::btnGerarClick()
{
    // Generation is offered for manifests only; another type just gets the alert. The list is read
    // again after either branch, whatever the generation did.
    if (!MesmoTipoDoc(FTipoDoc, u"MDFe"_s))
        ExibeAlerta(u"Tipo de documento não suportado: "_s + FTipoDoc, TTipoAlerta::TAPressioneESC);
    else
        TmCIOT::GerarParaMDFe(FCodDoc);
    Recarregar();
}

void TFListaCiotMdfe::btnExternoClick()
{
    if (TmCIOT::InformarCiotExterno(FTipoDoc, FCodDoc))
        Recarregar();
}

void TFListaCiotMdfe::btnConsultarClick()
{
    AcaoProvedor(TAcaoNoCiot::Consultar);
}

void TFListaCiotMdfe::btnEncerrarClick()
{
    AcaoProvedor(TAcaoNoCiot::Encerrar);
}

void TFListaCiotMdfe::btnCancelarClick()
{
    AcaoProvedor(TAcaoNoCiot::Cancelar);
}

// A row is acted on only with a number, except that Consultar also takes an attempt without one.
// The order matters: choice of row, number check, the cancellation questions, then the service, so
// a refusal at an earlier step leaves before TqxCiot is created.
void TFListaCiotMdfe::AcaoProvedor(TAcaoNoCiot acao)
{
    const qint32 codciot = Selecionado();
    if (codciot <= 0)
        return;
    // A code above zero came from the open query, so the pointer is not null here.
    DataSet &q = *ConsultaAbertaDoc();
    const QString numero = CampoDoc(q, u"numero_ciot"_s).trimmed();
    const QString status = CampoDoc(q, u"status"_s).trimmed();
    const auto linha = ControllerCiot::Obter(codciot);
    // An attempt without a number whose operation may be at the provider is looked up by it,
    // whatever became of the manifest or its contractor.
    const bool tentativa = numero.isEmpty() && linha && TqxCiotBase::TentativaSemNumero(*linha);
    // With no number, an attempt passes for Consultar, while for Encerrar or Cancelar the user is
    // told to use Consultar; a row that is not an attempt is sent to Gerar. With a number, say
    // "123", the test is false whatever the action.
    if (numero.isEmpty() && !(tentativa && acao == TAcaoNoCiot::Consultar)) {
        ExibeAlerta(u"O CIOT selecionado ainda não possui número (status: %1).\r\n"_s.arg(
                        status.isEmpty() ? u"sem status"_s : status)
                        + (tentativa ? u"Use Consultar para saber se o provedor recebeu a operação desta tentativa."_s
                                     : u"Use o botão Gerar para corrigir os dados e reenviar este CIOT."_s),
                    TTipoAlerta::TAPressioneESC);
        return;
    }
    const QString nome = NomeDoRegistro(q, TmCIOT::EscolhaCiot());
    QString justificativa;
    if (acao == TAcaoNoCiot::Cancelar) {
        // The second call is made only once a justification was given. A false from either one
        // ends the action before the service is created.
        if (!TmCIOT::PedeJustificativaCancelamento(nome, justificativa)
            || !TmCIOT::CancelarComoNaPergunta(q, codciot, nome, numero, status))
            return;
    }
    // The value falls to 0 when the row was not found or has no code.
    const qint32 empresa = linha && linha->Codciot > 0 ? linha->Empresa_id : 0;

    // Its destructor reloads the list on every way out from here, success or exception, and after
    // the final alert. It must swallow a failed reload: an exception leaving a destructor ends the
    // program.
    struct Recarrega
    {
        TFListaCiotMdfe *tela;
        ~Recarrega()
        {
            try {
                tela->Recarregar();
            } catch (...) {
                // the action's own failure, if any, is the one reported
            }
        }
    } recarrega{this};
    TqxCiot servico(empresa);
    servico.EsperaTravaMs = TmCIOT::EsperaTravaMs;
    TCiotResultado resultado;
    // The wait indicator started here is ended once on each path: in the catch before rethrowing,
    // or after the switch, ahead of the result alert.
    Carregando(TTipoCarregando::TCInicio);
    try {
        AtualizaTextoCarregando(TmCIOT::TextoEsperaAcao(acao, nome));
        switch (acao) {
        case TAcaoNoCiot::Consultar:
            if (tentativa)
                servico.ConsultarTentativa(codciot, resultado);
            else
                servico.Consultar(FTipoDoc, FCodDoc, numero, resultado);
            break;
        case TAcaoNoCiot::Encerrar:
            servico.Encerrar(FTipoDoc, FCodDoc, numero, resultado);
            break;
        case TAcaoNoCiot::Cancelar:
            servico.Cancelar(FTipoDoc, FCodDoc, numero, justificativa, resultado);
            break;
        }
    } catch (...) {
        Carregando(TTipoCarregando::TCFim);
        throw;
    }
    Carregando(TTipoCarregando::TCFim);
    ExibeAlerta(TmCIOT::TextoResultadoAcao(acao, nome, resultado.Mensagem), TTipoAlerta::TAPressioneESC);
}

void TFListaCiotMdfe::btnExcluirClick()
{
    if (Selecionado() <= 0)
        return;
    if (ConsultaAbertaDoc())
        TmCIOT::Excluir(&DMCIOT->DSListaCiotPorDoc);
    Recarregar();
}

// Each column is read by name from the current row, so one the query lacks shows as a bare label.
// With the query closed the text is empty.
QString TFListaCiotMdfe::TextoRetorno() const
{
    const DataSet *q = ConsultaAbertaDoc();
    if (!q)
        return {};
    const auto c = [&](const char16_t *nome) { return CampoDoc(*q, QString::fromUtf16(nome)); };
    const QStringList linhas{
        u"=== CIOT ==="_s,
        u"Código:        "_s + c(u"codciot"),
        u"Status:        "_s + c(u"status"),
        u"Número CIOT:   "_s + c(u"numero_ciot"),
        u"Protocolo:     "_s + c(u"protocolo"),
        u"Rota:          "_s + c(u"rota_usada"),
        u"IPEF:          "_s + c(u"ipef_usada"),
        u"Gerado em:     "_s + c(u"data_geracao"),
        u"Cancelado em:  "_s + c(u"data_cancelamento"),
        u"Encerrado em:  "_s + c(u"data_encerramento"),
        u"Justificativa: "_s + c(u"justificativa"),
        QString(),
        u"=== MENSAGEM DE RETORNO ==="_s,
        c(u"mensagem_retorno"),
        QString(),
        u"=== REQUEST PAYLOAD ==="_s,
        c(u"request_payload"),
        QString(),
        u"=== RESPONSE PAYLOAD ==="_s,
        c(u"response_payload"),
    };
    return linhas.join(u"\r\n"_s);
}

QDialog *TFListaCiotMdfe::CriaVisualizador(QPlainTextEdit **texto)
{
    const DataSet *q = ConsultaAbertaDoc();
    // The dialog is also a child of this one. Deleting it first takes it out of the parent's list,
    // so a unique_ptr in the caller causes no double delete.
    auto *janela = new QDialog(this);
    janela->setObjectName(u"FRetornoCiot"_s);
    janela->setWindowTitle(u"Retorno do CIOT "_s + (q ? CampoDoc(*q, u"codciot"_s) : QString()));
    janela->setSizeGripEnabled(true);
    janela->resize(800, 600);
    if (QWidget *principal = QApplication::activeWindow())
        janela->move(principal->geometry().center() - janela->rect().center());
    auto *layout = new QVBoxLayout(janela);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *memo = new QPlainTextEdit(janela);
    memo->setObjectName(u"mmRetorno"_s);
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont fonte(u"Liberation Mono"_s, 9);
    fonte.setStyleHint(QFont::Monospace);
    memo->setFont(fonte);
    // Payloads are set as plain text, so markup in them appears as written.
    memo->setPlainText(TextoRetorno());
    memo->moveCursor(QTextCursor::Start);
    layout->addWidget(memo);
    if (texto)
        *texto = memo;
    return janela;
}

void TFListaCiotMdfe::miVisualizarRetornoClick()
{
    if (Selecionado() <= 0)
        return;
    // The text is filled in at creation, before exec blocks, so the window shows the row as it was
    // when opened and is deleted on return.
    std::unique_ptr<QDialog> janela(CriaVisualizador());
    janela->exec();
}
