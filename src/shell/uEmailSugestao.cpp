/*
 * Sends the user's suggestion or complaint by e-mail from a small contact window. The window gets
 * its company data from a reader function, checks the required fields, builds subject and body,
 * and passes them with the settings of the configuration file to EnviarEmail, which makes up to
 * two SMTP attempts. Errors raised while filling or sending are caught inside the window and
 * logged. The waiting window is opened before sending and closed on success as well as failure;
 * InstalaJanelaEsperaEmail lends that same window to the utility module.
 */
#include "uEmailSugestao.h"

#include "Exception.h"
#include "UCarregando.h"
#include "dbDMListaBancos.h"
#include "ini/IniFile.h"
#include "mail/Email.h"
#include "uDMConexao.h"
#include "uDMUteis.h"
#include "uModulos.h"
#include "uVerificaVersao.h"
#include "util/Respondedor.h"
#include "util/uLogErro.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Settings of one sending. The first entry of `destinatarios` becomes the main recipient and the
// other three receive copies.
struct TConfigFaleConosco
{
    QString host, porta, usuario, senha, arquivoCA;
    QString destinatarios[4];
};

// The file is read again on each call, so a changed setting applies to the next message without a
// restart.
TConfigFaleConosco LeConfigFaleConosco()
{
    const IniFile ini(CaminhoArquivoConfiguracao());
    const QString s = u"FaleConosco"_s;
    TConfigFaleConosco c;
    c.host = ini.ReadString(s, u"Host"_s, u"smtp.gmail.com"_s);
    c.porta = ini.ReadString(s, u"Porta"_s, u"587"_s);
    c.usuario = ini.ReadString(s, u"Usuario"_s, u"faleconosco.pandrivel@gmail.com"_s);
    c.senha = ini.ReadString(s, u"Senha"_s, u"pkfa rheu wcgo tsvb"_s);
    c.arquivoCA = ini.ReadString(s, u"ArquivoCA"_s);
    const QString padroes[4] = {u"suporte@pandrivel.com.br"_s, u"desenvolvimento@pandrivel.com.br"_s,
                                u"comercial@pandrivel.com.br"_s, u"diretoria@pandrivel.com.br"_s};
    // The keys count from 1 while the array counts from 0: i = 0 reads "Destinatario1" and falls
    // back to padroes[0].
    for (int i = 0; i < 4; ++i)
        c.destinatarios[i] = ini.ReadString(s, u"Destinatario%1"_s.arg(i + 1), padroes[i]);
    return c;
}

// The port wins over `ssl`: "587" with ssl true is still STARTTLS. The flag decides only for other
// ports, such as "2525". The comparison is on text, so the caller must remove blanks from the port
// first.
TSegurancaSmtp SegurancaDaPorta(const QString &porta, bool ssl)
{
    if (porta == u"587"_s)
        return TSegurancaSmtp::StartTls;
    if (porta == u"465"_s)
        return TSegurancaSmtp::TlsImplicito;
    return ssl ? TSegurancaSmtp::TlsImplicito : TSegurancaSmtp::StartTls;
}
} // namespace

bool EnviarEmail(const QString &destinatario1, const QString &destinatario2,
                 const QString &destinatario3, const QString &destinatario4,
                 const QString &assunto, const QString &Anexo, const QString &Anexo2,
                 const QString &mensagem, const QString &host, const QString &porta,
                 const QString &emitente, const QString &senha, bool ssl)
{
    TEmail email;
    email.remetente = emitente;
    email.nomeRemetente = u"Pandrivel - Fale Conosco"_s;
    email.assunto = assunto;
    email.corpo = mensagem;
    if (!destinatario1.trimmed().isEmpty())
        email.para << destinatario1.trimmed();
    for (const QString &copia : {destinatario2, destinatario3, destinatario4})
        if (!copia.trimmed().isEmpty())
            email.copia << copia.trimmed();
    // A missing attachment is dropped without a message. Trimming serves only the blank test; the
    // existence check and the list use the path exactly as given.
    for (const QString &anexo : {Anexo, Anexo2})
        if (!anexo.trimmed().isEmpty() && QFileInfo::exists(anexo))
            email.anexos << anexo;

    TConfigSmtp config;
    config.host = host.trimmed();
    config.usuario = emitente;
    config.senha = senha;
    // The CA file comes from the configuration even when the caller supplies its own server and
    // login, since there is no parameter for it.
    config.arquivoCA = LeConfigFaleConosco().arquivoCA;
    // Blanks are removed anywhere in the text, so "5 87" counts as "587". Text that is no number
    // becomes port 0, and the second attempt then goes to 587.
    const QString p = QString(porta).remove(u' ');
    config.porta = p.toInt();
    config.seguranca = SegurancaDaPorta(p, ssl);
    try {
        EnviaEmail(config, email);
        return true;
    } catch (const Exception &) {
        // Once more on the other standard port.
        const bool era587 = p == u"587"_s;
        // Port 587 moves to 465 with implicit TLS; anything else, 465 and 2525 alike, moves to 587
        // with STARTTLS. Port and security must change together. The first error is discarded, so
        // the alert shows the reason of the second attempt.
        config.porta = era587 ? 465 : 587;
        config.seguranca = era587 ? TSegurancaSmtp::TlsImplicito : TSegurancaSmtp::StartTls;
        try {
            EnviaEmail(config, email);
            return true;
        } catch (const Exception &e) {
            ExibeAlerta(u"Erro ao enviar E-Mail:\r\n"_s + e.Message(), TTipoAlerta::TAPressioneESC);
            return false;
        }
    }
}

// A closed or empty company table is not an error: name and CNPJ simply stay empty, and the same
// goes for the version when the query returns no row. A missing connection object does throw.
TDadosSugestao LeDadosSugestao()
{
    if (!DMConexao)
        throw Exception(u"A conexão principal com o banco de dados não foi criada."_s);
    TDadosSugestao dados;
    const DataSet &emitente = DMConexao->TabEmitente;
    if (emitente.Active() && !emitente.IsEmpty()) {
        dados.razaoSocial = emitente.FieldByName(u"razaosocial"_s).AsString();
        dados.cnpjCpf = emitente.FieldByName(u"cnpjcpf"_s).AsString();
    }
    DataSet &paf = DMConexao->QDadosPAF;
    // Closed and reopened so the query runs again and gives the current version, not the rows of
    // an earlier opening. It is left open afterwards.
    paf.Close();
    paf.Open();
    paf.First();
    if (!paf.IsEmpty())
        dados.versaoPdv = paf.FieldByName(u"versao"_s).AsString();
    return dados;
}

// Builds the controls without reading any data; the reader is kept and first called when the
// window is shown.
TFSugestao::TFSugestao(TLeitorDadosSugestao leitor, QWidget *parent)
    : QDialog(parent, Qt::Tool), m_leitor(std::move(leitor))
{
    setObjectName(u"FSugestao"_s);
    setWindowTitle(u"Fale Conosco "_s);
    auto *layout = new QVBoxLayout(this);
    auto *topo = new QLabel(u"Envie-nos uma mensagem para que a sua experiência ao usar o software Pandrivel "
                            "seja aprimorada, desde já agradecemos a sua colaboração."_s);
    topo->setWordWrap(true);
    layout->addWidget(topo);

    auto *form = new QFormLayout;
    m_edit2 = new QLineEdit;
    m_edit2->setObjectName(u"Edit2"_s);
    m_edit2->setReadOnly(true);
    form->addRow(u"Empresa:"_s, m_edit2);
    m_edit3 = new QLineEdit;
    m_edit3->setObjectName(u"Edit3"_s);
    m_edit3->setReadOnly(true);
    form->addRow(u"CNPJ:"_s, m_edit3);
    m_edit1 = new QLineEdit;
    m_edit1->setObjectName(u"Edit1"_s);
    m_edit1->setMaxLength(24);
    form->addRow(u"Nome:"_s, m_edit1);
    m_comboBox1 = new QComboBox;
    m_comboBox1->setObjectName(u"ComboBox1"_s);
    m_comboBox1->addItems({u"Sugestão"_s, u"Reclamação"_s});
    // Starts with nothing chosen, which leaves currentText empty. BitBtn1Click relies on that to
    // make the user pick a type.
    m_comboBox1->setCurrentIndex(-1);
    form->addRow(u"Tipo Mensagem:"_s, m_comboBox1);
    m_edit5 = new QLineEdit;
    m_edit5->setObjectName(u"Edit5"_s);
    form->addRow(u"Celular / Tel Fixo / WhatsApp"_s, m_edit5);
    m_mSugestao = new QPlainTextEdit;
    m_mSugestao->setObjectName(u"MSugestao"_s);
    form->addRow(u"Mensagem:"_s, m_mSugestao);
    layout->addLayout(form);

    auto *enviar = new QPushButton(u"Enviar"_s);
    enviar->setObjectName(u"BitBtn1"_s);
    // Buttons in a QDialog are auto-default, so without this Enter in one of the line edits would
    // press "Enviar" and send too early.
    enviar->setAutoDefault(false);
    layout->addWidget(enviar, 0, Qt::AlignRight);
    connect(enviar, &QPushButton::clicked, this, &TFSugestao::BitBtn1Click);
}

void TFSugestao::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    FormShow();
}

// Refills the company fields and clears name and message, while type and telephone keep their
// values. An empty reader counts as empty data.
void TFSugestao::FormShow()
{
    try {
        const TDadosSugestao dados = m_leitor ? m_leitor() : TDadosSugestao{};
        m_edit2->setText(dados.razaoSocial);
        m_edit3->setText(dados.cnpjCpf);
    } catch (...) {
        // A failed read is logged and the window still opens; the company fields then keep
        // whatever they held. The clearing below runs in either case.
        GravaLogErro(u"Sugestao"_s, QString(), u"FormShow"_s, MensagemExcecao(std::current_exception()), true, false);
    }
    m_edit1->clear();
    m_mSugestao->clear();
    m_edit1->setFocus();
}

void TFSugestao::BitBtn1Click()
{
    try {
        // Name, message and type are required; the telephone is optional and goes out blank if not
        // filled in.
        if (m_edit1->text().trimmed().isEmpty() || m_mSugestao->toPlainText().trimmed().isEmpty()
            || m_comboBox1->currentText().trimmed().isEmpty()) {
            ExibeAlerta(u"Favor preencher o campo Nome, Tipo Mensagem e o campo Sugestão para efetuar o envio!"_s,
                        TTipoAlerta::TAPressioneESC);
            return;
        }
        // Read again at this point for the PDV version only. Company name and CNPJ are taken from
        // the fields on screen.
        const TDadosSugestao dados = m_leitor ? m_leitor() : TDadosSugestao{};
        const QString assunto = u"MSG: "_s + m_comboBox1->currentText() + u" "_s + m_edit2->text()
                                + u" CNPJ: "_s + m_edit3->text() + u" NOME: "_s + m_edit1->text();
        const QString corpo = m_mSugestao->toPlainText() + u"\r\nTelefone / WhatsApp: "_s + m_edit5->text()
                              + u"\r\nVersão Pandrivel: "_s + VersaoPrograma() + u" Versão PDV: "_s
                              + dados.versaoPdv;
        const TConfigFaleConosco c = LeConfigFaleConosco();
        Carregando(TTipoCarregando::TCInicio);
        AtualizaTextoCarregando(u"Enviando dados."_s);
        const bool enviado = EnviarEmail(c.destinatarios[0], c.destinatarios[1], c.destinatarios[2],
                                         c.destinatarios[3], assunto, QString(), QString(), corpo, c.host,
                                         c.porta, c.usuario, c.senha, false);
        // The waiting window has to be gone before the alerts below ask for the user's attention.
        Carregando(TTipoCarregando::TCFim);
        // EnviarEmail has already shown the reason. The window stays open with its text, so the
        // user can try again.
        if (!enviado)
            return;
        ExibeAlerta(u"Mensagem enviada com sucesso!"_s, TTipoAlerta::TAPressioneESC);
        // "Yes" clears only the message, so name, type and telephone serve for the next one; "no"
        // closes the window.
        if (ExibeAlerta(u"Você deseja enviar outra mensagem?"_s, TTipoAlerta::TASimNao)) {
            m_mSugestao->clear();
            m_mSugestao->setFocus();
        } else {
            accept();
        }
    } catch (...) {
        // Closes the waiting window when an exception skipped the normal closing. Everything is
        // caught because this runs as a slot, and exceptions must not pass through Qt's event
        // loop.
        Carregando(TTipoCarregando::TCFim);
        GravaLogErro(u"Sugestao"_s, QString(), u"Enviar"_s, MensagemExcecao(std::current_exception()), true, false);
    }
}

void ChamaSugestao()
{
    // The reader is passed as a function, not its result, so the window can call it at each
    // showing and each sending. What it throws is caught there, not here.
    TFSugestao janela(LeDadosSugestao);
    janela.exec();
}

void InstalaJanelaEsperaEmail()
{
    // Two callbacks: the first opens the waiting window and sets its text, the second closes it.
    RegistraJanelaEsperaUteis({[](const QString &texto) {
                                   Carregando(TTipoCarregando::TCInicio);
                                   AtualizaTextoCarregando(texto);
                               },
                               [] { Carregando(TTipoCarregando::TCFim); }});
}
