/*
 * Drives the MDF-e manifest list through its widgets and checks the rows shown, the messages
 * raised and the data left in the database. The usual path stores rows with Manifesto, opens the
 * screen with Lista, picks a row with Seleciona and then clicks a button or triggers a menu item.
 * In most tests m_motor takes the place of the engine and records requests as text, while
 * m_respondedor answers prompts from queued replies and keeps the texts shown. Replies and
 * NoModalMDFe handlers must be set before the click that needs them, because a modal dialog runs
 * inside that click. Settings shared by the program, such as locale, registered routines, lock
 * waits and output folder, are put back by the test that changes them.
 */
#include "ListaMDFeTeste.h"
#include "TravaNasMensagens.h"

namespace {
// The period ended at "23:59:59" and left out a manifest emitted later in that second.
TEST_F(ListaMDFeTest, PeriodoAteOUltimoInstanteEmQualquerLocale)
{
    // The four rows sit in pairs around the two ends of March: 1 and 3 just inside, 2 and 4 just
    // outside. Row 1 is half a second past 23:59:59, so an upper bound cut at the whole second
    // would lose it.
    const int ultimo = Manifesto(1, u"2026-03-31 23:59:59.500"_s);
    Manifesto(2, u"2026-04-01 00:00:00"_s);
    const int primeiro = Manifesto(3, u"2026-03-01 00:00:00"_s);
    Manifesto(4, u"2026-02-28 23:59:59"_s);
    // setlocale returns a pointer to storage that a later call may overwrite, so the name is
    // copied before the loop changes the locale.
    const QByteArray anterior = std::setlocale(LC_ALL, nullptr);
    // The C library's locale and Qt's default one are separate settings, so both are switched. A
    // number or date written with the locale's own separators would change the parameter's text
    // between the two rounds.
    for (const char *locale : {"C", "pt_BR.UTF-8"}) {
        std::setlocale(LC_ALL, locale);
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        Lista(QDate(2026, 3, 1), QDate(2026, 3, 31));
        EXPECT_EQ(Codigos(), (QList<int>{ultimo, primeiro})) << locale;
        // Database time stamps go down to microseconds, so .999999 is the last instant of the day
        // and 2026-04-01 00:00:00 stays out.
        EXPECT_EQ(m_tela->Parametros[3].valor, u"2026-03-31 23:59:59.999999"_s) << locale;
    }
    // Both locales belong to the whole process and would otherwise carry over into the tests that
    // run next.
    std::setlocale(LC_ALL, anterior.constData());
    QLocale::setDefault(QLocale::c());
}

// Checks the status in three forms: the colour the screen reports for a row, the colour really
// painted, and the filter of the status box. The five rows share one emission time, so status
// alone sets them apart.
TEST_F(ListaMDFeTest, StatusFiltraEColore)
{
    // With no status given the manifest counts as pending, which the list shows in black.
    const int pendente = Manifesto(1, u"2026-03-10 10:00:00"_s);
    const int autorizado = Manifesto(2, u"2026-03-10 10:00:00"_s, u"Autorizado"_s);
    const int cancelado = Manifesto(3, u"2026-03-10 10:00:00"_s, u"Cancelado"_s);
    const int encerrado = Manifesto(4, u"2026-03-10 10:00:00"_s, u"Encerrado"_s);
    // A status outside the four coloured ones stays in the list but gets no colour of its own,
    // hence the nullopt expected for it below.
    const int outro = Manifesto(5, u"2026-03-10 10:00:00"_s, u"Denegado"_s);
    // A later XML-status row makes no second line, and the status is the first row's.
    Empresa().Executa(u"insert into xmlmdfe (codmdfe, status) values (%1, 'Autorizado')"_s.arg(encerrado));
    TFListaMDFe &tela = Lista(QDate(2026, 3, 1), QDate(2026, 3, 31));
    EXPECT_EQ(Codigos(), (QList<int>{pendente, autorizado, cancelado, encerrado, outro}));
    // The colours are matched by row index, which is sound because the check above has just fixed
    // the order of the rows.
    const QList<std::optional<QColor>> cores{QColor(Qt::black), QColor(Qt::darkGreen), QColor(Qt::red),
                                             QColor(Qt::gray), std::nullopt};
    for (int i = 0; i < cores.size(); ++i)
        EXPECT_EQ(tela.CorFonteLinha(i), cores.at(i)) << i;
    // The grid draws the cancelled row's text in red, the pending one's not.
    tela.resize(999, 619);
    // grab() renders the viewport into a picture, so the check reads what the grid painted and not
    // just what CorFonteLinha answers.
    const QImage imagem = tela.DGLista()->viewport()->grab().toImage();
    const auto temVermelho = [&](int linha) {
        // The rectangle runs from the first column to the fourth of one row, so text found in any
        // of them counts.
        const QRect r = tela.DGLista()->visualRect(tela.DGLista()->model()->index(linha, 0)).united(
            tela.DGLista()->visualRect(tela.DGLista()->model()->index(linha, 3)));
        // QRect's bottom() and right() are the last pixels inside the rectangle, so the loops
        // include them.
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = imagem.pixelColor(x, y);
                // A solid red pixel such as (255, 0, 0) passes, while black text, a white
                // background and a pale edge such as (255, 128, 128) do not. One such pixel is
                // enough.
                if (c.red() > 150 && c.green() < 90 && c.blue() < 90)
                    return true;
            }
        return false;
    };
    tela.DGLista()->clearSelection();
    EXPECT_TRUE(temVermelho(2));
    EXPECT_FALSE(temVermelho(0));
    // Changing the box is enough to read the list again. The closed manifest also has a later
    // 'Autorizado' row, so it would appear here if any status row counted instead of the first.
    tela.cbStatus->setCurrentText(u"Autorizado"_s);
    EXPECT_EQ(Codigos(), QList<int>{autorizado});
    tela.cbStatus->setCurrentText(u"Encerrado"_s);
    EXPECT_EQ(Codigos(), QList<int>{encerrado});
}

// The plate shown is the traction vehicle's, and every title shows whole; before, the column
// read "Veiculo Reboque" and titles were cut ("ata / Hora Emiss").
TEST_F(ListaMDFeTest, PlacaDaTracaoETitulosInteiros)
{
    // The plate is stored with the vehicle and reaches the list through the manifest's
    // codveiculomdfe, so a vehicle is created and linked before the list is opened.
    const int veiculo = Inteiro(u"insert into veiculomdfe (placa) values ('TRA1C40') returning codveiculomdfe"_s);
    const int cod = Manifesto(1, u"2026-03-10 10:00:00"_s);
    Empresa().Executa(u"update mdfe set codveiculomdfe = %1 where codmdfe = %2"_s.arg(veiculo).arg(cod));
    TFListaMDFe &tela = Lista(QDate(2026, 3, 1), QDate(2026, 3, 31));
    tela.resize(999, 619);
    QAbstractItemModel &modelo = *tela.DGLista()->model();
    QHeaderView &cabecalho = *tela.DGLista()->horizontalHeader();
    // Stays at -1 when no column bears the title, and the ASSERT below then stops the test before
    // that index is used.
    int placa = -1;
    for (int c = 0; c < modelo.columnCount(); ++c) {
        const QString titulo = modelo.headerData(c, Qt::Horizontal).toString();
        if (titulo == u"Veículo Tração"_s)
            placa = c;
        // sectionSizeHint is the width the header needs for its title, so a narrower section would
        // cut it. The title goes into the failure text to show which column is at fault.
        EXPECT_GE(cabecalho.sectionSize(c), cabecalho.sectionSizeHint(c)) << titulo.toStdString();
    }
    ASSERT_GE(placa, 0);
    EXPECT_EQ(modelo.data(modelo.index(0, placa)).toString(), u"TRA1C40"_s);
}

// With no row in the period, the actions that need a manifest must ask for one and go no further.
// The service status concerns no manifest and must still work.
TEST_F(ListaMDFeTest, ListaVaziaPedeSelecaoMenosServidor)
{
    // The CIOT item waits for the CIOT module's routine.
    EXPECT_FALSE(Lista(QDate(2026, 3, 1), QDate(2026, 3, 31)).GerarCIOT1->isEnabled());
    int ciot = 0;
    // The list opened just above had no routine and its CIOT item was disabled. This one is opened
    // with a routine registered, so the item is enabled and stays so after the removal. It has to
    // be: trigger() on a disabled QAction does nothing, and the comparison below would be one
    // message short.
    RegistraRotinaDocumento(TRotinaDocumento::ListaCiotDocumento, [&](const QString &, qint32) { ++ciot; });
    TFListaMDFe &tela = Lista(QDate(2026, 3, 1), QDate(2026, 3, 31));
    RegistraRotinaDocumento(TRotinaDocumento::ListaCiotDocumento, {});
    // Zero stands for no manifest selected, the state the clicks below start from.
    ASSERT_EQ(tela.CodMdfeSelecionado(), 0);
    const QList<QPushButton *> botoes{tela.BitBtn9, tela.BitBtn10, tela.BitBtn13, tela.BitBtn11, tela.BitBtn15,
                                      tela.PngBitBtn1};
    const QList<QAction *> itens{tela.AdicionarCondutor1, tela.GerarCIOT1, tela.LiberarDocumentos1,
                                 tela.SalvarXMLEncerramento1, tela.ImprimirEncerramento1};
    for (QPushButton *b : botoes)
        b->click();
    for (QAction *a : itens)
        a->trigger();
    // Six buttons and five items must give the same message eleven times and nothing else. Joining
    // the texts compares their number and content in one go.
    EXPECT_EQ(m_respondedor.Textos().join(u'|'),
              QStringList(botoes.size() + itens.size(), u"Selecione um MDF-e."_s).join(u'|'));
    // The selection is checked before the engine is made, so none of the refused clicks creates
    // one.
    EXPECT_EQ(m_motor.criados, 0);
    EXPECT_EQ(ciot, 0);
    // The service query is the one action here that goes through without a selection, and its
    // reply is shown as it comes.
    tela.BitBtn12->click();
    EXPECT_EQ(m_motor.acoes, QStringList{u"StatusServico"_s});
    EXPECT_EQ(m_respondedor.Textos().last(), u"107 - Servico em Operacao"_s);
}

// The item hands the registered routine the document type and the code of the selected row.
TEST_F(ListaMDFeTest, CiotDoMdfeAbreAListaDoManifestoSelecionado)
{
    const int primeiro = Manifesto(1, u"2026-03-10 10:00:00"_s);
    const int segundo = Manifesto(2, u"2026-03-11 10:00:00"_s);
    QStringList chamadas;
    // The lambda adds to a local list by reference, so the routine has to be removed before the
    // test returns.
    RegistraRotinaDocumento(TRotinaDocumento::ListaCiotDocumento,
                            [&](const QString &tipo, qint32 codigo) { chamadas << u"%1 %2"_s.arg(tipo).arg(codigo); });
    TFListaMDFe &tela = Lista(QDate(2026, 3, 1), QDate(2026, 3, 31));
    EXPECT_TRUE(tela.GerarCIOT1->isEnabled());
    // The second manifest is picked first, against the order of creation, so a routine given the
    // first row or a code kept from the opening would show in the recorded calls.
    for (const int codigo : {segundo, primeiro}) {
        Seleciona(codigo);
        tela.GerarCIOT1->trigger();
    }
    RegistraRotinaDocumento(TRotinaDocumento::ListaCiotDocumento, {});
    EXPECT_EQ(chamadas, (QStringList{u"MDFe %1"_s.arg(segundo), u"MDFe %1"_s.arg(primeiro)}));
    // Opening the CIOT list is no event to report, so no message may appear. The texts are printed
    // on failure to show which one did.
    EXPECT_TRUE(m_respondedor.Textos().isEmpty()) << m_respondedor.Textos().join(u'|').toStdString();
}

// Takes one manifest through the gates in front of a transmission: certificate, check dialog,
// question about errors, sending. The stages share one screen, so m_motor is cleared or changed
// between them.
TEST_F(ListaMDFeTest, TransmitirPassaPelaValidacao)
{
    const int cod = Manifesto(1, u"2026-03-10 10:00:00"_s);
    TFListaMDFe &tela = Lista(QDate(2026, 3, 1), QDate(2026, 3, 31));
    Seleciona(cod);

    // No certificate: said at once, before the check and any question.
    m_motor.semCertificado = u"Número de Série do Certificado Digital não especificado !"_s;
    // An error is set along with the missing certificate so that a wrong order would show. Had the
    // check run first, its steps would be in acoes, which must be empty.
    m_motor.erros = {u"Sem condutor"_s};
    tela.BitBtn9->click();
    EXPECT_TRUE(m_motor.acoes.isEmpty());
    // The certificate was asked about once, for the selected manifest.
    EXPECT_EQ(m_motor.certificados, QList<int>{cod});
    // The result is headed by the operation and the manifest's number and series, with the
    // engine's text on the line below.
    EXPECT_EQ(m_respondedor.Textos(),
              QStringList{u"Transmissão do MDF-e nº 1, série 1:\r\n"_s + m_motor.semCertificado});
    m_motor.semCertificado.clear();

    // Corrected first: nothing is sent.
    m_motor.erros = {u"Sem condutor"_s};
    // Set before the click because the dialog is modal: click() does not return until the dialog
    // has closed.
    NoModalMDFe(u"FValidacaoMDFe"_s, [](QWidget &w) { qobject_cast<TFValidacaoMDFe *>(&w)->btnCancelar->click(); });
    tela.BitBtn9->click();
    // The defaults are filled in before the check, so the check sees the completed manifest. That
    // nothing follows the two steps proves that nothing was sent.
    EXPECT_EQ(m_motor.acoes, (QStringList{u"AjustarDefaultsHeader %1"_s.arg(cod), u"Validar %1"_s.arg(cod)}));

    // Errors: the extra yes, then sent with the forcing flag.
    m_motor.acoes.clear();
    // Answers the question raised when the user chooses to transmit in spite of errors.
    m_respondedor.Responde({true});
    NoModalMDFe(u"FValidacaoMDFe"_s, [](QWidget &w) { qobject_cast<TFValidacaoMDFe *>(&w)->btnTransmitir->click(); });
    tela.BitBtn9->click();
    // "forcar" tells the engine to send despite the errors found, and is expected after the user
    // has said yes.
    EXPECT_EQ(m_motor.acoes.last(), u"Transmitir %1 forcar"_s.arg(cod));
    EXPECT_EQ(m_respondedor.Textos().last(), u"Transmissão do MDF-e nº 1, série 1:\r\ntransmitido"_s);

    // Warnings alone: no question, no flag; nothing found and a true check: no dialog.
    m_motor.acoes.clear();
    m_motor.erros.clear();
    m_motor.avisos = {u"Sem seguro"_s};
    // Counts the alerts shown so far. The path with warnings may add exactly one, the result of
    // the transmission; a question would make it two.
    const int perguntas = m_respondedor.Alertas().size();
    NoModalMDFe(u"FValidacaoMDFe"_s, [](QWidget &w) { qobject_cast<TFValidacaoMDFe *>(&w)->btnTransmitir->click(); });
    tela.BitBtn9->click();
    EXPECT_EQ(m_motor.acoes.last(), u"Transmitir %1 normal"_s.arg(cod));
    EXPECT_EQ(m_respondedor.Alertas().size(), perguntas + 1);
    m_motor.avisos.clear();
    // No handler is set this time: with neither errors nor warnings the check dialog does not open
    // and the click goes straight to the transmission.
    tela.BitBtn9->click();
    EXPECT_EQ(m_motor.acoes.last(), u"Transmitir %1 normal"_s.arg(cod));
}

// As a user met it, with the real dialogs: Enter on the check of a manifest with a blocking error,
// and Enter on the question after "Transmitir mesmo com erros", send nothing. Before, the check's
// default was to transmit and the question's "Sim", so Enter twice sent it.
TEST_F(ListaMDFeTest, EnterNaoTransmiteComErroBloqueando)
{
    // One manifest serves both rounds below. The first presses Enter in the check dialog, the
    // second chooses to transmit with errors and presses Enter on the question.
    const int cod = Manifesto(1, u"2026-03-10 10:00:00"_s);
    TFListaMDFe &tela = Lista(QDate(2026, 3, 1), QDate(2026, 3, 31));
    Seleciona(cod);
    m_motor.erros = {u"Veículo de tração não definido (campo \"Veículo Tração\" no alto do Cadastro MDFe)."_s};
    // The default button can only be tested on a real dialog, so the recording answerer is
    // replaced. This object is declared before the one that refers to it and is therefore
    // destroyed after it.
    TRespondedorQt dialogos;
    const ComRespondedor reais(dialogos);
    const auto enter = [](QWidget &w) {
        // The key goes to the widget that holds the window's focus, as it would from a keyboard,
        // and to the window itself when none does.
        QWidget *foco = w.focusWidget();
        QTest::keyClick(foco ? foco : &w, Qt::Key_Return);
    };
    bool fechou = false;
    bool primeiroEnter = true;
    NoModalMDFe(u"FValidacaoMDFe"_s, [&](QWidget &w) {
        // Should this Enter ask after all, Esc answers it, so the test goes on.
        NoModalMDFe(
            u"FAlerta"_s,
            [&](QWidget &alerta) {
                // This handler may still be pending after the first Enter. The flag then keeps it
                // from pressing Esc on a question that belongs to the second round.
                if (primeiroEnter)
                    QTest::keyClick(&alerta, Qt::Key_Escape);
            },
            10);
        enter(w);
        primeiroEnter = false;
        // Read right after the key, while the handler is still running: the dialog must have
        // closed on that Enter and not by some later step.
        fechou = !w.isVisible();
    });
    tela.BitBtn9->click();
    EXPECT_TRUE(fechou) << "Enter corrige";
    bool perguntou = false;
    NoModalMDFe(u"FValidacaoMDFe"_s, [&](QWidget &w) {
        auto &validacao = *qobject_cast<TFValidacaoMDFe *>(&w);
        // Set inside the outer handler and before the click, because the question opens on top of
        // the check dialog while that click is still running.
        NoModalMDFe(u"FAlerta"_s, [&](QWidget &alerta) {
            perguntou = true;
            enter(alerta);
        });
        validacao.btnTransmitir->click();
        // Saying no returns to the check dialog instead of closing it, so the user can still
        // choose to correct.
        EXPECT_TRUE(validacao.isVisible()) << "Enter na pergunta responde Não";
        // Back in the check dialog, Enter takes the default again, which closes it without
        // sending. This also ends the outer click.
        enter(validacao);
        EXPECT_FALSE(validacao.isVisible());
    });
    tela.BitBtn9->click();
    // Without this the test would pass even if the question had never been asked.
    EXPECT_TRUE(perguntou);
    // The preparation and check steps may be recorded. What may not appear is an entry with
    // "Transmitir", whether forced or normal.
    EXPECT_TRUE(m_motor.acoes.filter(u"Transmitir"_s).isEmpty()) << m_motor.acoes.join(u" | "_s).toStdString();
}

// Covers the inputs the list asks for on the engine's behalf: the key to query, the reason for a
// cancellation and the date of the closing.
TEST_F(ListaMDFeTest, PerguntasDoMotorPeloRespondedor)
{
    const int cod = Manifesto(1, u"2026-03-10 10:00:00"_s);
    TFListaMDFe &tela = Lista(QDate(2026, 3, 1), QDate(2026, 3, 31));
    Seleciona(cod);
    // An empty optional is the user backing out of the prompt. The query then asks the engine for
    // nothing, which is why the cancellation is the sole action recorded below.
    m_respondedor.RespondeCampo(std::nullopt);
    tela.BitBtn11->click();
    m_respondedor.RespondeCampo(u"Justificativa longa o bastante"_s);
    tela.BitBtn15->click();
    ASSERT_EQ(m_respondedor.PedidosCampo().size(), 2);
    // An access key has 44 digits, so the shortest and longest lengths allowed are the same.
    const TPedidoCampo &chave = m_respondedor.PedidosCampo().at(0);
    EXPECT_EQ(std::tuple(chave.tituloJanela, chave.tamanhoMinimo, chave.tamanhoMaximo),
              std::tuple(u"Consultar MDFe"_s, 44, 44));
    const TPedidoCampo &just = m_respondedor.PedidosCampo().at(1);
    // The prompt itself holds the reason to 15 to 255 characters, so a text outside that range is
    // stopped before the engine.
    EXPECT_EQ(std::tuple(just.tituloJanela, just.tamanhoMinimo, just.tamanhoMaximo),
              std::tuple(u"Cancelar MDFe"_s, 15, 255));
    EXPECT_EQ(m_motor.acoes, QStringList{u"Cancelar %1 Justificativa longa o bastante"_s.arg(cod)});

    // A closing date that is no date is refused and nothing is sent.
    m_motor.acoes.clear();
    NoModalMDFe(u"FDadosEncerramento"_s, [](QWidget &w) {
        auto &d = *qobject_cast<TFDadosEncerramento *>(&w);
        // Neither 31 February nor 25 o'clock exists, so the text cannot become a date and must not
        // be replaced by a nearby one.
        d.edtData->setText(u"31/02/2026 25:00:00"_s);
        d.BtnConfirmar()->click();
    });
    tela.PngBitBtn1->click();
    EXPECT_TRUE(m_motor.acoes.isEmpty());
    EXPECT_EQ(m_respondedor.Textos().last(), u"Data / Hora de encerramento inválida."_s);
    // "Cancelar" on the closing dialog sends nothing and says nothing.
    const qsizetype avisosAntes = m_respondedor.Textos().size();
    NoModalMDFe(u"FDadosEncerramento"_s,
                [](QWidget &w) { qobject_cast<TFDadosEncerramento *>(&w)->BtnCancelar()->click(); });
    tela.PngBitBtn1->click();
    EXPECT_TRUE(m_motor.acoes.isEmpty());
    EXPECT_EQ(m_respondedor.Textos().size(), avisosAntes);
    NoModalMDFe(u"FDadosEncerramento"_s, [](QWidget &w) {
        auto &d = *qobject_cast<TFDadosEncerramento *>(&w);
        // Typed day first, it must reach the engine as 2026-03-10 18:30:00. Read month first it
        // would become 3 October.
        d.edtData->setText(u"10/03/2026 18:30:00"_s);
        d.BtnConfirmar()->click();
    });
    tela.PngBitBtn1->click();
    EXPECT_EQ(m_motor.acoes, QStringList{u"Encerrar %1 2026-03-10 18:30:00"_s.arg(cod)});
}

// Checks which statuses allow documents to be freed and which allow the closing's XML and print,
// against the status stored at the moment of the click.
TEST_F(ListaMDFeTest, ItensDoEncerramentoEDocumentos)
{
    // Stored in lower case with blanks around it, and still accepted as closed by the two closing
    // items below.
    const int encerrado = Manifesto(1, u"2026-03-10 10:00:00"_s, u" encerrado "_s);
    const int autorizado = Manifesto(2, u"2026-03-10 10:00:00"_s, u"Autorizado"_s);
    const int pendente = Manifesto(3, u"2026-03-10 10:00:00"_s);
    const int autorizadoDepois = Manifesto(4, u"2026-03-10 10:00:00"_s);
    const int encerradoDepois = Manifesto(5, u"2026-03-10 10:00:00"_s, u"Autorizado"_s);
    // The manifests used to free documents get two linked NF-e each, so a refusal and a success
    // can be told apart by counting rows.
    for (int cod : {autorizado, pendente, autorizadoDepois, encerradoDepois})
        Empresa().Executa(u"insert into nfemdfe (codmdfe, chaveacesso) values (%1, 'a'), (%1, 'b')"_s.arg(cod));
    TFListaMDFe &tela = Lista(QDate(2026, 3, 1), QDate(2026, 3, 31));
    // Statuses stored after the list was read, written loosely: the stored one counts.
    Empresa().Executa(u"insert into xmlmdfe (codmdfe, status) values (%1, ' autorizado '), (%2, 'ENCERRADO')"_s
                          .arg(autorizadoDepois)
                          .arg(encerradoDepois));
    // The first was already authorised when the list was read. The other two changed afterwards,
    // so the row on screen is out of date and the refusal has to come from a fresh reading of the
    // table.
    for (int cod : {autorizado, autorizadoDepois, encerradoDepois}) {
        Seleciona(cod);
        tela.LiberarDocumentos1->trigger();
        // A refusal must come before the deletion, so both rows are still there.
        EXPECT_EQ(Inteiro(u"select count(*) from nfemdfe where codmdfe = %1"_s.arg(cod)), 2) << cod;
        EXPECT_EQ(m_respondedor.Textos().last(), u"Só é possível liberar documentos de MDF-e em rascunho ou cancelado."_s);
    }

    Seleciona(encerrado);
    // The folder is queued before the trigger and must reach the engine unchanged.
    m_respondedor.RespondeArquivo(u"/tmp/xmls"_s);
    tela.SalvarXMLEncerramento1->trigger();
    tela.ImprimirEncerramento1->trigger();
    EXPECT_EQ(m_motor.acoes, (QStringList{u"SalvarXmlEncerramento %1 /tmp/xmls"_s.arg(encerrado),
                                          u"ImprimirEncerramento %1"_s.arg(encerrado)}));
    Seleciona(pendente);
    // A pending manifest has no closing to print, so the item explains that instead of calling the
    // engine.
    tela.ImprimirEncerramento1->trigger();
    EXPECT_EQ(m_respondedor.Textos().last(), u"O MDF-e selecionado não está encerrado."_s);

    Seleciona(pendente);
    // Freeing the documents asks for confirmation first; this is the yes.
    m_respondedor.Responde({true});
    tela.LiberarDocumentos1->trigger();
    // The message reports the rows really removed, the 'a' and 'b' inserted above.
    EXPECT_EQ(m_respondedor.Textos().last(), u"2 NF-e e 0 CT-e desvinculadas com sucesso."_s);
    EXPECT_EQ(Inteiro(u"select count(*) from nfemdfe where codmdfe = %1"_s.arg(pendente)), 0);
    // The manifest's own totals must go back to zero with its documents. Adding them up checks
    // four columns in one query, and a null in any of them would make the whole sum null and fail.
    EXPECT_EQ(Empresa().Valor(u"select qtdnfe + qtdcte + pesobruto + valormercadoria from mdfe where codmdfe = %1"_s
                                  .arg(pendente)),
              u"0"_s);
}
// Documents are freed only from a manifest known not to be authorised: never while its key
// waits for a situation query or another workstation transmits it.
TEST_F(ListaMDFeTest, LiberarDocumentosSoDeChaveResolvida)
{
    // The four manifests share one key, since what sets the cases apart is the return code and the
    // lock.
    const QString chave = u"35240311222333000181580010000000011000000010"_s;
    struct Caso
    {
        const char *nome;
        QString codigoretornoerro;
        bool transmitindo;
        QString mensagem; // empty: freed
    };
    // The text for a manifest locked elsewhere, expected word for word once the short wait runs
    // out.
    const QString outraEstacao =
        u"Este MDF-e está em uso em outra estação (transmissão, consulta, evento ou CIOT). Tente de novo quando ela "
        "terminar."_s;
    // A stored key with a null return code is a transmission that got no answer, and it blocks the
    // freeing. A code, 217 or 110, is an answer, so the documents may go. The second case differs
    // from the third by the lock alone: the same 217 is refused while another session holds the
    // manifest.
    const Caso casos[] = {
        {"sem_resposta", u"null"_s, false,
         u"Não é possível liberar os documentos: a SEFAZ pode já ter autorizado a chave %1 deste MDF-e, cuja "
         "transmissão ficou sem resposta.\r\nConsulte o MDF-e (Consultar) antes: se a SEFAZ não tiver a chave, os "
         "documentos poderão ser liberados."_s.arg(chave)},
        {"desconhecida_em_transmissao", u"217"_s, true, outraEstacao},
        {"desconhecida", u"217"_s, false, {}},
        {"denegada", u"110"_s, false, {}},
    };
    QList<int> codigos;
    for (int i = 0; i < 4; ++i) {
        codigos << Manifesto(i + 1, u"2026-03-10 10:00:00"_s);
        Empresa().Executa(u"insert into nfemdfe (codmdfe, chaveacesso) values (%1, 'a')"_s.arg(codigos.last()));
        // %3 has no quotes around it, so the text null becomes an SQL null and not a word.
        Empresa().Executa(
            u"insert into xmlmdfe (codmdfe, status, idmdfe, codigoretornoerro) values (%1, '', '%2', %3)"_s
                .arg(codigos.last())
                .arg(chave, casos[i].codigoretornoerro));
    }
    Lista(QDate(2026, 3, 1), QDate(2026, 3, 31));
    // The wait is a static setting shared by the lists, so the old value is kept and put back at
    // the end.
    const int espera = TFListaMDFe::EsperaTravaMs;
    // Short, because the locked case has to wait until it runs out.
    TFListaMDFe::EsperaTravaMs = 200;
    // A cloned connection plays the other workstation and holds the lock in a session of its own.
    const std::unique_ptr<Connection> outra = cFuncoesModuloMDFe::DM().Conexao()->Clone();
    outra->Connect();
    for (int i = 0; i < 4; ++i) {
        const Caso &c = casos[i];
        SCOPED_TRACE(c.nome);
        TravaSessao trava(*outra, TqxMDFe::kClasseTravaMDFe, codigos[i]);
        // Only the case that needs a busy manifest takes the lock. An ASSERT is used because
        // without it the refusal expected below would have no cause.
        if (c.transmitindo) {
            ASSERT_TRUE(trava.Tentar());
        }
        Seleciona(codigos[i]);
        // The question comes first; the lock is asked for only to act.
        if (c.mensagem.isEmpty() || c.transmitindo)
            m_respondedor.Responde({true});
        // The case sem_resposta is the one with no yes queued, as it is refused before the
        // question. In the locked case the yes is given and the refusal comes afterwards.
        m_tela->LiberarDocumentos1->trigger();
        const int restantes = Inteiro(u"select count(*) from nfemdfe where codmdfe = %1"_s.arg(codigos[i]));
        if (c.mensagem.isEmpty()) {
            EXPECT_EQ(restantes, 0);
            EXPECT_EQ(m_respondedor.Textos().last(), u"1 NF-e e 0 CT-e desvinculadas com sucesso."_s);
        } else {
            // A refusal leaves the linked document where it was.
            EXPECT_EQ(restantes, 1);
            EXPECT_EQ(m_respondedor.Textos().last(), c.mensagem);
        }
    }
    TFListaMDFe::EsperaTravaMs = espera;
}

// "Consultar" on the program's engine while another workstation works on the manifest: the wait
// shows at once in front of the modal list, names the manifest and what it waits to do, and
// "Desistir" ends it with nothing asked of the authority. "Liberar documentos" waits the same way.
TEST_F(ListaMDFeTest, EsperaPorOutraEstacaoNaFrenteEDesistivel)
{
    const QString chave = u"35240311222333000181580010000000071000000071"_s;
    // Number 7 is the one the wait text and the heading of the result must name.
    const int cod = Manifesto(7, u"2026-03-10 10:00:00"_s);
    // Sent and refused as unknown: its documents may be freed.
    Empresa().Executa(u"insert into xmlmdfe (codmdfe, status, idmdfe, codigoretornoerro) values (%1, '', '%2', 217)"_s
                          .arg(cod)
                          .arg(chave));
    Empresa().Executa(u"insert into nfemdfe (codmdfe, chaveacesso) values (%1, 'a')"_s.arg(cod));
    int criados = 0;
    // Puts the program's own engine in place of the recording one, since the wait under test
    // happens inside it. The count shows how many times an engine was made.
    DefineFabricaMotorMDFe([&criados](bool exibe) {
        auto motor = std::make_unique<TMotorMDFePrograma>(exibe);
        motor->Motor().EsperaTravaMs = 20000;
        ++criados;
        return motor;
    });
    TFListaMDFe &tela = Lista(QDate(2026, 3, 1), QDate(2026, 3, 31), u"Todos"_s, true);
    Seleciona(cod);
    const std::unique_ptr<Connection> outra = cFuncoesModuloMDFe::DM().Conexao()->Clone();
    outra->Connect();
    TravaSessao trava(*outra, TqxMDFe::kClasseTravaMDFe, cod);
    ASSERT_TRUE(trava.Tentar());
    const int espera = TFListaMDFe::EsperaTravaMs;
    // The list's wait is separate from the engine's, so both are set. At 20000 ms each they lie
    // well above the 10000 ms allowed below, so the test passes when the user gives up and not
    // when the wait runs out.
    TFListaMDFe::EsperaTravaMs = 20000;
    struct Caso
    {
        const char *nome;
        std::function<void()> acao;
        QString aguarda;
        // Empty for the freeing of documents, whose message is the bare text of the giving up; the
        // query puts its heading in front.
        QString cabecalho; // what heads the result
    };
    // The two actions wait in different places, the query in the engine and the freeing in the
    // list, and must look the same to the user.
    const Caso casos[] = {
        {"consultar",
         [&] {
             // Answers the prompt for the key, which comes before the wait.
             m_respondedor.RespondeCampo(chave);
             tela.BitBtn11->click();
         },
         u"consultar"_s, u"Consulta do MDF-e nº 7, série 1:\r\n"_s},
        {"liberar_documentos",
         [&] {
             m_respondedor.Responde({true});
             tela.LiberarDocumentos1->trigger();
         },
         u"liberar os documentos"_s, {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Runs the action, gives up the wait that appears and returns what was on screen
        // meanwhile.
        const TEsperaNaFrente vista = DesisteDaEspera(c.acao);
        EXPECT_TRUE(vista.naFrente) << vista.frente.toStdString();
        EXPECT_EQ(vista.texto, u"O MDF-e nº 7 está em uso em outra estação (transmissão, consulta, evento ou CIOT). "
                               u"Aguardando para "_s + c.aguarda + u"..."_s);
        EXPECT_LT(vista.ms, 10000);
        EXPECT_EQ(m_respondedor.Textos().last(), c.cabecalho + TqxMDFe::TextoDesistencia());
        // The wait window must be gone once the action ends, or it would stay over the list.
        EXPECT_EQ(JanelaCarregando(), nullptr);
    }
    TFListaMDFe::EsperaTravaMs = espera;
    // One engine for two actions: the query makes it, and freeing documents needs none.
    EXPECT_EQ(criados, 1);
    // Giving up leaves the document linked, although the yes had already been given.
    EXPECT_EQ(Inteiro(u"select count(*) from nfemdfe where codmdfe = %1"_s.arg(cod)), 1);
}

// The wait for another workstation's lock is on screen, its text painted, before the first try
// after it showed: the clerk sees at once what the program waits for, in front of the modal list.
TEST_F(ListaMDFeTest, EsperaPorOutraEstacaoNaTelaAntesDaNovaTentativa)
{
    const int cod = Manifesto(7, u"2026-03-10 10:00:00"_s);
    Lista(QDate(2026, 3, 1), QDate(2026, 3, 31), u"Todos"_s, true);
    const std::unique_ptr<Connection> outra = cFuncoesModuloMDFe::DM().Conexao()->Clone();
    outra->Connect();
    TravaSessao dela(*outra, TqxMDFe::kClasseTravaMDFe, cod);
    ASSERT_TRUE(dela.Tentar());
    // Same class and code as the lock held through the other connection, but on the program's own
    // one, so it cannot be obtained until the other is released.
    TravaSessao minha(*cFuncoesModuloMDFe::DM().Conexao(), TqxMDFe::kClasseTravaMDFe, cod);
    std::optional<bool> naTela;
    QString texto;
    // Waits for up to 60000 ms. The callback is where the test looks at the screen and then frees
    // the other lock, so a later try succeeds and the wait ends long before the limit.
    const TEsperaTrava fim = TqxMDFe::AguardarOutraEstacao(minha, cod, u"consultar"_s, 60000,
                                                          &TqxMDFe::JanelaDeEspera(), [&] {
        // Keeps the first reading. Later calls could see the window painted in time for them and
        // hide that it was late the first time.
        if (naTela)
            return;
        const TFCarregando *janela = JanelaCarregando();
        // It is not enough that the window exists: it has to be visible and its text already
        // painted.
        naTela = janela && janela->isVisible() && janela->TextoNaTela();
        texto = janela ? janela->Label1()->text() : QString();
        // Released after the reading, so the lock cannot be obtained before the window has been
        // looked at.
        dela.Liberar();
    });
    EXPECT_EQ(fim, TEsperaTrava::Obtida);
    // An optional tells a callback that never ran from one that saw no painted window; either
    // fails here.
    EXPECT_EQ(naTela, std::optional<bool>(true));
    EXPECT_EQ(texto, TqxMDFe::TextoAguardaTrava(cod, u"consultar"_s));
    EXPECT_EQ(JanelaCarregando(), nullptr);
    // Given back explicitly because it was taken on the program's own connection.
    minha.Liberar();
}

// The messages of "Liberar documentos" show once the lock is given back: a workstation that
// waits for the manifest takes it while each is still open, a failure's too.
TEST_F(ListaMDFeTest, LiberarDocumentosMostraAUltimaMensagemSemATrava)
{
    struct Caso
    {
        const char *nome;
        QString duranteAPergunta; // run by another workstation while the question is open (%1 the manifest)
        QString mensagem;         // the last one
        int restantes;
    };
    // Three ways for the action to end: done, refused by a status that changed while the question
    // was open, and stopped by the database. In the last the trigger raises an exception before
    // the delete, so the document stays and the exception's text reaches the user.
    const Caso casos[] = {
        {"liberados", {}, u"1 NF-e e 0 CT-e desvinculadas com sucesso."_s, 0},
        {"autorizado_durante_a_pergunta", u"insert into xmlmdfe (codmdfe, status) values (%1, 'Autorizado')"_s,
         u"Só é possível liberar documentos de MDF-e em rascunho ou cancelado."_s, 1},
        {"recusado_pelo_banco",
         u"CREATE FUNCTION recusa_liberar() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'recusada'; END $$ "
         u"LANGUAGE plpgsql; CREATE TRIGGER recusa_liberar BEFORE DELETE ON nfemdfe FOR EACH ROW "
         u"WHEN (OLD.codmdfe = %1) EXECUTE FUNCTION recusa_liberar()"_s,
         u"recusada"_s, 1},
    };
    QList<int> codigos;
    for (int i = 0; i < 3; ++i) {
        codigos << Manifesto(i + 1, u"2026-03-10 10:00:00"_s);
        Empresa().Executa(u"insert into nfemdfe (codmdfe, chaveacesso) values (%1, 'a')"_s.arg(codigos.last()));
    }
    Lista(QDate(2026, 3, 1), QDate(2026, 3, 31));
    const std::unique_ptr<Connection> outra = cFuncoesModuloMDFe::DM().Conexao()->Clone();
    outra->Connect();
    for (int i = 0; i < 3; ++i) {
        const Caso &c = casos[i];
        SCOPED_TRACE(c.nome);
        // Collects the messages during which the other connection managed to take the lock.
        QStringList livres;
        const auto tenta = TentaTravaNasMensagens(*outra, TqxMDFe::kClasseTravaMDFe, codigos[i], livres);
        // Where this case's messages begin, since m_respondedor still holds the texts of the cases
        // before it.
        qsizetype depoisDaPergunta = 0;
        m_respondedor.AoPerguntar([&](const PerguntaAlerta &p) {
            if (p.tipo == TTipoAlerta::TASimNao) {
                // Runs while the question is open, after the first look at the status and before
                // the yes. A list that trusted that first look would delete the document of a
                // manifest now authorised.
                if (!c.duranteAPergunta.isEmpty())
                    Empresa().Executa(c.duranteAPergunta.arg(codigos[i]));
                depoisDaPergunta = m_respondedor.Textos().size();
            }
            return tenta(p);
        });
        Seleciona(codigos[i]);
        m_tela->LiberarDocumentos1->trigger();
        // The hook refers to variables of this round of the loop, so it is removed before they go
        // out of scope.
        m_respondedor.AoPerguntar({});
        const QStringList mostrados = m_respondedor.Textos().mid(depoisDaPergunta);
        // last() on an empty list is undefined, so the test stops here if nothing was shown.
        ASSERT_FALSE(mostrados.isEmpty());
        EXPECT_TRUE(mostrados.last().contains(c.mensagem)) << mostrados.last().toStdString();
        // Equal lists mean the lock was free during each message after the question, not just the
        // last one.
        EXPECT_EQ(livres, mostrados);
        EXPECT_EQ(Inteiro(u"select count(*) from nfemdfe where codmdfe = %1"_s.arg(codigos[i])), c.restantes);
    }
}

// Opens the list the way the program does, through ChamaLista, and checks that the remembered
// model and series is selected on opening and that a new choice is remembered in turn.
TEST_F(ListaMDFeTest, ChamaListaPreselecionaEGuardaOModeloSerie)
{
    const int outro = Inteiro(u"insert into modeloserie (modelo, serie) values ('58', '2') returning codmodeloserie"_s);
    Empresa().Executa(u"update configuracaomdfe set ultcodmodeloseriemdfe = %1"_s.arg(m_modelo));
    // ChamaLista is given no period, so the manifest is dated now to fall inside the one the list
    // opens with.
    const int meu = Manifesto(1, QDateTime::currentDateTime().toString(u"yyyy-MM-dd hh:mm:ss"_s));
    bool abriu = false;
    NoModalMDFe(u"FListaMDFe"_s, [&](QWidget &w) {
        abriu = true;
        auto &tela = *qobject_cast<TFListaMDFe *>(&w);
        EXPECT_EQ(tela.dblMoseloSerie->KeyValue().toInt(), m_modelo);
        // The box and the query parameter are checked separately: a box showing the right entry
        // over a query still using another would list the wrong manifests.
        EXPECT_EQ(tela.Parametros[1].valor, QString::number(m_modelo));
        EXPECT_EQ(Codigos(), QList<int>{meu});
        // Another choice is stored and lists its own manifests.
        tela.dblMoseloSerie->SetKeyValue(outro);
        EXPECT_TRUE(Codigos().isEmpty());
    });
    cFuncoesModuloMDFe::ChamaLista();
    // The checks above live in the handler, so without this flag a list that never opened would
    // pass.
    EXPECT_TRUE(abriu);
    EXPECT_EQ(Inteiro(u"select ultcodmodeloseriemdfe from configuracaomdfe"_s), outro);
}

// With one model and series registered and none remembered (or one since deleted), the list
// opens on it and remembers it; before, the selector started empty and Novo asked for one.
TEST_F(ListaMDFeTest, ChamaListaComUmSoModeloSerieJaOEscolhe)
{
    struct Caso
    {
        const char *nome;
        QString configurado;
        bool outroModelo;
        int esperado; // -1: the fixture's model and series
    };
    // A single registered entry is chosen whether nothing is remembered or the remembered code no
    // longer exists. With two entries and none remembered the list must not guess, so 0 is
    // expected.
    const Caso casos[] = {
        {"nenhum_guardado", u"null"_s, false, -1},
        {"guardado_apagado", u"987654"_s, false, -1},
        {"dois_sem_guardado", u"null"_s, true, 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Brings the table back to the fixture's entry, so that each case decides for itself
        // whether there is a second one.
        Empresa().Executa(u"delete from modeloserie where codmodeloserie <> %1"_s.arg(m_modelo));
        if (c.outroModelo)
            Empresa().Executa(u"insert into modeloserie (modelo, serie) values ('58', '2')"_s);
        Empresa().Executa(u"update configuracaomdfe set ultcodmodeloseriemdfe = %1"_s.arg(c.configurado));
        // The fixture's code is known only when the test runs, so the table holds -1 in its place.
        // For example -1 becomes m_modelo, while 0 stays 0, nothing selected.
        const int esperado = c.esperado < 0 ? m_modelo : c.esperado;
        bool abriu = false;
        NoModalMDFe(u"FListaMDFe"_s, [&](QWidget &w) {
            abriu = true;
            auto &tela = *qobject_cast<TFListaMDFe *>(&w);
            EXPECT_EQ(tela.dblMoseloSerie->KeyValue().toInt(), esperado);
            EXPECT_EQ(tela.Parametros[1].valor, QString::number(esperado));
        });
        cFuncoesModuloMDFe::ChamaLista();
        EXPECT_TRUE(abriu);
        // When nothing is chosen the setting remains null, and there is no code to compare.
        if (esperado > 0) {
            EXPECT_EQ(Inteiro(u"select ultcodmodeloseriemdfe from configuracaomdfe"_s), esperado);
        }
        // Releases both data modules so that the next case does not start from the ones this case
        // used.
        cFuncoesModuloMDFe::LiberaDM();
        cFuncoesModuloModelo_Serie::Modulo().LiberaDM();
    }
}

// The search covers the manifests of the remembered model and series, and confirming a row there
// moves the list to it.
TEST_F(ListaMDFeTest, PesquisaDoUltimoModeloSeriePoeAListaNoEscolhido)
{
    const int outro = Inteiro(u"insert into modeloserie (modelo, serie) values ('58', '2') returning codmodeloserie"_s);
    Empresa().Executa(u"update configuracaomdfe set ultcodmodeloseriemdfe = %1"_s.arg(m_modelo));
    const int primeiro = Manifesto(1, u"2026-03-10 10:00:00"_s);
    const int segundo = Manifesto(2, u"2026-03-11 10:00:00"_s);
    // Belongs to the other model and series, so it must be missing from the codes the search
    // returns.
    Empresa().Executa(u"insert into mdfe (codmodeloserie, numerodfe) values (%1, 9)"_s.arg(outro));
    TFListaMDFe &tela = Lista(QDate(2026, 3, 1), QDate(2026, 3, 31));
    // Starts on the first manifest, so ending on the second can only come from the search.
    Seleciona(primeiro);
    QList<int> pesquisados;
    NoModalMDFe(u"FPesquisaMDFe"_s, [&](QWidget &w) {
        auto &pesquisa = *qobject_cast<TFPesquisaPadrao *>(&w);
        DataSet &q = cFuncoesModuloMDFe::DM().QPesquisaMDFe;
        for (int i = 0; i < q.RecordCount(); ++i)
            pesquisados << q.ValorNaLinha(i, q.FieldByName(u"codmdfe"_s).Index()).toInt();
        // Confirming takes the record the data set stands on, so the cursor is put on the second
        // manifest beforehand.
        q.Locate(u"codmdfe"_s, segundo);
        pesquisa.BtnConfirmaClick();
    });
    tela.BtnPesquisa()->click();
    EXPECT_EQ(pesquisados, (QList<int>{primeiro, segundo}));
    EXPECT_EQ(tela.CodMdfeSelecionado(), segundo);
}

// The driver's link is the engine's to store with the registration, under its lock: the list
// hands it the driver chosen and writes nothing of its own.
TEST_F(ListaMDFeTest, CondutorIncluidoFicaGravadoMesmoComFalhaNaImpressao)
{
    const int cod = Manifesto(1, u"2026-03-10 10:00:00"_s, u"Autorizado"_s);
    const int condutor = Inteiro(u"insert into condutormdfe (nomecondutor, cpfcondutor) "
                                 u"values ('Carlos Lima', '52998224725') returning codcondutor"_s);
    TFListaMDFe &tela = Lista(QDate(2026, 3, 1), QDate(2026, 3, 31));
    Seleciona(cod);
    // The outcome must look the same to the list whether or not the engine stores the driver: the
    // same request, the same message and no row written by the list.
    for (const bool inclui : {false, true}) {
        m_motor.incluiCondutor = inclui;
        // One driver is registered here, so confirming the search without moving takes Carlos
        // Lima.
        NoModalMDFe(u"FPesquisaCondutorMDFE"_s, [](QWidget &w) {
            auto &pesquisa = *qobject_cast<TFPesquisaPadrao *>(&w);
            pesquisa.BtnConfirmaClick();
        });
        tela.AdicionarCondutor1->trigger();
        EXPECT_EQ(m_motor.acoes.last(), u"IncluirCondutor %1 Carlos Lima 52998224725"_s.arg(cod));
        EXPECT_EQ(m_motor.condutor, condutor);
        EXPECT_EQ(m_respondedor.Textos().last(),
                  u"Inclusão do condutor Carlos Lima no MDF-e nº 1, série 1:\r\nincluído; falha na impressão"_s);
        // The engine here records the request and stores nothing, so a row in this table could
        // only have been written by the list.
        EXPECT_EQ(Inteiro(u"select count(*) from condutornomdfe where codmdfe = %1"_s.arg(cod)), 0);
    }
}

// As a user met it on the manifest search: "UF" (the vehicle's table has one too) and
// "Data / Hora Emissão" (a text made of a time stamp) filter by the column they come from;
// before, both failed with a database error and the failed condition stayed.
TEST_F(ListaMDFeTest, FiltrosDaPesquisaPelaColunaDeOrigem)
{
    const int veiculo = Inteiro(u"insert into veiculomdfe (placa, uf) values ('ABC1D23', 'SP') "
                                u"returning codveiculomdfe"_s);
    const int paulista = Manifesto(1, u"2026-03-10 10:00:00"_s);
    const int paranaense = Manifesto(2, u"2026-03-11 09:30:00"_s);
    const int outroDia = Manifesto(3, u"2026-03-12 08:00:00"_s);
    // Every manifest gets the same vehicle, whose own uf is SP, and then one manifest is changed
    // to PR. A filter that read the vehicle's column would also return that one.
    Empresa().Executa(u"update mdfe set uf = 'SP', codveiculomdfe = %1"_s.arg(veiculo));
    Empresa().Executa(u"update mdfe set uf = 'PR' where codmdfe = %1"_s.arg(paranaense));
    Empresa().Executa(u"update configuracaomdfe set ultcodmodeloseriemdfe = %1"_s.arg(m_modelo));
    TFListaMDFe &tela = Lista(QDate(2026, 3, 1), QDate(2026, 3, 31));
    struct Filtro
    {
        QString coluna, operador, valor;
        QList<int> codigos;
    };
    // The conditions add up from one entry to the next. UF equal to "sp", whatever the case,
    // leaves manifests 1 and 3; "/03/2026" in the date keeps both; excluding 12/03/2026 08:00:00
    // drops 3 and leaves 1.
    const Filtro filtros[] = {
        {u"UF"_s, u"Igual"_s, u"sp"_s, {paulista, outroDia}},
        {u"Data / Hora Emissão"_s, u"Contém"_s, u"/03/2026"_s, {paulista, outroDia}},
        {u"Data / Hora Emissão"_s, u"Diferente"_s, u"12/03/2026 08:00:00"_s, {paulista}},
    };
    bool abriu = false;
    NoModalMDFe(u"FPesquisaMDFe"_s, [&](QWidget &w) {
        abriu = true;
        auto &pesquisa = *qobject_cast<TFPesquisaPadrao *>(&w);
        DataSet &q = cFuncoesModuloMDFe::DM().QPesquisaMDFe;
        pesquisa.PcTipoPesquisa()->setCurrentWidget(pesquisa.TabFiltro());
        TDBLookupComboBoxC &colunas = *pesquisa.DBLookupComboBoxC1();
        for (const Filtro &f : filtros) {
            SCOPED_TRACE(f.coluna.toStdString() + " " + f.operador.toStdString());
            const int indice = colunas.findText(f.coluna);
            ASSERT_GE(indice, 0);
            colunas.setCurrentIndex(indice);
            // Qt emits activated for a choice made by the user, not for setCurrentIndex, so the
            // signal is sent by hand to have the search react.
            Q_EMIT colunas.activated(indice);
            // Scheduled before the click: the filter dialog opened by that click runs its own
            // event loop, and the timer fires there, when the dialog is the active modal window.
            QTimer::singleShot(0, qApp, [&f] {
                auto *dialogo = qobject_cast<TFFiltroString *>(QApplication::activeModalWidget());
                ASSERT_NE(dialogo, nullptr);
                dialogo->cbOperador()->setCurrentText(f.operador);
                dialogo->edtcampo()->setText(f.valor);
                dialogo->BtnConfirmar()->click();
            });
            pesquisa.btnAdicionarFiltro()->click();
            QList<int> codigos;
            for (int i = 0; i < q.RecordCount(); ++i)
                codigos << q.ValorNaLinha(i, q.FieldByName(u"codmdfe"_s).Index()).toInt();
            EXPECT_EQ(codigos, f.codigos);
        }
        // Three conditions joined by " | " have two separators, so none was lost or added twice.
        EXPECT_EQ(pesquisa.mFiltroAplicado()->toPlainText().count(u" | "_s), 2);
    });
    tela.BtnPesquisa()->click();
    EXPECT_TRUE(abriu);
    EXPECT_TRUE(m_respondedor.Textos().isEmpty()) << m_respondedor.Textos().join(u" | "_s).toStdString();
}
} // namespace

// "Corrigir" on a driver name the MDF-e cannot carry closed the check and left the user to find
// the driver; it now opens that driver's register, whose save refuses the long name.
TEST_F(ListaMDFeTest, CorrigirNomeLongoAbreOCondutor)
{
    const int cod = Manifesto(1, u"2026-03-10 10:00:00"_s);
    // One character over the limit of 60, the smallest name that must be refused.
    const QString longo = QString(61, u'J');
    const int condutor = Inteiro(u"insert into condutormdfe (nomecondutor, cpfcondutor) values ('%1', "
                                 u"'529.982.247-25') returning codcondutor"_s.arg(longo));
    Empresa().Executa(u"insert into condutornomdfe (codmdfe, codcondutor) values (%1, %2)"_s.arg(cod).arg(condutor));
    TFListaMDFe &tela = Lista(QDate(2026, 3, 1), QDate(2026, 3, 31));
    Seleciona(cod);
    // The error names the driver in its text and gives no code. The link stored above makes that
    // driver part of this manifest.
    m_motor.erros = {u"Condutor \"%1\": nome com mais de 60 caracteres"_s.arg(longo)};
    NoModalMDFe(u"FValidacaoMDFe"_s, [](QWidget &w) { qobject_cast<TFValidacaoMDFe *>(&w)->btnCancelar->click(); });
    QString mostrado;
    QString recusa;
    // Both handlers are set before the single click, as the driver's register opens from that same
    // click once the check dialog has been closed.
    NoModalMDFe(u"FCadastroCondutorMDFE"_s, [&](QWidget &w) {
        auto *nome = w.findChild<QLineEdit *>(u"edtNome"_s);
        ASSERT_NE(nome, nullptr);
        mostrado = nome->text();
        // Marks where the next message will be. value() then gives an empty text if the refusal
        // never came, where at() would read past the end.
        const qsizetype antes = m_respondedor.Textos().size();
        w.findChild<QPushButton *>(u"BtnConfirmar"_s)->click();
        recusa = m_respondedor.Textos().value(antes);
        EXPECT_TRUE(w.isVisible()) << "a name the MDF-e cannot carry is not saved";
        // Selecting first makes the typing replace the old name. Of the 70 keys 60 are kept, which
        // is a name the save accepts.
        nome->selectAll();
        QTest::keyClicks(nome, QString(70, u'K'));
        EXPECT_EQ(nome->text(), QString(60, u'K')) << "typing stops at 60";
        // This second confirmation saves and closes the register, which lets the click on the list
        // return.
        w.findChild<QPushButton *>(u"BtnConfirmar"_s)->click();
    });
    tela.BitBtn9->click();
    EXPECT_EQ(mostrado, longo) << "the stored name is shown whole";
    EXPECT_EQ(recusa, u"O nome do condutor tem 61 caracteres e o MDF-e aceita no máximo 60. Abrevie o nome."_s);
    EXPECT_EQ(Empresa().Valor(u"select nomecondutor from condutormdfe where codcondutor = %1"_s.arg(condutor)),
              QString(60, u'K'));
    // Correcting the driver does not resume the transmission; the user has to ask for it again.
    EXPECT_FALSE(m_motor.acoes.contains(u"Transmitir %1 normal"_s.arg(cod)));
}

// The list opened with columns as wide as their titles, so the key and the emission time were
// cut; a user report over it printed the time-less date and its last title ran past the frame.
TEST_F(ListaMDFeTest, ColunasMostramOsValoresERelatorioCabeNaMoldura)
{
    // The seconds are not zero, so a date printed without its time, or with the time cut short,
    // would be noticed in the PDF's text.
    const int cod = Manifesto(1, u"2026-03-10 10:15:30"_s);
    const QString chave = u"35260311222333000181580010000000011000000010"_s;
    Empresa().Executa(
        u"insert into xmlmdfe (codmdfe, status, idmdfe) values (%1, 'Autorizado', '%2')"_s.arg(cod).arg(chave));
    Empresa().Executa(u"update mdfe set tipoemitente = 'Transportador de Carga Própria' where codmdfe = %1"_s.arg(cod));
    TFListaMDFe &tela = Lista(QDate(2026, 3, 1), QDate(2026, 3, 31));
    // Returns the columns whose values do not fit. Comparing with an empty list makes a failure
    // name them.
    EXPECT_EQ(ColunasCortadas(*tela.DGLista()), QStringList());

    QTemporaryDir pasta;
    // The output folder is a setting of the program, so it points to the temporary folder for this
    // test and is cleared at the end.
    DefinePastaSaidaRelatorio(pasta.path());
    // Drops what earlier tests may have left, so the one output expected below is this report's.
    LimpaSaidasGuardadas();
    const int relatorio = Inteiro(u"insert into relatorio (nomerelatorio, modulo, orientacao, tamanhofonte, zebrado) "
                                  u"values ('Manifestos', 'MDFe', 'Retrato', 10, false) returning codrelatorio"_s);
    Empresa().Executa(
        u"insert into relatoriocampo (codrelatorio, campo, caption, posicao, visivel, largura, totalizar, tipocampo, "
        u"alinhamento, formula, formato) values "
        u"(%1, 'numerodfe', 'Nº MDF-e', 0, true, 120, false, 'TIntegerField', 'Esquerda', '', 'Nenhuma'), "
        u"(%1, 'datahoraemissao', 'Data / Hora Emissão', 1, true, 200, false, 'TStringField', 'Esquerda', '', "
        u"'Nenhuma'), "
        u"(%1, 'idmdfe', 'Chave Acesso', 2, true, 400, false, 'TStringField', 'Esquerda', '', 'Nenhuma'), "
        u"(%1, 'tipoemitente', 'Tipo Emitente', 3, true, 250, false, 'TStringField', 'Esquerda', '', 'Nenhuma')"_s.arg(
            relatorio));
    ModuloRelatorio::ImprimirRelatorio(relatorio, tela.DGLista());
    // Stops here when nothing was produced, since front() on an empty container is undefined. The
    // messages on screen are printed because they may tell why.
    ASSERT_EQ(SaidasGuardadas().size(), 1u) << m_respondedor.Textos().join(u" | "_s).toStdString();
    const TPaginaExibicao &pagina = SaidasGuardadas().front().lista.paginas.front();
    // The frame's right edge in page units: the 5 mm at the left, converted, plus a width of
    // 755.906.
    const double direita = 5 * UnidadesPorMm + 755.906;
    int titulos = 0;
    for (const TItemExibicao &item : pagina.itens) {
        // Only titles are measured, so items of other bands and those without text are passed
        // over.
        if (item.banda != u"PageHeader1"_s || item.texto.isEmpty())
            continue;
        ++titulos;
        // The small tolerance absorbs rounding in the sums of column widths.
        EXPECT_LE(item.ret.right(), direita + 1e-6) << item.texto.toStdString();
    }
    // One title for each field of the report. It also keeps the loop from passing because nothing
    // matched the band's name.
    EXPECT_EQ(titulos, 4);
    const QString texto = TextoPdf(SaidasGuardadas().front().arquivoPdf);
    EXPECT_TRUE(texto.contains(u"10/03/2026 10:15:30"_s)) << texto.toStdString();
    EXPECT_TRUE(texto.contains(u"Tipo Emitente"_s)) << texto.toStdString();
    DefinePastaSaidaRelatorio({});
    LimpaSaidasGuardadas();
}
