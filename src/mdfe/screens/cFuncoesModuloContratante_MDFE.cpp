/*
 * Links contractors to a manifest through mdfecontratante rows that hold only the two codes; name,
 * document and telephone are joined from contratante for the list. The form's lookup box is filled
 * by the contractor register when the form is shown, and the "..." button searches that register.
 * The module is a plain TModuloFilho driven by its descriptor, with no limit of rows set.
 */
#include "cFuncoesModuloContratante_MDFE.h"

#include "DBLookupComboBoxC.h"
#include "cFuncoesModuloCadastro.h"
#include "cFuncoesModuloContratante.h"
#include "uControlesCadastro.h"

#include <QFormLayout>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {
const QString kModuloContratanteMDFe = u"Contratante MDF-e"_s;

class TDMContratante_MDFE final : public TDMFilho
{
public:
    explicit TDMContratante_MDFE(Connection *conexao) : TDMFilho(conexao)
    {
        // The key column is spelled codmdfecontratane. The same spelling is repeated in both
        // queries, the key fields, the hidden column and the descriptor's CampoCodigo, so it can
        // only be changed in all of them and in the table at once.
        Tab.SetSQL(u"select mc.codmdfecontratane, mc.codmdfe, mc.codcontratante from mdfecontratante mc "
                   "where mc.codmdfecontratane = :codmdfecontratane and mc.codmdfe = :codmdfe"_s);
        // A link whose contractor no longer exists in contratante drops out of the list because of
        // the inner join. Rows come in the order of the link's key, so two rows of one contractor
        // need not stand together.
        QLista.SetSQL(
            u"select mc.codmdfecontratane, mc.codmdfe, mc.codcontratante, c.razaosocialnome, c.cnpjcpf, "
            "c.telefone1 from mdfecontratante mc inner join contratante c on c.codcontratante=mc.codcontratante "
            "where mc.codmdfe = :codmdfe order by mc.codmdfecontratane"_s);
        for (DataSet *q : {&Tab, &QLista}) {
            q->SetUpdatingTable(u"mdfecontratante"_s);
            q->SetKeyFields(u"codmdfecontratane"_s);
            // Unlike the other two codes, the contractor's code stays visible in the list, so it
            // is given a caption.
            q->FieldOptions(u"codcontratante"_s).displayLabel = u"Cód. Contratante"_s;
        }
        QLista.FieldOptions(u"codmdfecontratane"_s).visible = false;
        QLista.FieldOptions(u"codmdfe"_s).visible = false;
        const std::pair<QString, QString> colunas[] = {
            {u"razaosocialnome"_s, u"Nome"_s}, {u"cnpjcpf"_s, u"CNPJ / CPF"_s}, {u"telefone1"_s, u"Telefone 1"_s}};
        // These three belong to contratante, not to the table being updated, so the list only
        // shows them.
        ColunasSoLeitura(QLista, colunas);
    }
};

class TFListaContratante_MDFE final : public TFListaFilho
{
public:
    explicit TFListaContratante_MDFE(TModuloFilho &Modulo) : TFListaFilho(Modulo)
    {
        setObjectName(u"FListaContratante_MDFE"_s);
    }
};
} // namespace

TFCadastroContratante_MDFE::TFCadastroContratante_MDFE(TModuloFilho &Modulo)
    : TFCadastroFilho(Modulo, kModuloContratanteMDFe)
{
    setObjectName(u"FCadastroContratante_MDFE"_s);
    auto *form = new QFormLayout(PainelSuperior());
    btnPesquisaContratante = new QPushButton(u"..."_s, PainelSuperior());
    btnPesquisaContratante->setObjectName(u"btnPesquisaContratante"_s);
    // Keeps Enter in the dialog from pressing the search button, which Qt would otherwise allow
    // for a push button in a dialog.
    btnPesquisaContratante->setAutoDefault(false);
    // A contractor may be on a manifest more than once (one freight each): no duplicate check.
    // Its CIOT is one operation per contractor document, shared by its rows.
    dblContratante = CriaLookupCadastro(*form, btnPesquisaContratante, DSTabela(), u"dblContratante"_s,
                                        u"Contratante"_s, u"codcontratante"_s, {true, false, false});
    connect(btnPesquisaContratante, &QPushButton::clicked, this, [this] {
        ExecutaHandler(kModuloContratanteMDFe, u"btnPesquisaContratanteClick"_s,
                       [this] { btnPesquisaContratanteClick(); });
    });
}

void TFCadastroContratante_MDFE::FormShow()
{
    TFCadastroFilho::FormShow();
    // Filled at every showing, after the base class has done its own part, so that contractors
    // added in the meantime are offered.
    cFuncoesModuloContratante::Modulo().Lista(*dblContratante);
}

void TFCadastroContratante_MDFE::btnPesquisaContratanteClick()
{
    // Works on the same lookup box that FormShow fills, so the form needs no code to carry a
    // result across.
    cFuncoesModuloContratante::Modulo().Pesquisa(*dblContratante);
}

namespace cFuncoesModuloContratante_MDFE {
TModuloFilho &Modulo()
{
    // Built on the first call and kept until the program ends, so references to the module may be
    // held. The factories only run when the module calls them.
    static TModuloFilho modulo([] {
        TDescritorFilho d;
        d.Modulo = kModuloContratanteMDFe;
        d.Tabela = u"mdfecontratante"_s;
        d.CampoCodigo = u"codmdfecontratane"_s;
        d.CampoPai = u"codmdfe"_s;
        d.CriaDM = [](Connection *c) { return std::make_unique<TDMContratante_MDFE>(c); };
        d.CriaCadastro = [](TModuloFilho &m) { return std::make_unique<TFCadastroContratante_MDFE>(m); };
        d.CriaLista = [](TModuloFilho &m) { return std::make_unique<TFListaContratante_MDFE>(m); };
        return d;
    }());
    return modulo;
}
} // namespace cFuncoesModuloContratante_MDFE
