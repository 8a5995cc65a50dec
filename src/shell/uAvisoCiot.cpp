/*
 * Builds the CIOT notice window and decides whether it is shown. ExibirAvisoCiot reads a number
 * from the configuration file, stops when it is above zero, and otherwise runs the dialog modally
 * and stores 1 if the box was ticked. The constructor lays out the widgets and then has FormCreate
 * write the text through a cursor, section by section, with two helpers that turn a style and a
 * string into a formatted paragraph. The reader and the writer of the setting share one path,
 * section and key, so they must change together.
 */
#include "uAvisoCiot.h"

#include "dbDMListaBancos.h"
#include "ini/IniFile.h"
#include "uModulos.h"
#include "util/uLogErro.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// These two name the stored choice. Changing either orphans the value already in users' files, the
// read falls back to 0 and the notice returns for people who had dismissed it.
const QString kSecao = u"Avisos"_s;
const QString kChave = u"CIOT_NaoExibirAteVersao"_s;
const QString kMdfe = u"MDF-e"_s;

// Picks the look of one paragraph in Adiciona. A value added here without a case there comes out
// as plain 9-point black text.
enum class Estilo { Titulo, Texto, Item, Destaque };

// Appends one paragraph at the cursor, which is left at its end so that consecutive calls write in
// order.
void Adiciona(QTextCursor &cursor, Estilo estilo, const QString &texto)
{
    // A fresh format on each call, with every property set, so that a bold or coloured paragraph
    // does not pass its look on to the next.
    QTextCharFormat formato;
    formato.setFontFamilies({u"Segoe UI"_s});
    formato.setFontPointSize(estilo == Estilo::Titulo ? 10 : 9);
    formato.setFontWeight(estilo == Estilo::Titulo || estilo == Estilo::Destaque ? QFont::Bold : QFont::Normal);
    formato.setForeground(estilo == Estilo::Titulo ? QColor(0, 0, 128)
                          : estilo == Estilo::Destaque ? QColor(128, 0, 0) : QColor(Qt::black));
    // A cleared document already holds one empty block, so the first paragraph goes into it;
    // starting a block there would leave a blank line on top. Later calls find the cursor past the
    // start and open their own block, even for an empty text.
    if (!cursor.atStart())
        cursor.insertBlock();
    // The bullet is ordinary text rather than a list format, so the wrapped lines of a long item
    // start at the margin.
    cursor.insertText(estilo == Estilo::Item ? u"   • "_s + texto : texto, formato);
}

// Writes a title, its paragraphs in the order given and a closing blank line. The cursor is taken
// by reference because each section continues where the last one ended.
void Secao(QTextCursor &c, const QString &titulo, const QList<QPair<Estilo, QString>> &paragrafos)
{
    Adiciona(c, Estilo::Titulo, titulo);
    for (const auto &[estilo, texto] : paragrafos)
        Adiciona(c, estilo, texto);
    // The empty paragraph is what separates this section from the next.
    Adiciona(c, Estilo::Texto, QString());
}
} // namespace

QString CaminhoArquivoIni()
{
    // The same file holds other settings of the program, such as the database port the backup
    // reads.
    return CaminhoArquivoConfiguracao();
}

int LerAvisoCiot()
{
    return IniFile(CaminhoArquivoIni()).ReadInteger(kSecao, kChave, 0);
}

void GravarAvisoCiot(int valor)
{
    IniFile(CaminhoArquivoIni()).WriteInteger(kSecao, kChave, valor);
}

QString TFAvisoCIOT::EnderecoCiot()
{
    return u"https://www.gov.br/antt/pt-br/assuntos/cargas/ciot-para-todos-1"_s;
}

// Stacks three bands: a fixed-height header, the text and a footer. Widgets created without a
// parent get one when they enter the layouts, and are destroyed with the dialog.
TFAvisoCIOT::TFAvisoCIOT(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(u"FAvisoCIOT"_s);
    setWindowTitle(u"Aviso Importante - CIOT (Res. ANTT nº 6.078/2026)"_s);
    setFixedSize(720, 580);
    QFont fonte(u"Segoe UI"_s);
    fonte.setPixelSize(12);
    setFont(fonte);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *topo = new QWidget;
    topo->setObjectName(u"pnTopo"_s);
    topo->setFixedHeight(65);
    // A sheet without a selector also reaches the child widgets, so the icon and the labels get
    // the navy background while their own sheets set only colour and font.
    topo->setStyleSheet(u"background: navy;"_s);
    auto *bandaTopo = new QHBoxLayout(topo);
    auto *pnIcone = new QWidget;
    pnIcone->setObjectName(u"pnIcone"_s);
    pnIcone->setFixedSize(65, 65);
    auto *areaIcone = new QVBoxLayout(pnIcone);
    areaIcone->setContentsMargins(0, 0, 0, 0);
    auto *icone = new QLabel(u"⚠"_s);
    icone->setObjectName(u"lblIcone"_s);
    icone->setAlignment(Qt::AlignCenter);
    icone->setStyleSheet(u"color: yellow; font-family: 'Segoe UI Symbol'; font-size: 40px;"_s);
    areaIcone->addWidget(icone);
    bandaTopo->addWidget(pnIcone);
    auto *titulos = new QVBoxLayout;
    // The starting date is typed again in sections 3 and 13 of the text, and the fine below it in
    // section 10; a change must reach all of them.
    auto *titulo = new QLabel(u"Atenção: Mudanças no CIOT a partir de 24/05/2026"_s);
    titulo->setObjectName(u"lblTitulo"_s);
    titulo->setStyleSheet(u"color: white; font-family: 'Segoe UI Semibold'; font-size: 19px; font-weight: bold;"_s);
    auto *subtitulo = new QLabel(u"Resolução ANTT nº 6.078/2026 - Multa de R$ 10.500,00 por descumprimento"_s);
    subtitulo->setObjectName(u"lblSubtitulo"_s);
    subtitulo->setStyleSheet(u"color: silver; font-size: 13px;"_s);
    titulos->addWidget(titulo);
    titulos->addWidget(subtitulo);
    bandaTopo->addLayout(titulos, 1);
    layout->addWidget(topo);

    m_reConteudo = new QTextEdit;
    m_reConteudo->setObjectName(u"reConteudo"_s);
    m_reConteudo->setReadOnly(true);
    m_reConteudo->setFrameShape(QFrame::NoFrame);
    m_reConteudo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The stretch of 1 gives the text the height that header and footer leave free.
    layout->addWidget(m_reConteudo, 1);

    auto *rodape = new QWidget;
    rodape->setObjectName(u"pnRodape"_s);
    auto *bandaRodape = new QVBoxLayout(rodape);
    auto *linha = new QHBoxLayout;
    m_chkNaoExibir = new QCheckBox(u"Não exibir mais este aviso"_s);
    m_chkNaoExibir->setObjectName(u"chkNaoExibir"_s);
    auto *abrir = new QPushButton(u"Abrir site da ANTT"_s);
    abrir->setObjectName(u"btnAbrirANTT"_s);
    // Buttons in a dialog are auto-default unless told otherwise; with this off, Enter does not
    // open the site when this button has the focus, and goes to Fechar instead.
    abrir->setAutoDefault(false);
    auto *fechar = new QPushButton(u"Fechar"_s);
    fechar->setObjectName(u"btnFechar"_s);
    fechar->setDefault(true);
    linha->addWidget(m_chkNaoExibir);
    linha->addStretch();
    linha->addWidget(abrir);
    linha->addWidget(fechar);
    bandaRodape->addLayout(linha);
    auto *aviso = new QLabel(u"Caso tenha alguma dúvida sobre este comunicado, entre em contato com sua contabilidade."_s);
    aviso->setObjectName(u"Label1"_s);
    aviso->setStyleSheet(u"color: red; font-weight: bold;"_s);
    bandaRodape->addWidget(aviso);
    layout->addWidget(rodape);

    // Esc rejects, which closes the window the same way.
    connect(fechar, &QPushButton::clicked, this, &QDialog::accept);
    connect(abrir, &QPushButton::clicked, this, &TFAvisoCIOT::btnAbrirANTTClick);
    // Must come after m_reConteudo is created, since it writes into it.
    FormCreate();
}

bool TFAvisoCIOT::NaoExibirMais() const
{
    // Still valid after the dialog closes, because closing only hides it.
    return m_chkNaoExibir->isChecked();
}

void TFAvisoCIOT::btnAbrirANTTClick()
{
    QDesktopServices::openUrl(QUrl(EnderecoCiot()));
}

void TFAvisoCIOT::FormCreate()
{
    // The constructor and ExibirAvisoCiot both call this method, so without the clearing the whole
    // notice would appear twice. It also puts an empty document under the cursor, which Adiciona
    // relies on for the first paragraph.
    m_reConteudo->clear();
    m_reConteudo->setAcceptRichText(true);
    QTextCursor c(m_reConteudo->document());
    using E = Estilo;
    // Section numbers are part of the title strings, so inserting or removing a section means
    // renumbering the following ones by hand.
    Secao(c, u"1. O QUE é O CIOT"_s, {{E::Texto, u"O CIOT (Código Identificador da Operação de Transporte) é o registro obrigatório de toda operação de transporte rodoviário de cargas (TRC). Ele identifica eletronicamente o frete, o contratante, o transportador e o pagamento, e deve ser vinculado ao "_s + kMdfe + u"."_s}});
    Secao(c, u"2. BASE LEGAL"_s, {{E::Item, u"Resolução ANTT nº 6.078, de 24 de março de 2026 (altera a Res. nº 5.862/2019 e amplia a obrigatoriedade)"_s},
                                 {E::Item, u"Resolução ANTT nº 5.862/2019 (regulamento original do CIOT)"_s},
                                 {E::Item, u"Lei nº 11.442/2007 (define TAC e ETC)"_s},
                                 {E::Item, u"Lei nº 10.209/2001 (vale-pedágio obrigatório)"_s}});
    Secao(c, u"3. VIGÊNCIA DAS NOVAS REGRAS"_s, {{E::Destaque, u"A partir de 24/05/2026 • 60 dias após a publicação da Res. ANTT nº 6.078/2026."_s}});
    Secao(c, u"4. OBRIGATORIEDADE"_s, {{E::Texto, u"Toda operação de prestação de serviço de transporte rodoviário de cargas (TRC) deve ser registrada via CIOT. A geração passa a ser parte obrigatória do fluxo operacional, não mais um requisito pontual."_s}});
    Secao(c, u"5. QUEM DEVE GERAR O CIOT"_s, {{E::Item, u"Contratante ou subcontratante: quando contrata Transportador Autônomo de Cargas (TAC) ou TAC equiparado."_s},
                                             {E::Item, u"Empresa de Transporte de Cargas (ETC): nos demais cenários, inclusive subcontratações entre transportadoras."_s},
                                             {E::Item, u"Carga própria com veículo do emitente e condutor CLT: dispensado."_s}});
    Secao(c, u"6. ONDE GERAR"_s, {{E::Texto, u"O cadastramento é gratuito e pode ser feito por:"_s},
                                  {E::Item, u"IPEF (Instituição de Pagamento Eletrônico de Frete) autorizada pela ANTT e habilitada pelo Bacen • ex.: eFrete, Pamcard, Repom, TargetBank."_s},
                                  {E::Item, u"Sistema da própria ANTT (PEF/DCS), via certificado digital da ETC."_s}});
    Secao(c, u"7. PAGAMENTO AO TAC"_s, {{E::Item, u"Deve ser feito em conta bancária ou IPEF designada pelo próprio TAC."_s},
                                        {E::Item, u"é vedado ao contratante impor conta de recebimento."_s},
                                        {E::Item, u"Pode ser pago ao próprio TAC ou a familiar por ele autorizado."_s}});
    Secao(c, u"8. PISO MíNIMO DO FRETE"_s, {{E::Texto, u"A geração do CIOT é bloqueada quando o valor do frete estiver abaixo do piso mínimo estabelecido pela ANTT (quando aplicável). A validação ocorre na origem da operação."_s}});
    Secao(c, u"9. INTEGRAçãO COM O MDF-e"_s, {{E::Texto, u"O CIOT deve obrigatoriamente ser vinculado ao MDF-e da operação. O sistema de emissão consome o CIOT no preenchimento do grupo rodo/infANTT/infCIOT."_s}});
    Secao(c, u"10. MULTAS POR DESCUMPRIMENTO"_s, {{E::Destaque, u"R$ 10.500,00 por infração, aplicáveis em:"_s},
                                                {E::Item, u"Não geração do CIOT em operação obrigatória."_s},
                                                {E::Item, u"Cadastro com informações inconsistentes ou fraudulentas."_s},
                                                {E::Item, u"Falta de vinculação do CIOT ao "_s + kMdfe + u" correspondente."_s},
                                                {E::Item, u"Imposição de conta de recebimento ao TAC."_s}});
    Secao(c, u"11. O QUE FOI REVOGADO"_s, {{E::Texto, u"A Res. nº 6.078/2026 revogou o § 1º-A do art. 5º e o art. 8º da Res. nº 5.862/2019, eliminando exceções anteriores e consolidando a obrigatoriedade geral."_s}});
    Secao(c, u"12. COMO O PANDRIVEL "_s + kMdfe + u" ATENDE"_s,
          {{E::Item, u"Geração via IPEFs eFrete/Pamcard/Repom (menu CIOT > Lista CIOT)."_s},
           {E::Item, u"Geração direta na ANTT via PEF/DCS para ETCs com certificado digital próprio (alternar em CIOT > Configuração)."_s},
           {E::Item, u"Validação automática na transmissão do "_s + kMdfe + u" • operações que exigem CIOT são bloqueadas se ele não estiver pronto."_s},
           {E::Item, u"Vinculação automática do CIOT gerado ao "_s + kMdfe + u"."_s}});
    Secao(c, u"13. RECOMENDAçõES"_s, {{E::Texto, u"Antes da vigência (24/05/2026):"_s},
                                      {E::Item, u"Habilite sua empresa em uma IPEF ou diretamente na ANTT."_s},
                                      {E::Item, u"Configure as credenciais em CIOT > Configuração."_s},
                                      {E::Item, u"Teste a geração em ambiente de homologação antes de operar em produção."_s},
                                      {E::Item, u"Mantenha os cadastros de "_s + u"Contratantes, Condutores (com tipo de vínculo CLT/TAC/Equiparado) e Veículos"_s + u" sempre atualizados."_s}});
    // Added directly rather than through Secao, so no blank line trails the end of the text.
    Adiciona(c, Estilo::Texto, u"Fontes oficiais: gov.br/antt | anttlegis.antt.gov.br"_s);
    // This cursor is separate from the one the widget shows, so moving it has no visible effect
    // until it is handed over below; the notice then opens at its first line.
    c.movePosition(QTextCursor::Start);
    m_reConteudo->setTextCursor(c);
    m_reConteudo->ensureCursorVisible();
}

void ExibirAvisoCiot()
{
    // Reading the setting, building the window and writing the setting all run inside the block,
    // so a failure in one of them is logged and does not reach the caller.
    try {
        // Only the sign matters: a missing key reads as 0 and shows the notice, a stored 1 returns
        // before a window is built.
        if (LerAvisoCiot() > 0)
            return;
        TFAvisoCIOT janela;
        janela.FormCreate();
        // Blocks until the window closes. The result is ignored because Fechar and Esc count the
        // same; a ticked box is honoured either way.
        janela.exec();
        // With the box unticked nothing is written, so the notice comes back next time.
        if (janela.NaoExibirMais())
            GravarAvisoCiot(1);
    } catch (...) {
        // The exception can only be fetched while the handler is running, so its message is taken
        // here.
        GravaLogErro(u"AvisoCiot"_s, QString(), u"ExibirAvisoCiot"_s, MensagemExcecao(std::current_exception()), true,
                     false);
    }
}
