/*
 * Dialog that links a CIOT generated in another system to a document of this program. The caller
 * gives the document and a suggested contractor before showing it; FormShow puts the suggestion
 * and the current time in the fields once. Confirming validates the fields in order, builds a
 * TCiot record and passes it to RegistrarCiotExterno, which may refuse it with a reason. The
 * dialog is accepted only after a successful registration; any refusal leaves it open with the
 * typed data intact.
 */
#include "uInformarCiotExterno.h"

#include "UCarregando.h"
#include "service/cFuncoesModuloCIOT.h"
#include "service/qxCiotOperacaoUnica.h"
#include "uTelaPadrao.h"
#include "util/DateTime.h"
#include "util/FusoHorario.h"
#include "util/Respondedor.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Used both to fill the date field and to parse it, and it must also match the field's input mask,
// or the prefilled date would not be accepted back.
const QString kFormatoDataExterno = u"dd/MM/yyyy HH:mm"_s;
}

TFInformarCiotExterno::TFInformarCiotExterno(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"FInformarCiotExterno"_s);
    setWindowTitle(u"Informar CIOT externo"_s);
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowTitleHint);
    setFixedSize(496, 291);
    auto *layout = new QVBoxLayout(this);
    lblTitulo = new QLabel(u"Informar CIOT externo"_s, this);
    lblTitulo->setObjectName(u"lblTitulo"_s);
    // Plain text keeps characters such as < in the document type from being taken as markup.
    lblTitulo->setTextFormat(Qt::PlainText);
    layout->addWidget(lblTitulo);
    auto *explica = new QLabel(
        u"Use esta opção quando o CIOT foi gerado em outro sistema/portal e você só precisa vinculá-lo ao MDF-e."_s,
        this);
    explica->setWordWrap(true);
    layout->addWidget(explica);

    auto *form = new QFormLayout;
    edtNumero = new QLineEdit(this);
    edtNumero->setObjectName(u"edtNumero"_s);
    edtNumero->setMaxLength(12);
    // textEdited fires for user edits and not for setText, so rewriting the text here does not
    // call the handler again. setText moves the cursor to the end, hence the saved position, which
    // keeps typing in the middle of the number possible.
    connect(edtNumero, &QLineEdit::textEdited, this, [this](const QString &texto) {
        const int pos = edtNumero->cursorPosition();
        edtNumero->setText(texto.toUpper());
        edtNumero->setCursorPosition(pos);
    });
    form->addRow(u"Número do CIOT (12 dígitos):"_s, edtNumero);
    edtCnpjCpf = new QLineEdit(this);
    edtCnpjCpf->setObjectName(u"edtCnpjCpf"_s);
    // Fourteen characters fit a CNPJ without punctuation, or a CPF with it, such as
    // 000.000.000-00.
    edtCnpjCpf->setMaxLength(14);
    form->addRow(u"CNPJ/CPF do contratante responsável:"_s, edtCnpjCpf);
    lblNomeContratante = new QLabel(this);
    lblNomeContratante->setObjectName(u"lblNomeContratante"_s);
    lblNomeContratante->setTextFormat(Qt::PlainText);
    form->addRow(lblNomeContratante);
    cbIpef = new QComboBox(this);
    cbIpef->setObjectName(u"cbIpef"_s);
    cbIpef->setEditable(true);
    // The leading empty entry is what the combo starts on, so no origin is recorded unless the
    // user picks or types one. The list is only a suggestion, since the field is editable.
    cbIpef->addItems({QString(), u"eFrete"_s, u"Pamcard"_s, u"Repom"_s, u"TargetBank"_s, u"ANTT"_s, u"Outro"_s});
    form->addRow(u"IPEF de origem (eFrete, Pamcard, Repom...):"_s, cbIpef);
    edtProtocolo = new QLineEdit(this);
    edtProtocolo->setObjectName(u"edtProtocolo"_s);
    edtProtocolo->setMaxLength(40);
    form->addRow(u"Protocolo / Comprovante:"_s, edtProtocolo);
    edtDataGeracao = new QLineEdit(this);
    edtDataGeracao->setObjectName(u"edtDataGeracao"_s);
    // The mask supplies the separators and admits digits only, but not every digit combination is
    // a date, so btnConfirmarClick still parses the text.
    edtDataGeracao->setInputMask(u"99/99/9999 99:99;_"_s);
    form->addRow(u"Data e hora da geração (externa):"_s, edtDataGeracao);
    layout->addLayout(form);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    btnConfirmar = new QPushButton(u"Confirmar"_s, this);
    btnConfirmar->setObjectName(u"btnConfirmar"_s);
    btnConfirmar->setToolTip(u"F9"_s);
    btnConfirmar->setShortcut(Qt::Key_F9);
    // Neither button is automatic or default, so pressing Enter in a field does not register the
    // CIOT; that takes F9 or the button itself.
    btnConfirmar->setAutoDefault(false);
    btnCancelar = new QPushButton(u"Cancelar"_s, this);
    btnCancelar->setObjectName(u"btnCancelar"_s);
    btnCancelar->setToolTip(u"F10"_s);
    btnCancelar->setShortcut(Qt::Key_F10);
    btnCancelar->setAutoDefault(false);
    botoes->addWidget(btnConfirmar);
    botoes->addWidget(btnCancelar);
    layout->addLayout(botoes);

    // btnConfirmarClick rethrows what the registration throws, so it runs through ExecutaHandler,
    // under the names given here. Cancelling just rejects the dialog and is connected directly.
    connect(btnConfirmar, &QPushButton::clicked, this,
            [this] { ExecutaHandler(u"CIOT"_s, u"btnConfirmarClick"_s, [this] { btnConfirmarClick(); }); });
    connect(btnCancelar, &QPushButton::clicked, this, [this] { btnCancelarClick(); });
}

// Call this before the user can confirm: the type and code kept here go into the registered
// record, besides appearing in the title.
void TFInformarCiotExterno::SetDocumento(const QString &TipoDoc, qint32 CodDoc)
{
    FTipoDoc = TipoDoc;
    FCodDoc = CodDoc;
    lblTitulo->setText(u"Informar CIOT externo  -  %1 %2"_s.arg(TipoDoc).arg(CodDoc));
}

// Only stores the suggestion; FormShow copies it to the controls at the first showing, so a later
// call has no visible effect.
void TFInformarCiotExterno::SetContratanteSugerido(const QString &Cnpj, const QString &Nome)
{
    FCnpjSugerido = SomenteDigitosCiot(Cnpj);
    FNomeContratanteSugerido = Nome.trimmed();
}

void TFInformarCiotExterno::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    // Later show events must not run FormShow again, which would reset the date and replace the
    // contractor typed by the user.
    if (!m_mostrado) {
        m_mostrado = true;
        FormShow();
    }
}

void TFInformarCiotExterno::FormShow()
{
    edtDataGeracao->setText(AgoraDoPrograma().ToDateTime().toString(kFormatoDataExterno));
    if (!FCnpjSugerido.isEmpty())
        edtCnpjCpf->setText(FCnpjSugerido);
    lblNomeContratante->setText(FNomeContratanteSugerido.isEmpty() ? QString()
                                                                   : u"Contratante: "_s + FNomeContratanteSugerido);
    edtNumero->setFocus();
}

// Shows the message first and then moves the focus, so the user returns to the field to correct.
// The result is always false.
bool TFInformarCiotExterno::Falha(const QString &mensagem, QWidget *campo)
{
    ExibeAlerta(mensagem, TTipoAlerta::TAPressioneESC);
    campo->setFocus();
    return false;
}

void TFInformarCiotExterno::btnConfirmarClick()
{
    const QString numero = edtNumero->text().trimmed();
    if (numero.isEmpty()) {
        Falha(u"Informe o número do CIOT."_s, edtNumero);
        return;
    }
    // Compiled once and reused. The anchors demand the whole text, so eleven digits or a letter
    // among twelve characters is refused.
    static const QRegularExpression doze(u"^[0-9]{12}$"_s);
    if (!doze.match(numero).hasMatch()) {
        Falha(u"Número do CIOT inválido. Deve conter 12 dígitos numéricos."_s, edtNumero);
        return;
    }
    const QString documento = SomenteDigitosCiot(edtCnpjCpf->text());
    // The document is optional: blank passes and is recorded as empty. Otherwise just the length
    // is tested, 11 for a CPF and 14 for a CNPJ.
    if (!documento.isEmpty() && documento.size() != 11 && documento.size() != 14) {
        Falha(u"CNPJ/CPF do responsável inválido (use 11 ou 14 dígitos)."_s, edtCnpjCpf);
        return;
    }
    // An unfinished mask or an impossible date such as 31/02/2024 10:00 gives an invalid QDateTime
    // and is refused below.
    QDateTime data = QDateTime::fromString(edtDataGeracao->text(), kFormatoDataExterno);
    if (!data.isValid()) {
        Falha(u"Data de geração inválida. Use formato dd/mm/aaaa hh:mm."_s, edtDataGeracao);
        return;
    }
    const TDateTime agora = AgoraDoPrograma();
    // The limit is the program's current time plus 1 in TDateTime's own unit, so a value slightly
    // ahead of now still passes.
    if (TDateTime::FromDateTime(data) > TDateTime(agora.Value() + 1)) {
        Falha(u"Data de geração não pode estar no futuro."_s, edtDataGeracao);
        return;
    }

    TCiot ciot;
    ciot.Codciot = 0;
    ciot.Empresa_id = 0;
    ciot.Tipo_documento = FTipoDoc;
    ciot.Cod_documento = FCodDoc;
    // This fixed route and the message below mark the record as typed in by hand rather than
    // generated by this program.
    ciot.Rota_usada = u"Externo"_s;
    ciot.Ipef_usada = cbIpef->currentText().trimmed();
    ciot.Numero_ciot = numero;
    ciot.Protocolo = edtProtocolo->text().trimmed();
    ciot.Cnpjcpf_responsavel = documento;
    // The pre-check finds the contractor of an active CIOT by this column.
    ciot.Cnpjcpf_contratante = documento;
    ciot.Status = u"Gerado"_s;
    ciot.Mensagem_retorno = u"CIOT informado manualmente (gerado em sistema externo)."_s;
    // The generation date is the one the user typed, while the registration date is the program's
    // time read above for the limit check.
    ciot.Data_geracao = TDateTime::FromDateTime(data);
    ciot.Datacadastro = agora;
    QString motivo;
    bool registrado = false;
    // Saved under the manifest's lock, after the check a generation makes; what the user is told
    // comes after the lock is released.
    Carregando(TTipoCarregando::TCInicio);
    try {
        AtualizaTextoCarregando(u"Registrando o CIOT externo, aguarde..."_s);
        registrado = RegistrarCiotExterno(ciot, TmCIOT::EsperaTravaMs, motivo);
    } catch (...) {
        // The wait display must end on this path too, before the exception goes on to the button's
        // handler.
        Carregando(TTipoCarregando::TCFim);
        throw;
    }
    Carregando(TTipoCarregando::TCFim);
    if (!registrado) {
        // The reason comes from RegistrarCiotExterno. The dialog stays open, so the user can
        // change the data and try again.
        Falha(motivo, edtCnpjCpf);
        return;
    }
    ExibeAlerta(u"CIOT externo registrado com sucesso."_s, TTipoAlerta::TAPressioneESC);
    accept();
}

void TFInformarCiotExterno::btnCancelarClick()
{
    reject();
}
