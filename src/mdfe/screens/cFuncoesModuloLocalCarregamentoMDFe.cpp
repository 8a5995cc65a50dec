/*
 * Describes a manifest's loading cities to the generic child-record module. Modulo() fills a
 * descriptor with the table, its key, its parent key and three factories, and hands it to one
 * shared TModuloFilho. The factories build the data module with its two queries, the register and
 * the list. The register binds a city lookup to codcidade, and both the lookup's rows and its
 * search come from the city module.
 */
#include "cFuncoesModuloLocalCarregamentoMDFe.h"

#include "DBLookupComboBoxC.h"
#include "cFuncoesModuloCadastro.h"
#include "cFuncoesModuloCidade.h"
#include "uControlesCadastro.h"

#include <QFormLayout>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {
const QString kModuloLocalCarregamento = u"Local Carregamento"_s;

class TDMLocalCarregamentoMDFe final : public TDMFilho
{
public:
    // Tab reads one row by its own key and the manifest's together, so a key that belongs to
    // another manifest finds nothing. QLista reads all the rows of one manifest.
    explicit TDMLocalCarregamentoMDFe(Connection *conexao) : TDMFilho(conexao)
    {
        Tab.SetSQL(u"select lc.codcidade, lc.codmdfe, lc.codlocalcarregamento from localcarregamento lc "
                   "where lc.codlocalcarregamento = :codlocalcarregamento and lc.codmdfe = :codmdfe"_s);
        QLista.SetSQL(u"select lc.codcidade, lc.codmdfe, lc.codlocalcarregamento, cid.nomecidade, cid.uf "
                      "from localcarregamento lc inner join cidade cid on cid.codcidade=lc.codcidade "
                      "where lc.codmdfe = :codmdfe order by lc.codlocalcarregamento"_s);
        // QLista also selects columns of cidade, so the table and key that its writes go to are
        // named outright.
        for (DataSet *q : {&Tab, &QLista}) {
            q->SetUpdatingTable(u"localcarregamento"_s);
            q->SetKeyFields(u"codlocalcarregamento"_s);
        }
        // Hidden, yet kept in the select: the keys are still needed to identify the row.
        for (const QString &oculto : {u"codcidade"_s, u"codmdfe"_s, u"codlocalcarregamento"_s})
            QLista.FieldOptions(oculto).visible = false;
        const std::pair<QString, QString> colunas[] = {{u"nomecidade"_s, u"Cidade"_s}, {u"uf"_s, u"UF"_s}};
        ColunasSoLeitura(QLista, colunas);
    }
};

class TFListaLocalCarregamentoMDFe final : public TFListaFilho
{
public:
    explicit TFListaLocalCarregamentoMDFe(TModuloFilho &Modulo) : TFListaFilho(Modulo)
    {
        setObjectName(u"FListaLocalCarregamentoMDFe"_s);
    }
};
} // namespace

TFCadastroLocalCarregamentoMDFe::TFCadastroLocalCarregamentoMDFe(TModuloFilho &Modulo)
    : TFCadastroFilho(Modulo, kModuloLocalCarregamento)
{
    setObjectName(u"FCadastroLocalCarregamentoMDFe"_s);
    auto *form = new QFormLayout(PainelSuperior());
    btnPesquisaCidade = new QPushButton(u"..."_s, PainelSuperior());
    btnPesquisaCidade->setObjectName(u"btnPesquisaCidade"_s);
    // In a QDialog a push button is auto-default, and Enter could then open the city search.
    btnPesquisaCidade->setAutoDefault(false);
    dblCidade = CriaLookupCadastro(*form, btnPesquisaCidade, DSTabela(), u"dblCidade"_s, u"Cidade"_s, u"codcidade"_s,
                                   {true, false, true});
    connect(btnPesquisaCidade, &QPushButton::clicked, this, [this] {
        ExecutaHandler(kModuloLocalCarregamento, u"btnPesquisaCidadeClick"_s, [this] { btnPesquisaCidadeClick(); });
    });
}

void TFCadastroLocalCarregamentoMDFe::FormShow()
{
    TFCadastroFilho::FormShow();
    // The cities are loaded each time the form is shown, after the base class has done its part,
    // not once in the constructor.
    cFuncoesModuloCidade::Modulo().Lista(*dblCidade);
}

void TFCadastroLocalCarregamentoMDFe::btnPesquisaCidadeClick()
{
    cFuncoesModuloCidade::Modulo().Pesquisa(*dblCidade);
}

namespace cFuncoesModuloLocalCarregamentoMDFe {
TModuloFilho &Modulo()
{
    // Built on the first call and shared by later ones; the lambda runs once.
    static TModuloFilho modulo([] {
        TDescritorFilho d;
        d.Modulo = kModuloLocalCarregamento;
        d.Tabela = u"localcarregamento"_s;
        d.CampoCodigo = u"codlocalcarregamento"_s;
        d.CampoPai = u"codmdfe"_s;
        d.CriaDM = [](Connection *c) { return std::make_unique<TDMLocalCarregamentoMDFe>(c); };
        d.CriaCadastro = [](TModuloFilho &m) { return std::make_unique<TFCadastroLocalCarregamentoMDFe>(m); };
        d.CriaLista = [](TModuloFilho &m) { return std::make_unique<TFListaLocalCarregamentoMDFe>(m); };
        return d;
    }());
    return modulo;
}
} // namespace cFuncoesModuloLocalCarregamentoMDFe
