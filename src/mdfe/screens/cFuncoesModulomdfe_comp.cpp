/*
 * Keeps the value components of a payment group, with a data module, a register form and a list
 * made by the one module object from Modulo(). The register's controls are bound to Tab, and its
 * confirm button checks the description before handing the row to the module's Gravar. The parent
 * key is the payment group's code, so the list holds the rows of one group.
 */
#include "cFuncoesModulomdfe_comp.h"

#include "uCadastroFilhoMDFe.h"

#include "DBEditC.h"
#include "uControlesCadastro.h"

#include "util/Respondedor.h"

#include <QFormLayout>

using namespace Qt::StringLiterals;

namespace {
// Shared by both queries, so the editor and the grid have the same columns and RotulosComp can
// label either set.
const QString kColunasComp = u"select c.codmdfe_comp, c.codmdfe_infpag, c.tpcomp, c.vcomp, c.xcomp from mdfe_comp c"_s;

void RotulosComp(DataSet &q)
{
    q.FieldOptions(u"codmdfe_comp"_s).visible = false;
    q.FieldOptions(u"codmdfe_infpag"_s).visible = false;
    q.FieldOptions(u"tpcomp"_s).displayLabel = u"Tipo do Componente"_s;
    q.FieldOptions(u"vcomp"_s).displayLabel = u"Valor"_s;
    q.FieldOptions(u"vcomp"_s).currency = true;
    q.FieldOptions(u"xcomp"_s).displayLabel = u"Descrição do componente"_s;
}

class TDMmdfe_comp final : public TDMFilho
{
public:
    explicit TDMmdfe_comp(Connection *conexao) : TDMFilho(conexao)
    {
        // The where clause asks for key and parent together, so a component is not opened under
        // another payment group.
        Tab.SetSQL(kColunasComp + u" where c.codmdfe_comp = :codmdfe_comp and c.codmdfe_infpag = :codmdfe_infpag"_s);
        QLista.SetSQL(kColunasComp + u" where c.codmdfe_infpag = :codmdfe_infpag order by c.codmdfe_comp"_s);
        for (DataSet *q : {&Tab, &QLista}) {
            q->SetUpdatingTable(u"mdfe_comp"_s);
            q->SetKeyFields(u"codmdfe_comp"_s);
            RotulosComp(*q);
        }
    }
};

class TFCadastromdfe_comp final : public TFCadastroFilho
{
public:
    explicit TFCadastromdfe_comp(TModuloFilho &Modulo) : TFCadastroFilho(Modulo, u"Mdfe Comp"_s)
    {
        setObjectName(u"FCadastromdfe_comp"_s);
        auto *form = new QFormLayout(PainelSuperior());
        DataSource *ds = DSTabela();
        // BtnConfirmarClick compares the text in tpcomp with "Outros", so renaming that item here
        // means changing the test there.
        CriaListaCadastro(*form, ds, u"dbcTpComp"_s, u"Tipo do Componente"_s, u"tpcomp"_s,
                          {u"Vale Pedágio"_s, u"Impostos, taxas e contribuições"_s,
                           u"Despesas (bancárias, meios depagamento, outras)"_s, u"Outros"_s},
                          {true, false, false});
        CriaEditCadastro(*form, ds, u"edtVComp"_s, u"Valor"_s, u"vcomp"_s, {true, false, false});
        edtDescricao = CriaEditCadastro(*form, ds, u"edtDescricao"_s, u"Descrição do componente"_s, u"xcomp"_s);
    }

    // "Outros" needs a description of 3 characters or more.
    void BtnConfirmarClick() override
    {
        // Names the basic register's handler, not TFCadastroFilho's; the save itself is started
        // below, once the description passes.
        TFCadastroBasicoPadrao::BtnConfirmarClick();
        DataSet &tab = *DSTabela()->GetDataSet();
        // Spaces at the ends do not count: " ab " trims to 2 characters and is refused, while
        // "abc" passes. Other types may leave the description empty.
        if (tab.Active() && tab.FieldByName(u"tpcomp"_s).AsString() == u"Outros"_s
            && tab.FieldByName(u"xcomp"_s).AsString().trimmed().size() < 3) {
            ExibeAlerta(u"Para Tipo Componente Outros deve ser Informada a Descrição do Componente!"_s,
                        TTipoAlerta::TAPressioneESC);
            edtDescricao->setFocus();
            return;
        }
        ModuloFilho().Gravar(*this, true);
    }

private:
    TDBEditC *edtDescricao;
};

class TFListamdfe_comp final : public TFListaFilho
{
public:
    explicit TFListamdfe_comp(TModuloFilho &Modulo) : TFListaFilho(Modulo) { setObjectName(u"FListamdfe_comp"_s); }
};
} // namespace

namespace cFuncoesModulomdfe_comp {
TModuloFilho &Modulo()
{
    static TModuloFilho modulo([] {
        TDescritorFilho d;
        d.Modulo = u"Mdfe Comp"_s;
        d.Tabela = u"mdfe_comp"_s;
        d.CampoCodigo = u"codmdfe_comp"_s;
        d.CampoPai = u"codmdfe_infpag"_s;
        // The parent is a payment group and not the manifest, so its table is named here beside
        // its key.
        d.TabelaPai = u"mdfe_infpag"_s;
        d.CriaDM = [](Connection *c) { return std::make_unique<TDMmdfe_comp>(c); };
        d.CriaCadastro = [](TModuloFilho &m) { return std::make_unique<TFCadastromdfe_comp>(m); };
        d.CriaLista = [](TModuloFilho &m) { return std::make_unique<TFListamdfe_comp>(m); };
        return d;
    }());
    return modulo;
}
} // namespace cFuncoesModulomdfe_comp
