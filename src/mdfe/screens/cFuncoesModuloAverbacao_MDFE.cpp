/*
 * Keeps the averbacaoseguro rows that hang from one seguromdfe row, through a child module built
 * on first use. Its descriptor hands over factories for the data module, the entry form and the
 * list, which share the data module's two datasets: Tab for the row being edited and QLista for
 * the rows of the parent. Novo stores a parent still being inserted, then appends the row the form
 * will edit. ExcluirTodosPorMDFe works apart from the datasets, with one delete by codmdfe, a
 * column each row carries beside its parent key.
 */
#include "cFuncoesModuloAverbacao_MDFE.h"

#include "cFuncoesModuloSeguro_MDFE.h"
#include "uCadastroFilhoMDFe.h"

#include "UFuncoesFormulariosPadrao.h"
#include "uControlesCadastro.h"

#include "DBEditC.h"
#include "Exception.h"
#include "uModulos.h"
#include "util/Respondedor.h"
#include "util/uLogErro.h"

#include <QFormLayout>

using namespace Qt::StringLiterals;

namespace {
const QString kColunasAverbacao =
    u"select a.codaverbacaoseguro, a.codseguromdfe, a.codmdfe, a.numeroaverbacao from averbacaoseguro a"_s;

class TDMAverbacao_MDFE final : public TDMFilho
{
public:
    explicit TDMAverbacao_MDFE(Connection *conexao) : TDMFilho(conexao), QDeletaTodosCodMDFE(conexao)
    {
        // Both keys must match, so a code that belongs to another insurance row finds nothing.
        Tab.SetSQL(kColunasAverbacao
                   + u" where a.codaverbacaoseguro = :codaverbacaoseguro and a.codseguromdfe = :codseguromdfe"_s);
        QLista.SetSQL(kColunasAverbacao + u" where a.codseguromdfe = :codseguromdfe order by a.codaverbacaoseguro"_s);
        for (DataSet *q : {&Tab, &QLista}) {
            q->SetUpdatingTable(u"averbacaoseguro"_s);
            q->SetKeyFields(u"codaverbacaoseguro"_s);
            q->FieldOptions(u"codaverbacaoseguro"_s).displayLabel = u"Código"_s;
            q->FieldOptions(u"numeroaverbacao"_s).displayLabel = u"Número da Averbação"_s;
            // The parent and manifest codes are hidden but must stay in the select list, because
            // Novo fills them on the new row.
            q->FieldOptions(u"codseguromdfe"_s).visible = false;
            q->FieldOptions(u"codmdfe"_s).visible = false;
        }
        // Goes by manifest, not by parent, so one statement covers the rows of several insurance
        // rows.
        QDeletaTodosCodMDFE.SetSQL(u"delete from averbacaoseguro where codmdfe = :codmdfe"_s);
    }

    Query QDeletaTodosCodMDFE;
};

class TFCadastroAverbacao_MDFE final : public TFCadastroFilho
{
public:
    explicit TFCadastroAverbacao_MDFE(TModuloFilho &Modulo) : TFCadastroFilho(Modulo, u"Averbação MDF-e"_s)
    {
        setObjectName(u"FCadastroAverbacao_MDFE"_s);
        auto *form = new QFormLayout(PainelSuperior());
        DataSource *ds = DSTabela();
        CriaEditCadastro(*form, ds, u"edtCodigo"_s, u"Código"_s, u"codaverbacaoseguro"_s, {true, true, false})
            ->setEnabled(false);
        CriaEditCadastro(*form, ds, u"edtNumeroAverbacao"_s, u"Número da Averbação"_s, u"numeroaverbacao"_s,
                         {true, false, false});
    }
};

class TFListaAverbacao_MDFE final : public TFListaFilho
{
public:
    explicit TFListaAverbacao_MDFE(TModuloFilho &Modulo) : TFListaFilho(Modulo)
    {
        setObjectName(u"FListaAverbacao_MDFE"_s);
    }
};

// Stores an insurance row still being inserted before its first endorsement.
class TModuloAverbacao final : public TModuloFilho
{
public:
    using TModuloFilho::TModuloFilho;

    void Novo(DataSource *ListaChamada, int CodigoPai) override
    {
        // The steps depend on their order: the parent is stored before Append, the link fields are
        // filled before the form opens. An exception in one step leaves the lambda and skips the
        // rest, so a parent that cannot be stored gets no child row.
        ChamaRotinaModulo(Modulo(), Tabela(), u"Novo"_s, [&] {
            AbreTab(0, CodigoPai);
            DataSource *pai = Lista() ? Lista()->DSPai.data() : nullptr;
            DataSet *seguro = pai ? pai->GetDataSet() : nullptr;
            if (seguro && seguro->State() == TDataSetState::Insert)
                cFuncoesModuloSeguro_MDFE::GravaAntesDasAverbacoes(*seguro);
            DataSet &tab = DM().Tab;
            tab.Append();
            // ExcluirTodosPorMDFe finds rows by codmdfe alone, so it is copied from the insurance
            // row here.
            if (seguro && seguro->Active())
                tab.FieldByName(u"codmdfe"_s).SetValue(seguro->FieldByName(u"codmdfe"_s).Value());
            // CodigoPai is not read again after the parent is stored, so it must already be the
            // key the parent is stored under.
            tab.FieldByName(CampoPai()).SetAsInteger(CodigoPai);
            ChamaCadastro(ListaChamada, CodigoPai);
        });
    }
};

TModuloAverbacao &ModuloAverbacao()
{
    static TModuloAverbacao modulo([] {
        TDescritorFilho d;
        d.Modulo = u"Averbação MDF-e"_s;
        d.Tabela = u"averbacaoseguro"_s;
        d.CampoCodigo = u"codaverbacaoseguro"_s;
        d.CampoPai = u"codseguromdfe"_s;
        d.TabelaPai = u"seguromdfe"_s;
        d.CriaDM = [](Connection *c) { return std::make_unique<TDMAverbacao_MDFE>(c); };
        d.CriaCadastro = [](TModuloFilho &m) { return std::make_unique<TFCadastroAverbacao_MDFE>(m); };
        d.CriaLista = [](TModuloFilho &m) { return std::make_unique<TFListaAverbacao_MDFE>(m); };
        return d;
    }());
    return modulo;
}
} // namespace

namespace cFuncoesModuloAverbacao_MDFE {
TModuloFilho &Modulo()
{
    return ModuloAverbacao();
}

bool ExcluirTodosPorMDFe(int CodMDFe)
{
    TModuloFilho &m = ModuloAverbacao();
    try {
        // The cast holds because CriaDM in the descriptor creates this very type.
        auto &dm = static_cast<TDMAverbacao_MDFE &>(m.DM());
        dm.QDeletaTodosCodMDFE.ParamByName(u"codmdfe"_s).SetAsInteger(CodMDFe);
        // A manifest without endorsements deletes zero rows and still gives true. No transaction
        // is started or committed here.
        dm.QDeletaTodosCodMDFE.ExecSQL();
        return true;
    } catch (...) {
        // The error becomes a false result instead of travelling on, so the caller must test it
        // before it goes on to delete what these rows depend on.
        GravaLogErro(m.Modulo(), m.Tabela(), u"Excluir"_s, MensagemExcecao(std::current_exception()), false, false);
        ExibeAlerta(u"Não Foi Possível Excluir O Registro Selecionado!"_s, TTipoAlerta::TAPressioneESC);
        return false;
    }
}
} // namespace cFuncoesModuloAverbacao_MDFE
