/*
 * Checks the model and series register: the starting number of a new record, the refusal of a
 * repeated series, the texts of its lookup list, and the next number that follows the manifests.
 * Some tests fill the modal screen and others work through SQL and a combo. They rely on the
 * fixture's database already holding model 58, series 01, whose code is looked up and not assumed.
 */
#include "CadastrosTeste.h"

#include "DBLookupComboBoxC.h"
#include "UCadastroModelo_Serie.h"

#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
class ModeloSerieTest : public CadastrosTest
{
protected:
    TModuloRegistro &M() { return cFuncoesModuloModelo_Serie::Modulo(); }
    // Reads the column from the database on each call, so it shows what an insert or delete in
    // mdfe has just done.
    int Proxima(int codigo)
    {
        return Inteiro(u"select numeroinicionf from modeloserie where codmodeloserie = %1"_s.arg(codigo));
    }
    static QStringList Textos(TDBLookupComboBoxC &combo)
    {
        QStringList textos;
        for (int i = 0; i < combo.count(); ++i)
            textos << combo.itemText(i);
        return textos;
    }
};

TEST_F(ModeloSerieTest, NovoComecaEmUm)
{
    bool abriu = false;
    QuandoModal(
        u"FCadastroModelo_Serie"_s,
        [&](QWidget &w) {
            auto &tela = *qobject_cast<TFCadastroModelo_Serie *>(&w);
            // The default is checked twice, in the data set and in the edit, since a value set too
            // late would be stored without being shown.
            EXPECT_EQ(tela.DSTabela()->GetDataSet()->FieldByName(u"numeroinicionf"_s).AsInteger(), 1);
            EXPECT_EQ(tela.edtNumeroInicio->text(), u"1"_s);
            tela.BtnCancelar()->click();
        },
        &abriu);
    M().DM().QLista.Open();
    M().Novo(&M().DM().DSLista);
    EXPECT_TRUE(abriu);
}

// Before, a second 58 / 01 was accepted; the same series under another model is another one.
TEST_F(ModeloSerieTest, SerieRepetidaNoMesmoModeloRecusada)
{
    const int existente = Inteiro(u"select codmodeloserie from modeloserie where modelo = '58' and serie = '01'"_s);
    ASSERT_GT(existente, 0);
    struct Caso
    {
        QString modelo, serie;
        bool grava;
    };
    // Each accepted pair differs from the existing 58 / 01 in one part, which shows that the model
    // and the series are compared together.
    const Caso casos[] = {{u"58"_s, u"01"_s, false}, {u"58"_s, u"02"_s, true}, {u"57"_s, u"01"_s, true}};
    M().DM().QLista.Open();
    for (const Caso &c : casos) {
        SCOPED_TRACE((c.modelo + u'/' + c.serie).toStdString());
        // Counted again in each round because an accepted pair adds a row that the next round
        // starts with.
        const int antes = Inteiro(u"select count(*) from modeloserie"_s);
        bool abriu = false;
        QuandoModal(
            u"FCadastroModelo_Serie"_s,
            [&](QWidget &w) {
                auto &tela = *qobject_cast<TFCadastroModelo_Serie *>(&w);
                DataSet &tab = *tela.DSTabela()->GetDataSet();
                tab.FieldByName(u"modelo"_s).SetAsString(c.modelo);
                tab.FieldByName(u"serie"_s).SetAsString(c.serie);
                tela.BtnConfirmar()->click();
                // The screen stays open exactly when the save is refused. It is then cancelled, or
                // Novo would not return.
                EXPECT_EQ(tela.isVisible(), !c.grava);
                if (tela.isVisible())
                    tela.BtnCancelar()->click();
            },
            &abriu);
        M().Novo(&M().DM().DSLista);
        EXPECT_TRUE(abriu);
        EXPECT_EQ(Inteiro(u"select count(*) from modeloserie"_s), antes + (c.grava ? 1 : 0));
        if (!c.grava) {
            EXPECT_TRUE(m_respondedor.Textos().contains(u"Série 01 já Informado no Código %1"_s.arg(existente)))
                << m_respondedor.Textos().join(u" | "_s).toStdString();
        }
    }
}

TEST_F(ModeloSerieTest, ListaComESemLinhaVaziaOrdenadaPeloTexto)
{
    // Inserted with 58 before 55, so the expected order cannot come from the order of insertion.
    Empresa().Executa(
        u"insert into modeloserie (modelo, serie, subserie) values ('58', '02', null), ('55', '1', 'A')"_s);
    TDBLookupComboBoxC combo;
    cFuncoesModuloModelo_Serie::Lista(combo, QString(), false);
    // A NULL subseries joins as blank; the texts are in order.
    EXPECT_EQ(Textos(combo), (QStringList{u"55 | 1 | A"_s, u"58 | 01 | "_s, u"58 | 02 | "_s}));

    // The last argument adds the blank row: three records and one blank make 4.
    cFuncoesModuloModelo_Serie::Lista(combo, QString(), true);
    ASSERT_EQ(combo.count(), 4);
    EXPECT_EQ(combo.itemText(0), QString());
    // Choosing the blank row clears the choice.
    combo.SetKeyValue(Inteiro(u"select codmodeloserie from modeloserie where serie = '02'"_s));
    EXPECT_EQ(combo.currentText(), u"58 | 02 | "_s);
    combo.setCurrentIndex(0);
    // Qt emits activated when the user picks an item, not on setCurrentIndex, so the signal is
    // sent by hand.
    emit combo.activated(0);
    EXPECT_TRUE(combo.KeyValue().isNull());

    // Filtered on the client.
    cFuncoesModuloModelo_Serie::Lista(combo, u"modelo = '58'"_s, false);
    EXPECT_EQ(Textos(combo), (QStringList{u"58 | 01 | "_s, u"58 | 02 | "_s}));
    // An empty filter brings back all 3 rows, so the earlier one does not stick.
    cFuncoesModuloModelo_Serie::Lista(combo, QString(), false);
    EXPECT_EQ(combo.count(), 3);
}

TEST_F(ModeloSerieTest, ManifestoSobeEDesceAProximaNota)
{
    const int codigo = Inteiro(u"select codmodeloserie from modeloserie where modelo = '58'"_s);
    const int antes = Proxima(codigo);
    // The manifest takes the current next number. The test never writes numeroinicionf itself: the
    // change has to follow from the insert, and be undone by the delete.
    const int mdfe = Inteiro(
        u"insert into mdfe (codmodeloserie, numerodfe) values (%1, %2) returning codmdfe"_s.arg(codigo).arg(antes));
    EXPECT_EQ(Proxima(codigo), antes + 1);
    Empresa().Executa(u"delete from mdfe where codmdfe = %1"_s.arg(mdfe));
    EXPECT_EQ(Proxima(codigo), antes);
}
} // namespace
