/*
 * Exercises, against a real database, the dialog that links CT-e to a manifest and the list that
 * shows and deletes those links. SetUp opens the manifest header in the shared data module and
 * shows the list in a panel; NoDialogo then clicks "Novo" and runs the test's lambda while the
 * dialog is up. Inside it a test filters, ticks rows in QCTE and confirms, and afterwards reads
 * ctemdfe and the manifest's totals back from the database. The data modules are shared, so the
 * order in SetUp and TearDown matters. Helpers such as Liga write straight to the tables, so open
 * data sets do not see their rows until they are reloaded.
 */
#include "FilhosMDFeTeste.h"

#include "UCadastroMDFe.h"
#include "cFuncoesModuloCTE_MDFE.h"
#include "cFuncoesModuloMDFe.h"
#include "dbDMMDFe.h"
#include "uFiltroDocumentosMDFe.h"

#include "DBGridC.h"
#include "util/uLogErro.h"

#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
class CTeMDFeTest : public FilhosMDFeTest
{
protected:
    void SetUp() override
    {
        FilhosMDFeTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        Usa(CTes());
        // The default city for CTe and Liga; m_mg serves for the one CT-e that belongs to another
        // state.
        m_sp = Cidade(u"Campinas"_s, u"SP"_s);
        m_mg = Cidade(u"Uberaba"_s, u"MG"_s);
        // Written before TabMDFe is reopened, so that the open header carries the state. The offer
        // follows the header's field in memory: the first test changes it there without posting
        // and gets another offer.
        Empresa().Executa(u"update mdfe set localdedescarregamento = 'SP' where codmdfe = %1"_s.arg(CodMDFe));
        DataSet &tab = cFuncoesModuloMDFe::DM().TabMDFe;
        tab.Close();
        tab.ParamByName(u"codmdfe"_s).SetAsInteger(CodMDFe);
        tab.Open();
        m_painel = std::make_unique<QWidget>();
        m_painel->show();
        CTes().ChamaLista(*m_painel, CodMDFe, &cFuncoesModuloMDFe::DM().DSTabMDFe);
    }
    void TearDown() override
    {
        // The list goes before the panel it was shown in, and both go before the manifest's data
        // module, whose data source the list was given.
        CTes().LiberaLista();
        m_painel.reset();
        cFuncoesModuloMDFe::LiberaDM();
        FilhosMDFeTest::TearDown();
    }
    static TModuloFilho &CTes() { return cFuncoesModuloCTE_MDFE::Modulo(); }
    static DataSet &QCTE() { return static_cast<TDMCTE_MDFE &>(CTes().DM()).QCTE; }
    static DataSet &TabMDFe() { return cFuncoesModuloMDFe::DM().TabMDFe; }

    int Cidade(const QString &nome, const QString &uf)
    {
        return Inteiro(u"insert into cidade (nomecidade, uf) values ('%1', '%2') returning codcidade"_s.arg(nome, uf));
    }
    // A CT-e with its XML-status row; the key is its number padded to 44 digits.
    int CTe(int numero, const QString &emissao = u"2026-03-04 10:00:00"_s, double valor = 100, int cidade = 0,
            const QString &status = u"Transmitida"_s)
    {
        const int cte = Inteiro(u"insert into cte (numerocte, datahoraemissao, valordacarga, codcidadefimprestacao) "
                                "values (%1, '%2', %3, %4) returning codcte"_s.arg(numero)
                                    .arg(emissao)
                                    .arg(valor)
                                    .arg(cidade ? cidade : m_sp));
        // lpad fills on the left with threes: number 21 gives 42 threes followed by "21". Tests
        // rebuild the same key with rightJustified.
        Empresa().Executa(
            u"insert into xmlcte (codcte, status, chaveacesso) values (%1, '%2', lpad('%3', 44, '3'))"_s.arg(cte)
                .arg(status)
                .arg(numero));
        return cte;
    }
    int Manifesto(const QString &status)
    {
        const int mdfe = Inteiro(u"insert into mdfe (modelo, serie) values ('58', '1') returning codmdfe"_s);
        // An empty status stands for a manifest that was never sent: it gets no xmlmdfe row at
        // all.
        if (!status.isEmpty())
            Empresa().Executa(u"insert into xmlmdfe (codmdfe, status) values (%1, '%2')"_s.arg(mdfe).arg(status));
        return mdfe;
    }
    int Liga(int cte, int mdfe)
    {
        // Bypasses the program, so the manifest's totals stay as they were, and the number, key
        // and value columns are not filled in.
        return Inteiro(
            u"insert into ctemdfe (codcte, codmdfe, codcidade) values (%1, %2, %3) returning codctemdfe"_s.arg(cte)
                .arg(mdfe)
                .arg(m_sp));
    }
    int Linhas(int mdfe = 0)
    {
        // Zero stands for the fixture's own manifest.
        return Inteiro(u"select count(*) from ctemdfe where codmdfe = %1"_s.arg(mdfe ? mdfe : CodMDFe));
    }

    // The dialog opened by the list's "Novo", `acao` run on it; closed with "Cancelar" when
    // still open.
    void NoDialogo(const std::function<void(TFCadastroCTE_MDFE &)> &acao)
    {
        // Set once the dialog has been found. Without the check at the end, a dialog that never
        // opened would let a test pass with none of its expectations run.
        bool rodou = false;
        NoModalFilho(
            u"FCadastroCTE_MDFE"_s,
            [&](QWidget &t) {
                // The cast is unchecked and rests on the object name that was waited for.
                acao(static_cast<TFCadastroCTE_MDFE &>(t));
                if (t.isVisible())
                    ClicaFilho(t, u"BtnCancelar"_s);
            },
            &rodou);
        // Comes after the wait is armed, because the click does not return until the modal dialog
        // closes.
        CTes().Lista()->BtnNovo()->click();
        EXPECT_TRUE(rodou);
    }
    static void FiltraDatas(TFCadastroCTE_MDFE &t, QDate inicial, QDate final_)
    {
        t.PainelFiltro->SetDatas(inicial, final_);
        t.PainelFiltro->btnFiltroData->click();
    }
    // The period is wide enough to take in the dates used here, so that only the other rules
    // decide what is offered.
    static void FiltraTudo(TFCadastroCTE_MDFE &t) { FiltraDatas(t, QDate(2000, 1, 1), QDate(2099, 12, 31)); }
    // The numbers the pick grid offers.
    static QList<int> Oferecidos()
    {
        QList<int> numeros;
        DataSet &q = QCTE();
        // A closed query counts as offering nothing, so a test for an empty offer accepts either a
        // closed query or one without rows.
        if (!q.Active())
            return numeros;
        // The walk leaves the cursor at the end; callers locate a row again before touching it.
        for (q.First(); !q.Eof(); q.Next())
            numeros << q.FieldByName(u"numerocte"_s).AsInteger();
        return numeros;
    }
    static void Marca(int numero, bool marcado = true)
    {
        DataSet &q = QCTE();
        // On failure only this helper returns, and the caller goes on with the tick missing.
        ASSERT_TRUE(q.Locate(u"numerocte"_s, numero)) << numero;
        q.Edit();
        q.FieldByName(u"marcador"_s).SetAsBoolean(marcado);
        q.Post();
    }

    int m_sp = 0;
    int m_mg = 0;
    std::unique_ptr<QWidget> m_painel;
};

// One CT-e, the link it gets before the dialog opens, and whether the dialog must offer it.
struct CasoDisponivelCTe
{
    int numero;
    const char *caso;
    QString statusCTe;
    // Puts the CT-e in a city whose state is stored as "sp" while the manifest says "SP"; the two
    // must still match.
    bool ufMinuscula;
    // LinhaApagada makes a link and deletes it again, which must leave the CT-e as free as one
    // that was never linked.
    enum { Nenhum, EsteMDFe, OutroMDFe, LinhaApagada } vinculo;
    // Used with OutroMDFe only; empty means that the other manifest was never sent.
    QString statusMDFe;
    bool oferecido;
};

// Any existing link blocks a CT-e unless its manifest is cancelled: 102, on an unsent manifest, is
// held back just like 104 on an authorised one, while 106 is offered again.
TEST_F(CTeMDFeTest, SoOfereceCTeAutorizadoDaUFQueNenhumMDFeNaoCanceladoUsa)
{
    const CasoDisponivelCTe casos[] = {
        {101, "livre", u"Transmitida"_s, false, CasoDisponivelCTe::Nenhum, {}, true},
        {102, "em MDF-e não enviado", u"Transmitida"_s, false, CasoDisponivelCTe::OutroMDFe, {}, false},
        {103, "neste MDF-e", u"Transmitida"_s, false, CasoDisponivelCTe::EsteMDFe, {}, false},
        {104, "em MDF-e autorizado", u"Transmitida"_s, false, CasoDisponivelCTe::OutroMDFe, u"Autorizado"_s, false},
        {105, "em MDF-e encerrado", u"Transmitida"_s, false, CasoDisponivelCTe::OutroMDFe, u"Encerrado"_s, false},
        {106, "em MDF-e cancelado", u"Transmitida"_s, false, CasoDisponivelCTe::OutroMDFe, u"Cancelado"_s, true},
        {107, "linha apagada", u"Transmitida"_s, false, CasoDisponivelCTe::LinhaApagada, {}, true},
        {108, "CT-e não transmitido", u"Pendente"_s, false, CasoDisponivelCTe::Nenhum, {}, false},
        {109, "UF em minúsculas", u"Transmitida"_s, true, CasoDisponivelCTe::Nenhum, {}, true},
    };
    const int spMinuscula = Cidade(u"Sorocaba"_s, u"sp"_s);
    // Filled in the table's ascending order, so comparing whole lists also checks the order of the
    // offer and that no other CT-e slips in.
    QList<int> esperados;
    for (const CasoDisponivelCTe &c : casos) {
        const int cte = CTe(c.numero, u"2026-03-04 10:00:00"_s, 100, c.ufMinuscula ? spMinuscula : m_sp, c.statusCTe);
        switch (c.vinculo) {
        case CasoDisponivelCTe::Nenhum: break;
        case CasoDisponivelCTe::EsteMDFe: Liga(cte, CodMDFe); break;
        case CasoDisponivelCTe::OutroMDFe: Liga(cte, Manifesto(c.statusMDFe)); break;
        case CasoDisponivelCTe::LinhaApagada:
            Empresa().Executa(u"delete from ctemdfe where codctemdfe = %1"_s.arg(Liga(cte, Manifesto({}))));
            break;
        }
        if (c.oferecido)
            esperados << c.numero;
    }
    // Differs from case 101 only by its state: it must be missing while the manifest unloads in SP
    // and be the only one offered for MG.
    CTe(110, u"2026-03-04 10:00:00"_s, 100, m_mg);

    NoDialogo([&](TFCadastroCTE_MDFE &t) {
        FiltraTudo(t);
        const QList<int> oferecidos = Oferecidos();
        for (const CasoDisponivelCTe &c : casos)
            EXPECT_EQ(oferecidos.contains(c.numero), c.oferecido) << c.caso;
        EXPECT_EQ(oferecidos, esperados);

        // Another unloading state takes effect at the next filter; none, or a blank one, offers none.
        TabMDFe().Edit();
        // Lower case on purpose, against a city stored as "MG". The edit is not posted, so the
        // filter has to read the header's current value.
        TabMDFe().FieldByName(u"localdedescarregamento"_s).SetAsString(u"mg"_s);
        t.PainelFiltro->btnFiltroData->click();
        EXPECT_EQ(Oferecidos(), QList<int>{110});
        for (const QVariant &uf : {QVariant(), QVariant(u""_s), QVariant(u"  "_s)}) {
            TabMDFe().FieldByName(u"localdedescarregamento"_s).SetValue(uf);
            t.PainelFiltro->btnFiltroData->click();
            EXPECT_TRUE(Oferecidos().isEmpty()) << uf.toString().toStdString();
        }
    });
}

TEST_F(CTeMDFeTest, FiltroPorDataTomaODiaFinalInteiroEPorNumero)
{
    // Number 1 falls in the current week whatever the weekday, and number 2, seven days earlier,
    // always in the week before.
    const QDate hoje = QDate::currentDate();
    CTe(1, hoje.toString(u"yyyy-MM-dd 12:00:00"_s));
    CTe(2, hoje.addDays(-7).toString(u"yyyy-MM-dd 12:00:00"_s));
    // Both edges of 2 to 8 March. Case 14, at 23:59:59.900, would be lost by an upper limit of
    // 23:59:59, and case 15 would be let in by a limit that included midnight of the 9th.
    const struct
    {
        int numero;
        QString emissao;
        bool oferecido;
    } casos[] = {
        {11, u"2026-03-01 23:59:59"_s, false}, {12, u"2026-03-02 00:00:00"_s, true},
        {13, u"2026-03-08 23:59:00"_s, true},  {14, u"2026-03-08 23:59:59.900"_s, true},
        {15, u"2026-03-09 00:00:00"_s, false},
    };
    for (const auto &c : casos)
        CTe(c.numero, c.emissao);

    NoDialogo([&](TFCadastroCTE_MDFE &t) {
        // Opened on the current week.
        EXPECT_TRUE(t.PainelFiltro->PorData());
        EXPECT_FALSE(t.PainelFiltro->GBFiltroNumero->isVisible());
        EXPECT_EQ(Oferecidos(), QList<int>{1});

        FiltraDatas(t, QDate(2026, 3, 2), QDate(2026, 3, 8));
        const QList<int> oferecidos = Oferecidos();
        for (const auto &c : casos)
            EXPECT_EQ(oferecidos.contains(c.numero), c.oferecido) << c.emissao.toStdString();

        // The number filter drops the period: 2 is from last week and 11 lay outside the dates
        // just used, yet both are offered.
        QTest::mouseClick(t.PainelFiltro->rbNumero, Qt::LeftButton);
        t.PainelFiltro->edtNumeroInicial->setText(u"2"_s);
        t.PainelFiltro->edtNumeroFinal->setText(u"12"_s);
        t.PainelFiltro->btnFiltroNumero->click();
        // The range is compared as numbers; compared as text, "11" would sort before "2" and be
        // left out.
        EXPECT_EQ(Oferecidos(), (QList<int>{2, 11, 12}));
        // An empty first number leaves the range open below, so everything up to 1 is offered.
        t.PainelFiltro->edtNumeroInicial->clear();
        t.PainelFiltro->edtNumeroFinal->setText(u"1"_s);
        t.PainelFiltro->btnFiltroNumero->click();
        EXPECT_EQ(Oferecidos(), QList<int>{1});
    });
}

TEST_F(CTeMDFeTest, ConfirmarGravaOsMarcadosCopiandoOCTeERecalculaOsTotais)
{
    const int a = CTe(21, u"2026-03-04 10:00:00"_s, 1500.5, m_sp);
    const int b = CTe(22, u"2026-03-05 10:00:00"_s, 250, m_sp);
    CTe(23);
    // Only kilograms enter the gross weight, with blanks and case in the unit ignored: 100 + 25 =
    // 125, and the 7 TON are left out.
    Empresa().Executa(u"insert into qtdcargacet (codcte, unidade, quantidade) values "
                      "(%1, ' kg ', 100), (%1, 'TON', 7), (%2, 'KG', 25)"_s.arg(a)
                          .arg(b));
    bool fechou = false;
    NoDialogo([&](TFCadastroCTE_MDFE &t) {
        FiltraTudo(t);
        ASSERT_EQ(Oferecidos(), (QList<int>{21, 22, 23}));
        // One ticked by a click on its tick cell, one on the data set.
        t.DBGCTe->setFocus();
        // Row 1 is the second one, number 22, and column 0 holds the tick.
        const QModelIndex marca = t.DBGCTe->model()->index(1, 0);
        QTest::mouseClick(t.DBGCTe->viewport(), Qt::LeftButton, {}, t.DBGCTe->visualRect(marca).center());
        ASSERT_TRUE(QCTE().Locate(u"numerocte"_s, 22));
        ASSERT_TRUE(QCTE().FieldByName(u"marcador"_s).AsBoolean());
        Marca(21);
        ClicaFilho(t, u"BtnConfirmar"_s);
        // Noted inside the lambda, because NoDialogo cancels a dialog that is still open and would
        // hide the difference.
        fechou = !t.isVisible();
    });
    EXPECT_TRUE(fechou);
    EXPECT_EQ(m_respondedor.Textos(), QStringList{u"Operação realizada com sucesso!"_s});
    // Joining with || gives null if any part is null, and string_agg skips nulls, so a column that
    // was not copied makes the whole entry disappear from the result.
    EXPECT_EQ(Valor(u"select string_agg(codcte || '/' || numerocte || '/' || chaveacesso || '/' || valortotalnf || "
                    "'/' || codcidade, ';' order by numerocte) from ctemdfe where codmdfe = %1"_s.arg(CodMDFe)),
              u"%1/21/%2/1500.5/%3;%4/22/%5/250/%3"_s.arg(a)
                  .arg(u"21"_s.rightJustified(44, u'3'))
                  .arg(m_sp)
                  .arg(b)
                  .arg(u"22"_s.rightJustified(44, u'3')));
    // Two links, 1500.5 + 250 = 1750.5 in value, and 125 in weight.
    EXPECT_EQ(Valor(u"select qtdcte || '/' || valormercadoria || '/' || pesobruto from mdfe where codmdfe = %1"_s.arg(
                  CodMDFe)),
              u"2/1750.5/125"_s);
    // The open header must show the new totals too, or a later save could write the old ones back.
    EXPECT_EQ(TabMDFe().FieldByName(u"qtdcte"_s).AsInteger(), 2);
    EXPECT_DOUBLE_EQ(TabMDFe().FieldByName(u"valormercadoria"_s).AsFloat(), 1750.5);
    DataSet &lista = CTes().DM().QLista;
    EXPECT_EQ(lista.RecordCount(), 2);

    // Stored ones are in use; deleting one frees it and recomputes the totals.
    NoDialogo([&](TFCadastroCTE_MDFE &t) {
        FiltraTudo(t);
        EXPECT_EQ(Oferecidos(), QList<int>{23});
    });
    ASSERT_TRUE(lista.Locate(u"numerocte"_s, 21));
    // The yes for the delete question has to be queued before the click that asks it.
    m_respondedor.Responde({true});
    CTes().Lista()->BtnApagar()->click();
    // What is left is 22 alone: 1750.5 - 1500.5 = 250 in value and 125 - 100 = 25 in weight.
    EXPECT_EQ(Valor(u"select qtdcte || '/' || valormercadoria || '/' || pesobruto from mdfe where codmdfe = %1"_s.arg(
                  CodMDFe)),
              u"1/250/25"_s);
    NoDialogo([&](TFCadastroCTE_MDFE &t) {
        FiltraTudo(t);
        EXPECT_EQ(Oferecidos(), (QList<int>{21, 23}));
    });
}

TEST_F(CTeMDFeTest, FalhaNoMeioNaoGravaNadaEODialogoFicaAberto)
{
    CTe(31);
    CTe(32);
    // The second insert fails in the database.
    Empresa().Executa(u"create function recusa_cte_32() returns trigger language plpgsql as "
                      "$$ begin if new.numerocte = 32 then raise exception 'cte recusado'; end if; "
                      "return new; end; $$"_s);
    // The trigger refuses 32 only, so 31 is acceptable by itself and can be missing afterwards
    // only if the whole confirmation was undone.
    Empresa().Executa(u"create trigger recusa_cte_32 before insert on ctemdfe for each row "
                      "execute function recusa_cte_32()"_s);
    // Removed first, so that whatever the log holds later was written by this test.
    QFile::remove(CaminhoLogErro());
    NoDialogo([&](TFCadastroCTE_MDFE &t) {
        FiltraTudo(t);
        Marca(31);
        Marca(32);
        ClicaFilho(t, u"BtnConfirmar"_s);
        EXPECT_TRUE(t.isVisible());
        EXPECT_EQ(Linhas(), 0);
        // Shown (by the connection's handler too), never as a success.
        EXPECT_TRUE(m_respondedor.Textos().join(u'|').contains(u"cte recusado"_s))
            << m_respondedor.Textos().join(u'|').toStdString();
        EXPECT_FALSE(m_respondedor.Textos().contains(u"Operação realizada com sucesso!"_s));
        QFile log(CaminhoLogErro());
        // A failed ASSERT leaves just the lambda; NoDialogo then cancels the dialog, so the test
        // does not hang.
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QString texto = QString::fromUtf8(log.readAll());
        EXPECT_TRUE(texto.contains(u"Gravar"_s)) << texto.toStdString();
        EXPECT_TRUE(texto.contains(u"CT-e MDF-e"_s)) << texto.toStdString();

        // Nothing of the failed try is left pending: the other one alone is stored.
        Marca(32, false);
        // 31 is not ticked again: the refused attempt must have kept the user's ticks.
        ClicaFilho(t, u"BtnConfirmar"_s);
        EXPECT_FALSE(t.isVisible());
    });
    EXPECT_EQ(Valor(u"select string_agg(numerocte::text, ',') from ctemdfe where codmdfe = %1"_s.arg(CodMDFe)),
              u"31"_s);
    EXPECT_EQ(Inteiro(u"select qtdcte from mdfe where codmdfe = %1"_s.arg(CodMDFe)), 1);
}

// A member the database refuses to delete stays, and nothing that follows a made deletion runs:
// the manifest's totals are not recounted and the list stays on the row.
TEST_F(CTeMDFeTest, ExclusaoRecusadaNaoSegueComoFeita)
{
    Liga(CTe(41), CodMDFe);
    const int recusado = Liga(CTe(42), CodMDFe);
    Empresa().Executa(u"create function recusa_exclusao_cte() returns trigger language plpgsql as "
                      "$$ begin raise exception 'exclusao recusada'; end; $$"_s);
    Empresa().Executa(u"create trigger recusa_exclusao_cte before delete on ctemdfe for each row "
                      "execute function recusa_exclusao_cte()"_s);
    DataSet &lista = CTes().DM().QLista;
    // Liga wrote behind the open list, so without a refresh the row could not be located.
    lista.Refresh();
    ASSERT_TRUE(lista.Locate(u"codctemdfe"_s, recusado));
    // Taken after the links are made, which did not touch the totals, so any recount during the
    // refused deletion can show up as a difference.
    const QVariant qtdAntes = TabMDFe().FieldByName(u"qtdcte"_s).Value();
    QFile::remove(CaminhoLogErro());
    m_respondedor.Responde({true});
    CTes().Excluir(&CTes().DM().DSLista, CodMDFe);

    // Comparing the full list also proves that the user gets one failure message and not a second
    // one with the database's own text.
    EXPECT_EQ(m_respondedor.Textos(), (QStringList{u"Deseja Excluir O Registro Selecionado?"_s,
                                                   u"Não Foi Possível Excluir O Registro Selecionado!"_s}));
    EXPECT_EQ(Linhas(), 2);
    EXPECT_EQ(TabMDFe().State(), TDataSetState::Browse);
    EXPECT_EQ(TabMDFe().FieldByName(u"qtdcte"_s).Value(), qtdAntes);
    EXPECT_EQ(lista.FieldByName(u"codctemdfe"_s).AsInteger(), recusado);
    QFile log(CaminhoLogErro());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(log.readAll());
    // The text marks one log entry, so a count of 1 means the failure was logged once and not
    // again by an outer layer.
    EXPECT_EQ(texto.count(u"Data / Hora"_s), 1) << texto.toStdString();
    EXPECT_TRUE(texto.contains(u"exclusao recusada"_s)) << texto.toStdString();
}

TEST_F(CTeMDFeTest, CTeTomadoOuApagadoDepoisDeListadoNaoEGravado)
{
    const struct
    {
        const char *caso;
        // Runs after the rows are ticked and before confirming, playing the part of another user
        // who changes the CT-e in between.
        std::function<void(int cte)> depoisDeListar;
        QString mensagem;
    } casos[] = {
        {"apagado", [&](int cte) { Empresa().Executa(u"delete from cte where codcte = %1"_s.arg(cte)); },
         u"O CT-e 72 não existe mais."_s},
        {"em outro MDF-e", [&](int cte) { Liga(cte, Manifesto(u"Autorizado"_s)); },
         u"O CT-e 72 já está em outro MDF-e."_s},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        // Both cases use numbers 71 and 72, so the rows of the one before have to go; links and
        // status rows are deleted ahead of the CT-e they refer to.
        Empresa().Executa(u"delete from ctemdfe; delete from xmlcte; delete from cte"_s);
        CTe(71);
        const int segundo = CTe(72);
        NoDialogo([&](TFCadastroCTE_MDFE &t) {
            FiltraTudo(t);
            Marca(71);
            Marca(72);
            c.depoisDeListar(segundo);
            ClicaFilho(t, u"BtnConfirmar"_s);
            EXPECT_TRUE(t.isVisible());
            // Guards the next line, since last() must not be called on an empty list.
            ASSERT_FALSE(m_respondedor.Textos().isEmpty());
            // Only the last message counts, because the answers of the earlier case are still in
            // the list.
            EXPECT_EQ(m_respondedor.Textos().last(), c.mensagem);
        });
        // Nothing is stored for 71 either, although it was still available: one bad CT-e refuses
        // the whole selection.
        EXPECT_EQ(Linhas(), 0);
    }
}

TEST_F(CTeMDFeTest, CTeListadoDuasVezesEGravadoUmaVez)
{
    const int cte = CTe(75);
    // A second status row for the same CT-e makes the offer list it twice.
    Empresa().Executa(u"insert into xmlcte (codcte, status, chaveacesso) values (%1, 'Transmitida', '')"_s.arg(cte));
    NoDialogo([&](TFCadastroCTE_MDFE &t) {
        FiltraTudo(t);
        ASSERT_EQ(Oferecidos(), (QList<int>{75, 75}));
        // Walks the rows instead of calling Marca, which locates by number and would not tell the
        // two rows apart.
        for (QCTE().First(); !QCTE().Eof(); QCTE().Next()) {
            QCTE().Edit();
            QCTE().FieldByName(u"marcador"_s).SetAsBoolean(true);
        }
        ClicaFilho(t, u"BtnConfirmar"_s);
        EXPECT_FALSE(t.isVisible());
    });
    EXPECT_EQ(Linhas(), 1);
}

TEST_F(CTeMDFeTest, NadaMarcadoAvisaEFicaCancelarNaoDizNada)
{
    CTe(41);
    NoDialogo([&](TFCadastroCTE_MDFE &t) {
        FiltraTudo(t);
        ClicaFilho(t, u"BtnConfirmar"_s);
        EXPECT_TRUE(t.isVisible());
        EXPECT_EQ(m_respondedor.Textos(), QStringList{u"Nenhum CT-e selecionado."_s});
        ClicaFilho(t, u"BtnCancelar"_s);
        EXPECT_FALSE(t.isVisible());
    });
    // Unchanged since the warning, so cancelling added no message.
    EXPECT_EQ(m_respondedor.Textos(), QStringList{u"Nenhum CT-e selecionado."_s});
    EXPECT_EQ(Linhas(), 0);
}

TEST_F(CTeMDFeTest, ListaNaoAltera)
{
    Liga(CTe(51), CodMDFe);
    CTes().Lista()->IniciaLista();
    TFListaFilho &lista = *CTes().Lista();
    ASSERT_EQ(CTes().DM().QLista.RecordCount(), 1);
    EXPECT_FALSE(lista.BtnAlterar()->isVisible());
    EXPECT_FALSE(lista.BtnAlterar()->isEnabled());
    // The last gesture calls the handler directly, which gets past the disabled button and checks
    // that the handler itself does nothing.
    const struct
    {
        const char *como;
        std::function<void()> faz;
    } gestos[] = {
        {"F2", [&] { QTest::keyClick(lista.DGLista(), Qt::Key_F2); }},
        {"duplo clique", [&] { lista.DGListaDblClick(); }},
        {"Alterar", [&] { lista.BtnAlterarClick(); }},
    };
    for (const auto &g : gestos) {
        bool abriu = false;
        NoModalFilho(
            u"FCadastroCTE_MDFE"_s, [](QWidget &) {}, &abriu, 20);
        g.faz();
        // Gives the armed wait time to notice a dialog; checked at once, abriu would be false even
        // if one were on its way.
        QTest::qWait(150);
        EXPECT_FALSE(abriu) << g.como;
    }
    EXPECT_TRUE(m_respondedor.Textos().isEmpty()) << m_respondedor.Textos().join(u'|').toStdString();
    // The edit data set was never opened, so no gesture got as far as loading the record.
    EXPECT_EQ(CTes().DM().Tab.State(), TDataSetState::Inactive);
}

TEST_F(CTeMDFeTest, ExcluirOMDFeApagaSeusCTe)
{
    const int modelo =
        Inteiro(u"insert into modeloserie (modelo, serie) values ('58', '9') returning codmodeloserie"_s);
    const int apagado = Inteiro(u"insert into mdfe (codmodeloserie, numerodfe, cmdf, datahoraemissao) "
                                "values (%1, 1, 0, now()) returning codmdfe"_s.arg(modelo));
    Liga(CTe(61), apagado);
    Liga(CTe(62), apagado);
    // Linked to another manifest, to prove that the deletion takes the links of the chosen one
    // only.
    Liga(CTe(63), CodMDFe);
    DataSet &q = cFuncoesModuloMDFe::DM().QListaMDFe;
    q.Close();
    q.ParamByName(u"codmodeloserie"_s).SetAsString(QString::number(modelo));
    q.ParamByName(u"dataini"_s).SetAsString(u"2000-01-01 00:00:00"_s);
    q.ParamByName(u"datafim"_s).SetAsString(u"2100-12-31 23:59:59"_s);
    q.ParamByName(u"statusfiltro"_s).SetAsString(u"Todos"_s);
    q.Open();
    // The deletion is handed the list's data source, so the cursor has to stand on the manifest
    // meant to go.
    ASSERT_TRUE(q.Locate(u"codmdfe"_s, apagado));
    m_respondedor.Responde({true});
    cFuncoesModuloMDFe::Excluir(&cFuncoesModuloMDFe::DM().DSListaMDFe);
    EXPECT_EQ(Inteiro(u"select count(*) from mdfe where codmdfe = %1"_s.arg(apagado)), 0)
        << m_respondedor.Textos().join(u'|').toStdString();
    EXPECT_EQ(Linhas(apagado), 0);
    EXPECT_EQ(Linhas(), 1);
}

TEST_F(CTeMDFeTest, NoCadastroDoMDFeAAbaCTeMostraAListaEOsTotais)
{
    CTe(81, u"2026-03-04 10:00:00"_s, 320);
    Empresa().Executa(u"update mdfe set tipoemitente = 'Prestador de Serviço de Transporte', numerodfe = 1, "
                      "datahoraemissao = now() where codmdfe = %1"_s.arg(CodMDFe));
    // Drops the list that SetUp put in the panel, so that the one found later is the register's
    // own, under its CT-e tab.
    CTes().LiberaLista();
    cFuncoesCadastroMDFe::Registra();
    TabMDFe().Close();
    TabMDFe().ParamByName(u"codmdfe"_s).SetAsInteger(CodMDFe);
    TabMDFe().Open();
    TabMDFe().Edit();
    bool rodou = false;
    NoModalFilho(
        u"FCadastroMDFe"_s,
        [&](QWidget &w) {
            auto &tela = static_cast<TFCadastroMDFe &>(w);
            tela.PCPrincipal->setCurrentWidget(tela.TabDocumentos);
            ASSERT_EQ(tela.PCDocumentos->currentWidget(), tela.TabCTe);
            TFListaFilho *lista = CTes().Lista();
            ASSERT_NE(lista, nullptr);
            EXPECT_EQ(lista->parentWidget(), tela.TabCTe);
            // The list must share the register's data source; otherwise the new totals would not
            // reach the row being edited.
            EXPECT_EQ(lista->DSPai, tela.DSTabela());
            NoDialogo([&](TFCadastroCTE_MDFE &t) {
                FiltraTudo(t);
                Marca(81);
                ClicaFilho(t, u"BtnConfirmar"_s);
            });
            // The register's own row holds the totals.
            EXPECT_EQ(TabMDFe().FieldByName(u"qtdcte"_s).AsInteger(), 1);
            EXPECT_DOUBLE_EQ(TabMDFe().FieldByName(u"valormercadoria"_s).AsFloat(), 320);
            EXPECT_EQ(CTes().DM().QLista.RecordCount(), 1);
            // Cancels the manifest's edit after the CT-e was confirmed; the final count of 1 in
            // the database shows that the confirmed link and its total are not undone by this.
            ClicaFilho(tela, u"BtnCancelar"_s);
        },
        &rodou);
    // Blocks until the register closes, so the wait above has to be armed already.
    cFuncoesModuloMDFe::ChamaCadastro(nullptr);
    cFuncoesModuloMDFe::RegistraCadastro({});
    ASSERT_TRUE(rodou);
    EXPECT_EQ(CTes().Lista(), nullptr);
    EXPECT_EQ(Inteiro(u"select qtdcte from mdfe where codmdfe = %1"_s.arg(CodMDFe)), 1);
}

TEST_F(CTeMDFeTest, MDFeEmInclusaoEGravadoAntesDosCTe)
{
    CTe(91);
    DataSet &tab = TabMDFe();
    tab.Close();
    // No manifest is expected under code 0, so the set opens empty and Append starts a new one.
    tab.ParamByName(u"codmdfe"_s).SetAsInteger(0);
    tab.Open();
    tab.Append();
    tab.FieldByName(u"localdedescarregamento"_s).SetAsString(u"SP"_s);
    // The list is opened with code 0 because the manifest has no key yet; confirming must first
    // store the header, then link the CT-e to the key it received.
    CTes().ChamaLista(*m_painel, 0, &cFuncoesModuloMDFe::DM().DSTabMDFe);
    NoDialogo([&](TFCadastroCTE_MDFE &t) {
        FiltraTudo(t);
        Marca(91);
        ClicaFilho(t, u"BtnConfirmar"_s);
        EXPECT_FALSE(t.isVisible());
    });
    const int novo = tab.FieldByName(u"codmdfe"_s).AsInteger();
    EXPECT_NE(tab.State(), TDataSetState::Insert);
    // Greater than the fixture's manifest, so the key is a newly generated one and the CT-e did
    // not land on the existing row.
    ASSERT_GT(novo, CodMDFe);
    EXPECT_EQ(Valor(u"select localdedescarregamento from mdfe where codmdfe = %1"_s.arg(novo)), u"SP"_s);
    EXPECT_EQ(Valor(u"select string_agg(numerocte::text, ',') from ctemdfe where codmdfe = %1"_s.arg(novo)), u"91"_s);
}
} // namespace
