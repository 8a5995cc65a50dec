/*
 * Drives the screens that attach NF-e to one MDF-e manifest and checks them against the rows left
 * in the database. The fixture creates cities and a customer, opens the manifest's register and
 * shows its NF-e list in a panel; a helper then clicks "Novo", fills the dialog from a callback,
 * confirms, and records whether it closed and what it last said. The tests cover the sale lookup,
 * one own NF-e, another issuer's NF-e, the page modes and deletion. A derived fixture adds the
 * batch page, where sales are ticked in a grid after the dialog's clock has been fixed. Sales take
 * their values from their number, so the expected totals can be worked out by hand.
 */
#include "FilhosMDFeTeste.h"
#include "TestSupport.h"

#include "cFuncoesModuloMDFe.h"
#include "cFuncoesModuloNFe_MDFe.h"
#include "dbDMMDFe.h"

#include "DBEditC.h"
#include "DBGridC.h"
#include "DBLookupComboBoxC.h"
#include "cFuncoesModuloCadastro.h"
#include "cFuncoesModuloCidade.h"
#include "uFiltroDocumentosMDFe.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// The NF-e member over one manifest whose register is open in the manifest data module (the
// totals are computed on it), its list shown in a panel.
class NFeMDFeTest : public FilhosMDFeTest
{
protected:
    void SetUp() override
    {
        // The base fixture may fail or skip; everything below needs the manifest and the database
        // it prepares, so the set-up stops there instead of running on.
        FilhosMDFeTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        Usa(NFes());
        CidadeA = Inteiro(u"insert into cidade (nomecidade, uf) values ('Lagoa Clara', 'MG') returning codcidade"_s);
        CidadeB = Inteiro(u"insert into cidade (nomecidade, uf) values ('Porto Raso', 'SC') returning codcidade"_s);
        Cliente = Inteiro(u"insert into cliente (codcidade, razaosocialnome, cnpjcpf) values "
                          "(%1, 'Armazém Boa Safra', '11.222.333/0001-81') returning codcliente"_s.arg(CidadeA));
        // The manifest's register has to be open before the list is shown, because the list's
        // totals are computed on it.
        AbreManifesto(CodMDFe);
        m_painel = std::make_unique<QWidget>();
        m_painel->show();
        NFes().ChamaLista(*m_painel, CodMDFe, nullptr);
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even when SetUp stopped early, so these releases may run with
        // no list shown. The list goes before the panel that hosts it, the data modules after
        // both, and the base fixture last, in the reverse of SetUp.
        NFes().LiberaLista();
        m_painel.reset();
        cFuncoesModuloCidade::Modulo().LiberaDM();
        cFuncoesModuloMDFe::LiberaDM();
        FilhosMDFeTest::TearDown();
    }
    static TModuloNFe_MDFe &NFes() { return cFuncoesModuloNFe_MDFe::Modulo(); }
    DataSet &Lista() { return NFes().DM().QLista; }
    DataSet &Vendas() { return NFes().DMNFe().QListaLoockupVendas; }
    void AbreManifesto(int codigo)
    {
        // Closing first lets the parameter change and the query run again even when the register
        // is already open on another manifest.
        DataSet &tab = cFuncoesModuloMDFe::DM().TabMDFe;
        tab.Close();
        tab.ParamByName(u"codmdfe"_s).SetAsInteger(codigo);
        tab.Open();
    }
    // Builds a key of the right length, 4 + 40 = 44 digits, but with no care for its check digit:
    // Chave(12) is 3126, then 38 zeros, then 12. It serves rows written straight to the database,
    // not keys typed into the dialog.
    static QString Chave(int numero) { return u"3126%1"_s.arg(numero, 40, 10, QChar(u'0')); }
    // A sale of Cliente with its NF-e in `status`; its values follow its number.
    int Venda(int numero, const QString &status = u"Transmitida"_s, const QString &data = u"2026-12-09"_s)
    {
        // Venda(12) gets goods worth 120, an invoice total of 125 and a gross weight of 12. The
        // three differ, so a total taken from the wrong column shows up in the comparison.
        const int venda = Inteiro(u"insert into venda (codcliente, numeronf, dataemisao, valortotalnf, "
                                  "valortotalproduto, pesobruto) values (%1, %2, '%3', %2 * 10 + 5, %2 * 10, %2) "
                                  "returning codvenda"_s.arg(Cliente)
                                      .arg(numero)
                                      .arg(data));
        Empresa().Executa(u"insert into nfe (codvenda, idnfe, status) values (%1, '%2', '%3')"_s.arg(venda).arg(
            Chave(numero), status));
        return venda;
    }
    // Another manifest holding the sale; `status` empty: never sent.
    int OutroManifesto(int venda, const QString &status)
    {
        const int mdfe = Inteiro(u"insert into mdfe (modelo, serie) values ('58', '1') returning codmdfe"_s);
        // With an empty status no xmlmdfe row is written at all, which is how an unsent manifest
        // looks here; it is not a row with an empty status.
        if (!status.isEmpty())
            Empresa().Executa(u"insert into xmlmdfe (codmdfe, status) values (%1, '%2')"_s.arg(mdfe).arg(status));
        Empresa().Executa(u"insert into nfemdfe (codmdfe, codvenda) values (%1, %2)"_s.arg(mdfe).arg(venda));
        return mdfe;
    }
    QString Totais()
    {
        // Reads as count/goods value/gross weight, for example 1/120/12. In SQL a null in one
        // operand makes the whole concatenation null, so an expected 0/0/0 also requires real
        // zeros to have been stored.
        return Valor(
            u"select qtdnfe || '/' || valormercadoria || '/' || pesobruto from mdfe where codmdfe = %1"_s.arg(CodMDFe));
    }
    int Linhas() { return Inteiro(u"select count(*) from nfemdfe where codmdfe = %1"_s.arg(CodMDFe)); }
    // With no message yet the index is -1, for which value() returns an empty string instead of
    // failing.
    QString Ultima() { return m_respondedor.Textos().value(m_respondedor.Textos().size() - 1); }
    // The register opened by "Novo", answered by `preenche` then Confirmar; whether it closed.
    bool Confirma(const std::function<void(TFCadastroNFe_MDFe &)> &preenche)
    {
        bool rodou = false;
        bool fechou = false;
        // The handler must be registered before the click on "Novo", since that click opens the
        // dialog. It captures locals by reference, so it has to run before this method returns;
        // the check on rodou confirms that it did.
        NoModalFilho(
            u"FCadastroNFe_MDFe"_s,
            [&](QWidget &t) {
                auto &tela = static_cast<TFCadastroNFe_MDFe &>(t);
                preenche(tela);
                ClicaFilho(tela, u"BtnConfirmar"_s);
                // Visibility right after Confirmar is the verdict: a refused record leaves the
                // dialog on screen, so the method returns false. If the handler never ran the
                // result is false too, but then the check on rodou fails as well.
                fechou = !tela.isVisible();
                Mensagem = Ultima();
            },
            &rodou);
        NFes().Lista()->BtnNovo()->click();
        EXPECT_TRUE(rodou);
        return fechou;
    }
    static void Digita(TDBEditC *edit, const QString &texto)
    {
        // An empty text types no key, so the control stays as clear() left it. UpdateRecord is
        // called explicitly so that the last edit filled does not depend on losing the focus.
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, texto);
        edit->UpdateRecord();
    }
    // The user's choice of the row with `chave` in the combo.
    static void Escolhe(TDBLookupComboBoxC *combo, const QVariant &chave)
    {
        // The assertion leaves only this helper, not the test: when the key is not among the
        // combo's rows the failure is recorded and the caller goes on with the selection
        // unchanged.
        const int indice = combo->findData(chave);
        ASSERT_GE(indice, 0);
        combo->setCurrentIndex(indice);
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
        // signal is sent by hand to reach whatever listens for a real choice.
        Q_EMIT combo->activated(indice);
    }
    // The fields of another issuer's NF-e; an empty text erases the control.
    static void Terceiros(TFCadastroNFe_MDFe &tela, const QString &chave, const QString &valor, const QString &total,
                          const QString &peso, int cidade)
    {
        // The mode is switched before typing, so that the controls being filled are those of the
        // page in use.
        tela.SetModo(TFCadastroNFe_MDFe::NFeTerceiros);
        for (const auto &[edit, texto] :
             {std::pair{tela.edtChaveAcesso, chave}, std::pair{tela.edtValorMercadoria, valor},
              std::pair{tela.edtValorTotalNF, total}, std::pair{tela.edtPesoBruto, peso}})
            Digita(edit, texto);
        // City 0 stands for no choice and leaves the combo untouched, which is how the missing
        // city case is produced.
        if (cidade)
            Escolhe(tela.dblCidadeDescarregamento, cidade);
    }

    int CidadeA = 0;
    int CidadeB = 0;
    int Cliente = 0;
    // Set only inside Confirma, right after the click on Confirmar. Tests that register their own
    // dialog handler must read Ultima() instead, as this would still hold an earlier text.
    QString Mensagem;
    std::unique_ptr<QWidget> m_painel;
};

TEST_F(NFeMDFeTest, LookupOfereceTransmitidasForaDeManifestoAutorizadoOuEncerrado)
{
    struct Caso
    {
        const char *nome;
        QString statusNFe;
        std::optional<QString> manifesto; // none: on no manifest; empty: an unsent one
        bool oferecida;
    };
    const Caso casos[] = {
        {"livre", u"Transmitida"_s, std::nullopt, true},
        {"não transmitida", u"Digitada"_s, std::nullopt, false},
        {"transmitida com outra caixa", u"transmitida"_s, std::nullopt, false},
        {"manifesto não enviado", u"Transmitida"_s, QString(), true},
        {"manifesto cancelado", u"Transmitida"_s, u"Cancelado"_s, true},
        {"manifesto autorizado", u"Transmitida"_s, u"Autorizado"_s, false},
        {"manifesto encerrado", u"Transmitida"_s, u"Encerrado"_s, false},
    };
    // Three of the seven cases end up here: the free sale, the one on an unsent manifest and the
    // one on a cancelled manifest.
    QList<int> esperadas;
    QList<std::pair<const char *, int>> vendas;
    int numero = 30;
    for (const Caso &c : casos) {
        // Numbers go down from 30 to 24 while the sales are created in order, so number order and
        // creation order differ and a list in mere creation order is not mistaken for one in
        // number order.
        const int venda = Venda(numero--, c.statusNFe);
        // Tests whether a value is present, not whether the text is empty: the unsent case holds
        // an empty string and still gets its manifest, while nullopt creates none.
        if (c.manifesto)
            OutroManifesto(venda, *c.manifesto);
        vendas << std::pair{c.nome, venda};
        if (c.oferecida)
            esperadas << venda;
    }
    TDBLookupComboBoxC combo;
    NFes().Lista(combo);
    ASSERT_TRUE(Vendas().Active());
    QList<int> oferecidas;
    QList<int> ranks;
    for (Vendas().First(); !Vendas().Eof(); Vendas().Next()) {
        oferecidas << Vendas().FieldByName(u"codvenda"_s).AsInteger();
        ranks << Vendas().FieldByName(u"rank"_s).AsInteger();
    }
    ASSERT_FALSE(oferecidas.isEmpty());
    // takeFirst also removes the blank row, whose code is 0, so that the size compared further
    // down counts sales only.
    EXPECT_EQ(oferecidas.takeFirst(), 0) << "a linha em branco vem primeiro";
    EXPECT_TRUE(std::is_sorted(ranks.begin(), ranks.end()));
    for (const auto &[nome, venda] : vendas) {
        SCOPED_TRACE(nome);
        EXPECT_EQ(oferecidas.contains(venda), esperadas.contains(venda));
    }
    // The loop above looks only for known sales; comparing the sizes also catches a sale listed
    // twice or a row that belongs to no case.
    EXPECT_EQ(oferecidas.size(), esperadas.size());
    EXPECT_EQ(combo.ListField(), u"numeronf"_s);
    EXPECT_EQ(combo.KeyField(), u"codvenda"_s);
}

TEST_F(NFeMDFeTest, NFePropriaListaAChaveDaVendaEOsTotaisVemDaVenda)
{
    const int venda = Venda(12);
    // A second sale gives the combo another row, so the key and city shown must follow the row
    // chosen.
    Venda(13);
    EXPECT_TRUE(Confirma([&](TFCadastroNFe_MDFe &tela) {
        EXPECT_EQ(tela.ModoAtual(), TFCadastroNFe_MDFe::NFePropria);
        Escolhe(tela.dblNumeroNF, venda);
        EXPECT_EQ(tela.edtChaveNFe->text(), Chave(12));
        EXPECT_EQ(tela.edtCidade->text(), u"Lagoa Clara - MG"_s);
    }));
    EXPECT_EQ(Mensagem, u"Operação realizada com sucesso!"_s);
    // The stored row keeps only the sale and the city: its key is empty and its values are null.
    // concat_ws drops null arguments, so coalesce turns them into a visible -1, and the brackets
    // tell an empty key from a null one, which would vanish with its brackets.
    EXPECT_EQ(Valor(u"select concat_ws(';', codvenda, '[' || chaveacesso || ']', coalesce(valormercadoria, -1), "
                    "coalesce(valortotalnf, -1), coalesce(pesobruto, -1), codcidade) from nfemdfe"_s),
              u"%1;[];-1;-1;-1;%2"_s.arg(venda).arg(CidadeA));
    ASSERT_EQ(Lista().RecordCount(), 1);
    // The row's own key is empty, so the key listed here can only come from the sale's nfe row.
    EXPECT_EQ(Lista().FieldByName(u"chaveacesso"_s).AsString(), Chave(12));
    EXPECT_EQ(Lista().FieldByName(u"numeronf"_s).AsInteger(), 12);
    EXPECT_EQ(Lista().FieldByName(u"nomecidade"_s).AsString(), u"Lagoa Clara"_s);
    EXPECT_EQ(Lista().FieldByName(u"razaosocialnome"_s).AsString(), u"Armazém Boa Safra"_s);
    // One document; 12 * 10 = 120 of goods, not the invoice total of 125; weight 12. All come from
    // the sale, since the row itself holds nulls.
    EXPECT_EQ(Totais(), u"1/120/12"_s);
    EXPECT_EQ(Inteiro(u"select count(*) from historicoregistro where modulo = 'NFe MDFe'"_s), 1);

    // The same sale again is refused; the dialog stays open and nothing is stored.
    EXPECT_FALSE(Confirma([&](TFCadastroNFe_MDFe &tela) { Escolhe(tela.dblNumeroNF, venda); }));
    EXPECT_TRUE(Mensagem.contains(u" já Informado no "_s)) << Mensagem.toStdString();
    // No sale chosen: the required-field message.
    EXPECT_FALSE(Confirma([](TFCadastroNFe_MDFe &) {}));
    EXPECT_EQ(Mensagem, u"Número NF Não Informado"_s);
    EXPECT_EQ(Linhas(), 1);
}

TEST_F(NFeMDFeTest, NFeTerceirosExigeChaveValoresECidadeENaoRepeteAChave)
{
    // MG, 12/2026, CNPJ 11.222.333/0001-81, model 55, series 1, number 77, check digit 7.
    const QString chave = u"31261211222333000181550010000000771123456787"_s;
    struct Caso
    {
        QString chave, valor, total, peso;
        bool cidade;
        QString mensagem;
    };
    // Each case leaves out exactly one of the five required entries and fills the other four, so
    // the message must name that entry.
    const Caso faltando[] = {
        {QString(), u"100"_s, u"110"_s, u"5"_s, true, u"Chave de Acesso Não Informado"_s},
        {chave, QString(), u"110"_s, u"5"_s, true, u"Valor Mercadoria Não Informado"_s},
        {chave, u"100"_s, QString(), u"5"_s, true, u"Valor Total NF Não Informado"_s},
        {chave, u"100"_s, u"110"_s, QString(), true, u"Peso Bruto Não Informado"_s},
        {chave, u"100"_s, u"110"_s, u"5"_s, false, u"Cidade de Descarregamento Não Informado"_s},
    };
    for (const Caso &c : faltando) {
        SCOPED_TRACE(c.mensagem.toStdString());
        EXPECT_FALSE(Confirma([&](TFCadastroNFe_MDFe &tela) {
            Terceiros(tela, c.chave, c.valor, c.total, c.peso, c.cidade ? CidadeB : 0);
        }));
        EXPECT_EQ(Mensagem, c.mensagem);
    }
    EXPECT_EQ(Linhas(), 0);

    // Before, a key whose check digit is wrong was stored with "Operação realizada com sucesso!".
    const QString recusada = u"Chave de Acesso %1 inválida: confira os 44 dígitos da NF-e."_s;
    // Three ways to be wrong: the last digit changed from 7 to 6, digits 21 and 22 (the model)
    // changed from 55 to 57 with the length kept at 44, and the last digit cut off, leaving 43.
    for (const QString &errada : {chave.left(43) + u'6', chave.left(20) + u"57"_s + chave.mid(22), chave.left(43)}) {
        SCOPED_TRACE(errada.toStdString());
        EXPECT_FALSE(
            Confirma([&](TFCadastroNFe_MDFe &tela) { Terceiros(tela, errada, u"100"_s, u"110"_s, u"5"_s, CidadeB); }));
        EXPECT_EQ(Mensagem, recusada.arg(errada));
    }
    EXPECT_EQ(Linhas(), 0);

    // Values are typed with a decimal comma, so 100,50 must reach the database as the number
    // 100.5, not as 10050 or as text.
    EXPECT_TRUE(
        Confirma([&](TFCadastroNFe_MDFe &tela) { Terceiros(tela, chave, u"100,50"_s, u"110"_s, u"5,5"_s, CidadeB); }));
    // The -1 in front shows that codvenda is null: another issuer's NF-e is tied to no sale, so
    // key, values and city are all kept in the row itself.
    EXPECT_EQ(Valor(u"select concat_ws(';', coalesce(codvenda, -1), chaveacesso, valormercadoria, valortotalnf, "
                    "pesobruto, codcidade) from nfemdfe"_s),
              u"-1;%1;100.5;110;5.5;%2"_s.arg(chave).arg(CidadeB));
    ASSERT_EQ(Lista().RecordCount(), 1);
    EXPECT_EQ(Lista().FieldByName(u"chaveacesso"_s).AsString(), chave);
    EXPECT_EQ(Lista().FieldByName(u"nomecidade"_s).AsString(), u"Porto Raso"_s);
    EXPECT_EQ(Lista().FieldByName(u"uf"_s).AsString(), u"SC"_s);
    // These columns come from a sale and its customer. The row must still be listed without them,
    // which would fail if the list required a matching sale.
    for (const QString &vazio : {u"numeronf"_s, u"dataemisao"_s, u"razaosocialnome"_s, u"cnpjcpf"_s})
        EXPECT_TRUE(Lista().FieldByName(vazio).IsNull()) << vazio.toStdString();
    // The goods value, 100.5, enters the total, not the invoice total of 110.
    EXPECT_EQ(Totais(), u"1/100.5/5.5"_s);

    // The same key again is refused.
    EXPECT_FALSE(Confirma([&](TFCadastroNFe_MDFe &tela) { Terceiros(tela, chave, u"1"_s, u"1"_s, u"1"_s, CidadeA); }));
    EXPECT_TRUE(Mensagem.contains(u" já Informado no "_s)) << Mensagem.toStdString();
    EXPECT_EQ(Linhas(), 1);
}

TEST_F(NFeMDFeTest, ModoDefineAPaginaEOTamanho)
{
    struct Caso
    {
        int modo;
        QSize tamanho;
    };
    // The batch mode comes first and third, so the window has to grow from a small page and shrink
    // back twice, and the last step returns to the mode the dialog opens in.
    const Caso casos[] = {{TFCadastroNFe_MDFe::LoteNFePropria, {789, 500}},
                          {TFCadastroNFe_MDFe::NFeTerceiros, {590, 210}},
                          {TFCadastroNFe_MDFe::LoteNFePropria, {789, 500}},
                          {TFCadastroNFe_MDFe::NFePropria, {590, 210}}};
    bool rodou = false;
    NoModalFilho(
        u"FCadastroNFe_MDFe"_s,
        [&](QWidget &t) {
            auto &tela = static_cast<TFCadastroNFe_MDFe &>(t);
            EXPECT_EQ(tela.windowTitle(), u"NFe MDFe"_s);
            EXPECT_EQ(tela.ModoAtual(), TFCadastroNFe_MDFe::NFePropria);
            // The mode's size, grown only when the fonts need more room.
            EXPECT_EQ(tela.size(), QSize(590, 210).expandedTo(tela.minimumSizeHint()));
            for (const Caso &c : casos) {
                SCOPED_TRACE(c.modo);
                // The mode constant doubles as button id and page index, so reordering the
                // constants, the buttons or the pages separately breaks this step.
                tela.GrupoInformarDocumentos->button(c.modo)->click();
                EXPECT_EQ(tela.size(), c.tamanho.expandedTo(tela.minimumSizeHint()));
                EXPECT_EQ(tela.PCDocumentos->currentIndex(), c.modo);
                // After each resize the window must be centred again horizontally; one pixel of
                // slack absorbs the rounding of integer centres.
                const QRect area = tela.screen()->geometry();
                EXPECT_LE(std::abs(tela.frameGeometry().center().x() - area.center().x()), 1);
                // The required sale and the duplicate check on the key are each on in their own
                // mode only, so a control on a page that is not in use cannot hold back Confirmar.
                EXPECT_EQ(tela.dblNumeroNF->_01Obrigatorio(), c.modo == TFCadastroNFe_MDFe::NFePropria);
                EXPECT_EQ(tela.edtChaveAcesso->_04VerificaDuplicado(), c.modo == TFCadastroNFe_MDFe::NFeTerceiros);
                // The 44 digits of the page's key show whole.
                if (c.modo != TFCadastroNFe_MDFe::LoteNFePropria) {
                    // Both branches are cast to QLineEdit so that the conditional expression has a
                    // single type.
                    const QLineEdit *chave = c.modo == TFCadastroNFe_MDFe::NFeTerceiros
                        ? static_cast<QLineEdit *>(tela.edtChaveAcesso)
                        : static_cast<QLineEdit *>(tela.edtChaveNFe);
                    EXPECT_GT(chave->width(), chave->fontMetrics().horizontalAdvance(QString(44, u'0')));
                }
            }
            ClicaFilho(tela, u"BtnCancelar"_s);
        },
        &rodou);
    NFes().Lista()->BtnNovo()->click();
    EXPECT_TRUE(rodou);
}

TEST_F(NFeMDFeTest, ExcluirRecalculaOsTotaisEAlterarNaoExiste)
{
    const int venda = Venda(4);
    Empresa().Executa(
        u"insert into nfemdfe (codmdfe, codvenda, codcidade) values (%1, %2, %3)"_s.arg(CodMDFe).arg(venda).arg(
            CidadeA));
    Empresa().Executa(u"insert into nfemdfe (codmdfe, chaveacesso, valormercadoria, valortotalnf, pesobruto, "
                      "codcidade) values (%1, '%2', 7, 8, 9, %3)"_s.arg(CodMDFe)
                          .arg(Chave(99))
                          .arg(CidadeB));
    // Both rows were inserted by direct SQL, behind the open list, so it must be read again before
    // it can count them.
    Lista().Refresh();
    ASSERT_EQ(Lista().RecordCount(), 2);

    // F2 and a double-click open nothing; "Alterar" is hidden and disabled.
    auto *lista = NFes().Lista();
    EXPECT_FALSE(lista->BtnAlterar()->isVisibleTo(lista));
    EXPECT_FALSE(lista->BtnAlterar()->isEnabled());
    // Static storage keeps the flag's address valid however long the watcher holds it, since the
    // dialog it waits for should not come. The assignment below clears it when the test is
    // repeated in the same process.
    static bool abriu = false;
    abriu = false;
    NoModalFilho(
        u"FCadastroNFe_MDFe"_s, [](QWidget &) {}, &abriu, 20);
    QTest::keyClick(lista, Qt::Key_F2);
    Q_EMIT lista->DGLista()->doubleClicked(lista->DGLista()->model()->index(0, 1));
    // Calls the module directly, past the disabled button, so the refusal must also hold in
    // Alterar itself.
    NFes().Alterar(&NFes().DM().DSLista, CodMDFe);
    EXPECT_FALSE(abriu);
    EXPECT_FALSE(NFes().Cadastro());

    // Deleting the own NF-e leaves the other issuer's in the totals.
    Lista().First();
    // The answer "yes" is queued before the click, because the question is asked and answered
    // while the click is being handled.
    m_respondedor.Responde({true});
    lista->BtnApagar()->click();
    EXPECT_EQ(Linhas(), 1);
    // Sale 4 took its 40 of goods and weight 4 with it; what remains is the row's own goods value
    // 7, not its invoice total 8, and its weight 9.
    EXPECT_EQ(Totais(), u"1/7/9"_s);
    EXPECT_TRUE(NFes().ExcluirTodos(CodMDFe));
    EXPECT_EQ(Linhas(), 0);
    EXPECT_EQ(Totais(), u"0/0/0"_s);
}

TEST_F(NFeMDFeTest, ExcluirManifestoApagaSuasNFe)
{
    // A second manifest with its own sale is the control: the deletion must be limited to the code
    // given, whether a row is tied to a sale or carries only a key.
    const int outro = OutroManifesto(Venda(5), QString());
    Empresa().Executa(u"insert into nfemdfe (codmdfe, chaveacesso) values (%1, '%2')"_s.arg(CodMDFe).arg(Chave(1)));
    Empresa().Executa(u"insert into nfemdfe (codmdfe, codvenda) values (%1, %2)"_s.arg(CodMDFe).arg(Venda(6)));
    cFuncoesModuloMDFe::ExcluirRegistrosFilhos(CodMDFe);
    EXPECT_EQ(Linhas(), 0);
    EXPECT_EQ(Inteiro(u"select count(*) from nfemdfe where codmdfe = %1"_s.arg(outro)), 1);
}
// The batch page: ticks by clicks on the grid's tick column.
class LoteNFeMDFeTest : public NFeMDFeTest
{
protected:
    // A day of the week the sales are issued in.
    static QDate SemanaDasVendas() { return QDate(2026, 12, 10); }
    // Ticks the sale's row as a click on its tick cell does.
    static void Marca(TFCadastroNFe_MDFe &tela, int venda)
    {
        // Grid rows count from 0 and RecNo from 1, so the third record is row 2. The tick is in
        // column 0, and the click goes to the viewport because visualRect gives viewport
        // coordinates. The sale must be in the filtered list, or Locate fails and nothing is
        // ticked.
        DataSet *vendas = tela.GradeLote->GetDataSource()->GetDataSet();
        ASSERT_TRUE(vendas->Locate(u"codvenda"_s, venda));
        const QModelIndex celula = tela.GradeLote->model()->index(vendas->RecNo() - 1, 0);
        tela.GradeLote->setCurrentIndex(celula);
        QTest::mouseClick(tela.GradeLote->viewport(), Qt::LeftButton, {}, tela.GradeLote->visualRect(celula).center());
    }
    static QList<int> NaGrade(TFCadastroNFe_MDFe &tela)
    {
        DataSet *vendas = tela.GradeLote->GetDataSource()->GetDataSet();
        QList<int> codigos;
        // Walks the real data set, so its cursor ends past the last row; Marca positions it again
        // with Locate.
        for (vendas->First(); !vendas->Eof(); vendas->Next())
            codigos << vendas->FieldByName(u"codvenda"_s).AsInteger();
        return codigos;
    }
    // The batch page with `marcadas` ticked, then Confirmar; whether the dialog closed.
    bool ConfirmaLote(const QList<int> &marcadas, QList<int> *grade = nullptr)
    {
        return Confirma([&](TFCadastroNFe_MDFe &tela) {
            // The clock is replaced before the mode is set, because the batch page opens filtered
            // on the current week. With 10 December 2026 that week runs from the 7th to the 13th
            // and includes the 9th, the default issue date of the sales.
            tela.Hoje = SemanaDasVendas;
            tela.SetModo(TFCadastroNFe_MDFe::LoteNFePropria);
            // Read before the ticks and before Confirmar, so it holds what the page offered, not
            // what was stored.
            if (grade)
                *grade = NaGrade(tela);
            for (int venda : marcadas)
                Marca(tela, venda);
        });
    }
    QString Vendidas()
    {
        // Each row becomes sale:city:key:weight, so an empty key leaves two colons together and a
        // null weight reads -1. A null city or key would drop the whole row from string_agg, which
        // makes the comparison fail.
        return Valor(u"select string_agg(codvenda || ':' || codcidade || ':' || chaveacesso || ':' || "
                     "coalesce(pesobruto, -1), ',' order by codvenda) from nfemdfe where codmdfe = %1"_s.arg(CodMDFe));
    }
};

TEST_F(LoteNFeMDFeTest, GradeSemLinhaEmBrancoEVendaJaNoManifestoGravadaUmaVez)
{
    const int v1 = Venda(1);
    const int v2 = Venda(2);
    const int v3 = Venda(3);
    Venda(4, u"Cancelada"_s);
    // Sale 2 is put on the manifest beforehand, yet it is still offered in the grid and can be
    // ticked like the others.
    Empresa().Executa(
        u"insert into nfemdfe (codmdfe, codvenda, codcidade) values (%1, %2, %3)"_s.arg(CodMDFe).arg(v2).arg(CidadeA));
    QList<int> grade;
    EXPECT_TRUE(ConfirmaLote({v1, v2, v3}, &grade));
    EXPECT_EQ(grade, (QList<int>{v1, v2, v3}));
    EXPECT_EQ(Mensagem, u"Operação realizada com sucesso!"_s);
    // v2 keeps its own row (the schema's default weight), not a second one.
    EXPECT_EQ(Vendidas(), u"%1:%4::-1,%2:%4::0,%3:%4::-1"_s.arg(v1).arg(v2).arg(v3).arg(CidadeA));
    // Three documents, 10 + 20 + 30 = 60 and 1 + 2 + 3 = 6. Sale 2 counts with its own weight of 2
    // although its row holds 0.
    EXPECT_EQ(Totais(), u"3/60/6"_s);
    EXPECT_EQ(Lista().RecordCount(), 3);
    EXPECT_EQ(Lista().RecNo(), 3) << "a lista vai para a última linha";
    // The batch leaves no history entry, unlike a single own NF-e, which leaves one.
    EXPECT_EQ(Inteiro(u"select count(*) from historicoregistro where modulo = 'NFe MDFe'"_s), 0);
    // The key the dialog's own row drew went back: the next row takes the one after the batch.
    const int maior = Inteiro(u"select max(codnfemdfe) from nfemdfe"_s);
    EXPECT_EQ(Inteiro(u"select last_value from nfemdfe_codnfemdfe_seq"_s), maior);
}

TEST_F(LoteNFeMDFeTest, NadaMarcadoAvisaEFalhaNoMeioNaoGravaNada)
{
    const int v1 = Venda(1);
    const int v2 = Venda(2);
    EXPECT_FALSE(ConfirmaLote({}));
    EXPECT_EQ(Mensagem, u"Nenhuma NF-e selecionada."_s);
    EXPECT_EQ(Linhas(), 0);

    // The trigger rejects sale 2 only, so the insert of sale 1 is accepted by itself and can
    // disappear only if the batch is undone as a whole.
    Empresa().Executa(u"create function recusa_nfemdfe() returns trigger language plpgsql as "
                      "$$ begin if new.codvenda = %1 then raise exception 'nfe recusada'; end if; "
                      "return new; end; $$"_s.arg(v2));
    Empresa().Executa(u"create trigger recusa_nfemdfe before insert on nfemdfe for each row "
                      "execute function recusa_nfemdfe()"_s);
    bool rodou = false;
    // Uses its own handler instead of Confirma because Confirmar is clicked twice in the same open
    // dialog.
    NoModalFilho(
        u"FCadastroNFe_MDFe"_s,
        [&](QWidget &t) {
            auto &tela = static_cast<TFCadastroNFe_MDFe &>(t);
            tela.Hoje = SemanaDasVendas;
            tela.SetModo(TFCadastroNFe_MDFe::LoteNFePropria);
            Marca(tela, v1);
            Marca(tela, v2);
            ClicaFilho(tela, u"BtnConfirmar"_s);
            EXPECT_TRUE(tela.isVisible());
            EXPECT_TRUE(Ultima().contains(u"nfe recusada"_s)) << Ultima().toStdString();
            EXPECT_EQ(Linhas(), 0);
            // Once the cause is gone the same ticks are stored.
            Empresa().Executa(u"drop trigger recusa_nfemdfe on nfemdfe"_s);
            // No row is ticked again here: the selection must have survived the failure for both
            // sales to be stored.
            ClicaFilho(tela, u"BtnConfirmar"_s);
            EXPECT_FALSE(tela.isVisible());
        },
        &rodou);
    NFes().Lista()->BtnNovo()->click();
    EXPECT_TRUE(rodou);
    // Exactly two rows prove that the failed first attempt left nothing behind and that the second
    // one stored each sale once.
    EXPECT_EQ(Linhas(), 2);
}
TEST_F(LoteNFeMDFeTest, FiltroPelaSemanaEPeloNumero)
{
    // Wednesday 9 December 2026: the week runs from Monday the 7th to Sunday the 13th.
    const int domingoAntes = Venda(1, u"Transmitida"_s, u"2026-12-06"_s);
    // The four transmitted sales sit on both edges of the week: the 7th and the 13th belong to it,
    // the 6th and the 14th do not.
    const int segunda = Venda(2, u"Transmitida"_s, u"2026-12-07"_s);
    const int domingo = Venda(3, u"Transmitida"_s, u"2026-12-13"_s);
    const int segundaDepois = Venda(4, u"Transmitida"_s, u"2026-12-14"_s);
    // Issued inside the week but not transmitted, so it must stay out of every grid below whatever
    // the filter.
    Venda(5, u"Digitada"_s, u"2026-12-08"_s);
    struct Caso
    {
        QString inicial, final_;
        QList<int> grade;
    };
    // Both bounds are inclusive, an empty one leaves that side open, and a reversed pair such as 9
    // to 1 gives an empty grid. Sales 1 and 4 lie outside the week, so their presence also shows
    // that the date filter no longer applies.
    const Caso numeros[] = {
        {u"2"_s, u"3"_s, {segunda, domingo}},
        {u"3"_s, QString(), {domingo, segundaDepois}},
        {QString(), u"1"_s, {domingoAntes}},
        {QString(), QString(), {domingoAntes, segunda, domingo, segundaDepois}},
        {u"9"_s, u"1"_s, {}},
    };
    bool rodou = false;
    NoModalFilho(
        u"FCadastroNFe_MDFe"_s,
        [&](QWidget &t) {
            auto &tela = static_cast<TFCadastroNFe_MDFe &>(t);
            tela.Hoje = [] { return QDate(2026, 12, 9); };
            tela.SetModo(TFCadastroNFe_MDFe::LoteNFePropria);
            EXPECT_TRUE(tela.PainelFiltro->PorData());
            EXPECT_EQ(tela.PainelFiltro->DataInicial(), QDate(2026, 12, 7));
            EXPECT_EQ(tela.PainelFiltro->DataFinal(), QDate(2026, 12, 13));
            EXPECT_EQ(NaGrade(tela), (QList<int>{segunda, domingo}));
            // The same day at both ends must still find that day's sale. The new dates take effect
            // through the button click that follows.
            tela.PainelFiltro->SetDatas(QDate(2026, 12, 6), QDate(2026, 12, 6));
            tela.PainelFiltro->btnFiltroData->click();
            EXPECT_EQ(NaGrade(tela), QList<int>{domingoAntes});

            tela.PainelFiltro->rbNumero->click();
            EXPECT_TRUE(tela.PainelFiltro->GBFiltroData->isHidden());
            for (const Caso &c : numeros) {
                SCOPED_TRACE((c.inicial + u".."_s + c.final_).toStdString());
                tela.PainelFiltro->edtNumeroInicial->setText(c.inicial);
                tela.PainelFiltro->edtNumeroFinal->setText(c.final_);
                tela.PainelFiltro->btnFiltroNumero->click();
                EXPECT_EQ(NaGrade(tela), c.grade);
            }
            // Back to one own NF-e: the combo offers every sale again, the blank row first.
            tela.SetModo(TFCadastroNFe_MDFe::NFePropria);
            // The helper still reads the grid's data source; there the row with code 0 is back and
            // neither the week nor the number filter remains.
            EXPECT_EQ(NaGrade(tela), (QList<int>{0, domingoAntes, segunda, domingo, segundaDepois}));
            ClicaFilho(tela, u"BtnCancelar"_s);
        },
        &rodou);
    NFes().Lista()->BtnNovo()->click();
    EXPECT_TRUE(rodou);
}
} // namespace
