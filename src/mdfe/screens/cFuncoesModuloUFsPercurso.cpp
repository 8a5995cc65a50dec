/*
 * Keeps the states a manifest crosses between its origin and its unloading state, one row per
 * state. The form offers the states in a bound combo, and the descriptor in Modulo hands
 * VerificaUFPercurso to the child module as its check of the form. That check compares the typed
 * state with the open manifest and with the rows of the calling list, and shows an alert for each
 * refusal.
 */
#include "cFuncoesModuloUFsPercurso.h"

#include "cFuncoesModuloMDFe.h"
#include "dbDMMDFe.h"

#include "DBComboBoxC.h"
#include "uControlesCadastro.h"

#include "util/Respondedor.h"

#include <QFormLayout>

using namespace Qt::StringLiterals;

namespace {
const QString kModuloUFsPercurso = u"UFs Percurso"_s;

// Tab reads one state by key and manifest; QLista reads the whole route, sorted by key and not by
// state.
class TDMUFsPercurso final : public TDMFilho
{
public:
    explicit TDMUFsPercurso(Connection *conexao) : TDMFilho(conexao)
    {
        const QString colunas = u"select u.codufspercurso, u.codmdfe, u.uf from ufspercurso u"_s;
        Tab.SetSQL(colunas + u" where u.codufspercurso = :codufspercurso and u.codmdfe = :codmdfe"_s);
        QLista.SetSQL(colunas + u" where u.codmdfe = :codmdfe order by u.codufspercurso"_s);
        for (DataSet *q : {&Tab, &QLista}) {
            q->SetUpdatingTable(u"ufspercurso"_s);
            q->SetKeyFields(u"codufspercurso"_s);
            q->FieldOptions(u"uf"_s).displayLabel = u"UF"_s;
        }
        QLista.FieldOptions(u"codufspercurso"_s).visible = false;
        QLista.FieldOptions(u"codmdfe"_s).visible = false;
    }
};

class TFListaUFsPercurso final : public TFListaFilho
{
public:
    explicit TFListaUFsPercurso(TModuloFilho &Modulo) : TFListaFilho(Modulo) { setObjectName(u"FListaUFsPercurso"_s); }
};

// Makes comparisons ignore case and outer blanks: " sp " becomes "SP".
QString UFNormalizada(const QString &uf)
{
    return uf.trimmed().toUpper();
}

// Origin, unloading, then (new rows only) the route already holding the state.
bool VerificaUFPercurso(TFCadastroFilho &Tela)
{
    DataSet &tab = Tela.ModuloFilho().DM().Tab;
    const QString uf = UFNormalizada(tab.FieldByName(u"uf"_s).AsString());
    TDMMDFe *mdfe = cFuncoesModuloMDFe::DMExistente();
    // A blank state is not refused here. The origin and unloading tests also need an open manifest
    // with a row; without one they are skipped and only the duplicate test runs.
    if (!uf.isEmpty() && mdfe && mdfe->TabMDFe.Active() && !mdfe->TabMDFe.IsEmpty()) {
        const QString origem = UFNormalizada(mdfe->TabMDFe.FieldByName(u"uf"_s).AsString());
        const QString descarregamento =
            UFNormalizada(mdfe->TabMDFe.FieldByName(u"localdedescarregamento"_s).AsString());
        // For a manifest from SP to BA, "SP" stops here and "BA" at the next test, while "MG"
        // passes both.
        if (uf == origem) {
            ExibeAlerta(u"A UF \"%1\" e a UF de ORIGEM do MDF-e.\r\n"
                        "No percurso devem constar apenas as UFs INTERMEDIARIAS, sem origem nem destino."_s.arg(uf),
                        TTipoAlerta::TAPressioneESC);
            return false;
        }
        if (uf == descarregamento) {
            ExibeAlerta(u"A UF \"%1\" e a UF de DESCARREGAMENTO do MDF-e.\r\n"
                        "No percurso devem constar apenas as UFs INTERMEDIARIAS."_s.arg(uf),
                        TTipoAlerta::TAPressioneESC);
            return false;
        }
    }
    // Limited to insertions because a row being edited is itself in the list and would be found as
    // its own duplicate.
    if (tab.State() == TDataSetState::Insert && !uf.isEmpty()
        && ValorNaListaChamada(Tela.ListaChamada, u"uf"_s,
                               [&](const QString &texto) { return UFNormalizada(texto) == uf; })) {
        ExibeAlerta(u"A UF \"%1\" já está no percurso deste MDF-e."_s.arg(uf), TTipoAlerta::TAPressioneESC);
        return false;
    }
    return true;
}
} // namespace

TFCadastroUFsPercurso::TFCadastroUFsPercurso(TModuloFilho &Modulo) : TFCadastroFilho(Modulo, kModuloUFsPercurso)
{
    setObjectName(u"FCadastroUFsPercurso"_s);
    auto *form = new QFormLayout(PainelSuperior());
    dbcUFPercurso =
        CriaListaCadastro(*form, DSTabela(), u"dbcUFPercurso"_s, u"UF Percurso"_s, u"uf"_s, ItensUF(), {true});
}

namespace cFuncoesModuloUFsPercurso {
TModuloFilho &Modulo()
{
    // Created on the first call; later calls return the same module.
    static TModuloFilho modulo([] {
        TDescritorFilho d;
        d.Modulo = kModuloUFsPercurso;
        d.Tabela = u"ufspercurso"_s;
        d.CampoCodigo = u"codufspercurso"_s;
        d.CampoPai = u"codmdfe"_s;
        d.CriaDM = [](Connection *c) { return std::make_unique<TDMUFsPercurso>(c); };
        d.CriaCadastro = [](TModuloFilho &m) { return std::make_unique<TFCadastroUFsPercurso>(m); };
        d.CriaLista = [](TModuloFilho &m) { return std::make_unique<TFListaUFsPercurso>(m); };
        // A false result from this check means the typed state was refused, and the user has
        // already been told why.
        d.VerificaCadastro = VerificaUFPercurso;
        return d;
    }());
    return modulo;
}
} // namespace cFuncoesModuloUFsPercurso
