/*
 * Drives the dialogs that maintain a report's calculated fields, filters and sort keys, and checks
 * what they leave in the database. Most tests insert a report with SQL, point the shared datasets
 * at it, arm a handler for the dialog by name, then call a ModuloRelatorio routine that opens that
 * dialog. The handler has to exist before the call, since it works the dialog while the routine is
 * still running. Results are then read from three places: the tables, the dataset's current row
 * and the message texts collected in m_respondedor.
 */
#include "RelatorioTeste.h"
#include "TestSupport.h"

#include "dbDMRelatorio.h"
#include "uCadastroFilhosRelatorio.h"
#include "uFiltroRelatorio.h"
#include "uModulos.h"

#include "report/TextoRicoRelatorio.h"

#include "DBComboBoxC.h"
#include "DBEditC.h"
#include "DBLookupComboBoxC.h"
#include "DBMemoC.h"

#include <QApplication>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Chooses the row of that caption as a user would.
void EscolheNoCombo(TDBLookupComboBoxC *combo, const QString &texto)
{
    // The caption must match a row of the list. A failed assertion returns from this helper alone,
    // so the caller carries on with nothing chosen.
    const int indice = combo->findText(texto);
    ASSERT_GE(indice, 0) << texto.toStdString();
    combo->setCurrentIndex(indice);
    // Qt emits activated() for a choice made by the user and not for setCurrentIndex(), so it is
    // raised by hand for the handlers that listen to it.
    emit combo->activated(indice);
}

// Fixture for the child dialogs: it builds the report rows and closes whatever dialog a test
// leaves open.
class FilhosRelatorioTest : public TesteRelatorio
{
protected:
    // Tests open datasets through one call and read them through another, so they depend on
    // repeated calls giving the same module.
    TDMRelatorio &DM() { return ModuloRelatorio::CriarDM(); }

    // A report with `campos` field rows: posições 0.., the second one hidden, one date and one
    // Boolean among them.
    int CriaRelatorioFilhos(int campos)
    {
        // The returned key ties together the field rows, the dataset parameters and the queries of
        // the test that called.
        const int codigo = Numero(u"insert into relatorio (nomerelatorio, modulo) values ('R', 'Cidade') returning codrelatorio"_s);
        // The type follows from the index modulo 8: 0 text, 1 integer, 2 float, 3 date, 4 Boolean,
        // 5 to 7 text. A report of 3 fields therefore has a single visible number field, "Campo
        // 2", because "Campo 1" is hidden; tests that need the date field ask for at least 4.
        const QStringList tipos{u"TStringField"_s, u"TIntegerField"_s, u"TFloatField"_s, u"TDateField"_s,
                                u"TBooleanField"_s, u"TStringField"_s, u"TStringField"_s, u"TStringField"_s};
        for (int i = 0; i < campos; ++i)
            Empresa().Executa(u"insert into relatoriocampo (codrelatorio, campo, caption, posicao, visivel, tipocampo) "
                              "values (%1, 'c%2', 'Campo %2', %2, %3, '%4')"_s.arg(codigo)
                                  .arg(i)
                                  .arg(i == 1 ? u"false"_s : u"true"_s, tipos.value(i % 8)));
        // The rows were written behind the datasets' backs, so each one is closed, given the new
        // report's key and opened again. Creating another report moves all three away from the
        // previous one, so the routines called afterwards must be given the new key.
        for (DataSet *ds : {&DM().TabCampo, &DM().QListaFiltro, &DM().QListaOrdenacao}) {
            ds->Close();
            ds->ParamByName(u"codrelatorio"_s).SetValue(codigo);
            ds->Open();
        }
        return codigo;
    }

    // Arms a handler that runs `acao` on the dialog called `nome`. The cast is unchecked, so TTela
    // must be the real class of that dialog and must offer BtnCancelar(). The caller keeps the
    // returned object alive across the modal call and asks it with Atendeu() whether the dialog
    // came up; without that check, a dialog that failed to open would skip the assertions inside
    // `acao` silently.
    template<typename TTela>
    std::unique_ptr<RespostaModalRelatorio> NoDialogo(const QString &nome, std::function<void(TTela &)> acao)
    {
        return std::make_unique<RespostaModalRelatorio>(nome, [acao](QWidget &janela) {
            auto &tela = static_cast<TTela &>(janela);
            acao(tela);
            // A dialog still open after the action, because its confirmation was refused or never
            // clicked, would keep the modal call from returning. Cancelling it here also adds its
            // own message to the collected texts, which the expected lists have to allow for.
            if (tela.isVisible())
                tela.BtnCancelar()->click();
        });
    }
};

TEST_F(FilhosRelatorioTest, CampoCalculadoNovoVaiAoFimInvisivel)
{
    // Eight fields take positions 0 to 7, so the appended one is expected at 8.
    const int codigo = CriaRelatorioFilhos(8);
    auto resposta = NoDialogo<TFCadastroCampoCalculado>(u"FCadastroCampoCalculado"_s, [](TFCadastroCampoCalculado &t) {
        QTest::keyClicks(t.edtCampo(), u"Total"_s);
        t.BtnConfirmar()->click();
    });
    ModuloRelatorio::CampoCalculadoNovo(&DM().DSTabCampo, codigo);
    ASSERT_TRUE(resposta->Atendeu());
    EXPECT_EQ(m_respondedor.Textos(), QStringList{u"Operação realizada com sucesso!"_s});
    // Read back as position 8, width 65, hidden, type "Calculado": only the caption was typed, so
    // the other values come from the routine and not from the user.
    EXPECT_EQ(Empresa().Valor(u"select posicao || '/' || largura || '/' || visivel || '/' || tipocampo from relatoriocampo "
                              "where codrelatorio = %1 and caption = 'Total'"_s.arg(codigo)),
              u"8/65/false/Calculado"_s);
    // The grid's dataset must be standing on the row just created, not on the one selected before.
    EXPECT_EQ(DM().TabCampo.FieldByName(u"caption"_s).AsString(), u"Total"_s);

    // The same caption again in this report is refused; in another report it is accepted.
    m_respondedor.AoPerguntar([](const PerguntaAlerta &) { return false; });
    auto repetida = NoDialogo<TFCadastroCampoCalculado>(u"FCadastroCampoCalculado"_s, [](TFCadastroCampoCalculado &t) {
        QTest::keyClicks(t.edtCampo(), u"Total"_s);
        t.BtnConfirmar()->click();
    });
    ModuloRelatorio::CampoCalculadoNovo(&DM().DSTabCampo, codigo);
    EXPECT_EQ(Numero(u"select count(*) from relatoriocampo where codrelatorio = %1 and caption = 'Total'"_s.arg(codigo)), 1);
    // A report with no fields at all, which also shows the first position: with nothing to follow,
    // the new field gets 0.
    const int outro = CriaRelatorioFilhos(0);
    auto outra = NoDialogo<TFCadastroCampoCalculado>(u"FCadastroCampoCalculado"_s, [](TFCadastroCampoCalculado &t) {
        QTest::keyClicks(t.edtCampo(), u"Total"_s);
        t.BtnConfirmar()->click();
    });
    ModuloRelatorio::CampoCalculadoNovo(&DM().DSTabCampo, outro);
    EXPECT_EQ(Empresa().Valor(u"select posicao from relatoriocampo where codrelatorio = %1 and caption = 'Total'"_s.arg(outro)),
              u"0"_s);
}

// A caption or formula past the rich-text cost bound (tables nested too deep, spans too wide or
// too tall, too many tables; elements nested too deep; style rules too many for the elements they
// match) is refused with a message naming the field, the dialog stays open and nothing is written;
// within the bound it is saved.
TEST_F(FilhosRelatorioTest, CampoCalculadoAlemDoCustoDeTextoRicoRecusado)
{
    const int codigo = CriaRelatorioFilhos(3);
    // One table level more than accepted, while `raso` sits exactly on the limit. The message text
    // spells that limit out as 4, so changing the constant means changing the text here too.
    const QString fundo = u"<table><tr><td>"_s.repeated(ProfundidadeMaximaTabelasRelatorio + 1);
    const QString raso = u"<table><tr><td>"_s.repeated(ProfundidadeMaximaTabelasRelatorio);
    const QString niveis = u"tem tabelas aninhadas em mais de 4 níveis. Use no máximo 4."_s;
    // Cells are summed over the tables of one text: four tables of 999 columns are refused
    // although each is below 1000. Nesting weighs more than the plain sum: one colspan=400 cell is
    // accepted in a flat table but refused inside another table. On the flat edge, two rows of 500
    // make 1000 and pass, and one further cell tips the text over.
    const QString grandes =
        u"tem tabelas grandes demais. Use no máximo 1000 células, contadas as colunas e linhas mescladas."_s;
    // 983 characters of wide spans after the formula's expression; seven of them fill a caption.
    const QString largas = u"<table><tr>"_s + u"<td colspan=99999>"_s.repeated(54);
    // 51 pairs of `<i><u>` make 102 levels and are refused, while 100 nested `<b>` pass. With 225
    // levels and the style rules together, this message is the one expected, so nesting is
    // reported ahead of the style cost.
    const QString elementos = u"tem elementos aninhados em mais de 100 níveis. Use no máximo 100."_s;
    const QString estilos = u"tem regras de estilo demais para os seus elementos. Use no máximo 200000 combinações de "
                            "regra de estilo, elemento e nível de aninhamento."_s;
    // Sixty descendant rules. The case that puts them over 40 nested `<b>` contains no `<i>`, so
    // none of them can match, and it is still refused: the price is that of trying the rules, not
    // of the matches found.
    const QString regras = u"<style>"_s + u"i b{}"_s.repeated(60) + u"</style>"_s;
    const QString sucesso = u"Operação realizada com sucesso!"_s;
    // 338 selectors of one rule over 99 nested elements, a stray piece after the rule; rules
    // inside "@media" over 106 elements, a piece that hides where the block ends or ends it.
    const QString lista = u"1]<style>"_s + u"b,"_s.repeated(337) + u"b{}"_s;
    const QString italicos = u"</style>"_s + u"<i>"_s.repeated(99) + u"x"_s;
    const QString media = u"1]<style>@media screen{b{}"_s;
    // 40 open `<i>` and 66 closed ones inside them give the 106 elements, yet the depth is only
    // 41, so the nesting limit stays out of play. The closing brace belongs to the block opened in
    // `media`; a piece that ends the block earlier leaves these 100 rules outside it, and the same
    // text is then accepted.
    const QString sobMedia = u"b{}"_s.repeated(100) + u"}</style>"_s + u"<i>"_s.repeated(40) + u"<i>x</i>"_s.repeated(66);
    // All cases run against the same report. Refused ones can share the caption "Total" because
    // nothing is stored, but each accepted case needs a caption of its own, or it would be refused
    // as a repetition. The formula is also pasted between single quotes into the check query, so
    // it must not contain one. Cases with character references spell ordinary tags: `&#+100;` is
    // "d" and `&#+57;` is "9", so the tag reads as `<td colspan=99999>`.
    const struct
    {
        const char *nome;
        QString caption, formula, mensagem;
    } casos[] = {
        {"caption", fundo + u"T"_s, u"1"_s, u"O campo \"Campo\" "_s + niveis},
        {"formula", u"Total"_s, u"1]"_s + u"<table><tr><td>"_s.repeated(10), u"O campo \"Fórmula\" "_s + niveis},
        {"caption_larga", largas.left(137), u"1"_s, u"O campo \"Campo\" "_s + grandes},
        {"formula_larga", u"Total"_s, u"1]"_s + largas, u"O campo \"Fórmula\" "_s + grandes},
        {"formula_alta", u"Total"_s, u"1]<table>"_s + u"<tr><td rowspan=99999>"_s.repeated(40), u"O campo \"Fórmula\" "_s + grandes},
        {"caption_larga_aninhada", u"<table><tr><td><table><tr><td colspan=400>T"_s, u"1"_s, u"O campo \"Campo\" "_s + grandes},
        {"formula_larga_aninhada", u"Total"_s, u"1]<table><tr><td><table><tr>"_s + u"<td colspan=99999>"_s.repeated(50),
         u"O campo \"Fórmula\" "_s + grandes},
        {"caption_muitas_pequenas", u"<table><td colspan=999></table>"_s.repeated(4) + u"T"_s, u"1"_s, u"O campo \"Campo\" "_s + grandes},
        {"formula_muitas_pequenas", u"Total"_s, u"1]"_s + u"<table><tr><td colspan=99>x</table>"_s.repeated(27),
         u"O campo \"Fórmula\" "_s + grandes},
        // References with a sign or in hex, in tag and attribute names: read as the layout reads them.
        {"caption_referencias_com_sinal", u"<tr>"_s + u"<t&#+100; colspan=&#+57;9999>"_s.repeated(4), u"1"_s,
         u"O campo \"Campo\" "_s + grandes},
        {"formula_referencias_hexa", u"Total"_s, u"1]<table><tr>"_s + u"<t&#x64; col&#X73;pan=&#x39;9999>"_s.repeated(20),
         u"O campo \"Fórmula\" "_s + grandes},
        {"caption_tabelas_por_referencia", u"<t&#97;ble><tr><t&#+100;>"_s.repeated(5) + u"T"_s, u"1"_s,
         u"O campo \"Campo\" "_s + niveis},
        {"formula_mescladas_aninhadas", u"Total"_s, u"1]<table><tr><td rowspan=2 colspan=300><table><tr><td colspan=300>x"_s,
         u"O campo \"Fórmula\" "_s + grandes},
        // Style rules matched against deep inline nesting, in the body or the head; nesting alone; both.
        {"formula_regras_sobre_aninhamento", u"Total"_s, u"1]"_s + regras + u"<b>"_s.repeated(40) + u"x"_s,
         u"O campo \"Fórmula\" "_s + estilos},
        {"formula_regras_na_cabeca", u"Total"_s,
         u"1]<head><style>"_s + u"p b{}"_s.repeated(60) + u"</style></head>"_s + u"<b>"_s.repeated(40) + u"x"_s,
         u"O campo \"Fórmula\" "_s + estilos},
        {"formula_inline_aninhado", u"Total"_s, u"1]"_s + u"<i><u>"_s.repeated(51) + u"x"_s, u"O campo \"Fórmula\" "_s + elementos},
        {"formula_regras_e_aninhamento", u"Total"_s, u"1]"_s + regras + u"<b>"_s.repeated(225) + u"x"_s,
         u"O campo \"Fórmula\" "_s + elementos},
        {"dentro_do_limite", raso + u"T"_s, u"1]"_s + raso, u"Operação realizada com sucesso!"_s},
        {"formula_cem_niveis", u"T100"_s, u"1]"_s + u"<b>"_s.repeated(100) + u"x"_s, u"Operação realizada com sucesso!"_s},
        {"estilos_comuns", u"<head><style>b { color: red }</style></head>T<b>um</b>"_s,
         u"1]<style>i b { color: blue } td.total { font-weight: bold }</style><i>a <b>b</b></i>"_s,
         u"Operação realizada com sucesso!"_s},
        // Flat tables up to 1,000 cells, whatever their shape.
        {"formula_22x10", u"T22x10"_s, u"1]<table>"_s + (u"<tr>"_s + u"<td>"_s.repeated(10)).repeated(22),
         u"Operação realizada com sucesso!"_s},
        {"formula_50x2", u"T50x2"_s, u"1]<table>"_s + u"<tr><td>a<td>b"_s.repeated(50), u"Operação realizada com sucesso!"_s},
        {"formula_71x1", u"T71x1"_s, u"1]<table>"_s + u"<tr><td>a"_s.repeated(71), u"Operação realizada com sucesso!"_s},
        {"formula_1000_celulas", u"T1000"_s, u"1]<table><tr><td colspan=500>a<tr><td colspan=500>b</table>"_s,
         u"Operação realizada com sucesso!"_s},
        {"formula_1001_celulas", u"T1001"_s, u"1]<table><tr><td colspan=500>a<tr><td colspan=500>b<td>c</table>"_s,
         u"O campo \"Fórmula\" "_s + grandes},
        {"tabela_comum", u"<table><tr><td colspan=2>T</td></tr><tr><td>a</td><td>b</td></tr></table>"_s,
         u"1]<table><tr><td colspan=400>x</td></tr></table>"_s, u"Operação realizada com sucesso!"_s},
        // Rules inside "@media" are matched against every element and its ancestors.
        {"formula_regras_em_media", u"Total"_s,
         u"1]<style>@media screen{"_s + u"b{}"_s.repeated(100) + u"}</style>"_s + u"<i>"_s.repeated(40)
             + u"<i>x</i>"_s.repeated(68),
         u"O campo \"Fórmula\" "_s + estilos},
        // A style sheet is priced as the layout reads it written back from the rules read: a stray
        // piece after the rules is left out; inside "@media", a comment, an escape, ";" or ")"
        // leave the rules after it in the block, a brace (or a reference to one) ends it, a string
        // or "{" take the rest.
        {"formula_chave_sobrando", u"TChave"_s, lista + u"}"_s + italicos, sucesso},
        {"formula_ponto_e_virgula_sobrando", u"TPontoEVirgula"_s, lista + u";"_s + italicos, sucesso},
        {"formula_parentese_sobrando", u"TParentese"_s, lista + u")"_s + italicos, sucesso},
        {"formula_aspas_sobrando", u"TAspas"_s, lista + u"\""_s + italicos, sucesso},
        {"formula_chave_aberta_sobrando", u"TChaveAberta"_s, lista + u"{"_s + italicos, sucesso},
        {"formula_escape_sobrando", u"TEscape"_s, lista + u"\\}"_s + italicos, sucesso},
        {"formula_comentario_sobrando", u"TComentario"_s, lista + u"/*}*/"_s + italicos, sucesso},
        {"formula_referencia_sobrando", u"TReferencia"_s, lista + u"&#125;"_s + italicos, sucesso},
        {"formula_comentario_em_media", u"Total"_s, media + u"/*}*/"_s + sobMedia, u"O campo \"Fórmula\" "_s + estilos},
        {"formula_escape_em_media", u"Total"_s, media + u"\\}"_s + sobMedia, u"O campo \"Fórmula\" "_s + estilos},
        {"formula_ponto_e_virgula_em_media", u"Total"_s, media + u";"_s + sobMedia, u"O campo \"Fórmula\" "_s + estilos},
        {"formula_parentese_em_media", u"Total"_s, media + u")"_s + sobMedia, u"O campo \"Fórmula\" "_s + estilos},
        {"formula_referencia_em_media", u"TReferenciaEmMedia"_s, media + u"&#125;"_s + sobMedia, sucesso},
        {"formula_chave_em_media", u"TChaveEmMedia"_s, media + u"}"_s + sobMedia, sucesso},
        {"formula_aspas_em_media", u"TAspasEmMedia"_s, media + u"\""_s + sobMedia, sucesso},
        {"formula_chave_aberta_em_media", u"TChaveAbertaEmMedia"_s, media + u"{"_s + sobMedia, sucesso},
        // Items of emptied tables inside items: written as the layout reads them, the 973 cells
        // judged are the cells it builds.
        {"formula_itens_de_tabelas_esvaziadas", u"TItens"_s,
         u"1]<th colspan=490></tr><li><td><li><table style=\"-qt-table-type: frame\"><li></table>"_s + u"<tr/>"_s.repeated(160),
         u"Operação realizada com sucesso!"_s},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The texts pile up over the whole loop, so the count taken before each case marks where
        // its own messages begin.
        const qsizetype antes = m_respondedor.Textos().size();
        bool aberto = false;
        auto resposta = NoDialogo<TFCadastroCampoCalculado>(u"FCadastroCampoCalculado"_s, [&](TFCadastroCampoCalculado &t) {
            t.edtCampo()->setFocus();
            QTest::keyClicks(t.edtCampo(), caso.caption);
            t.mmFormula()->setFocus();
            QTest::keyClicks(t.mmFormula(), caso.formula);
            t.BtnConfirmar()->click();
            // Read inside the action, before the helper cancels a dialog that is still open;
            // afterwards it would be closed in both outcomes.
            aberto = t.isVisible();
        });
        ModuloRelatorio::CampoCalculadoNovo(&DM().DSTabCampo, codigo);
        ASSERT_TRUE(resposta->Atendeu());
        // The outcome is derived from the expected message: a success text starts with "Operação",
        // a refusal with "O campo". A new message has to keep to that split.
        const bool grava = caso.mensagem.startsWith(u"Operação"_s);
        // Refused, the dialog is left with "Cancelar".
        const QStringList esperadas =
            grava ? QStringList{caso.mensagem} : QStringList{caso.mensagem, u"Operação Cancelada Com Sucesso!"_s};
        EXPECT_EQ(m_respondedor.Textos().mid(antes), esperadas);
        EXPECT_EQ(aberto, !grava);
        // Counting by formula proves both directions: exactly one row holding the text unchanged
        // when accepted, and none when refused.
        EXPECT_EQ(Numero(u"select count(*) from relatoriocampo where codrelatorio = %1 and tipocampo = 'Calculado' "
                         "and formula = '%2'"_s.arg(codigo).arg(caso.formula)), grava ? 1 : 0);
    }
}

TEST_F(FilhosRelatorioTest, ListaDeCamposAdicionaOCaptionEntreAspas)
{
    // Of the three fields, "Campo 0" is text and "Campo 1" is a hidden integer, which leaves
    // "Campo 2" as the one to be offered.
    const int codigo = CriaRelatorioFilhos(3);
    auto resposta = NoDialogo<TFCadastroCampoCalculado>(u"FCadastroCampoCalculado"_s, [](TFCadastroCampoCalculado &t) {
        QTest::keyClicks(t.edtCampo(), u"Dobro"_s);
        auto *adicionar = t.findChild<QPushButton *>(u"BtnAdicionar"_s);
        ASSERT_NE(adicionar, nullptr);
        // Nothing chosen yet: nothing is added.
        adicionar->click();
        // Only visible number fields are offered.
        EXPECT_EQ(t.dblListaCampos()->findText(u"Campo 1"_s), -1);
        EXPECT_EQ(t.dblListaCampos()->findText(u"Campo 0"_s), -1);
        EscolheNoCombo(t.dblListaCampos(), u"Campo 2"_s);
        adicionar->click();
        adicionar->click();
        // Each click inserts the quoted caption with a space on either side, so two clicks in a
        // row leave two spaces in the middle. The stored formula is compared with the same outer
        // spaces, so trimming it would break the test.
        EXPECT_EQ(t.mmFormula()->toPlainText(), u" \"Campo 2\"  \"Campo 2\" "_s);
        t.BtnConfirmar()->click();
    });
    ModuloRelatorio::CampoCalculadoNovo(&DM().DSTabCampo, codigo);
    ASSERT_TRUE(resposta->Atendeu());
    EXPECT_EQ(Empresa().Valor(
                  u"select formula from relatoriocampo where codrelatorio = %1 and caption = 'Dobro'"_s.arg(codigo)),
              u" \"Campo 2\"  \"Campo 2\" "_s);
}

TEST_F(FilhosRelatorioTest, FormulaDigitadaFicaAoAdicionarCampo)
{
    // In an active window with the mouse, and with the button pressed while the memo keeps
    // the focus (a window that is not active gets no focus change).
    for (const bool ativa : {true, false}) {
        SCOPED_TRACE(ativa);
        // A fresh report for each pass: the caption "Soma" is saved twice, and a second one within
        // the same report would be refused.
        const int codigo = CriaRelatorioFilhos(3);
        auto resposta =
            NoDialogo<TFCadastroCampoCalculado>(u"FCadastroCampoCalculado"_s, [ativa](TFCadastroCampoCalculado &t) {
                if (ativa) {
                    t.activateWindow();
                    ASSERT_TRUE(QTest::qWaitForWindowActive(&t));
                }
                QTest::keyClicks(t.edtCampo(), u"Soma"_s);
                auto *adicionar = t.findChild<QPushButton *>(u"BtnAdicionar"_s);
                EscolheNoCombo(t.dblListaCampos(), u"Campo 2"_s);
                for (const QString &digitado : {u"100 +"_s, u"* 2 +"_s}) {
                    if (ativa)
                        QTest::mouseClick(t.mmFormula()->viewport(), Qt::LeftButton);
                    // A mouse click puts the cursor where it lands, which may be in the middle of
                    // the text, so typing has to be moved to the end.
                    t.mmFormula()->moveCursor(QTextCursor::End);
                    QTest::keyClicks(t.mmFormula(), digitado);
                    if (ativa)
                        QTest::mouseClick(adicionar, Qt::LeftButton);
                    else
                        adicionar->click();
                }
                // Traced: "100 +" gains ` "Campo 2" `, then "* 2 +" is typed after that trailing
                // space, then the caption is added once more. Losing the typed text on either
                // click, or inserting the caption anywhere but after it, would change this string.
                EXPECT_EQ(t.mmFormula()->toPlainText(), u"100 + \"Campo 2\" * 2 + \"Campo 2\" "_s);
                t.BtnConfirmar()->click();
            });
        ModuloRelatorio::CampoCalculadoNovo(&DM().DSTabCampo, codigo);
        ASSERT_TRUE(resposta->Atendeu());
        EXPECT_EQ(Empresa().Valor(
                      u"select formula from relatoriocampo where codrelatorio = %1 and caption = 'Soma'"_s.arg(codigo)),
                  u"100 + \"Campo 2\" * 2 + \"Campo 2\" "_s);
    }
}

TEST_F(FilhosRelatorioTest, EnterQuebraALinhaDaFormula)
{
    const int codigo = CriaRelatorioFilhos(3);
    auto resposta = NoDialogo<TFCadastroCampoCalculado>(u"FCadastroCampoCalculado"_s, [](TFCadastroCampoCalculado &t) {
        t.activateWindow();
        // Keyboard focus is settled only in an active window, and the focus check further down
        // depends on it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&t));
        QTest::keyClicks(t.edtCampo(), u"Linhas"_s);
        QTest::mouseClick(t.mmFormula()->viewport(), Qt::LeftButton);
        QTest::keyClicks(t.mmFormula(), u"1 +"_s);
        QTest::keyClick(t.mmFormula(), Qt::Key_Return);
        QTest::keyClicks(t.mmFormula(), u"2"_s);
        // In a dialog, Return may press the default button or move to the next control. Focus
        // still in the memo and a line break in its text show that the key stayed with the editor.
        EXPECT_EQ(QApplication::focusWidget(), t.mmFormula());
        EXPECT_EQ(t.mmFormula()->toPlainText(), u"1 +\n2"_s);
        t.BtnConfirmar()->click();
    });
    ModuloRelatorio::CampoCalculadoNovo(&DM().DSTabCampo, codigo);
    ASSERT_TRUE(resposta->Atendeu());
    EXPECT_EQ(Empresa().Valor(
                  u"select formula from relatoriocampo where codrelatorio = %1 and caption = 'Linhas'"_s.arg(codigo)),
              u"1 +\n2"_s);
}

TEST_F(FilhosRelatorioTest, CampoCalculadoExcluirApagaQualquerLinhaConfirmada)
{
    const int vazio = CriaRelatorioFilhos(0);
    // With no row to delete, the routine ends with this single message.
    ModuloRelatorio::CampoCalculadoExcluir(&DM().DSTabCampo, vazio);
    EXPECT_EQ(m_respondedor.Textos(), QStringList{u"Não Existe Informação A Ser Excluída!"_s});

    const int codigo = CriaRelatorioFilhos(3);
    // Captions in position order, read from the table rather than from the dataset, so a grid that
    // was not refreshed cannot hide the result.
    const auto restantes = [&] {
        return Empresa().Valor(
            u"select string_agg(caption, ',' order by posicao) from relatoriocampo where codrelatorio = %1"_s.arg(
                codigo));
    };
    struct Caso
    {
        bool sim;
        QString depois;
        QString selecionado;
    };
    // A plain column goes too; "no" keeps it.
    const Caso casos[] = {
        {false, u"Campo 0,Campo 1,Campo 2"_s, u"Campo 1"_s},
        {true, u"Campo 0,Campo 2"_s, u"Campo 0"_s},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.sim);
        ASSERT_TRUE(DM().TabCampo.Locate(u"caption"_s, u"Campo 1"_s));
        m_respondedor.AoPerguntar([&c](const PerguntaAlerta &) { return c.sim; });
        ModuloRelatorio::CampoCalculadoExcluir(&DM().DSTabCampo, codigo);
        EXPECT_EQ(restantes(), c.depois);
        EXPECT_EQ(DM().TabCampo.FieldByName(u"caption"_s).AsString(), c.selecionado);
    }
}

TEST_F(FilhosRelatorioTest, SuporteDoFiltroChamaOSuporteRemoto)
{
    int chamadas = 0;
    // The lambda counts into a local variable, so an empty routine is registered again after the
    // click, before that variable goes out of scope.
    RegistraRotina(TRotinaModulo::SuporteRemoto, [&chamadas] { ++chamadas; });
    TFFiltroRelatorio filtro;
    auto *suporte = filtro.findChild<QPushButton *>(u"BtnSuporte"_s);
    ASSERT_NE(suporte, nullptr);
    EXPECT_EQ(suporte->text(), u"Suporte"_s);
    suporte->click();
    RegistraRotina(TRotinaModulo::SuporteRemoto, {});
    EXPECT_EQ(chamadas, 1);
    // Asking for support must not count as confirming the filter.
    EXPECT_FALSE(filtro.Confirmou);
}

TEST_F(FilhosRelatorioTest, SoCampoCalculadoSeAltera)
{
    const int codigo = CriaRelatorioFilhos(2);
    // The fields created here are plain ones, so the change is refused without any dialog being
    // handled. An empty report gets the same message from this routine, whereas the filter routine
    // has a separate one for having nothing to change.
    ModuloRelatorio::CampoCalculadoAlterar(&DM().DSTabCampo, codigo);
    const int vazio = CriaRelatorioFilhos(0);
    ModuloRelatorio::CampoCalculadoAlterar(&DM().DSTabCampo, vazio);
    ModuloRelatorio::FiltroAlterar(&DM().DSListaFiltro, vazio);
    EXPECT_EQ(m_respondedor.Textos(), (QStringList{u"Apenas Campo Calculado Pode Ser Alterado!"_s,
                                                   u"Apenas Campo Calculado Pode Ser Alterado!"_s,
                                                   u"Não Existe Informação A Ser Alterada!"_s}));
}

TEST_F(FilhosRelatorioTest, FiltroDeDataEListasDeCampos)
{
    // Six fields cover the types 0 to 5, including the hidden integer, the date in "Campo 3" and
    // the Boolean in "Campo 4" that must be left out of the list.
    const int codigo = CriaRelatorioFilhos(6);
    QStringList oferecidos;
    QString paginaInicial, paginaData, dataDepois;
    auto resposta = NoDialogo<TFCadastroFiltro>(u"FCadastroFiltro"_s, [&](TFCadastroFiltro &t) {
        DataSet &lista = DM().QListaCamposFiltro;
        for (lista.First(); !lista.Eof(); lista.Next())
            oferecidos << lista.FieldByName(u"caption"_s).AsString();
        paginaInicial = t.PaginaAtual();
        // Junk put in the date edit beforehand: finding it empty after the field is chosen shows
        // that changing to the date page clears the value.
        t.edtDate()->setText(u"lixo"_s);
        EscolheNoCombo(t.dblCampo(), u"Campo 3"_s);
        paginaData = t.PaginaAtual();
        dataDepois = t.edtDate()->text();
        t.cbFiltro()->setCurrentText(u"Maior ou Igual"_s);
        QTest::keyClicks(t.edtDate(), u"05/03/2026"_s);
        t.BtnConfirmar()->click();
    });
    ModuloRelatorio::FiltroNovo(&DM().DSListaFiltro, codigo);
    ASSERT_TRUE(resposta->Atendeu());
    // Every non-Boolean, non-calculated field, the hidden "Campo 1" too.
    EXPECT_EQ(oferecidos, (QStringList{u"Campo 0"_s, u"Campo 1"_s, u"Campo 2"_s, u"Campo 3"_s, u"Campo 5"_s}));
    EXPECT_EQ(paginaInicial, u"TabString"_s);
    EXPECT_EQ(paginaData, u"TabDate"_s);
    EXPECT_TRUE(dataDepois.isEmpty());
    // The date is stored as the text that was typed, next to the field's own name "c3", its
    // caption and its type.
    EXPECT_EQ(Empresa().Valor(u"select campo || '/' || filtro || '/' || caption || '/' || tipocampo || '/' || valorpadrao "
                              "from relatoriofiltro where codrelatorio = %1"_s.arg(codigo)),
              u"c3/Maior ou Igual/Campo 3/TDateField/05/03/2026"_s);
    EXPECT_EQ(DM().QListaFiltro.RecordCount(), 1);

    // The only filter deleted: an empty, refreshed grid; its key is not drawn again.
    const int filtro = DM().QListaFiltro.FieldByName(u"codrelatoriofiltro"_s).AsInteger();
    m_respondedor.Responde({true});
    ModuloRelatorio::FiltroExcluir(&DM().DSListaFiltro, codigo);
    EXPECT_EQ(DM().QListaFiltro.RecordCount(), 0);
    EXPECT_EQ(Numero(u"select count(*) from relatoriofiltro where codrelatorio = %1"_s.arg(codigo)), 0);
    // nextval() itself takes a number, so filtro + 1 means that nothing else drew from the
    // sequence since the insert. With key 7, this reads 8; a deletion or refresh that drew a key
    // would make it 9.
    EXPECT_EQ(Numero(u"select nextval('relatoriofiltro_codrelatoriofiltro_seq')"_s), filtro + 1);
}

TEST_F(FilhosRelatorioTest, FiltroDeCampoSemPaginaDeixaAPaginaComoEsta)
{
    const int codigo = CriaRelatorioFilhos(1);
    // A type for which the filter dialog has no page, set with SQL because CriaRelatorioFilhos
    // does not produce it.
    Empresa().Executa(u"update relatoriocampo set tipocampo = 'TLargeintField' where codrelatorio = %1"_s.arg(codigo));
    QString pagina, texto;
    auto resposta = NoDialogo<TFCadastroFiltro>(u"FCadastroFiltro"_s, [&](TFCadastroFiltro &t) {
        t.edtString()->setText(u"digitado"_s);
        EscolheNoCombo(t.dblCampo(), u"Campo 0"_s);
        // Choosing such a field must neither switch the page nor clear the text already typed,
        // unlike the date field, which does both. The dialog is not confirmed here; the helper
        // cancels it.
        pagina = t.PaginaAtual();
        texto = t.edtString()->text();
    });
    ModuloRelatorio::FiltroNovo(&DM().DSListaFiltro, codigo);
    ASSERT_TRUE(resposta->Atendeu());
    EXPECT_EQ(pagina, u"TabString"_s);
    EXPECT_EQ(texto, u"digitado"_s);
}

TEST_F(FilhosRelatorioTest, FiltroSemOperadorNaoGrava)
{
    const int codigo = CriaRelatorioFilhos(3);
    auto resposta = NoDialogo<TFCadastroFiltro>(u"FCadastroFiltro"_s, [&](TFCadastroFiltro &t) {
        EscolheNoCombo(t.dblCampo(), u"Campo 0"_s);
        t.BtnConfirmar()->click();
    });
    ModuloRelatorio::FiltroNovo(&DM().DSListaFiltro, codigo);
    ASSERT_TRUE(resposta->Atendeu());
    // Only the first text is compared, because cancelling the dialog afterwards may add another.
    // value(0) gives an empty string when there is no message, so the check fails without reading
    // past the list.
    EXPECT_EQ(m_respondedor.Textos().value(0), u"Selecione o Filtro Para Continuar!"_s);
    EXPECT_EQ(Numero(u"select count(*) from relatoriofiltro where codrelatorio = %1"_s.arg(codigo)), 0);
}

TEST_F(FilhosRelatorioTest, OrdenacaoNovaSobeEDesce)
{
    const int codigo = CriaRelatorioFilhos(6);
    QStringList oferecidos;
    for (const QString &campo : {u"Campo 0"_s, u"Campo 2"_s}) {
        auto resposta = NoDialogo<TFCadastroOrdenacaoRelatorio>(u"FCadastroOrdenacaoRelatorio"_s,
                                                                [&](TFCadastroOrdenacaoRelatorio &t) {
            // Cleared for each dialog, so what is compared after the loop is the second list. It
            // still contains "Campo 0", already used as a key by then: a chosen field goes on
            // being offered.
            oferecidos.clear();
            DataSet &lista = DM().QListaCamposOrdenacao;
            for (lista.First(); !lista.Eof(); lista.Next())
                oferecidos << lista.FieldByName(u"caption"_s).AsString();
            EscolheNoCombo(t.dblCampo(), campo);
            t.BtnConfirmar()->click();
        });
        ModuloRelatorio::OrdenacaoRelatorioNovo(&DM().DSListaOrdenacao, codigo);
        ASSERT_TRUE(resposta->Atendeu());
    }
    // Only visible fields, no Boolean.
    EXPECT_EQ(oferecidos, (QStringList{u"Campo 0"_s, u"Campo 2"_s, u"Campo 3"_s, u"Campo 5"_s}));
    const QString sql = u"select string_agg(caption || ':' || posicao, ',' order by posicao) from relatorioordenacao "
                        "where codrelatorio = %1"_s.arg(codigo);
    EXPECT_EQ(Empresa().Valor(sql), u"Campo 0:0,Campo 2:1"_s);
    // Adding keys leaves the cursor wherever the routine put it, and the moves act on the current
    // row, so the starting row is set explicitly.
    DM().QListaOrdenacao.First();
    ModuloRelatorio::SobeOrdenacao(&DM().DSListaOrdenacao);   // the first: nothing
    EXPECT_EQ(Empresa().Valor(sql), u"Campo 0:0,Campo 2:1"_s);
    ModuloRelatorio::DesceOrdenacao(&DM().DSListaOrdenacao);
    // The two keys swap positions, 0 and 1, and the cursor stays with the moved key, so that
    // pressing the button again goes on moving the same one.
    EXPECT_EQ(Empresa().Valor(sql), u"Campo 2:0,Campo 0:1"_s);
    EXPECT_EQ(DM().QListaOrdenacao.FieldByName(u"caption"_s).AsString(), u"Campo 0"_s);
}

TEST_F(FilhosRelatorioTest, OrdenacaoJuntoAoBuracoTrocaNaPrimeiraVez)
{
    const int codigo = CriaRelatorioFilhos(3);
    // The key between them was deleted: positions 0 and 2.
    Empresa().Executa(u"insert into relatorioordenacao (codrelatorio, campo, caption, posicao) values "
                      "(%1, 'c0', 'Campo 0', 0), (%1, 'c2', 'Campo 2', 2)"_s.arg(codigo));
    // The keys were inserted with SQL, so the open dataset does not know them until it is
    // refreshed.
    DM().QListaOrdenacao.Refresh();
    // The key breaks ties, so two rows that ended up on the same position would still come out in
    // a definite order.
    const QString sql = u"select string_agg(caption, ',' order by posicao, codrelatorioordenacao) "
                        "from relatorioordenacao where codrelatorio = %1"_s.arg(codigo);
    DM().QListaOrdenacao.Last();
    // Merely subtracting one would take "Campo 2" from 2 to 1, still behind the key at 0, and the
    // user would see nothing happen. The first move must already swap the two neighbours.
    ModuloRelatorio::SobeOrdenacao(&DM().DSListaOrdenacao);
    EXPECT_EQ(Empresa().Valor(sql), u"Campo 2,Campo 0"_s);
    EXPECT_EQ(DM().QListaOrdenacao.FieldByName(u"caption"_s).AsString(), u"Campo 2"_s);
    ModuloRelatorio::DesceOrdenacao(&DM().DSListaOrdenacao);
    EXPECT_EQ(Empresa().Valor(sql), u"Campo 0,Campo 2"_s);
    // A highest position of 1 for two keys shows that the moves also closed the gap left by the
    // deleted one.
    EXPECT_EQ(Numero(u"select max(posicao) from relatorioordenacao where codrelatorio = %1"_s.arg(codigo)), 1);
}

} // namespace
