/*
 * Checks that each action of the manifest list reaches the manifest the clerk chose, or none at
 * all, while other workstations insert, change or delete rows. A test writes manifests by SQL,
 * picks one with `Escolhe`, sets up the answers and then clicks a button or menu item. The outcome
 * is read in three places: `m_motor` records what the engine was asked and told, `m_respondedor`
 * what the clerk was asked and shown, and `Escolhido` which row is left selected. Answers and
 * dialog handlers must be set up before the click, because the action runs to its end inside it.
 */
#include "ListaMDFeTeste.h"

namespace {

// The manifest the clerk chose in the grid stays the target of the next action across every
// reload; where it went, none is taken for it and the actions ask for one.
class LinhaEscolhidaMDFe : public ListaMDFeTest
{
protected:
    void Escolhe(TFListaMDFe &tela, int cod)
    {
        // The position in `Codigos` is used as the row of the grid, so both must follow the same
        // order.
        const QList<int> codigos = Codigos();
        ASSERT_TRUE(codigos.contains(cod));
        tela.DGLista()->setCurrentIndex(tela.DGLista()->model()->index(int(codigos.indexOf(cod)), 1));
    }
    // The chosen manifest, 0 when none; the grid shows the same.
    static int Escolhido(TFListaMDFe &tela)
    {
        const int cod = tela.CodMdfeSelecionado();
        const QModelIndex atual = tela.DGLista()->currentIndex();
        // Each call also checks the grid. Code 0 must go with no current index and no selected
        // row; otherwise the zero-based grid row must be the dataset's one-based `RecNo` less one.
        if (cod == 0) {
            EXPECT_FALSE(atual.isValid());
            EXPECT_TRUE(tela.DGLista()->selectionModel()->selectedRows().isEmpty());
        } else {
            EXPECT_EQ(atual.row(), cFuncoesModuloMDFe::DM().QListaMDFe.RecNo() - 1);
        }
        return cod;
    }

    // Only three manifests, numbered from `primeiro`, the middle one with an NF-e, shown in the
    // list; the middle one's code.
    int TresManifestos(int primeiro)
    {
        // The linked rows go before the manifests they refer to. The drivers are emptied too, so a
        // later driver search lists only what the test itself inserts.
        Empresa().Executa(u"delete from nfemdfe; delete from condutornomdfe; delete from condutormdfe; "
                          u"delete from mdfe"_s);
        Manifesto(primeiro, u"2026-03-10 10:00:00"_s);
        const int meio = Manifesto(primeiro + 1, u"2026-03-11 10:00:00"_s);
        Manifesto(primeiro + 2, u"2026-03-12 10:00:00"_s);
        Empresa().Executa(u"insert into nfemdfe (codmdfe, chaveacesso) values (%1, 'a')"_s.arg(meio));
        // The range covers all three dates. The code returned is the middle manifest's, so a
        // cursor that falls back to the first or last row shows up as a wrong choice.
        Lista(QDate(2026, 3, 1), QDate(2026, 3, 31));
        return meio;
    }

    // Incluir condutor of the list's chosen manifest, with a new driver "Carlos Lima" picked in its search.
    void IncluiCondutor(TFListaMDFe &t)
    {
        Inteiro(u"insert into condutormdfe (nomecondutor, cpfcondutor) values ('Carlos Lima', '52998224725') "
                u"returning codcondutor"_s);
        // The handler is ready before the menu item opens the search. The driver just inserted is
        // the only one after `TresManifestos`, so confirming without moving takes it.
        NoModalMDFe(u"FPesquisaCondutorMDFE"_s,
                    [](QWidget &w) { qobject_cast<TFPesquisaPadrao *>(&w)->BtnConfirmaClick(); });
        t.AdicionarCondutor1->trigger();
    }

    QString m_textoDialogo; // the closure dialog's naming, as the clerk saw it
};

TEST_F(LinhaEscolhidaMDFe, CadaAcaoMantemOManifestoEscolhido)
{
    // In `feito`, `%1` stands for the code of the chosen manifest. An empty `feito` marks an
    // action for which no engine call is checked, only that the choice is kept.
    const struct
    {
        const char *acao;
        std::function<void(TFListaMDFe &)> executa;
        QString feito; // what the engine was asked, of the chosen manifest
    } casos[] = {
        {"Transmitir", [](TFListaMDFe &t) { t.BitBtn9->click(); }, u"Transmitir %1 normal"_s},
        {"Consultar",
         [this](TFListaMDFe &t) {
             m_respondedor.RespondeCampo(QString(44, u'1'));
             t.BitBtn11->click();
         },
         u"Consultar %1 "_s + QString(44, u'1')},
        {"Cancelar",
         [this](TFListaMDFe &t) {
             m_respondedor.RespondeCampo(u"Carga desistida pelo cliente"_s);
             t.BitBtn15->click();
         },
         u"Cancelar %1 Carga desistida pelo cliente"_s},
        {"Encerrar",
         [](TFListaMDFe &t) {
             NoModalMDFe(u"FDadosEncerramento"_s, [](QWidget &w) {
                 auto &d = *qobject_cast<TFDadosEncerramento *>(&w);
                 d.edtData->setText(u"12/03/2026 18:30:00"_s);
                 d.BtnConfirmar()->click();
             });
             t.PngBitBtn1->click();
         },
         u"Encerrar %1 2026-03-12 18:30:00"_s},
        {"Incluir condutor", [this](TFListaMDFe &t) { IncluiCondutor(t); },
         u"IncluirCondutor %1 Carlos Lima 52998224725"_s},
        {"Liberar documentos",
         [this](TFListaMDFe &t) {
             m_respondedor.Responde({true});
             t.LiberarDocumentos1->trigger();
         },
         {}},
        {"Cancelar o cadastro", [](TFListaMDFe &t) { cFuncoesModuloMDFe::Cancelar(t.DGLista()->GetDataSource()); }, {}},
        {"Filtro", [](TFListaMDFe &t) { t.AplicaFiltros(); }, {}},
    };
    const auto corre = [&](const auto &c) {
        SCOPED_TRACE(c.acao);
        const int escolhido = TresManifestos(1);
        TFListaMDFe &tela = *m_tela;
        // These two checks make sure the chosen manifest is at neither end; otherwise a reload
        // that simply goes to the first or last row would pass.
        ASSERT_NE(Codigos().first(), escolhido);
        ASSERT_NE(Codigos().last(), escolhido);
        Escolhe(tela, escolhido);
        ASSERT_EQ(Escolhido(tela), escolhido);
        // Another workstation records manifests meanwhile, before and after it.
        Manifesto(4, u"2026-03-09 10:00:00"_s);
        // One manifest is dated before the others and one after. In a list ordered by date the
        // chosen one moves from row index 1 to 2, so an action that remembered the row instead of
        // the code would land on a neighbour.
        Manifesto(5, u"2026-03-13 10:00:00"_s);
        // Cleared after the choice, so that only calls made by the action itself can match.
        m_motor.acoes.clear();
        c.executa(tela);
        if (!c.feito.isEmpty()) {
            EXPECT_TRUE(m_motor.acoes.contains(c.feito.arg(escolhido))) << m_motor.acoes.join(u'|').toStdString();
        }
        EXPECT_EQ(Escolhido(tela), escolhido);
    };
    for (const auto &c : casos)
        corre(c);
}

TEST_F(LinhaEscolhidaMDFe, ManifestoQueSumiuNaoPassaAOutro)
{
    const int primeiro = Manifesto(1, u"2026-03-10 10:00:00"_s);
    const int escolhido = Manifesto(2, u"2026-03-11 10:00:00"_s);
    Manifesto(3, u"2026-03-12 10:00:00"_s);
    TFListaMDFe &tela = Lista(QDate(2026, 3, 1), QDate(2026, 3, 31));
    Escolhe(tela, escolhido);
    ASSERT_EQ(Escolhido(tela), escolhido);
    // Another workstation deletes it; the clerk's query of it reloads the list.
    Empresa().Executa(u"delete from mdfe where codmdfe = %1"_s.arg(escolhido));
    // The query gets a full 44-digit key, so it is not stopped for lack of one and goes on to the
    // reload that finds the manifest gone.
    m_respondedor.RespondeCampo(QString(44, u'1'));
    tela.BitBtn11->click();
    EXPECT_EQ(Escolhido(tela), 0);
    m_motor.acoes.clear();
    // The number of alerts is used as an index into `Textos`, which relies on both growing
    // together, one text per alert.
    const qsizetype antes = m_respondedor.Alertas().size();
    tela.BitBtn9->click();
    tela.BitBtn15->click();
    tela.BtnAlterarClick();
    tela.BtnApagarClick();
    // Four actions were called, so the same request appears four times: each one stops at it and
    // none falls back to the row under the cursor.
    EXPECT_EQ(m_respondedor.Textos().mid(antes), QStringList(4, u"Selecione um MDF-e."_s));
    EXPECT_TRUE(m_motor.acoes.isEmpty()) << m_motor.acoes.join(u'|').toStdString();
    // Reloading through the filters must not choose a row for the clerk either.
    tela.AplicaFiltros();
    EXPECT_EQ(Escolhido(tela), 0);

    // The clerk picks one: the next action goes there.
    Escolhe(tela, primeiro);
    EXPECT_EQ(Escolhido(tela), primeiro);
    tela.BitBtn9->click();
    EXPECT_TRUE(m_motor.acoes.contains(u"Transmitir %1 normal"_s.arg(primeiro)))
        << m_motor.acoes.join(u'|').toStdString();
}

// Another workstation deletes the chosen manifest while the list still shows it: every action
// reads it again, the list is reloaded, the clerk reads which one went (by its number) and none is
// chosen; nothing reaches the engine and nothing changes.
TEST_F(LinhaEscolhidaMDFe, ManifestoExcluidoPorOutraEstacaoPedeEscolha)
{
    QStringList ciot;
    // Replaces the CIOT routine with one that only records its calls, so a CIOT opened for the
    // wrong manifest can be seen in `ciot`.
    RegistraRotinaDocumento(TRotinaDocumento::ListaCiotDocumento,
                            [&](const QString &tipo, qint32 codigo) { ciot << u"%1 %2"_s.arg(tipo).arg(codigo); });
    const struct
    {
        const char *acao;
        std::function<void(TFListaMDFe &)> executa;
    } acoes[] = {
        {"Transmitir", [](TFListaMDFe &t) { t.BitBtn9->click(); }},
        {"Imprimir", [](TFListaMDFe &t) { t.BitBtn10->click(); }},
        {"EMail", [](TFListaMDFe &t) { t.BitBtn13->click(); }},
        {"Consultar", [](TFListaMDFe &t) { t.BitBtn11->click(); }},
        {"Cancelar", [](TFListaMDFe &t) { t.BitBtn15->click(); }},
        {"Encerrar", [](TFListaMDFe &t) { t.PngBitBtn1->click(); }},
        {"Incluir condutor", [](TFListaMDFe &t) { t.AdicionarCondutor1->trigger(); }},
        {"CIOT do MDF-e", [](TFListaMDFe &t) { t.GerarCIOT1->trigger(); }},
        {"Liberar documentos", [](TFListaMDFe &t) { t.LiberarDocumentos1->trigger(); }},
        {"Salvar XML do encerramento", [](TFListaMDFe &t) { t.SalvarXMLEncerramento1->trigger(); }},
        {"Imprimir encerramento", [](TFListaMDFe &t) { t.ImprimirEncerramento1->trigger(); }},
        {"Alterar", [](TFListaMDFe &t) { t.BtnAlterarClick(); }},
        {"Excluir", [](TFListaMDFe &t) { t.BtnApagarClick(); }},
    };
    // Manifests of earlier cases stay in the table, so numbers keep rising: the first case uses 1,
    // 2 and 3 with 2 chosen, the second 4, 5 and 6 with 5 chosen.
    int numero = 1;
    for (const auto &a : acoes) {
        SCOPED_TRACE(a.acao);
        Manifesto(numero++, u"2026-03-10 10:00:00"_s);
        const int n = numero++;
        const int escolhido = Manifesto(n, u"2026-03-11 10:00:00"_s, u"Encerrado"_s);
        Manifesto(numero++, u"2026-03-12 10:00:00"_s);
        TFListaMDFe &tela = Lista(QDate(2026, 3, 1), QDate(2026, 3, 31));
        Escolhe(tela, escolhido);
        ASSERT_EQ(Escolhido(tela), escolhido);
        Empresa().Executa(
            u"delete from xmlmdfe where codmdfe = %1; delete from mdfe where codmdfe = %1"_s.arg(escolhido));
        // Counted after the other workstation's delete, so any later difference comes from the
        // action removing a manifest of its own accord.
        const int manifestos = Inteiro(u"select count(*) from mdfe"_s);
        // Assigning a new value resets the whole record, including `criados` and `certificados`,
        // not just the list of actions.
        m_motor = {};
        ciot.clear();
        // Any window the action opens is seen and closed, so a wrong row never hangs the test.
        bool abriu = false;
        QTimer fecha;
        fecha.setInterval(10);
        // The timer repeats because one action may open several windows in turn. The list itself
        // is skipped, and a window is closed by the means its type offers, so the modal loop ends.
        QObject::connect(&fecha, &QTimer::timeout, qApp, [&] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || w == &tela)
                return;
            abriu = true;
            if (auto *padrao = qobject_cast<TTelaPadrao *>(w))
                padrao->Fecha();
            else if (auto *dialogo = qobject_cast<QDialog *>(w))
                dialogo->reject();
        });
        fecha.start();
        const qsizetype antes = m_respondedor.Alertas().size();
        a.executa(tela);
        // Twenty milliseconds cover about two periods of the timer, so a window that opens just
        // after the action returns is still noticed.
        QTest::qWait(20);
        fecha.stop();
        // Exactly one message is allowed. It carries the number `n`, which the clerk knows from
        // the list, although the row can no longer be read from the database.
        EXPECT_EQ(m_respondedor.Textos().mid(antes),
                  QStringList{u"O MDF-e nº %1, série 1 não está mais na lista: outra estação o excluiu ou o alterou. "
                              u"A lista foi lida de novo.\r\nSelecione um MDF-e."_s.arg(n)});
        // Not even an engine may be created: the manifest is read again before anything is
        // prepared.
        EXPECT_EQ(m_motor.criados, 0);
        EXPECT_TRUE(m_motor.acoes.isEmpty()) << m_motor.acoes.join(u'|').toStdString();
        EXPECT_TRUE(m_motor.certificados.isEmpty());
        // This list is not emptied between cases, so a field request made by any earlier action
        // would show here as well. The missing row has to be found before the clerk is asked
        // anything.
        EXPECT_TRUE(m_respondedor.PedidosCampo().isEmpty());
        EXPECT_TRUE(ciot.isEmpty());
        EXPECT_FALSE(abriu);
        EXPECT_EQ(Inteiro(u"select count(*) from mdfe"_s), manifestos);
        EXPECT_EQ(Escolhido(tela), 0);
        EXPECT_FALSE(Codigos().contains(escolhido));
    }
    // The recorder refers to the local `ciot`, so it is taken out before that variable goes away.
    RegistraRotinaDocumento(TRotinaDocumento::ListaCiotDocumento, {});
}

// Each action that cannot be undone names the manifest in its question or dialog, in the waiting
// window (the engine is told it before the request) and in its result.
TEST_F(LinhaEscolhidaMDFe, AcaoIrreversivelNomeiaOManifesto)
{
    const QString nome = u"MDF-e nº 4713, série 1"_s;
    // An empty `pergunta` states that the action asks nothing, and the test then expects no
    // question at all.
    const struct
    {
        const char *acao;
        std::function<void(TFListaMDFe &)> executa;
        QString feito;     // the engine's action
        QString pergunta;  // the question or the dialog's text
        QString resultado; // the text shown last
    } casos[] = {
        {"Transmitir",
         [](TFListaMDFe &t) { t.BitBtn9->click(); },
         u"Transmitir %1 normal"_s,
         {},
         u"Transmissão do %1:\r\ntransmitido"_s.arg(nome)},
        {"Cancelar",
         [this](TFListaMDFe &t) {
             m_respondedor.RespondeCampo(u"Carga desistida pelo cliente"_s);
             t.BitBtn15->click();
         },
         u"Cancelar %1 Carga desistida pelo cliente"_s,
         u"Cancelar o %1. Justificativa (15 a 255 caracteres)"_s.arg(nome),
         u"Cancelamento do %1:\r\ncancelado"_s.arg(nome)},
        {"Encerrar",
         [this](TFListaMDFe &t) {
             NoModalMDFe(u"FDadosEncerramento"_s, [this](QWidget &w) {
                 auto &d = *qobject_cast<TFDadosEncerramento *>(&w);
                 // The label is read while the dialog is open. One that is not visible counts as
                 // empty, so a name set on a hidden label does not pass.
                 m_textoDialogo = d.lblManifesto->isVisible() ? d.lblManifesto->text() : QString();
                 d.edtData->setText(u"12/03/2026 18:30:00"_s);
                 d.BtnConfirmar()->click();
             });
             t.PngBitBtn1->click();
         },
         u"Encerrar %1 2026-03-12 18:30:00"_s, u"Encerrar o %1"_s.arg(nome),
         u"Encerramento do %1:\r\nencerrado"_s.arg(nome)},
        {"Incluir condutor",
         [this](TFListaMDFe &t) { IncluiCondutor(t); },
         u"IncluirCondutor %1 Carlos Lima 52998224725"_s,
         {},
         u"Inclusão do condutor Carlos Lima no %1:\r\nincluído; falha na impressão"_s.arg(nome)},
        {"Liberar documentos",
         [this](TFListaMDFe &t) {
             // `TresManifestos` links one NF-e and no CT-e to the middle manifest, hence the "1
             // NF-e e 0 CT-e" of the result.
             m_respondedor.Responde({true});
             t.LiberarDocumentos1->trigger();
         },
         {},
         u"Liberar documentos do %1?"_s.arg(nome),
         u"1 NF-e e 0 CT-e desvinculadas com sucesso."_s},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.acao);
        // Numbers 4712 to 4714 are created and the middle one is chosen, which gives the 4713 of
        // `nome`.
        const int escolhido = TresManifestos(4712);
        TFListaMDFe &tela = *m_tela;
        Escolhe(tela, escolhido);
        m_motor = {};
        m_textoDialogo.clear();
        const qsizetype alertas = m_respondedor.Alertas().size();
        const qsizetype campos = m_respondedor.PedidosCampo().size();
        c.executa(tela);
        if (!c.feito.isEmpty()) {
            EXPECT_TRUE(m_motor.acoes.contains(c.feito.arg(escolhido))) << m_motor.acoes.join(u'|').toStdString();
            EXPECT_EQ(m_motor.nomes, QStringList{nome});
        }
        // A question can come as the title of a field request, as a yes/no alert or as the
        // dialog's label. All are gathered in one list and compared whole, so an unexpected extra
        // question fails too.
        QStringList perguntas;
        for (const TPedidoCampo &p : m_respondedor.PedidosCampo().mid(campos))
            perguntas << p.titulo;
        // Other alerts are results and are skipped. Of a yes/no alert just the first line is
        // compared, since the lines after it may explain more.
        for (const PerguntaAlerta &p : m_respondedor.Alertas().mid(alertas))
            if (p.tipo == TTipoAlerta::TASimNao)
                perguntas << p.texto.section(u"\r\n"_s, 0, 0);
        if (!m_textoDialogo.isEmpty())
            perguntas << m_textoDialogo;
        EXPECT_EQ(perguntas, c.pergunta.isEmpty() ? QStringList{} : QStringList{c.pergunta});
        ASSERT_FALSE(m_respondedor.Textos().isEmpty());
        EXPECT_EQ(m_respondedor.Textos().last(), c.resultado);
    }
}

// Consultar with a key typed by the clerk names the manifest that holds it, wherever the list
// stands: in the waiting window and the result; a key no manifest holds is named by itself.
TEST_F(LinhaEscolhidaMDFe, ConsultaNomeiaQuemTemAChave)
{
    TresManifestos(4711);
    const int dono = Inteiro(u"select codmdfe from mdfe where numerodfe = 4711"_s);
    const int escolhido = Inteiro(u"select codmdfe from mdfe where numerodfe = 4713"_s);
    const QString chave(44, u'7');
    const QString outra(44, u'8');
    // The key of sevens goes to 4711 and the key of eights to 4713, the manifest kept chosen, so
    // that the holder of the typed key and the chosen manifest can differ.
    Empresa().Executa(u"insert into xmlmdfe (codmdfe, idmdfe) values (%1, '%2'), (%3, '%4')"_s.arg(dono)
                          .arg(chave)
                          .arg(escolhido)
                          .arg(outra));
    const struct
    {
        QString digitada;
        QString nome;
    } casos[] = {
        {chave, u"MDF-e nº 4711, série 1"_s},
        {outra, u"MDF-e nº 4713, série 1"_s},
        {QString(44, u'9'), u"MDF-e de chave %1"_s.arg(QString(44, u'9'))},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.digitada.toStdString());
        TFListaMDFe &tela = *m_tela;
        Escolhe(tela, escolhido);
        m_motor = {};
        m_respondedor.RespondeCampo(c.digitada);
        tela.BitBtn11->click();
        // The engine gets the code of the chosen manifest with the key as typed, while the name
        // follows the key. Typing the sevens with 4713 chosen gives the code of 4713 in the action
        // but "MDF-e nº 4711, série 1" in `nomes`.
        EXPECT_EQ(m_motor.acoes, QStringList{u"Consultar %1 %2"_s.arg(escolhido).arg(c.digitada)});
        EXPECT_EQ(m_motor.nomes, QStringList{c.nome});
        ASSERT_FALSE(m_respondedor.Textos().isEmpty());
        EXPECT_EQ(m_respondedor.Textos().last(), u"Consulta do %1:\r\nconsultado"_s.arg(c.nome));
    }
}

// A manifest is named by number and series whatever the series is; by its code only without a number.
TEST_F(LinhaEscolhidaMDFe, NomeDoManifestoPorNumeroESerie)
{
    // The series is shown as stored, so "0" and "000" are kept apart, and one made of blanks
    // counts as none. Number 0 means the manifest has no number: the code, 58 here, is used and
    // the series is left out.
    const struct
    {
        int numero;
        QString serie;
        QString nome;
    } casos[] = {
        {4711, u"1"_s, u"MDF-e nº 4711, série 1"_s},
        {4711, u"0"_s, u"MDF-e nº 4711, série 0"_s},
        {4711, u"000"_s, u"MDF-e nº 4711, série 000"_s},
        {4711, {}, u"MDF-e nº 4711"_s},
        {4711, u"  "_s, u"MDF-e nº 4711"_s},
        {0, u"1"_s, u"MDF-e código 58"_s},
        {0, {}, u"MDF-e código 58"_s},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome.toStdString());
        EXPECT_EQ(cFuncoesModuloMDFe::NomeDoManifesto(58, c.numero, c.serie), c.nome);
    }
    // As the list's question reads it, the series stored 0 and none.
    for (const QString &serie : {u"0"_s, QString()}) {
        SCOPED_TRACE(serie.toStdString());
        // A null string must become the SQL word null; put between quotes it would be stored as a
        // text. The update comes before `TresManifestos`, so the manifests made next go with this
        // series.
        Empresa().Executa(u"update modeloserie set serie = %1 where codmodeloserie = %2"_s
                              .arg(serie.isNull() ? u"null"_s : u"'%1'"_s.arg(serie))
                              .arg(m_modelo));
        const int escolhido = TresManifestos(4712);
        Escolhe(*m_tela, escolhido);
        // No justification is given; the case needs only the title of the request.
        m_respondedor.RespondeCampo(std::nullopt);
        m_tela->BitBtn15->click();
        ASSERT_FALSE(m_respondedor.PedidosCampo().isEmpty());
        const QString nome = serie.isEmpty() ? u"MDF-e nº 4713"_s : u"MDF-e nº 4713, série 0"_s;
        EXPECT_EQ(m_respondedor.PedidosCampo().last().titulo,
                  u"Cancelar o %1. Justificativa (15 a 255 caracteres)"_s.arg(nome));
        // The name read back from the stored manifest must agree with the one the list's question
        // used.
        EXPECT_EQ(cFuncoesModuloMDFe::NomeDoManifestoGravado(escolhido), nome);
    }
}

// The DAMDFE's e-mail names its manifest in the question, the waiting window and the result.
TEST_F(LinhaEscolhidaMDFe, EmailNomeiaOManifesto)
{
    const int escolhido = TresManifestos(4712);
    TFListaMDFe &tela = *m_tela;
    Escolhe(tela, escolhido);
    m_motor = {};
    m_respondedor.RespondeCampo(u"cliente@exemplo.com.br"_s);
    tela.BitBtn13->click();
    // Exactly one request is expected, so its title is the question about the destination address
    // and not a later one.
    ASSERT_EQ(m_respondedor.PedidosCampo().size(), 1);
    EXPECT_EQ(m_respondedor.PedidosCampo().first().titulo, u"DAMDFE do MDF-e nº 4713, série 1. Email de destino:"_s);
    EXPECT_EQ(m_motor.acoes, QStringList{u"EnviarEmail %1 cliente@exemplo.com.br"_s.arg(escolhido)});
    EXPECT_EQ(m_motor.nomes, QStringList{u"MDF-e nº 4713, série 1"_s});
    ASSERT_FALSE(m_respondedor.Textos().isEmpty());
    EXPECT_EQ(m_respondedor.Textos().last(), u"Email do DAMDFE do MDF-e nº 4713, série 1:\r\nenviado"_s);
}

// Another workstation acts while the clerk answers (a question, a dialog, a search): the action reads
// the manifest again under its lock, tells what changed, and nothing is freed nor sent.
TEST_F(LinhaEscolhidaMDFe, AcaoDepoisDaRespostaLeOManifestoDeNovo)
{
    const QString nome = u"MDF-e nº 4713, série 1"_s;
    // `%1` is the name the clerk saw when choosing and `%2` what the manifest is now, for instance
    // its new number, or the same name followed by its status.
    const QString mudou = u"Outra estação alterou o %1 enquanto a resposta era dada: agora ele é o %2. Nada foi "
                          u"feito; confira-o e tente de novo."_s;
    int condutor = 0;
    // `executa` plants the other workstation's write inside the clerk's answer, the moment between
    // the question and the action. `textos` is a function because some expected texts need
    // `condutor`, which gets its value only when the case runs.
    const struct
    {
        const char *acao;
        // The clerk's answer, the other workstation acting on the manifest meanwhile.
        std::function<void(TFListaMDFe &, int codmdfe)> executa;
        std::function<QStringList()> textos; // the last ones shown
        QString nfe;        // the manifest's NF-e then
    } casos[] = {
        {"Liberar documentos com uma NF-e vinculada",
         [this](TFListaMDFe &t, int cod) {
             // The hook runs while the question is open: it writes first and then answers yes. The
             // manifest had one NF-e when asked about, so the action finds two and must free
             // neither.
             m_respondedor.AoPerguntar([this, cod](const PerguntaAlerta &p) {
                 if (p.tipo == TTipoAlerta::TASimNao)
                     Empresa().Executa(u"insert into nfemdfe (codmdfe, chaveacesso) values (%1, 'b')"_s.arg(cod));
                 return p.tipo == TTipoAlerta::TASimNao;
             });
             t.LiberarDocumentos1->trigger();
         },
         [&] {
             return QStringList{u"Outra estação mudou os documentos do %1 enquanto a pergunta estava aberta: agora são "
                                u"2 NF-e e 0 CT-e. Nada foi desvinculado; confira-os e tente de novo."_s.arg(nome)};
         },
         u"2"_s},
        {"Liberar documentos do manifesto autorizado",
         [this](TFListaMDFe &t, int cod) {
             // The new row turns the manifest into an authorised one after the question was put,
             // so the status has to be checked again after the answer, not just before it.
             m_respondedor.AoPerguntar([this, cod](const PerguntaAlerta &p) {
                 if (p.tipo == TTipoAlerta::TASimNao)
                     Empresa().Executa(u"insert into xmlmdfe (codmdfe, status) values (%1, 'Autorizado')"_s.arg(cod));
                 return p.tipo == TTipoAlerta::TASimNao;
             });
             t.LiberarDocumentos1->trigger();
         },
         [&] { return QStringList{u"Só é possível liberar documentos de MDF-e em rascunho ou cancelado."_s}; },
         u"1"_s},
        {"Liberar documentos do manifesto excluído",
         [this](TFListaMDFe &t, int cod) {
             m_respondedor.AoPerguntar([this, cod](const PerguntaAlerta &p) {
                 if (p.tipo == TTipoAlerta::TASimNao)
                     Empresa().Executa(
                         u"delete from nfemdfe where codmdfe = %1; delete from mdfe where codmdfe = %1"_s.arg(cod));
                 return p.tipo == TTipoAlerta::TASimNao;
             });
             t.LiberarDocumentos1->trigger();
         },
         [&] {
             return QStringList{u"O %1 não está mais na lista: outra estação o excluiu ou o alterou. A lista foi lida "
                                u"de novo.\r\nSelecione um MDF-e."_s.arg(nome)};
         },
         u"0"_s},
        {"Transmitir renumerado na validação",
         [this](TFListaMDFe &t, int cod) {
             // A warning makes the validation window open, and that window gives the other
             // workstation its moment: the number goes from 4713 to 4720 before Transmitir is
             // clicked.
             m_motor.avisos = {u"Sem seguro"_s};
             NoModalMDFe(u"FValidacaoMDFe"_s, [this, cod](QWidget &w) {
                 Empresa().Executa(u"update mdfe set numerodfe = 4720 where codmdfe = %1"_s.arg(cod));
                 qobject_cast<TFValidacaoMDFe *>(&w)->btnTransmitir->click();
             });
             t.BitBtn9->click();
         },
         [&] { return QStringList{mudou.arg(nome, u"MDF-e nº 4720, série 1"_s)}; },
         u"1"_s},
        {"Encerrar cancelado no diálogo",
         [this](TFListaMDFe &t, int cod) {
             // The manifest is authorised before the dialog opens and cancelled while it is open,
             // so the change of status is what stops the closure.
             Empresa().Executa(u"insert into xmlmdfe (codmdfe, status) values (%1, 'Autorizado')"_s.arg(cod));
             NoModalMDFe(u"FDadosEncerramento"_s, [this, cod](QWidget &w) {
                 Empresa().Executa(u"update xmlmdfe set status = 'Cancelado' where codmdfe = %1"_s.arg(cod));
                 auto &d = *qobject_cast<TFDadosEncerramento *>(&w);
                 d.edtData->setText(u"12/03/2026 18:30:00"_s);
                 d.BtnConfirmar()->click();
             });
             t.PngBitBtn1->click();
         },
         [&] { return QStringList{mudou.arg(nome, nome + u", Cancelado"_s)}; },
         u"1"_s},
        {"Incluir condutor excluído na pesquisa",
         [this, &condutor](TFListaMDFe &t, int) {
             condutor = Inteiro(u"insert into condutormdfe (nomecondutor, cpfcondutor) values ('Carlos Lima', "
                                u"'52998224725') returning codcondutor"_s);
             NoModalMDFe(u"FPesquisaCondutorMDFE"_s, [this, &condutor](QWidget &w) {
                 // The driver goes before the search is confirmed, so the search itself notices
                 // it: first its own message, then the action's remark that no driver was
                 // selected.
                 Empresa().Executa(u"delete from condutormdfe where codcondutor = %1"_s.arg(condutor));
                 qobject_cast<TFPesquisaPadrao *>(&w)->BtnConfirmaClick();
             });
             t.AdicionarCondutor1->trigger();
         },
         [&] {
             return QStringList{u"O registro código %1 não está mais na lista: outra estação o excluiu ou o alterou. A "
                                u"lista foi lida de novo.\r\nSelecione um registro na lista."_s.arg(condutor),
                                u"Condutor não selecionado."_s};
         },
         u"1"_s},
        {"Incluir condutor excluído ao fechar a pesquisa",
         [this, &condutor](TFListaMDFe &t, int) {
             condutor = Inteiro(u"insert into condutormdfe (nomecondutor, cpfcondutor) values ('Carlos Lima', "
                                u"'52998224725') returning codcondutor"_s);
             NoModalMDFe(u"FPesquisaCondutorMDFE"_s, [this, &condutor](QWidget &w) {
                 // Here the order is reversed: the search has already accepted the driver when the
                 // row is deleted. Only a second reading by the action, after the search closes,
                 // can find it missing.
                 qobject_cast<TFPesquisaPadrao *>(&w)->BtnConfirmaClick();
                 Empresa().Executa(u"delete from condutormdfe where codcondutor = %1"_s.arg(condutor));
             });
             t.AdicionarCondutor1->trigger();
         },
         [&] {
             return QStringList{u"O condutor código %1 não está mais cadastrado: outra estação o excluiu. Nada foi "
                                u"enviado."_s.arg(condutor)};
         },
         u"1"_s},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.acao);
        const int escolhido = TresManifestos(4712);
        Escolhe(*m_tela, escolhido);
        m_motor = {};
        // Hooks are cleared before and after each case, because one left over would write for the
        // manifest code of the case that set it.
        m_respondedor.AoPerguntar({});
        c.executa(*m_tela, escolhido);
        m_respondedor.AoPerguntar({});
        const QStringList esperados = c.textos();
        ASSERT_GE(m_respondedor.Textos().size(), esperados.size());
        // Just the last texts are compared, as many as the case expects; earlier ones may belong
        // to previous cases or to steps before the answer.
        EXPECT_EQ(m_respondedor.Textos().mid(m_respondedor.Textos().size() - esperados.size()), esperados);
        // Checks and header defaults may reach the engine before the clerk answers. Any other call
        // would mean that something was sent on an outdated reading.
        for (const QString &acao : m_motor.acoes)
            EXPECT_TRUE(acao.startsWith(u"Validar"_s) || acao.startsWith(u"AjustarDefaultsHeader"_s))
                << acao.toStdString();
        EXPECT_EQ(Empresa().Valor(u"select count(*) from nfemdfe where codmdfe = %1"_s.arg(escolhido)), c.nfe);
        // The list shows the manifest as the other workstation left it.
        const QString agora = Empresa().Valor(
            u"select m.numerodfe || ' ' || coalesce(x.status, '') from mdfe m left join xmlmdfe x on x.codxmlmdfe = "
            u"(select max(codxmlmdfe) from xmlmdfe where codmdfe = m.codmdfe) where m.codmdfe = %1"_s.arg(escolhido));
        DataSet &lista = cFuncoesModuloMDFe::DM().QListaMDFe;
        // `agora` joins the number with the status of the newest `xmlmdfe` row, so a draft gives
        // "4713 " with an empty status. It is empty only when the manifest is gone, and then the
        // list must not have it either; a manifest that exists but is not listed fails in the else
        // branch.
        if (!agora.isEmpty() && lista.Locate(u"codmdfe"_s, escolhido)) {
            EXPECT_EQ(
                u"%1 %2"_s.arg(lista.FieldByName(u"numerodfe"_s).AsString(), lista.FieldByName(u"status"_s).AsString()),
                agora);
        } else {
            EXPECT_TRUE(agora.isEmpty()) << "a lista não tem o manifesto";
        }
    }
}

// Another workstation deletes the row chosen in a search: the first confirmation tells it and the
// next ones, however given, ask for a row instead of taking the one left under the cursor; a click
// makes a choice again.
TEST_F(LinhaEscolhidaMDFe, PesquisaSemEscolhaPedeUmaLinhaAQualquerConfirmacao)
{
    const QString foi = u"O registro código %1 não está mais na lista: outra estação o excluiu ou o alterou. A lista "
                        u"foi lida de novo.\r\nSelecione um registro na lista."_s;
    const QString selecione = u"Selecione um registro na lista."_s;
    const struct
    {
        const char *modo;
        std::function<void(TFPesquisaPadrao &)> confirma;
    } modos[] = {
        {"Confirmar", [](TFPesquisaPadrao &p) { p.BtnConfirma()->click(); }},
        {"Enter", [](TFPesquisaPadrao &p) { QTest::keyClick(p.DGLista(), Qt::Key_Return); }},
        {"F9", [](TFPesquisaPadrao &p) { QTest::keyClick(p.DGLista(), Qt::Key_F9); }},
    };
    // The search's three rows, the middle one chosen and deleted by another workstation (its key in
    // `apagado`, the last row's in `vizinho`); `depois` runs on the search after the clerk was asked
    // for a row.
    struct Pesquisada
    {
        // Filled in while the search is open and read by the test after it has closed.
        int apagado = 0, vizinho = 0;
        QStringList textos;
    };
    const auto naPesquisa = [this](const QString &nome, const QString &tabela, const QString &campo,
                                   const std::function<void(TFPesquisaPadrao &)> &confirma,
                                   const std::function<void(TFPesquisaPadrao &)> &depois, Pesquisada &r) {
        // The functions and names are copied because the handler runs after this call has
        // returned. `r` is taken by reference to bring the keys and texts back, so it must live
        // until the search closes.
        NoModalMDFe(nome, [=, this, &r](QWidget &w) {
            auto &pesquisa = *qobject_cast<TFPesquisaPadrao *>(&w);
            DataSet &q = *pesquisa.DSPesquisa()->GetDataSet();
            ASSERT_EQ(q.RecordCount(), 3);
            // The cursor goes to row 3 only to note the neighbour's key, then back to row 2, which
            // is the chosen one when it is deleted. `RecNo` counts from one.
            q.SetRecNo(3);
            r.vizinho = q.FieldByName(campo).AsInteger();
            q.SetRecNo(2);
            const int apagado = r.apagado = q.FieldByName(campo).AsInteger();
            // A manifest goes with its NF-e links; nothing else of the manifests is touched.
            const QString antesDaLinha =
                tabela == u"mdfe"_s ? u"delete from nfemdfe where codmdfe = %1; "_s.arg(apagado) : QString();
            Empresa().Executa(antesDaLinha + u"delete from %1 where %2 = %3"_s.arg(tabela, campo).arg(apagado));
            const qsizetype antes = m_respondedor.Textos().size();
            // The first confirmation discovers the loss and the next two must ask for a row. The
            // loop stops if the window closes, so a search that wrongly accepts a row is caught by
            // the assertion after it.
            for (int i = 0; i < 3 && pesquisa.isVisible(); ++i)
                confirma(pesquisa);
            r.textos = m_respondedor.Textos().mid(antes);
            ASSERT_TRUE(pesquisa.isVisible());
            EXPECT_EQ(pesquisa.codigo, 0);
            if (depois)
                depois(pesquisa);
        });
    };
    // The clerk clicks the row under the cursor and confirms.
    const auto clica = [](const std::function<void(TFPesquisaPadrao &)> &confirma) {
        return [confirma](TFPesquisaPadrao &p) {
            // With the middle of three rows deleted, index 0 is the former first row and index 1
            // the former third, whose key is in `vizinho`.
            p.DGLista()->setCurrentIndex(p.DGLista()->model()->index(1, 1));
            confirma(p);
        };
    };
    Empresa().Executa(u"update configuracaomdfe set ultcodmodeloseriemdfe = %1"_s.arg(m_modelo));
    for (const auto &m : modos) {
        // Each way of confirming runs twice, with the search simply left afterwards and with a row
        // clicked first, which must give the choice back.
        for (const bool escolhe : {false, true}) {
            SCOPED_TRACE(std::string(m.modo) + (escolhe ? " e clique" : ""));
            const int manifesto = TresManifestos(4730);
            Escolhe(*m_tela, manifesto);
            // The driver table was emptied by `TresManifestos`, so these are exactly the three
            // rows that `naPesquisa` requires.
            Empresa().Executa(u"insert into condutormdfe (nomecondutor, cpfcondutor) values ('Ana Souza', "
                              u"'11144477735'), ('Bruno Reis', '52998224725'), ('Carla Dias', '39053344705')"_s);
            m_motor = {};
            Pesquisada r;
            naPesquisa(u"FPesquisaCondutorMDFE"_s, u"condutormdfe"_s, u"codcondutor"_s, m.confirma,
                       escolhe ? clica(m.confirma) : std::function<void(TFPesquisaPadrao &)>{}, r);
            const qsizetype antes = m_respondedor.Textos().size();
            m_tela->AdicionarCondutor1->trigger();
            EXPECT_EQ(r.textos, (QStringList{foi.arg(r.apagado), selecione, selecione}));
            // Other engine calls may surround the inclusion, so only these are picked out. After a
            // click the driver sent must be the neighbour; without one there must be none.
            const QStringList incluidos = m_motor.acoes.filter(u"IncluirCondutor"_s);
            if (escolhe) {
                const QString vizinho = Empresa().Valor(
                    u"select nomecondutor || ' ' || cpfcondutor from condutormdfe where codcondutor = %1"_s.arg(
                        r.vizinho));
                EXPECT_EQ(incluidos, QStringList{u"IncluirCondutor %1 %2"_s.arg(manifesto).arg(vizinho)})
                    << m_respondedor.Textos().mid(antes).join(u'|').toStdString();
            } else {
                EXPECT_TRUE(incluidos.isEmpty()) << incluidos.join(u'|').toStdString();
                EXPECT_EQ(m_respondedor.Textos().mid(antes).last(), u"Condutor não selecionado."_s);
            }

            // The manifest search: the list stays on its manifest, or goes to the one clicked.
            const int primeiro = Codigos().first();
            Escolhe(*m_tela, primeiro);
            naPesquisa(u"FPesquisaMDFe"_s, u"mdfe"_s, u"codmdfe"_s, m.confirma,
                       escolhe ? clica(m.confirma) : std::function<void(TFPesquisaPadrao &)>{}, r);
            m_tela->BtnPesquisa()->click();
            // If the neighbour were the manifest already chosen, the last check could not tell a
            // list that stayed from one that moved.
            ASSERT_NE(r.vizinho, primeiro);
            EXPECT_EQ(r.textos, (QStringList{foi.arg(r.apagado), selecione, selecione}));
            EXPECT_EQ(m_tela->CodMdfeSelecionado(), escolhe ? r.vizinho : primeiro);
        }
    }
}

// After the clerk's own Excluir the list stands on the neighbour; the next action names it before
// anything leaves.
TEST_F(LinhaEscolhidaMDFe, DepoisDoExcluirAProximaAcaoNomeiaOVizinho)
{
    Manifesto(7, u"2026-03-10 10:00:00"_s);
    const int vizinho = Manifesto(8, u"2026-03-11 10:00:00"_s);
    const int ultimo = Manifesto(9, u"2026-03-12 10:00:00"_s);
    TFListaMDFe &tela = Lista(QDate(2026, 3, 1), QDate(2026, 3, 31));
    Escolhe(tela, ultimo);
    m_respondedor.Responde({true});
    tela.BtnApagarClick();
    ASSERT_EQ(Inteiro(u"select count(*) from mdfe where codmdfe = %1"_s.arg(ultimo)), 0);
    // Unlike a deletion by another workstation, the clerk's own one leaves a manifest chosen: 9
    // was the last, so the list stands on 8.
    EXPECT_EQ(Escolhido(tela), vizinho);
    m_motor = {};
    m_respondedor.RespondeCampo(u"Carga desistida pelo cliente"_s);
    tela.BitBtn15->click();
    ASSERT_FALSE(m_respondedor.PedidosCampo().isEmpty());
    // The title names number 8 before any justification is given, so the clerk can see that the
    // target has changed; the engine is then told the same name and gets that manifest's code.
    EXPECT_EQ(m_respondedor.PedidosCampo().last().titulo,
              u"Cancelar o MDF-e nº 8, série 1. Justificativa (15 a 255 caracteres)"_s);
    EXPECT_EQ(m_motor.nomes, QStringList{u"MDF-e nº 8, série 1"_s});
    EXPECT_EQ(m_motor.acoes, QStringList{u"Cancelar %1 Carga desistida pelo cliente"_s.arg(vizinho)});
}

} // namespace
