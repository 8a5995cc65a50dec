/*
 * Checks the toll records of a manifest: creation from a toll tag through a selection dialog,
 * manual entry in the register, deletion, and the mapping between the toll type combo and its
 * stored code. The fixture shows the list on a panel, and the tests press its buttons after giving
 * NoModalFilho a callback that operates the dialog or register about to open. Results are read
 * back by SQL, largely through Linha, which renders the newest record as one line of text.
 * Messages are read from m_respondedor, where they accumulate during a test.
 */
#include "FilhosMDFeTeste.h"

#include "cFuncoesModuloPedagio_Mdfe.h"

#include "DBLookupComboBoxC.h"
#include "USelecionaTagPedagio.h"
#include "cFuncoesModuloCadastro.h"
#include "cFuncoesModuloTagPedagio.h"

#include "DBEditC.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
class PedagioMDFeTest : public FilhosMDFeTest
{
protected:
    void SetUp() override
    {
        FilhosMDFeTest::SetUp();
        // A failure or skip in the base SetUp does not stop this function by itself, so it is
        // tested before the module is used.
        if (HasFatalFailure() || IsSkipped())
            return;
        Usa(Pedagios());
        m_painel = std::make_unique<QWidget>();
        m_painel->show();
        Pedagios().ChamaLista(*m_painel, CodMDFe, nullptr);
    }
    void TearDown() override
    {
        // The list is released while the panel it was placed on still exists.
        Pedagios().LiberaLista();
        m_painel.reset();
        cFuncoesModuloTagPedagio::Modulo().LiberaDM();
        FilhosMDFeTest::TearDown();
    }
    static TModuloFilho &Pedagios() { return cFuncoesModuloPedagio_Mdfe::Modulo(); }
    // Each call adds a tag with the same number and supplier, so the returned key is what tells
    // them apart. A null document is stored as an empty text, because the placeholder stands
    // inside quotes.
    int Tag(const QString &responsavel, const QString &documento)
    {
        return Inteiro(u"insert into tag_pedagio (numero_tag, cnpj_fornecedor, responsavel_pagamento, "
                       "cnpjcpf_responsavel, ativo) values ('TAG-9', '11.222.333/0001-81', '%1', '%2', true) "
                       "returning codtagpedagio"_s.arg(responsavel, documento));
    }
    // The list's "TAG" with the tag and value chosen in the dialog.
    void PorTag(int tag, const QString &valor)
    {
        bool rodou = false;
        NoModalFilho(
            u"FSelecionaTagPedagio"_s,
            [&](QWidget &t) {
                auto &dialogo = static_cast<TFSelecionaTagPedagio &>(t);
                dialogo.dblTag->SetKeyValue(tag);
                dialogo.edtValor->setText(valor);
                dialogo.btnConfirmar->click();
            },
            &rodou);
        auto *lista = static_cast<TFListaPedagio_Mdfe *>(Pedagios().Lista());
        // The dialog is answered during this click, so the callback must already be registered and
        // its flag can be tested right after.
        lista->btnTag->click();
        EXPECT_TRUE(rodou);
    }
    // Describes the newest record, the one with the highest codpedagio. Null payers show as "-",
    // but other null columns are skipped by concat_ws, so a record with no receipt number yields
    // five parts instead of six.
    QString Linha()
    {
        return Valor(u"select concat_ws(';', cnpjempresafornecedoracnpj, numerocomprovamente, "
                     "coalesce(cnpjresponsavelpagamento, '-'), coalesce(cpfresponsavelpagamento, '-'), "
                     "valorvalepedagio, tpvalepedagio) from pedagio where codmdfe = %1 order by codpedagio desc "
                     "limit 1"_s.arg(CodMDFe));
    }

    std::unique_ptr<QWidget> m_painel;
};

// Adds one record per case and checks who is entered as payer. The records are kept, so the list
// ends with four and deleting one leaves three.
TEST_F(PedagioMDFeTest, PorTagOPagadorSegueOResponsavelDaTag)
{
    struct Caso
    {
        QString responsavel, documento, valor;
        QString linha;
    };
    // The payer is taken from the tag when its responsible party is "Outros", whatever the case or
    // outer blanks. Its digits then choose the column: 14 go to the CNPJ, formatted; 11 go to the
    // CPF, so 529.982.247-25 becomes 52998224725; the 6 of "123456" fill neither. "Emitente"
    // leaves both payers null even with a valid document. The value is typed with a decimal comma:
    // "12,50" is stored as 12.50.
    const Caso casos[] = {
        {u"Outros"_s, u"11222333000181"_s, u"12,50"_s, u"11.222.333/0001-81;TAG-9;11.222.333/0001-81;-;12.50;01"_s},
        {u" outros "_s, u"529.982.247-25"_s, u"0"_s, u"11.222.333/0001-81;TAG-9;-;52998224725;0.00;01"_s},
        {u"Outros"_s, u"123456"_s, u"1"_s, u"11.222.333/0001-81;TAG-9;-;-;1.00;01"_s},
        {u"Emitente"_s, u"11222333000181"_s, u"2"_s, u"11.222.333/0001-81;TAG-9;-;-;2.00;01"_s},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.responsavel.toStdString() + " " + c.documento.toStdString());
        PorTag(Tag(c.responsavel, c.documento), c.valor);
        EXPECT_EQ(Linha(), c.linha);
    }
    EXPECT_EQ(Pedagios().DM().QLista.RecordCount(), 4) << "a lista é relida";
    EXPECT_EQ(Inteiro(u"select count(*) from historicoregistro where modulo = 'Pedágio MDFe'"_s), 0);
    // Deleting writes no audit row either.
    m_respondedor.Responde({true});
    Pedagios().Lista()->BtnApagar()->click();
    EXPECT_EQ(Inteiro(u"select count(*) from pedagio"_s), 3);
    EXPECT_EQ(Inteiro(u"select count(*) from historicoregistro where modulo = 'Pedágio MDFe'"_s), 0);
}

// Cancelling the dialog must insert nothing, and an insert refused by the database must reach the
// user as a message.
TEST_F(PedagioMDFeTest, DialogoCanceladoNadaEFalhaAvisada)
{
    const int tag = Tag(u"Emitente"_s, QString());
    bool rodou = false;
    NoModalFilho(
        u"FSelecionaTagPedagio"_s, [](QWidget &t) { static_cast<TFSelecionaTagPedagio &>(t).btnCancelar->click(); },
        &rodou);
    static_cast<TFListaPedagio_Mdfe *>(Pedagios().Lista())->btnTag->click();
    EXPECT_TRUE(rodou);
    EXPECT_EQ(Inteiro(u"select count(*) from pedagio"_s), 0);
    // Created after the cancelled dialog was checked, so that the first zero count cannot be owed
    // to the trigger.
    Empresa().Executa(u"create function recusa_pedagio_tag() returns trigger language plpgsql as "
                      "$$ begin raise exception 'pedagio recusado'; end; $$"_s);
    Empresa().Executa(u"create trigger recusa_pedagio_tag before insert on pedagio for each row "
                      "execute function recusa_pedagio_tag()"_s);
    PorTag(tag, u"5"_s);
    // Fatal on purpose, since last() must not be called on an empty list.
    ASSERT_FALSE(m_respondedor.Textos().isEmpty());
    EXPECT_TRUE(m_respondedor.Textos().last().startsWith(u"Não foi possível inserir a TAG: "_s));
    EXPECT_TRUE(m_respondedor.Textos().last().contains(u"pedagio recusado"_s));
    EXPECT_EQ(Inteiro(u"select count(*) from pedagio"_s), 0);
}

// Each stored code must select its item, and choosing another item must store that item's code.
// "07" has no item and falls to the blank one, as an empty text does.
TEST_F(PedagioMDFeTest, TipoDoValePedagioNoCombo)
{
    struct Caso
    {
        QString guardado;
        int item;
    };
    const Caso casos[] = {{u"01"_s, 1}, {u"02"_s, 2}, {u"03"_s, 3}, {u"07"_s, 0}, {QString(), 0}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.guardado.toStdString());
        // Keeps a single record in the table, so the unfiltered select at the end can refer to no
        // other.
        Empresa().Executa(u"delete from pedagio"_s);
        Empresa().Executa(u"insert into pedagio (codmdfe, cnpjempresafornecedoracnpj, tpvalepedagio) "
                          "values (%1, '11.222.333/0001-81', '%2')"_s.arg(CodMDFe)
                              .arg(c.guardado));
        // The row of the case replaced the last one: the clerk picks it.
        Pedagios().DM().QLista.Refresh();
        // BtnAlterar works on the current record of the list, so the new one is made current after
        // the refresh.
        Pedagios().DM().QLista.First();
        bool rodou = false;
        NoModalFilho(
            u"FCadastroPedagio_Mdfe"_s,
            [&](QWidget &t) {
                auto &tela = static_cast<TFCadastroPedagio_Mdfe &>(t);
                EXPECT_EQ(tela.cbTipoValePedagio->currentIndex(), c.item);
                // Choosing the blank item stores empty text; "03" its code.
                tela.cbTipoValePedagio->setCurrentIndex(c.item == 0 ? 3 : 0);
                ClicaFilho(tela, u"BtnConfirmar"_s);
            },
            &rodou);
        Pedagios().Lista()->BtnAlterar()->click();
        EXPECT_TRUE(rodou);
        // A blank choice must be stored as an empty text: a null would come back as "-" and fail.
        EXPECT_EQ(Valor(u"select coalesce(tpvalepedagio, '-') from pedagio"_s), c.item == 0 ? u"03"_s : QString());
    }
}
// Leaving a CNPJ field validates it: blanks are ignored, an invalid number gives one message and
// stays as typed, and a valid one is rewritten with its punctuation.
TEST_F(PedagioMDFeTest, CnpjsValidadosAoSairERegistroManualGrava)
{
    bool rodou = false;
    NoModalFilho(
        u"FCadastroPedagio_Mdfe"_s,
        [&](QWidget &t) {
            auto &tela = static_cast<TFCadastroPedagio_Mdfe &>(t);
            // Types into the field and then sends it a focus-out event directly, so the exit
            // handling runs before the next check without focus having to move to another widget.
            const auto digita = [](TDBEditC *edit, const QString &texto) {
                edit->setFocus();
                edit->clear();
                QTest::keyClicks(edit, texto);
                QFocusEvent sai(QEvent::FocusOut, Qt::TabFocusReason);
                QApplication::sendEvent(edit, &sai);
            };
            const qsizetype antes = m_respondedor.Textos().size();
            digita(tela.edtCnpjResponsavel, u"  "_s);
            EXPECT_EQ(m_respondedor.Textos().size(), antes) << "vazio não é validado";
            digita(tela.edtCnpjResponsavel, u"11111111111112"_s);
            EXPECT_EQ(m_respondedor.Textos().size(), antes + 1);
            EXPECT_EQ(tela.edtCnpjResponsavel->Field()->AsString(), u"11111111111112"_s);
            digita(tela.edtCnpjFornecedor, u"11222333000181"_s);
            EXPECT_EQ(tela.edtCnpjFornecedor->Field()->AsString(), u"11.222.333/0001-81"_s);
            // The refused number is still in the field, so it is cleared before saving; Linha then
            // shows "-" for that payer.
            Pedagios().DM().Tab.FieldByName(u"cnpjresponsavelpagamento"_s).Clear();
            digita(tela.edtValor, u"0"_s);
            tela.cbTipoValePedagio->setCurrentIndex(2);
            ClicaFilho(tela, u"BtnConfirmar"_s);
            EXPECT_FALSE(tela.isVisible());
        },
        &rodou);
    Pedagios().Lista()->BtnNovo()->click();
    EXPECT_TRUE(rodou);
    // Five parts, because no receipt number was entered; the combo's index 2 gives the final "02".
    EXPECT_EQ(Linha(), u"11.222.333/0001-81;-;-;0.00;02"_s);
}
} // namespace
