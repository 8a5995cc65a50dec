/*
 * Supplies a small tax-regime module for screen tests: its queries and settings, and a register, a
 * list and a search screen derived from the program's base screens. The module object owns the
 * datasets, and the screens only point at them, so it must outlive each screen built on it. The
 * overridden click handlers call the base handler and also leave a count or a name that a test can
 * read afterwards.
 */
#pragma once

#include "DBEditC.h"
#include "DBGridC.h"
#include "DBMemoC.h"
#include "EmpresaLogada.h"
#include "cFuncoesModuloPadrao.h"
#include "uListaPadrao.h"
#include "uPesquisaPadrao.h"

#include "db/DataSource.h"

#include <QFormLayout>
#include <QLabel>
#include <QStringList>

#include <functional>

// The tax-regime register as a module writes it: the register query by key, the list, the
// module's names.
struct ModuloRegime
{
    DataSet TabCadastro;
    DataSet QLista;
    DataSource DSLista;
    // Holds the address of TabCadastro, so whoever uses these settings needs this object alive and
    // in place.
    TModuloCadastro m;

    // The connection is borrowed and must outlive this object. The regimetributario table must
    // already exist, because the list query is opened here; the register query is only prepared,
    // as its :codregime has no value yet.
    explicit ModuloRegime(Connection &conexao) : TabCadastro(&conexao), QLista(&conexao)
    {
        TabCadastro.SetSQL(QStringLiteral("select codregime, nomeregime, aliquota from regimetributario "
                                          "where codregime = :codregime"));
        // The key's default is an SQL expression that draws the next number from the table's
        // sequence.
        TabCadastro.FieldOptions(QStringLiteral("codregime")).defaultExpression =
            QStringLiteral("nextval('regimetributario_codregime_seq'::regclass)");
        TabCadastro.FieldOptions(QStringLiteral("codregime")).displayLabel = QStringLiteral("Código");
        TabCadastro.FieldOptions(QStringLiteral("nomeregime")).displayLabel = QStringLiteral("Nome Regime");
        TabCadastro.FieldOptions(QStringLiteral("aliquota")).displayLabel = QStringLiteral("Alíquota");
        QLista.SetSQL(
            QStringLiteral("select codregime, nomeregime, aliquota from regimetributario order by codregime"));
        QLista.Open();
        DSLista.SetDataSet(&QLista);
        m.Modulo = QStringLiteral("Regime");
        m.Tabela = QStringLiteral("regimetributario");
        m.CampoCodigo = QStringLiteral("codregime");
        m.TabCadastro = &TabCadastro;
    }
    // Detaches the source while QLista is still alive; the members are destroyed only after this
    // body has run.
    ~ModuloRegime() { DSLista.SetDataSet(nullptr); }

    // The list's fields titled as a module's list titles them; reopens the list.
    void RotulaLista()
    {
        QLista.FieldOptions(QStringLiteral("codregime")).displayLabel = QStringLiteral("Código");
        QLista.FieldOptions(QStringLiteral("nomeregime")).displayLabel = QStringLiteral("Nome Regime");
        QLista.FieldOptions(QStringLiteral("aliquota")).displayLabel = QStringLiteral("Alíquota");
        // The constructor opened the list before these labels were set, so the query is run again
        // with them in place.
        QLista.Close();
        QLista.Open();
    }
};

// The regime's register screen: the name is required and checked for duplicates.
class TFCadastroRegime : public TFCadastroModulo
{
public:
    // The base constructor runs first, so PainelSuperior() and DSTabela() can be used here. The
    // widgets get the panel as parent and are deleted with it.
    explicit TFCadastroRegime(const TModuloCadastro &modulo) : TFCadastroModulo(modulo)
    {
        setObjectName(QStringLiteral("FCadastroRegime"));
        auto *form = new QFormLayout(PainelSuperior());
        lblNome = new QLabel(QStringLiteral("Nome Regime"), PainelSuperior());
        lblNome->setObjectName(QStringLiteral("lblNome"));
        edtNome = new TDBEditC(PainelSuperior());
        edtNome->setObjectName(QStringLiteral("edtNome"));
        edtNome->SetDataSource(DSTabela());
        edtNome->SetDataField(QStringLiteral("nomeregime"));
        edtNome->Set_01Obrigatorio(true);
        // Ties the label to the edit as its title; the rate field below gets neither a title nor
        // the required and duplicate checks.
        edtNome->Set_02Titulo(lblNome);
        edtNome->Set_04VerificaDuplicado(true);
        form->addRow(lblNome, edtNome);
        edtAliquota = new TDBEditC(PainelSuperior());
        edtAliquota->setObjectName(QStringLiteral("edtAliquota"));
        edtAliquota->SetDataSource(DSTabela());
        edtAliquota->SetDataField(QStringLiteral("aliquota"));
        form->addRow(QStringLiteral("Alíquota"), edtAliquota);
    }

    void BtnConfirmarClick() override
    {
        // Counted before the base handler runs, so a confirmation that the base refuses is counted
        // too.
        ++confirmacoes;
        TFCadastroModulo::BtnConfirmarClick();
    }

    // These pointers do not own their widgets and are valid only as long as the panel is.
    QLabel *lblNome;
    TDBEditC *edtNome;
    TDBEditC *edtAliquota;
    int confirmacoes = 0;
};

// The regime's list screen as a module declares it: the grid on the module's list; the
// re-declared buttons write their names into Cliques.
class TFListaRegime : public TFListaPadrao
{
public:
    explicit TFListaRegime(ModuloRegime &modulo)
    {
        setObjectName(QStringLiteral("FListaRegime"));
        setWindowTitle(QStringLiteral("Lista Regime"));
        Modulo = QStringLiteral("Regime");
        DGLista()->SetDataSource(&modulo.DSLista);
    }
    // Runs before the base destructor, so the grid still exists and lets go of the module's source
    // first.
    ~TFListaRegime() override { DGLista()->SetDataSource(nullptr); }

    // As in the other handlers here, the name is added after the base handler returns: an entry
    // shows that the base call finished, and an exception from it would leave no entry.
    void BtnNovoClick() override
    {
        TFListaPadrao::BtnNovoClick();
        Cliques << QStringLiteral("Novo");
    }
    void BtnAlterarClick() override
    {
        TFListaPadrao::BtnAlterarClick();
        Cliques << QStringLiteral("Alterar");
    }
    // The entry is "Excluir", although the handler is named Apagar; a test must compare with that
    // word.
    void BtnApagarClick() override
    {
        TFListaPadrao::BtnApagarClick();
        Cliques << QStringLiteral("Excluir");
    }
    void BtnPesquisaClick() override
    {
        TFListaPadrao::BtnPesquisaClick();
        Cliques << QStringLiteral("Pesquisar");
    }
    void BtnHistoricoClick() override
    {
        TFListaPadrao::BtnHistoricoClick();
        Cliques << QStringLiteral("Histórico");
    }
    void BtnSuporteClick() override
    {
        TFListaPadrao::BtnSuporteClick();
        Cliques << QStringLiteral("Suporte");
    }
    void BtnSairClick() override
    {
        TFListaPadrao::BtnSairClick();
        Cliques << QStringLiteral("Sair");
    }

    // Grows in the order in which the handlers finish and is not emptied here, so a test that
    // clicks in stages must clear it or allow for earlier entries.
    QStringList Cliques;
};

// The regime's search screen over a search query; Novo and Alterar run what the test gives.
class TFPesquisaRegime : public TFPesquisaPadrao
{
public:
    // The query is neither owned nor opened here; it must outlive the screen, whose destructor
    // detaches it.
    explicit TFPesquisaRegime(DataSet &pesquisa)
    {
        setObjectName(QStringLiteral("FPesquisaRegime"));
        CampoCodigo = QStringLiteral("codregime");
        Modulo = QStringLiteral("Regime");
        DSPesquisa()->SetDataSet(&pesquisa);
    }
    ~TFPesquisaRegime() override { DSPesquisa()->SetDataSet(nullptr); }

    void BtnNovoClick() override
    {
        TFPesquisaPadrao::BtnNovoClick();
        // An empty std::function throws when called, so a test that needs no action can leave
        // AoNovo unset.
        if (AoNovo)
            AoNovo();
    }
    void BtnAlterarClick() override
    {
        TFPesquisaPadrao::BtnAlterarClick();
        // Alterar has no callback; it only counts the calls whose base handler returned.
        ++Alteracoes;
    }

    std::function<void()> AoNovo;
    int Alteracoes = 0;
};
