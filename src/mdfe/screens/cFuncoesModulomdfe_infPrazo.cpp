/*
 * Keeps the instalments of a payment group: one module object from Modulo() makes the data module,
 * the register with number, due date and value, and the list ordered by instalment number. The
 * parent is the payment group's code. The group's register opens this list in one of its tabs and,
 * when a cash group is saved, has this module delete the group's instalments.
 */
#include "cFuncoesModulomdfe_infPrazo.h"

#include "uCadastroFilhoMDFe.h"

#include "DBDateEditC.h"
#include "DBEditC.h"
#include "uControlesCadastro.h"

#include <QFormLayout>

using namespace Qt::StringLiterals;

namespace {
const QString kColunasInfPrazo =
    u"select p.codmdfe_infprazo, p.codmdfe_infpag, p.nparcela, p.dvenc, p.vparcela from mdfe_infprazo p"_s;

// Works on both sets, because the list query gives its formatted date the same name, dvenc.
void RotulosInfPrazo(DataSet &q)
{
    q.FieldOptions(u"codmdfe_infprazo"_s).visible = false;
    q.FieldOptions(u"codmdfe_infpag"_s).visible = false;
    q.FieldOptions(u"nparcela"_s).displayLabel = u"Nº Parcela"_s;
    q.FieldOptions(u"dvenc"_s).displayLabel = u"Dt. Vencimento"_s;
    q.FieldOptions(u"vparcela"_s).displayLabel = u"Valor"_s;
    q.FieldOptions(u"vparcela"_s).currency = true;
}

class TDMmdfe_infPrazo final : public TDMFilho
{
public:
    explicit TDMmdfe_infPrazo(Connection *conexao) : TDMFilho(conexao)
    {
        // Here dvenc keeps the column's own type, as the register's date editor is bound to it.
        Tab.SetSQL(kColunasInfPrazo
                   + u" where p.codmdfe_infprazo = :codmdfe_infprazo and p.codmdfe_infpag = :codmdfe_infpag"_s);
        Tab.SetUpdatingTable(u"mdfe_infprazo"_s);
        Tab.SetKeyFields(u"codmdfe_infprazo"_s);
        // The list turns the due date into day/month/year text for display. Sorting goes by
        // nparcela and not by that text; two instalments with the same number fall back to the
        // order of their keys.
        QLista.SetSQL(u"select p.codmdfe_infprazo, p.codmdfe_infpag, p.nparcela, "
                      "to_char(p.dvenc, 'DD/MM/YYYY')::varchar(10) as dvenc, p.vparcela from mdfe_infprazo p "
                      "where p.codmdfe_infpag = :codmdfe_infpag order by p.nparcela, p.codmdfe_infprazo"_s);
        QLista.SetUpdatingTable(u"mdfe_infprazo"_s);
        QLista.SetKeyFields(u"codmdfe_infprazo"_s);
        RotulosInfPrazo(Tab);
        RotulosInfPrazo(QLista);
    }
};

class TFCadastromdfe_infPrazo final : public TFCadastroFilho
{
public:
    explicit TFCadastromdfe_infPrazo(TModuloFilho &Modulo) : TFCadastroFilho(Modulo, u"Mdfe InfPrazo"_s)
    {
        setObjectName(u"FCadastromdfe_infPrazo"_s);
        auto *form = new QFormLayout(PainelSuperior());
        DataSource *ds = DSTabela();
        CriaEditCadastro(*form, ds, u"edtNParcela"_s, u"Nº Parcela"_s, u"nparcela"_s, {false, true, false});
        // Built by hand where the other two fields use CriaEditCadastro, so the name, source,
        // field and form row have to be set here.
        auto *venc = new TDBDateEditC(PainelSuperior());
        venc->setObjectName(u"edtDVenc"_s);
        venc->SetDataSource(ds);
        venc->SetDataField(u"dvenc"_s);
        form->addRow(u"Dt. Vencimento"_s, venc);
        CriaEditCadastro(*form, ds, u"edtVParcela"_s, u"Valor"_s, u"vparcela"_s);
    }
};

class TFListamdfe_infPrazo final : public TFListaFilho
{
public:
    explicit TFListamdfe_infPrazo(TModuloFilho &Modulo) : TFListaFilho(Modulo)
    {
        setObjectName(u"FListamdfe_infPrazo"_s);
    }
};
} // namespace

namespace cFuncoesModulomdfe_infPrazo {
TModuloFilho &Modulo()
{
    static TModuloFilho modulo([] {
        TDescritorFilho d;
        d.Modulo = u"Mdfe InfPrazo"_s;
        d.Tabela = u"mdfe_infPrazo"_s;
        d.CampoCodigo = u"codmdfe_infprazo"_s;
        d.CampoPai = u"codmdfe_infpag"_s;
        // The parent key belongs to mdfe_infpag, not to the manifest's table, so that table is
        // named here.
        d.TabelaPai = u"mdfe_infpag"_s;
        d.CriaDM = [](Connection *c) { return std::make_unique<TDMmdfe_infPrazo>(c); };
        d.CriaCadastro = [](TModuloFilho &m) { return std::make_unique<TFCadastromdfe_infPrazo>(m); };
        d.CriaLista = [](TModuloFilho &m) { return std::make_unique<TFListamdfe_infPrazo>(m); };
        return d;
    }());
    return modulo;
}
} // namespace cFuncoesModulomdfe_infPrazo
