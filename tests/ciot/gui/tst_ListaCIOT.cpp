/*
 * Drives the CIOT list, its search dialog, the per-document list and the external-CIOT form
 * against a database, then compares what they show, the rows stored, the alerts raised and the
 * calls that reach a scripted provider. The fixtures empty the ciot table and create the data
 * module behind the global DMCIOT, whose QListaCIOT is both the dataset under the list's grid and
 * the cursor the tests read. Rows therefore go in before a screen is shown, since showing it is
 * what loads them. SQL run after that point plays the part of another workstation, unseen by the
 * screen until it reads again.
 */
#include "CiotTelas.h"
#include "TelaLegivel.h"
#include "ConexaoTeste.h"
#include "TestSupport.h"

#include "screens/ColunasGradeCIOT.h"
#include "screens/uInformarCiotExterno.h"
#include "screens/uListaCIOT.h"
#include "screens/uListaCiotMdfe.h"
#include "screens/uPesquisaCIOT.h"
#include "service/cFuncoesModuloCIOT.h"
#include "service/dbDMCIOT.h"

#include "DBEditC.h"
#include "DBGridC.h"
#include "DBLookupComboBoxC.h"
#include "db/DataSource.h"
#include "util/FusoHorario.h"
#include "util/Relogio.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QImage>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

// Counts the reloads of the list.
class TFListaCIOTContada : public TFListaCIOT
{
public:
    int cargas = 0;
    // Counts the call before handing it to the base class, so the tests can require one reload
    // exactly where several controls change at once.
    void IniciaLista() override
    {
        ++cargas;
        TFListaCIOT::IniciaLista();
    }
};

// Common ground of the tests: an empty ciot table, a fresh data module and helpers to insert rows
// and read the list back. The derived fixtures build on its SetUp and repeat its guard.
class ListaCIOT : public CiotTelasTeste
{
protected:
    void SetUp() override
    {
        CiotTelasTeste::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be tested here before the database is touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The tests compare whole lists of codes and row counts, so a row left by an earlier test
        // would break them.
        Executa(u"DELETE FROM ciot"_s);
        TmCIOT::CriarDM();
        ASSERT_NE(DMCIOT, nullptr);
    }
    // GoogleTest runs this even when SetUp failed or was skipped. The empty function takes away a
    // clock set by a test, so the next one does not inherit a fixed time.
    void TearDown() override
    {
        DefineRelogio({});
        delete DMCIOT;
        CiotTelasTeste::TearDown();
    }

    // Inserts one row for the test manifest and returns the codciot the database gave it. A null
    // QString is written as SQL NULL and any other text between quotes as it stands, so the
    // arguments must not contain an apostrophe. The columns not listed here, numero_ciot among
    // them, keep the table's defaults.
    int Insere(const QString &status, const QString &rota, const QString &ipef, const QString &geracao,
               const QString &tipo = u"MDFe"_s)
    {
        const auto texto = [](const QString &v) { return v.isNull() ? u"NULL"_s : u'\'' + v + u'\''; };
        // Each row its own contractor: one operation per manifest and contractor.
        return Valor(u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, ipef_usada, status, data_geracao,"
                     u" cnpjcpf_contratante) VALUES (%1, %2, %3, %4, %5, %6, '%7') RETURNING codciot"_s
                         .arg(texto(tipo))
                         .arg(m_k.codmdfe)
                         .arg(texto(rota), texto(ipef), texto(status), texto(geracao))
                         .arg(++m_contratantes, 14, 10, QChar(u'0')))
            .toInt();
    }

    // Numbers the contractors from 1 in each test, as GoogleTest builds a new fixture object per
    // test. Padded to 14 digits, the first row gets 00000000000001 and the second 00000000000002.
    int m_contratantes = 0;

    // Returns the codciot values in the order of the list, or nothing when the dataset is closed.
    // It walks the same cursor the screen uses, not a copy.
    static QList<int> Codigos()
    {
        QList<int> codigos;
        DataSet &q = DMCIOT->QListaCIOT;
        if (!q.Active())
            return codigos;
        // The current row is what the next action on the screen works on, so the walk must put the
        // cursor back where it found it.
        const int atual = q.RecNo();
        for (q.First(); !q.Eof(); q.Next())
            codigos << q.FieldByName(u"codciot"_s).AsInteger();
        q.SetRecNo(atual);
        return codigos;
    }
};

TEST_F(ListaCIOT, PeriodoEFiltros)
{
    // Takes today from the program's clock, the one the fixtures can replace, so the expected
    // month does not depend on the machine's own date.
    const QDate hoje = AgoraDoPrograma().Date();
    const QDate ini(hoje.year(), hoje.month(), 1);
    // The last day comes from stepping back from the next month, which fits months of any length:
    // 1 January plus one month is 1 February, less one day 31 January.
    const QDate fim = ini.addMonths(1).addDays(-1);
    const auto dia = [](const QDate &d, const QString &hora) { return d.toString(u"yyyy-MM-dd "_s) + hora; };
    // Half a second before midnight on the last day: an upper bound of 23:59:59 would lose this
    // row, while the expected 23:59:59.999999 keeps it.
    const int ultimoInstante = Insere(u"Gerado"_s, u"IPEF"_s, u"eFrete"_s, dia(fim, u"23:59:59.5"_s));
    // The first instant after the period. Its code is not kept because the row must not appear in
    // any of the lists below.
    Insere(u"Gerado"_s, u"IPEF"_s, u"eFrete"_s, dia(fim.addDays(1), u"00:00:00"_s));
    // A failed attempt without a generation date. It is expected in the current month but not
    // under the previous year further down.
    const int erroSemData = Insere(u"Erro"_s, u"ANTT"_s, QString(), QString());
    const int externo = Insere(u"Gerado"_s, u"Externo"_s, u""_s, dia(ini, u"00:00:00"_s), u"CTe"_s);
    const int antt = Insere(u"Cancelado"_s, u"ANTT"_s, u"ANTT"_s, dia(ini, u"12:00:00"_s));
    // 1 June of last year lies outside the current month, inside the previous year, and one day
    // after the 31 May typed as the end date near the end of the test.
    const int anoPassado = Insere(u"Encerrado"_s, u"IPEF"_s, u"Pamcard"_s, u"%1-06-01 08:00:00"_s.arg(hoje.year() - 1));

    TFListaCIOTContada tela;
    tela.Modulo = u"CIOT"_s;
    tela.show();
    EXPECT_EQ(tela.DGLista()->GetDataSource(), &DMCIOT->DSListaCIOT);
    // Filling in the initial dates and filters must not cause loads of their own: showing the
    // screen reads the list once.
    EXPECT_EQ(tela.cargas, 1);
    EXPECT_EQ(tela.dtIni()->date(), ini);
    EXPECT_EQ(tela.dtFim()->date(), fim);
    EXPECT_EQ(tela.GrupoPeriodo()->checkedId(), 0);
    // The end of the period goes to the query as text down to the microsecond, so that the whole
    // last day counts.
    EXPECT_EQ(tela.Parametros[2].valor, fim.toString(u"yyyy-MM-dd"_s) + u" 23:59:59.999999"_s);
    // The last row inserted comes first. The order does not follow the generation date:
    // ultimoInstante has the latest date of the four and still comes last.
    EXPECT_EQ(Codigos(), (QList<int>{antt, externo, erroSemData, ultimoInstante}));
    for (QPushButton *b : {tela.BtnNovo(), tela.BtnAlterar(), tela.BtnHistorico(), tela.BtnRelatorio()})
        EXPECT_TRUE(b->isHidden()) << b->objectName().toStdString();
    EXPECT_TRUE(tela.gbOrdenacao()->isHidden());
    for (QPushButton *b : {tela.BtnApagar(), tela.BtnPesquisa(), tela.btnConsultar(), tela.btnEncerrar(),
                           tela.btnCancelarCiot()})
        EXPECT_FALSE(b->isHidden()) << b->objectName().toStdString();

    // Each narrow filter is followed by the entry that lifts it, so the next combo starts from the
    // full list and its result shows that filter alone. It also makes every step a real change of
    // text, without which the combo would signal nothing and no reload would be counted.
    const struct
    {
        QComboBox *lista;
        QString item;
        QList<int> codigos;
    } filtros[] = {
        {tela.cbIpef(), u"ANTT"_s, {antt}},
        {tela.cbIpef(), u"Todas"_s, {antt, externo, erroSemData, ultimoInstante}},
        {tela.cbVia(), u"Externo"_s, {externo}},
        {tela.cbVia(), u"Todas"_s, {antt, externo, erroSemData, ultimoInstante}},
        {tela.cbStatus(), u"Erro"_s, {erroSemData}},
        {tela.cbStatus(), u"Todos"_s, {antt, externo, erroSemData, ultimoInstante}},
        {tela.cbTipoDoc(), u"CTe"_s, {externo}},
        {tela.cbTipoDoc(), u"Todos"_s, {antt, externo, erroSemData, ultimoInstante}},
    };
    for (const auto &f : filtros) {
        const int antes = tela.cargas;
        f.lista->setCurrentText(f.item);
        EXPECT_EQ(tela.cargas, antes + 1) << f.item.toStdString();
        EXPECT_EQ(Codigos(), f.codigos) << f.lista->objectName().toStdString() << " " << f.item.toStdString();
        // None of the lists above is empty, so the hint about where a CIOT comes from must stay
        // hidden.
        EXPECT_FALSE(tela.lblSemCiot()->isVisible());
    }

    // "Ano anterior": both dates change, one reload.
    const int antes = tela.cargas;
    // Button 3 is the previous year, the same number PeriodoCIOT takes. Two date fields change,
    // and reloading on each would also run the query once with a mixed period.
    tela.GrupoPeriodo()->button(3)->click();
    EXPECT_EQ(tela.cargas, antes + 1);
    EXPECT_EQ(tela.dtIni()->date(), QDate(hoje.year() - 1, 1, 1));
    EXPECT_EQ(tela.dtFim()->date(), QDate(hoje.year() - 1, 12, 31));
    EXPECT_EQ(Codigos(), QList<int>{anoPassado});
    // A date typed reloads too.
    tela.dtFim()->setDate(QDate(hoje.year() - 1, 5, 31));
    // Counted from before the click: one reload for the click and one for the typed date.
    EXPECT_EQ(tela.cargas, antes + 2);
    EXPECT_TRUE(Codigos().isEmpty());
    // Empty: the list says where a CIOT comes from.
    EXPECT_TRUE(tela.lblSemCiot()->isVisible());
    EXPECT_TRUE(tela.lblSemCiot()->text().contains(u"\"CIOT do MDF-e\""_s));
    tela.close();
}

// PeriodoCIOT takes the period's number and a reference day: 0 is that month, 1 the month before,
// 2 that year and 3 the year before. Both ends are inclusive days.
TEST_F(ListaCIOT, Periodos)
{
    // A day in January, so that the previous month also has to step back a year, to December 2025.
    const QDate d(2026, 1, 15);
    EXPECT_EQ(TFListaCIOT::PeriodoCIOT(0, d), std::make_pair(QDate(2026, 1, 1), QDate(2026, 1, 31)));
    EXPECT_EQ(TFListaCIOT::PeriodoCIOT(1, d), std::make_pair(QDate(2025, 12, 1), QDate(2025, 12, 31)));
    // Goes back from a 31st to a shorter month in a leap year: 31 March 2024 must give 1 to 29
    // February, not a range cut or shifted by the missing days.
    EXPECT_EQ(TFListaCIOT::PeriodoCIOT(1, QDate(2024, 3, 31)), std::make_pair(QDate(2024, 2, 1), QDate(2024, 2, 29)));
    EXPECT_EQ(TFListaCIOT::PeriodoCIOT(2, d), std::make_pair(QDate(2026, 1, 1), QDate(2026, 12, 31)));
    EXPECT_EQ(TFListaCIOT::PeriodoCIOT(3, d), std::make_pair(QDate(2025, 1, 1), QDate(2025, 12, 31)));
}

TEST_F(ListaCIOT, PesquisaMoveALista)
{
    // The four rows share one timestamp, so the date cannot decide their order and the last code
    // inserted is expected on top.
    const QString agora = AgoraDoPrograma().ToDateTime().toString(u"yyyy-MM-dd hh:mm:ss"_s);
    QList<int> codigos;
    for (int i = 0; i < 4; ++i)
        codigos << Insere(u"Gerado"_s, u"IPEF"_s, u"eFrete"_s, agora);
    TFListaCIOT tela;
    tela.Modulo = u"CIOT"_s;
    tela.show();
    ASSERT_EQ(Codigos().size(), 4);
    EXPECT_EQ(DMCIOT->QListaCIOT.FieldByName(u"codciot"_s).AsInteger(), codigos.last());

    // AoAbrir runs the second function, hands the dialog it opens to the first, and returns how
    // many opened. Checking that count matters: had no dialog opened, the expectations inside the
    // first function would never have run.
    int aberturas = AoAbrir<TFPesquisaCIOT>(
        [&](TFPesquisaCIOT &pesquisa) {
            EXPECT_EQ(pesquisa.windowTitle(), u"Pesquisa CIOT"_s);
            EXPECT_EQ(pesquisa.CampoCodigo, u"codciot"_s);
            EXPECT_EQ(pesquisa.Modulo, u"CIOT"_s);
            EXPECT_TRUE(pesquisa.BtnNovo()->isHidden());
            EXPECT_TRUE(pesquisa.BtnAlterar()->isHidden());
            EXPECT_TRUE(pesquisa.BtnImprimir()->isHidden());
            // Confirming takes the row under the search dataset's cursor, so Locate stands in for
            // the clerk picking it in the grid.
            ASSERT_TRUE(DMCIOT->QPesquisaCIOT.Locate(u"codciot"_s, codigos.at(1)));
            pesquisa.BtnConfirmaClick();
        },
        [&] { tela.BtnPesquisa()->click(); });
    EXPECT_EQ(aberturas, 1);
    // The choice moves the cursor of the list itself: it leaves the last code, where it stood
    // after loading, for the second one inserted.
    EXPECT_EQ(DMCIOT->QListaCIOT.FieldByName(u"codciot"_s).AsInteger(), codigos.at(1));
    int escolhido = 0;
    aberturas = AoAbrir<TFPesquisaCIOT>(
        [&](TFPesquisaCIOT &pesquisa) {
            ASSERT_TRUE(DMCIOT->QPesquisaCIOT.Locate(u"codciot"_s, codigos.at(2)));
            // Called without a control, the module's search returns the chosen code instead of
            // moving the list.
            pesquisa.BtnConfirmaClick();
        },
        [&] { escolhido = TmCIOT::Pesquisa(); });
    EXPECT_EQ(aberturas, 1);
    EXPECT_EQ(escolhido, codigos.at(2));
    tela.close();
}

// The module's data stays for the program's life; a list it held open on a connection since gone
// (another company's, or the one before a new login) opens on the main one.
TEST_F(ListaCIOT, ListaDeixadaNumaConexaoQueSeFoiAbreNaPrincipal)
{
    const int cod =
        Insere(u"Gerado"_s, u"IPEF"_s, u"eFrete"_s, AgoraDoPrograma().ToDateTime().toString(u"yyyy-MM-dd hh:mm:ss"_s));
    {
        // The inner block ends the life of this connection while the list opened on it is still
        // active, which is the state the screen must cope with.
        std::unique_ptr<Connection> antiga = ConexaoDeTeste(Empresa().Banco());
        DataSet &q = DMCIOT->QListaCIOT;
        q.SetConnection(antiga.get());
        // The query needs its parameters before Open. A period of a thousand years and the entries
        // that lift the filters make sure the one row is found.
        q.ParamByName(u"dataini"_s).SetAsString(u"2000-01-01 00:00:00"_s);
        q.ParamByName(u"datafim"_s).SetAsString(u"2999-12-31 23:59:59"_s);
        for (const QString &filtro : {u"statusfiltro"_s, u"tipodocfiltro"_s})
            q.ParamByName(filtro).SetAsString(u"Todos"_s);
        for (const QString &filtro : {u"viafiltro"_s, u"ipeffiltro"_s})
            q.ParamByName(filtro).SetAsString(u"Todas"_s);
        q.Open();
        ASSERT_EQ(Codigos(), QList<int>{cod});
    }
    // Without this the test would prove nothing: the dataset must still count itself open after
    // its connection is gone.
    ASSERT_TRUE(DMCIOT->QListaCIOT.Active());
    TFListaCIOT tela;
    tela.Modulo = u"CIOT"_s;
    const qsizetype antes = m_respondedor.Textos().size();
    tela.show();
    // Compares the new alerts as texts, so a failure shows the message the clerk would have read
    // instead of a mere count.
    EXPECT_EQ(m_respondedor.Textos().mid(antes), QStringList());
    EXPECT_EQ(DMCIOT->QListaCIOT.GetConnection(), TDM1::GetConn());
    EXPECT_EQ(Codigos(), QList<int>{cod});
}

// The CIOT grids show date-times to the minute, and a missing date as nothing.
// The titles were cut ("ócumen"): the characters the list gives a column were fewer than its title.
TEST_F(ListaCIOT, TitulosInteiros)
{
    Insere(u"Gerado"_s, u"IPEF"_s, u"eFrete"_s, AgoraDoPrograma().ToDateTime().toString(u"yyyy-MM-dd hh:mm:ss"_s));
    TFListaCIOT lista;
    lista.Modulo = u"CIOT"_s;
    lista.show();
    TFListaCiotMdfe porDocumento;
    // The document is set before FormShow, which loads the rows for it. FormShow is called
    // directly because this screen is never shown here.
    porDocumento.SetDocumento(u"MDFe"_s, m_k.codmdfe);
    porDocumento.FormShow();
    EXPECT_EQ(ColunasCortadas(*lista.DGLista(), false), QStringList());
    EXPECT_EQ(ColunasCortadas(*porDocumento.dbgLista, false), QStringList());
}

TEST_F(ListaCIOT, DatasDasGradesAteOMinuto)
{
    // Seconds other than zero prove they are dropped: 14:07:09 must appear as 14:07.
    const QDateTime geracao(AgoraDoPrograma().Date(), QTime(14, 7, 9));
    const int cod = Insere(u"Cancelado"_s, u"IPEF"_s, u"eFrete"_s, geracao.toString(u"yyyy-MM-dd hh:mm:ss"_s));
    // A cancellation at midnight must still show its time, 02/01/2026 00:00, and not the date
    // alone.
    Executa(u"UPDATE ciot SET data_cancelamento = '2026-01-02 00:00:00' WHERE codciot = %1"_s.arg(cod));
    TFListaCIOT lista;
    lista.Modulo = u"CIOT"_s;
    lista.show();
    TFListaCiotMdfe porDocumento;
    porDocumento.SetDocumento(u"MDFe"_s, m_k.codmdfe);
    porDocumento.FormShow();
    const struct
    {
        const char *nome;
        TDBGridC *grade;
    } grades[] = {{"lista", lista.DGLista()}, {"por_documento", porDocumento.dbgLista}};
    // The closing date was never set, so its cell must be empty text.
    const QMap<QString, QString> esperados{{u"data_geracao"_s, geracao.toString(u"dd/MM/yyyy hh:mm"_s)},
                                           {u"data_cancelamento"_s, u"02/01/2026 00:00"_s},
                                           {u"data_encerramento"_s, QString()}};
    for (const auto &g : grades) {
        SCOPED_TRACE(g.nome);
        const auto *datas = dynamic_cast<const TDatasGradeCIOT *>(g.grade->itemDelegate());
        ASSERT_NE(datas, nullptr);
        ASSERT_EQ(g.grade->model()->rowCount(), 1);
        for (auto it = esperados.cbegin(); it != esperados.cend(); ++it) {
            // Finds the column by field name, since the two grids need not place it alike.
            // IndiceDaColuna turns the model's column number into the index within Colunas(). The
            // -1 survives when no column has that field, and the assertion below then stops the
            // test before an invalid index is used.
            int coluna = -1;
            for (int c = 0; c < g.grade->model()->columnCount(); ++c)
                if (g.grade->Modelo()->Colunas()[std::size_t(g.grade->Modelo()->IndiceDaColuna(c))].FieldName
                    == it.key())
                    coluna = c;
            ASSERT_GE(coluna, 0) << it.key().toStdString();
            EXPECT_EQ(datas->Texto(g.grade->model()->index(0, coluna)), it.value()) << it.key().toStdString();
        }
        // Other cells keep the grid's own text.
        EXPECT_EQ(datas->Texto(g.grade->model()->index(0, 0)), QString::number(cod));
    }
}

// The row the clerk chose in the list stays the target of the next action across every reload;
// where it went, none is taken for it.
class LinhaEscolhidaListaCIOT : public ListaCIOT
{
protected:
    void SetUp() override
    {
        ListaCIOT::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The digits and colons of the time are not format letters, so they pass through unchanged
        // and the result is today at 08:00:00.
        const QString hoje = AgoraDoPrograma().Date().toString(u"yyyy-MM-dd 08:00:00"_s);
        // Inserted first, this row comes last in the list, far from the top row where a careless
        // reload would land. The order shown is 333333333333, 222222222222, 111111111111.
        m_efrete = Numerada(Insere(u"Gerado"_s, u"IPEF"_s, u"eFrete"_s, hoje), u"111111111111"_s);
        Numerada(Insere(u"Gerado"_s, u"ANTT"_s, u"ANTT"_s, hoje), u"222222222222"_s);
        m_primeira = Numerada(Insere(u"Gerado"_s, u"ANTT"_s, u"ANTT"_s, hoje), u"333333333333"_s);
        // The text the scripted provider returns, which the tests look for in the outcome alert.
        TProvedorRoteiroCiot::s_resposta.Mensagem = u"Resposta do provedor"_s;
    }
    // Gives the row its number straight in the database and returns the same code, so that it can
    // wrap Insere.
    int Numerada(int cod, const QString &numero)
    {
        Executa(u"UPDATE ciot SET numero_ciot = '%1' WHERE codciot = %2"_s.arg(numero).arg(cod));
        return cod;
    }
    // Picks a row through the grid, as a click would. The position in Codigos() serves as the
    // grid's row, so both must be in the same order. A failed assertion here leaves only this
    // helper, which is why the tests check Escolhida right after it.
    static void Escolhe(TFListaCIOT &tela, int cod)
    {
        const QList<int> codigos = Codigos();
        ASSERT_TRUE(codigos.contains(cod));
        tela.DGLista()->setCurrentIndex(tela.DGLista()->model()->index(int(codigos.indexOf(cod)), 1));
    }
    // The chosen row, 0 when none; the grid shows the same.
    static int Escolhida(TFListaCIOT &tela) { return CiotEscolhido(DMCIOT->QListaCIOT, *tela.DGLista()); }

    int m_efrete = 0;
    int m_primeira = 0;
};

TEST_F(LinhaEscolhidaListaCIOT, CadaAcaoMantemALinhaEscolhida)
{
    // Five ways the list gets read again. For Excluir no answer is prepared, so the deletion is
    // not confirmed and the row is still there to be closed afterwards.
    const struct
    {
        const char *acao;
        std::function<void(TFListaCIOT &)> executa;
    } casos[] = {
        {"Consultar", [](TFListaCIOT &t) { t.btnConsultarClick(); }},
        {"Encerrar", [](TFListaCIOT &t) { t.btnEncerrarClick(); }},
        {"Cancelar",
         [this](TFListaCIOT &t) {
             // The justification has to be ready before the action, because the screen asks for it
             // while the action is running.
             m_respondedor.RespondeCampo(u"Carga desistida"_s);
             t.btnCancelarCiotClick();
         }},
        {"Excluir", [](TFListaCIOT &t) { t.BtnApagarClick(); }},
        {"Filtro", [](TFListaCIOT &t) { t.AplicaFiltros(); }},
    };
    const QString nome = u"CIOT 111111111111 (IPEF eFrete)"_s;
    const auto corre = [&](const auto &c) {
        SCOPED_TRACE(c.acao);
        // Removes the row the previous case added, otherwise m_primeira would no longer be on top
        // when the next screen opens.
        Executa(u"DELETE FROM ciot WHERE numero_ciot = '555555555555'"_s);
        // Closing the shared dataset keeps the row chosen in the previous case from carrying over
        // to the new screen, which must start on the first one.
        DMCIOT->QListaCIOT.Close();
        TFListaCIOT tela;
        tela.Modulo = u"CIOT"_s;
        tela.show();
        ASSERT_EQ(Escolhida(tela), m_primeira);
        Escolhe(tela, m_efrete);
        ASSERT_EQ(Escolhida(tela), m_efrete);
        // Another workstation records a CIOT meanwhile: it comes first.
        Numerada(Insere(u"Gerado"_s, u"ANTT"_s, u"ANTT"_s, AgoraDoPrograma().Date().toString(u"yyyy-MM-dd 09:00:00"_s)),
                 u"555555555555"_s);
        c.executa(tela);
        // In the first case the chosen row moves from index 2 to index 3 because of the new row on
        // top. Restoring the position instead of the code would land on 222222222222.
        EXPECT_EQ(Escolhida(tela), m_efrete);

        // Closing it names it before it leaves and with its outcome.
        TProvedorRoteiroCiot::s_chamadas.clear();
        // Marks how many alerts exist so far, so that only those of the closing are compared. The
        // provider's calls were cleared for the same reason: the action before may have made one
        // itself.
        const qsizetype antes = m_respondedor.Alertas().size();
        tela.btnEncerrarClick();
        EXPECT_EQ(TProvedorRoteiroCiot::s_chamadas, QStringList{u"Encerrar 111111111111"_s});
        EXPECT_EQ(m_respondedor.Textos().mid(antes),
                  QStringList{u"Encerramento do %1:\r\nResposta do provedor"_s.arg(nome)});
        EXPECT_EQ(Escolhida(tela), m_efrete);
    };
    for (const auto &c : casos)
        corre(c);
    ASSERT_FALSE(m_respondedor.PedidosCampo().isEmpty());
    // The request for the justification names the CIOT too, so the clerk knows which one is about
    // to be cancelled.
    EXPECT_EQ(m_respondedor.PedidosCampo().last().titulo, u"Justificativa do cancelamento do %1:"_s.arg(nome));
}

TEST_F(LinhaEscolhidaListaCIOT, LinhaQueSumiuNaoPassaAOutra)
{
    TFListaCIOT tela;
    tela.Modulo = u"CIOT"_s;
    tela.show();
    Escolhe(tela, m_efrete);
    ASSERT_EQ(Escolhida(tela), m_efrete);
    // Deleted behind the screen's back. The reload that follows finds no row with the chosen code.
    Executa(u"DELETE FROM ciot WHERE codciot = %1"_s.arg(m_efrete));
    tela.AplicaFiltros();
    // No neighbour inherits the choice: 0 means that nothing is selected, though the list still
    // has two rows.
    EXPECT_EQ(Escolhida(tela), 0);
    TProvedorRoteiroCiot::s_chamadas.clear();
    const qsizetype antes = m_respondedor.Alertas().size();
    tela.btnEncerrarClick();
    tela.btnCancelarCiotClick();
    tela.btnConsultarClick();
    // One message for each of the three buttons. The checks after it show that they stopped before
    // calling the provider or asking for a justification.
    EXPECT_EQ(m_respondedor.Textos().mid(antes), QStringList(3, u"Selecione um CIOT na lista."_s));
    EXPECT_TRUE(TProvedorRoteiroCiot::s_chamadas.isEmpty());
    EXPECT_TRUE(m_respondedor.PedidosCampo().isEmpty());

    // The screen is not stuck in that state: picking another row makes the actions work again, on
    // that row's number.
    Escolhe(tela, m_primeira);
    tela.btnEncerrarClick();
    EXPECT_EQ(TProvedorRoteiroCiot::s_chamadas, QStringList{u"Encerrar 333333333333"_s});
}

// Another workstation deletes the chosen CIOT, or gives the chosen attempt its number, while the
// list still shows the row as it was: each action reads it again. Gone, the clerk reads which one
// went and nothing reaches the provider; numbered, the action goes to that number and names it.
TEST_F(LinhaEscolhidaListaCIOT, OutraEstacaoExcluiuOuNumerouOCiotEscolhido)
{
    // The message names the CIOT as the list last showed it, since the row can no longer be read
    // from the database.
    const QString foi = u"O CIOT 111111111111 (IPEF eFrete) não está mais na lista: outra estação o excluiu ou o "
                        "alterou. A lista foi lida de novo.\r\nSelecione um CIOT na lista."_s;
    // Pairs each action with the call the provider should receive, %1 standing for the number.
    // Excluir has none, and its empty text makes the loop skip the second half.
    const struct
    {
        const char *acao;
        std::function<void(TFListaCIOT &)> executa;
        QString chamada; // of the number given meanwhile
    } acoes[] = {
        {"Encerrar", [](TFListaCIOT &t) { t.btnEncerrarClick(); }, u"Encerrar %1"_s},
        {"Cancelar",
         [this](TFListaCIOT &t) {
             m_respondedor.RespondeCampo(u"Carga desistida"_s);
             t.btnCancelarCiotClick();
         },
         u"Cancelar %1 Carga desistida"_s},
        {"Consultar", [](TFListaCIOT &t) { t.btnConsultarClick(); }, u"Consultar %1"_s},
        {"Excluir",
         [this](TFListaCIOT &t) {
             // Confirmation is prepared, so a question asked before the row is read again would
             // show up as an additional alert.
             m_respondedor.Responde({true});
             t.BtnApagarClick();
         },
         {}},
    };
    const QString hoje = AgoraDoPrograma().Date().toString(u"yyyy-MM-dd 10:00:00"_s);
    // Raised before each use, so the actions get 900000000001, 900000000002 and 900000000003 and
    // no number repeats.
    qint64 numero = 900000000000;
    for (const auto &a : acoes) {
        SCOPED_TRACE(a.acao);
        // Clears the row left by SetUp in the first round; in the later ones it is already gone. A
        // new row with the same number follows, so the expected message is the same for every
        // action.
        Executa(u"DELETE FROM ciot WHERE codciot = %1"_s.arg(m_efrete));
        m_efrete = Numerada(Insere(u"Gerado"_s, u"IPEF"_s, u"eFrete"_s, hoje), u"111111111111"_s);
        DMCIOT->QListaCIOT.Close();
        TFListaCIOT tela;
        tela.Modulo = u"CIOT"_s;
        tela.show();
        Escolhe(tela, m_efrete);
        ASSERT_EQ(Escolhida(tela), m_efrete);
        // Falls between the choice and the action, with no reload, so the screen still shows the
        // row when the button is pressed.
        Executa(u"DELETE FROM ciot WHERE codciot = %1"_s.arg(m_efrete));
        TProvedorRoteiroCiot::s_chamadas.clear();
        // Cancelling must notice the loss before it asks for a justification, so the number of
        // requests may not grow.
        const qsizetype pedidos = m_respondedor.PedidosCampo().size();
        qsizetype antes = m_respondedor.Alertas().size();
        a.executa(tela);
        EXPECT_EQ(m_respondedor.Textos().mid(antes), QStringList{foi});
        EXPECT_TRUE(TProvedorRoteiroCiot::s_chamadas.isEmpty());
        EXPECT_EQ(Escolhida(tela), 0);
        EXPECT_EQ(m_respondedor.PedidosCampo().size(), pedidos);
        if (a.chamada.isEmpty())
            continue;

        // An attempt without a number, numbered by another workstation after the list read it.
        const int tentativa = Insere(u"Erro"_s, u"IPEF"_s, u"eFrete"_s, hoje);
        tela.AplicaFiltros();
        Escolhe(tela, tentativa);
        ASSERT_EQ(Escolhida(tela), tentativa);
        const QString n = QString::number(++numero);
        Numerada(tentativa, n);
        Executa(u"UPDATE ciot SET status = 'Gerado' WHERE codciot = %1"_s.arg(tentativa));
        antes = m_respondedor.Alertas().size();
        a.executa(tela);
        // The call carries the number written meanwhile: for Cancelar it is "Cancelar 900000000002
        // Carga desistida". The first half made no call, so exactly one is expected.
        EXPECT_EQ(TProvedorRoteiroCiot::s_chamadas, QStringList{a.chamada.arg(n)});
        const QStringList textos = m_respondedor.Textos().mid(antes);
        ASSERT_FALSE(textos.isEmpty());
        // Consultar is left out because the wording checked here, with the number followed by a
        // colon, is not required of its answer.
        if (QString::fromUtf8(a.acao) != u"Consultar"_s) {
            EXPECT_TRUE(textos.last().contains(u"do CIOT %1 (IPEF eFrete):"_s.arg(n))) << textos.last().toStdString();
        }
        EXPECT_EQ(Escolhida(tela), tentativa);
        // Takes the attempt away so the next round starts from the same rows.
        Executa(u"DELETE FROM ciot WHERE codciot = %1"_s.arg(tentativa));
    }
}

// The external-CIOT screen as the per-document list opens it.
class InformarCiotExterno : public ListaCIOT
{
protected:
    void SetUp() override
    {
        ListaCIOT::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Noon on the clock of the company's state (Brasília's), whatever the machine's zone.
        DefineRelogio([] { return QDateTime(QDate(2026, 5, 10), QTime(12, 0), QTimeZone("America/Sao_Paulo")); });
    }

    // Fills the screen, confirms it, and returns the alerts shown.
    QStringList Confirma(TFInformarCiotExterno &tela, const QString &numero, const QString &cnpj,
                         const QString &data)
    {
        tela.edtNumero->setText(numero);
        tela.edtCnpjCpf->setText(cnpj);
        tela.edtDataGeracao->setText(data);
        const qsizetype antes = m_respondedor.Alertas().size();
        tela.btnConfirmarClick();
        return m_respondedor.Textos().mid(antes);
    }
};

TEST_F(InformarCiotExterno, Verificacoes)
{
    TFInformarCiotExterno tela;
    tela.SetDocumento(u"MDFe"_s, m_k.codmdfe);
    tela.show();
    // The form proposes the current time of the program's clock, here the fixed noon.
    EXPECT_EQ(tela.edtDataGeracao->text(), u"10/05/2026 12:00"_s);
    EXPECT_EQ(tela.lblTitulo->text(), u"Informar CIOT externo  -  MDFe %1"_s.arg(m_k.codmdfe));
    // Opened directly, the form has no contractor to suggest. That comes when
    // TmCIOT::InformarCiotExterno opens it, as a later test shows.
    EXPECT_TRUE(tela.lblNomeContratante->text().isEmpty());

    const QString doze = u"Número do CIOT inválido. Deve conter 12 dígitos numéricos."_s;
    const QString cnpj = u"CNPJ/CPF do responsável inválido (use 11 ou 14 dígitos)."_s;
    const QString data = u"Data de geração inválida. Use formato dd/mm/aaaa hh:mm."_s;
    const QString futuro = u"Data de geração não pode estar no futuro."_s;
    // Each case has one bad field and expects the message for it and the focus there. Twelve
    // characters are not enough for the number: a dot, a space or a letter among them is refused.
    // For the date the limit is one day ahead of the clock, so with noon on 10 May, 12:01 on 11
    // May is already in the future.
    const struct
    {
        QString numero, cnpj, data, mensagem;
        QLineEdit *foco;
    } casos[] = {
        {u"   "_s, {}, u"10/05/2026 10:00"_s, u"Informe o número do CIOT."_s, tela.edtNumero},
        {u"12345678901"_s, {}, u"10/05/2026 10:00"_s, doze, tela.edtNumero},
        {u"1234567890.1"_s, {}, u"10/05/2026 10:00"_s, doze, tela.edtNumero},
        {u"123456 78901"_s, {}, u"10/05/2026 10:00"_s, doze, tela.edtNumero},
        {u"12345678901A"_s, {}, u"10/05/2026 10:00"_s, doze, tela.edtNumero},
        {u"123456789012"_s, u"1234567890"_s, u"10/05/2026 10:00"_s, cnpj, tela.edtCnpjCpf},
        {u"123456789012"_s, u"123456789012"_s, u"10/05/2026 10:00"_s, cnpj, tela.edtCnpjCpf},
        {u"123456789012"_s, {}, QString(), data, tela.edtDataGeracao},
        {u"123456789012"_s, {}, u"31/02/2026 10:00"_s, data, tela.edtDataGeracao},
        {u"123456789012"_s, {}, u"10/05/2026 25:00"_s, data, tela.edtDataGeracao},
        {u"123456789012"_s, {}, u"11/05/2026 12:01"_s, futuro, tela.edtDataGeracao},
    };
    for (const auto &c : casos) {
        EXPECT_EQ(Confirma(tela, c.numero, c.cnpj, c.data), QStringList{c.mensagem}) << c.numero.toStdString();
        EXPECT_EQ(tela.focusWidget(), c.foco) << c.numero.toStdString();
        // A result of 0 shows that a refused confirmation did not accept the dialog.
        EXPECT_EQ(tela.result(), 0);
    }
    // None of the refused attempts may have left a row behind.
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot"_s), u"0"_s);

    // A day ahead less a minute, a CPF typed with its punctuation.
    tela.cbIpef->setCurrentText(u" Repom "_s);
    // The spaces around the protocol and the provider must not reach the table, as the stored row
    // shows.
    tela.edtProtocolo->setText(u" P-77 "_s);
    EXPECT_EQ(Confirma(tela, u"123456789012"_s, u"123.456.789-09"_s, u"11/05/2026 11:59"_s),
              QStringList{u"CIOT externo registrado com sucesso."_s});
    EXPECT_EQ(tela.result(), QDialog::Accepted);
    // Reads the row as one text to compare it at once. PostgreSQL's concat_ws leaves out NULLs, so
    // a column left NULL would drop its field and fail the comparison. The CPF is stored as digits
    // only, in both the responsible party and the contractor, and the last item is "t" when there
    // is no cancellation date and no request payload.
    EXPECT_EQ(Valor(u"SELECT concat_ws('|', tipo_documento, cod_documento, rota_usada, ipef_usada, numero_ciot, "
                    u"protocolo, cnpjcpf_responsavel, cnpjcpf_contratante, status, mensagem_retorno, "
                    u"to_char(data_geracao, 'YYYY-MM-DD HH24:MI'), to_char(datacadastro, 'YYYY-MM-DD HH24:MI'), "
                    u"data_cancelamento IS NULL AND coalesce(request_payload, '') = '') FROM ciot"_s),
              u"MDFe|%1|Externo|Repom|123456789012|P-77|12345678909|12345678909|Gerado|CIOT informado manualmente "
              u"(gerado em sistema externo).|2026-05-11 11:59|2026-05-10 12:00|t"_s.arg(m_k.codmdfe));
}

// A stored contractor name written as HTML shows as the text it is: no picture is loaded or drawn.
TEST_F(InformarCiotExterno, NomeGuardadoComoHtmlApareceComoTexto)
{
    DefineRelogio({});
    // A plain green that the form is not expected to use, so a single pixel of it in the label
    // means the picture was loaded.
    QImage verde(24, 24, QImage::Format_RGB32);
    verde.fill(QColor(0, 200, 0));
    // A short path, as the stored name holds 65 characters.
    const QString figura = QDir::temp().filePath(u"pv%1.png"_s.arg(QCoreApplication::applicationPid()));
    // The picture must really exist: with a missing file nothing green could be drawn and the test
    // would pass for the wrong reason.
    ASSERT_TRUE(verde.save(figura));
    // Removes the file on any way out, including a failed assertion.
    const auto apaga = qScopeGuard([&figura] { QFile::remove(figura); });
    const QString nome = u"<img src=\"%1\" width=60><b>ACME</b> & Cia"_s.arg(figura);
    // Fails early when the temporary folder's path makes the name longer than the column holds.
    ASSERT_LE(nome.size(), 65);
    // Without a WHERE, whichever contractor the form suggests has this name. Doubling the
    // apostrophes keeps the SQL literal whole if the path contains one.
    Executa(u"UPDATE contratante SET razaosocialnome = '%1'"_s.arg(QString(nome).replace(u'\'', u"''"_s)));
    const int aberturas = AoAbrir<TFInformarCiotExterno>(
        [&](TFInformarCiotExterno &tela) {
            EXPECT_EQ(tela.lblNomeContratante->textFormat(), Qt::PlainText);
            EXPECT_EQ(tela.lblTitulo->textFormat(), Qt::PlainText);
            EXPECT_EQ(tela.lblNomeContratante->text(), u"Contratante: "_s + nome);
            // Draws the label into an image and looks for the exact green, stopping at the first
            // match.
            const QImage imagem = tela.lblNomeContratante->grab().toImage();
            bool verdeDesenhado = false;
            for (int y = 0; y < imagem.height() && !verdeDesenhado; ++y)
                for (int x = 0; x < imagem.width() && !verdeDesenhado; ++x)
                    verdeDesenhado = imagem.pixelColor(x, y) == QColor(0, 200, 0);
            EXPECT_FALSE(verdeDesenhado);
            // The whole text is laid out as one line of characters.
            EXPECT_GT(tela.lblNomeContratante->sizeHint().width(),
                      tela.lblNomeContratante->fontMetrics().horizontalAdvance(u"img src="_s + figura));
            // Leaving by reject makes the module report false, which the opening call expects.
            tela.reject();
        },
        [&] { EXPECT_FALSE(TmCIOT::InformarCiotExterno(u"MDFe"_s, m_k.codmdfe)); });
    EXPECT_EQ(aberturas, 1);
}

TEST_F(InformarCiotExterno, PeloModuloComContratanteSugeridoEListadoComoExterno)
{
    DefineRelogio({});
    int aberturas = AoAbrir<TFInformarCiotExterno>(
        [&](TFInformarCiotExterno &tela) {
            // Opened through the module, the form already holds the contractor of the manifest,
            // which the confirmation below uses without typing it.
            EXPECT_EQ(tela.edtCnpjCpf->text(), u"11222333000181"_s);
            EXPECT_EQ(tela.lblNomeContratante->text(), u"Contratante: CONTRATANTE EXEMPLO SA"_s);
            tela.edtNumero->setText(u"987654321098"_s);
            tela.cbIpef->setCurrentText(u"Pamcard"_s);
            tela.btnConfirmarClick();
        },
        [&] { EXPECT_TRUE(TmCIOT::InformarCiotExterno(u"MDFe"_s, m_k.codmdfe)); });
    EXPECT_EQ(aberturas, 1);

    // Listed under "Externo" with the provider typed; Excluir gives the external warning.
    TFListaCIOT lista;
    lista.Modulo = u"CIOT"_s;
    lista.show();
    lista.cbVia()->setCurrentText(u"Externo"_s);
    ASSERT_EQ(Codigos().size(), 1);
    EXPECT_EQ(DMCIOT->QListaCIOT.FieldByName(u"ipef_usada"_s).AsString(), u"Pamcard"_s);
    EXPECT_EQ(DMCIOT->QListaCIOT.FieldByName(u"cnpjcpf_responsavel"_s).AsString(), u"11222333000181"_s);
    const qsizetype antes = m_respondedor.Alertas().size();
    // The warning is a question, and no answer was prepared for it. It counts as a refusal, so the
    // row is still there afterwards.
    lista.BtnApagar()->click();
    ASSERT_EQ(m_respondedor.Alertas().size(), antes + 1);
    EXPECT_TRUE(m_respondedor.Alertas().last().texto.startsWith(
        u"Este CIOT foi registrado como EXTERNO (gerado em outro sistema)."_s));
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot"_s), u"1"_s); // answered "Não"

    // With an active CIOT for the only contractor, the pre-check blocks before the screen.
    aberturas = AoAbrir<TFInformarCiotExterno>([](TFInformarCiotExterno &tela) { tela.reject(); },
                                               [&] { EXPECT_FALSE(TmCIOT::InformarCiotExterno(u"MDFe"_s, m_k.codmdfe)); });
    EXPECT_EQ(aberturas, 0);
    EXPECT_TRUE(m_respondedor.Textos().last().startsWith(u"Todos os 1 contratante(s) deste MDF-e já possuem CIOT ativo"_s));
    // Zero means no document was chosen: the call is refused with a message before any form opens.
    EXPECT_FALSE(TmCIOT::InformarCiotExterno(u"MDFe"_s, 0));
    EXPECT_EQ(m_respondedor.Textos().last(), u"Selecione um MDF-e."_s);
    lista.close();
}
} // namespace

namespace {
TEST_F(ListaCIOT, ListaDeConsultaEPesquisaNumaEdicao)
{
    const QString agora = AgoraDoPrograma().ToDateTime().toString(u"yyyy-MM-dd hh:mm:ss"_s);
    const int a = Insere(u"Gerado"_s, u"IPEF"_s, u"eFrete"_s, agora);
    const int b = Insere(u"Erro"_s, u"ANTT"_s, u"ANTT"_s, agora);
    Executa(u"UPDATE ciot SET numero_ciot = '222222222222' WHERE codciot = %1"_s.arg(a));
    Executa(u"UPDATE ciot SET numero_ciot = '111111111111' WHERE codciot = %1"_s.arg(b));

    TDBLookupComboBoxC combo;
    // Ties the combo to the lookup dataset and opens it, with the number as the text shown and the
    // code as the key.
    TmCIOT::Lista(combo);
    EXPECT_EQ(combo.ListSource(), &DMCIOT->DSListaLoockupCIOT);
    EXPECT_EQ(combo.ListField(), u"numero_ciot"_s);
    EXPECT_EQ(combo.KeyField(), u"codciot"_s);
    ASSERT_TRUE(DMCIOT->QListaLoockupCIOT.Active());
    DMCIOT->QListaLoockupCIOT.First();
    EXPECT_EQ(DMCIOT->QListaLoockupCIOT.FieldByName(u"codciot"_s).AsInteger(), b); // by number
    Executa(u"DELETE FROM ciot WHERE codciot = %1"_s.arg(b));
    // The dataset is already open at this point, so the call has to read it again to lose the
    // deleted row.
    TmCIOT::Lista(combo); // refreshed
    EXPECT_EQ(DMCIOT->QListaLoockupCIOT.RecordCount(), 1);

    QLineEdit edit;
    // With an edit and a field name, the search starts on that field and writes its value from the
    // chosen row into the edit.
    int aberturas = AoAbrir<TFPesquisaCIOT>(
        [&](TFPesquisaCIOT &pesquisa) {
            EXPECT_EQ(pesquisa.Campo, u"numero_ciot"_s);
            ASSERT_TRUE(DMCIOT->QPesquisaCIOT.Locate(u"codciot"_s, a));
            pesquisa.BtnConfirmaClick();
        },
        [&] { TmCIOT::Pesquisa(edit, u"numero_ciot"_s); });
    EXPECT_EQ(aberturas, 1);
    EXPECT_EQ(edit.text(), u"222222222222"_s);
    EXPECT_TRUE(m_respondedor.Alertas().isEmpty()) << m_respondedor.Textos().join(u" / "_s).toStdString();
}
} // namespace

namespace {
TEST_F(ListaCIOT, PesquisaNumCampoSoDeLeituraNaoAbreATela)
{
    const int a = Insere(u"Gerado"_s, u"IPEF"_s, u"eFrete"_s, AgoraDoPrograma().ToDateTime().toString(u"yyyy-MM-dd hh:mm:ss"_s));
    DataSet registro(&Empresa().Conexao());
    registro.SetSQL(u"select codciot, numero_ciot from ciot"_s);
    // The options are set before Open, so both fields are read-only from the moment the controls
    // are bound to them.
    registro.FieldOptions(u"codciot"_s).readOnly = true;
    registro.FieldOptions(u"numero_ciot"_s).readOnly = true;
    registro.Open();
    DataSource fonte;
    fonte.SetDataSet(&registro);
    TDBLookupComboBoxC combo;
    combo.SetDataSource(&fonte);
    combo.SetDataField(u"codciot"_s);
    TDBEditC edit;
    edit.SetDataSource(&fonte);
    edit.SetDataField(u"numero_ciot"_s);
    // Closes the dialog should it open, so that a failure ends in a wrong count. The expected
    // number of openings is 0, as the choice could not be written to either field.
    const auto fecha = [](TFPesquisaCIOT &pesquisa) { pesquisa.reject(); };
    EXPECT_EQ(AoAbrir<TFPesquisaCIOT>(fecha, [&] { TmCIOT::Pesquisa(combo); }), 0);
    EXPECT_EQ(AoAbrir<TFPesquisaCIOT>(fecha, [&] { TmCIOT::Pesquisa(edit, u"numero_ciot"_s); }), 0);

    // A combo without a data field takes the choice.
    TDBLookupComboBoxC livre;
    TmCIOT::Lista(livre);
    EXPECT_EQ(AoAbrir<TFPesquisaCIOT>(
                  [&](TFPesquisaCIOT &pesquisa) {
                      ASSERT_TRUE(DMCIOT->QPesquisaCIOT.Locate(u"codciot"_s, a));
                      pesquisa.BtnConfirmaClick();
                  },
                  [&] { TmCIOT::Pesquisa(livre); }),
              1);
    // The combo has only its list, no field of a record behind it, so the chosen code stays in the
    // control itself.
    EXPECT_EQ(livre.KeyValue().toInt(), a);
    // Detaches the record while the source and the controls bound to it still exist, before the
    // locals are destroyed in reverse order.
    fonte.SetDataSet(nullptr);
}
} // namespace
