/*
 * Shows the CIOT configuration row in a dialog of fixed size and saves it back. At the first show,
 * FormShow has Carregar read the row into FConfig and fill the widgets, then cbRotaChange enables
 * what the chosen route needs. "Confirmar" copies the widgets into FConfig, saves it and accepts;
 * when the save fails, the dialog stays open with what was typed. "Cancelar" rejects without
 * touching FConfig, so edits still in the widgets are dropped.
 */
#include "uConfigCiot.h"

#include "Controller.CiotConfiguracao.h"
#include "component/RORuVUVO.h"
#include "service/cFuncoesModuloCIOT.h"
#include "service/uDMqxCiot.h"
#include "uModulos.h"
#include "uTelaPadrao.h"
#include "util/DateTime.h"
#include "util/FusoHorario.h"
#include "util/Relogio.h"
#include "util/Respondedor.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Handed to ExecutaHandler together with the handler's name.
const QString kModuloConfigCiot = u"CIOT"_s;

// The item equal to the text without regard to case, else the first.
void SelecionaItemConfigCiot(QComboBox *lista, const QString &texto)
{
    // A text that no item equals falls back to the first item. On an empty list setCurrentIndex(0)
    // selects nothing.
    int indice = 0;
    for (int i = 0; i < lista->count(); ++i) {
        if (lista->itemText(i).compare(texto, Qt::CaseInsensitive) == 0) {
            indice = i;
            break;
        }
    }
    lista->setCurrentIndex(indice);
}

// Case is ignored, as in the selection above, but spaces count.
bool RotaConfigCiot(const QComboBox *lista, const QString &rota)
{
    return lista->currentText().compare(rota, Qt::CaseInsensitive) == 0;
}
} // namespace

TFConfigCiot::TFConfigCiot(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"FConfigCiot"_s);
    setWindowTitle(u"Configuração CIOT"_s);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(u"Configuração do CIOT (Pagamento Eletrônico de Frete)"_s, this));

    // The dialog is the parent of what both helpers make, so Qt deletes the widgets with it; the
    // members are plain pointers and own nothing.
    const auto lista = [this](const QString &nome, const QStringList &itens) {
        auto *c = new QComboBox(this);
        c->setObjectName(nome);
        c->addItems(itens);
        return c;
    };
    const auto edit = [this](const QString &nome) {
        auto *e = new QLineEdit(this);
        e->setObjectName(nome);
        return e;
    };

    auto *gbRota = new QGroupBox(u" Rota de geração "_s, this);
    auto *fRota = new QFormLayout(gbRota);
    // The item texts are also the stored values: "Confirmar" writes currentText() and Carregar
    // looks for the same text. A renamed item would no longer match rows already saved, and the
    // first item would be selected instead.
    cbRota = lista(u"cbRota"_s, {u"IPEF"_s, u"ANTT"_s});
    cbIpef = lista(u"cbIpef"_s, {u"Nenhum"_s, u"eFrete"_s, u"Pamcard"_s});
    cbAmbiente = lista(u"cbAmbiente"_s, {u"Homologacao"_s, u"Producao"_s});
    fRota->addRow(u"Rota"_s, cbRota);
    fRota->addRow(u"IPEF"_s, cbIpef);
    fRota->addRow(u"Ambiente"_s, cbAmbiente);
    // Route and credentials side by side: stacked, the credential boxes were squashed flat.
    auto *grupos = new QHBoxLayout;
    grupos->addWidget(gbRota, 1);
    layout->addLayout(grupos);

    auto *gbCred = new QGroupBox(u" Credenciais (IPEF) "_s, this);
    auto *fCred = new QFormLayout(gbCred);
    edtUsuario = edit(u"edtUsuario"_s);
    edtSenha = edit(u"edtSenha"_s);
    // Only the display is masked; text() still returns the characters typed, which are what gets
    // saved.
    edtSenha->setEchoMode(QLineEdit::Password);
    edtIntegrador = edit(u"edtIntegrador"_s);
    edtToken = edit(u"edtToken"_s);
    fCred->addRow(u"Usuário"_s, edtUsuario);
    fCred->addRow(u"Senha"_s, edtSenha);
    fCred->addRow(u"Integrador (eFrete)"_s, edtIntegrador);
    fCred->addRow(u"Token (Pamcard)"_s, edtToken);
    grupos->addWidget(gbCred, 1);

    auto *gbCert = new QGroupBox(u" Certificado ICP-Brasil / URL (ANTT) "_s, this);
    auto *fCert = new QFormLayout(gbCert);
    edtCertSerie = edit(u"edtCertSerie"_s);
    btnSelCert = new QPushButton(u"..."_s, this);
    btnSelCert->setObjectName(u"btnSelCert"_s);
    btnSelCert->setToolTip(u"Selecionar certificado ICP-Brasil"_s);
    // Buttons in a QDialog are auto-default, so Enter in an edit would press one of them. This is
    // turned off here and for the three lower buttons.
    btnSelCert->setAutoDefault(false);
    auto *linhaCert = new QHBoxLayout;
    linhaCert->addWidget(edtCertSerie, 1);
    linhaCert->addWidget(btnSelCert);
    fCert->addRow(u"Número de série do certificado (mTLS)"_s, linhaCert);
    edtUrlCustom = edit(u"edtUrlCustom"_s);
    fCert->addRow(u"URL customizada (opc.)"_s, edtUrlCustom);
    layout->addWidget(gbCert);

    auto *botoes = new QHBoxLayout;
    btnConsultarTransportador = new QPushButton(u"Consultar transportador ANTT"_s, this);
    btnConsultarTransportador->setObjectName(u"btnConsultarTransportador"_s);
    btnConfirmar = new QPushButton(u"Confirmar"_s, this);
    btnConfirmar->setObjectName(u"btnConfirmar"_s);
    btnConfirmar->setToolTip(u"F9"_s);
    btnConfirmar->setShortcut(Qt::Key_F9);
    btnCancelar = new QPushButton(u"Cancelar"_s, this);
    btnCancelar->setObjectName(u"btnCancelar"_s);
    btnCancelar->setToolTip(u"F10"_s);
    btnCancelar->setShortcut(Qt::Key_F10);
    for (QPushButton *b : {btnConsultarTransportador, btnConfirmar, btnCancelar})
        b->setAutoDefault(false);
    botoes->addWidget(btnConsultarTransportador);
    botoes->addStretch();
    botoes->addWidget(btnConfirmar);
    botoes->addWidget(btnCancelar);
    layout->addLayout(botoes);

    // Its fixed size, unless the fonts ask for more room.
    setFixedSize(QSize(560, 363).expandedTo(layout->totalMinimumSize()));

    // Connected after the items were added, so filling the list does not run the handler. The new
    // index is not used, because cbRotaChange reads the combo itself.
    connect(cbRota, &QComboBox::currentIndexChanged, this, [this] { cbRotaChange(); });
    connect(btnConfirmar, &QPushButton::clicked, this, [this] { btnConfirmarClick(); });
    connect(btnCancelar, &QPushButton::clicked, this, [this] { btnCancelarClick(); });
    connect(btnSelCert, &QPushButton::clicked, this,
            [this] { ExecutaHandler(kModuloConfigCiot, u"btnSelCertClick"_s, [this] { btnSelCertClick(); }); });
    connect(btnConsultarTransportador, &QPushButton::clicked, this, [this] {
        ExecutaHandler(kModuloConfigCiot, u"btnConsultarTransportadorClick"_s,
                       [this] { btnConsultarTransportadorClick(); });
    });
}

TFConfigCiot::~TFConfigCiot() = default;

// A show event can also come when the window is restored. Loading again then would replace what
// the user typed, so only the first one loads.
void TFConfigCiot::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    if (!m_mostrado) {
        // Set before the load, so another show event arriving meanwhile does not start a second
        // one.
        m_mostrado = true;
        FormShow();
    }
}

// Carregar blocks the route's signal, so the enabled state has to be worked out here, once the
// route is in place.
void TFConfigCiot::FormShow()
{
    Carregar();
    cbRotaChange();
}

void TFConfigCiot::Carregar()
{
    // Emptied first: if the read throws, FConfig is null and not a copy from an earlier load.
    FConfig.reset();
    FConfig = ControllerCiotConfiguracao::Obter(FEmpresaID);
    if (!FConfig) {
        // With no row stored, the dialog offers a new one with route IPEF, provider eFrete and
        // environment Homologacao. It reaches the database only through "Confirmar".
        FConfig = std::make_unique<TCiotConfiguracao>();
        FConfig->Empresa_id = 0;
        FConfig->Rota = u"IPEF"_s;
        FConfig->Ipef = u"eFrete"_s;
        FConfig->Ambiente = u"Homologacao"_s;
    }
    // Keeps cbRotaChange from running while the other fields still hold old values. The block ends
    // with this scope.
    const QSignalBlocker bloqueio(cbRota);
    SelecionaItemConfigCiot(cbRota, FConfig->Rota);
    SelecionaItemConfigCiot(cbIpef, FConfig->Ipef);
    SelecionaItemConfigCiot(cbAmbiente, FConfig->Ambiente);
    edtUsuario->setText(FConfig->Usuario);
    edtSenha->setText(FConfig->Senha);
    edtIntegrador->setText(FConfig->Integrador);
    edtToken->setText(FConfig->Token);
    edtCertSerie->setText(FConfig->Certificado_numserie);
    edtUrlCustom->setText(FConfig->Url_customizada);
}

// Enables the provider's fields for IPEF and the certificate's for ANTT. Disabling keeps the text,
// so credentials survive a switch to ANTT and back, and "Confirmar" saves the disabled fields too.
void TFConfigCiot::cbRotaChange()
{
    const bool ipef = RotaConfigCiot(cbRota, u"IPEF"_s);
    const bool antt = RotaConfigCiot(cbRota, u"ANTT"_s);
    for (QWidget *w : std::initializer_list<QWidget *>{cbIpef, edtUsuario, edtSenha, edtIntegrador, edtToken})
        w->setEnabled(ipef);
    for (QWidget *w : std::initializer_list<QWidget *>{edtCertSerie, btnSelCert, edtUrlCustom})
        w->setEnabled(antt);
    // Item 0 is "Nenhum": the agency's route goes through no provider. The previous choice is not
    // remembered when the user returns to IPEF.
    if (antt)
        cbIpef->setCurrentIndex(0);
}

// Copying and saving share one try: an exception from either is shown and the method returns
// before accept().
void TFConfigCiot::btnConfirmarClick()
{
    try {
        if (!FConfig)
            Carregar();
        FConfig->Rota = cbRota->currentText();
        FConfig->Ipef = cbIpef->currentText();
        FConfig->Ambiente = cbAmbiente->currentText();
        FConfig->Usuario = edtUsuario->text().trimmed();
        // Not trimmed, unlike the other edits: a space at either end can belong to a password.
        FConfig->Senha = edtSenha->text();
        FConfig->Integrador = edtIntegrador->text().trimmed();
        FConfig->Token = edtToken->text().trimmed();
        FConfig->Certificado_numserie = edtCertSerie->text().trimmed();
        FConfig->Url_customizada = edtUrlCustom->text().trimmed();
        // Both paths are blanked at each save, whatever the loaded row held.
        FConfig->Caminho_log = QString();
        FConfig->Caminho_xml = QString();
        FConfig->Dataalteracao = AgoraDoPrograma();
        ControllerCiotConfiguracao::Salvar(*FConfig);
    } catch (...) {
        ExibeAlerta(u"Erro ao salvar: "_s + MensagemExcecao(std::current_exception()), TTipoAlerta::TAPressioneESC);
        return;
    }
    ExibeAlerta(u"Configuração CIOT salva."_s, TTipoAlerta::TAPressioneESC);
    accept();
}

// Esc takes the same way out, since QDialog answers it with reject().
void TFConfigCiot::btnCancelarClick()
{
    reject();
}

void TFConfigCiot::btnSelCertClick()
{
    // The module is made at the first click and kept for later ones. Its libraries are chosen
    // once, right here, so that they are in place before SSL() is asked for a certificate.
    if (!FDMCiot) {
        FDMCiot = std::make_unique<TDMqxCiot>();
        auto &geral = FDMCiot->RORuVUVO1->Configuracoes().Geral();
        geral.SetSSLLib(libWinCrypt);
        geral.SetSSLCryptLib(cryWinCrypt);
        geral.SetSSLHttpLib(httpWinHttp);
        geral.SetSSLXmlSignLib(xsLibXml2);
    }
    const QString serie = FDMCiot->RORuVUVO1->SSL().SelecionarCertificado();
    // A blank answer leaves the current serial number in place. A chosen one only goes into the
    // edit; it is trimmed and saved by "Confirmar".
    if (!serie.trimmed().isEmpty())
        edtCertSerie->setText(serie);
}

// Nothing is passed from the dialog, so edits not yet confirmed are not handed to the query.
void TFConfigCiot::btnConsultarTransportadorClick()
{
    TmCIOT::ConsultarTransportadorAntt();
}
