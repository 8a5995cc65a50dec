/*
 * Links drivers to a manifest: each condutornomdfe row holds only the two codes, and the name, CPF
 * and telephone shown in the list come from condutormdfe. The form picks the driver in a lookup
 * box that the driver register fills when the form is shown and can search through the "..."
 * button. The limit of rows per manifest and its message are set in the descriptor, not in the
 * form.
 */
#include "cFuncoesModuloCondutor_No_MDFE.h"

#include "DBLookupComboBoxC.h"
#include "cFuncoesModuloCadastro.h"
#include "cFuncoesModuloCondutorMDFE.h"
#include "uControlesCadastro.h"

#include <QFormLayout>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {
const QString kModuloCondutorNoMDFE = u"Condutor no MDFE"_s;

class TDMCondutor_No_MDFE final : public TDMFilho
{
public:
    explicit TDMCondutor_No_MDFE(Connection *conexao) : TDMFilho(conexao)
    {
        // Only the link's own columns are read, since this is the dataset that gets written.
        Tab.SetSQL(u"select cm.codcondutornomdfe, cm.codmdfe, cm.codcondutor from condutornomdfe cm "
                   "where cm.codcondutornomdfe = :codcondutornomdfe and cm.codmdfe = :codmdfe"_s);
        // With the inner join, a link whose driver is missing from condutormdfe does not show in
        // the list. The order follows the link's key, not the driver's name.
        QLista.SetSQL(u"select cm.codcondutornomdfe, cm.codmdfe, cm.codcondutor, c.nomecondutor, c.cpfcondutor, "
                      "c.telefone from condutornomdfe cm inner join condutormdfe c on c.codcondutor=cm.codcondutor "
                      "where cm.codmdfe = :codmdfe order by cm.codcondutornomdfe"_s);
        for (DataSet *q : {&Tab, &QLista}) {
            q->SetUpdatingTable(u"condutornomdfe"_s);
            q->SetKeyFields(u"codcondutornomdfe"_s);
        }
        // The codes stay in the select because the key and the parent link need them, though the
        // user sees only the driver's data.
        for (const QString &oculto : {u"codcondutornomdfe"_s, u"codmdfe"_s, u"codcondutor"_s})
            QLista.FieldOptions(oculto).visible = false;
        const std::pair<QString, QString> colunas[] = {
            {u"nomecondutor"_s, u"Nome Condutor"_s}, {u"cpfcondutor"_s, u"CPF"_s}, {u"telefone"_s, u"Telefone"_s}};
        ColunasSoLeitura(QLista, colunas);
    }
};

class TFListaCondutor_No_MDFE final : public TFListaFilho
{
public:
    explicit TFListaCondutor_No_MDFE(TModuloFilho &Modulo) : TFListaFilho(Modulo)
    {
        setObjectName(u"FListaCondutor_No_MDFE"_s);
    }
};
} // namespace

TFCadastroCondutor_No_MDFE::TFCadastroCondutor_No_MDFE(TModuloFilho &Modulo)
    : TFCadastroFilho(Modulo, kModuloCondutorNoMDFE)
{
    setObjectName(u"FCadastroCondutor_No_MDFE"_s);
    auto *form = new QFormLayout(PainelSuperior());
    btnPesquisaCondutor = new QPushButton(u"..."_s, PainelSuperior());
    btnPesquisaCondutor->setObjectName(u"btnPesquisaCondutor"_s);
    // In a dialog, Qt makes push buttons auto-default, and Enter could then open the search
    // instead of confirming.
    btnPesquisaCondutor->setAutoDefault(false);
    // The last flag is the duplicate check on codcondutor, which keeps a driver from being put on
    // the same manifest twice.
    dblCondutor = CriaLookupCadastro(*form, btnPesquisaCondutor, DSTabela(), u"dblCondutor"_s, u"Condutor"_s,
                                     u"codcondutor"_s, {true, false, true});
    connect(btnPesquisaCondutor, &QPushButton::clicked, this, [this] {
        ExecutaHandler(kModuloCondutorNoMDFE, u"btnPesquisaCondutorClick"_s, [this] { btnPesquisaCondutorClick(); });
    });
}

void TFCadastroCondutor_No_MDFE::FormShow()
{
    TFCadastroFilho::FormShow();
    // The lookup is filled at each showing, not in the constructor, so drivers registered since
    // the last time can be picked.
    cFuncoesModuloCondutorMDFE::Modulo().Lista(*dblCondutor);
}

void TFCadastroCondutor_No_MDFE::btnPesquisaCondutorClick()
{
    // The search gets the lookup box itself, so the register works directly on this form's
    // control.
    cFuncoesModuloCondutorMDFE::Modulo().Pesquisa(*dblCondutor);
}

namespace cFuncoesModuloCondutor_No_MDFE {
TModuloFilho &Modulo()
{
    static TModuloFilho modulo([] {
        TDescritorFilho d;
        d.Modulo = kModuloCondutorNoMDFE;
        d.Tabela = u"condutornomdfe"_s;
        d.CampoCodigo = u"codcondutornomdfe"_s;
        d.CampoPai = u"codmdfe"_s;
        d.CriaDM = [](Connection *c) { return std::make_unique<TDMCondutor_No_MDFE>(c); };
        d.CriaCadastro = [](TModuloFilho &m) { return std::make_unique<TFCadastroCondutor_No_MDFE>(m); };
        d.CriaLista = [](TModuloFilho &m) { return std::make_unique<TFListaCondutor_No_MDFE>(m); };
        // With ten drivers on the manifest, an eleventh is refused with the message below.
        d.Limite = 10;
        d.MsgLimite = u"Limite de Contudor Excedido!"_s;
        return d;
    }());
    return modulo;
}
} // namespace cFuncoesModuloCondutor_No_MDFE
