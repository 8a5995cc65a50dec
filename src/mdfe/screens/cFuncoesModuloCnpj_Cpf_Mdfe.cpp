/*
 * Keeps the cnpjcpfmdfe rows of a manifest, each holding one CPF or CNPJ. The plain TModuloFilho
 * is enough here: the descriptor names the table and keys and supplies the data module, form and
 * list. The form edits cpfcnpj through Tab, and leaving the edit box runs the document check on
 * the bound field.
 */
#include "cFuncoesModuloCnpj_Cpf_Mdfe.h"

#include "DBEditC.h"
#include "uControlesCadastro.h"

#include "uFuncoesDocumentos.h"

#include <QFormLayout>

using namespace Qt::StringLiterals;

namespace {
const QString kModuloCnpjCpfMDFe = u"Cnpj Cpf Mdfe"_s;

class TDMCnpj_Cpf_Mdfe final : public TDMFilho
{
public:
    explicit TDMCnpj_Cpf_Mdfe(Connection *conexao) : TDMFilho(conexao)
    {
        const QString colunas = u"select ccm.codcnpjcpfmdfe, ccm.codmdfe, ccm.cpfcnpj from cnpjcpfmdfe ccm"_s;
        // Both keys must match, so a row is found only under its own manifest.
        Tab.SetSQL(colunas + u" where ccm.codcnpjcpfmdfe = :codcnpjcpfmdfe and ccm.codmdfe = :codmdfe"_s);
        QLista.SetSQL(colunas + u" where ccm.codmdfe = :codmdfe order by ccm.codcnpjcpfmdfe"_s);
        for (DataSet *q : {&Tab, &QLista}) {
            q->SetUpdatingTable(u"cnpjcpfmdfe"_s);
            q->SetKeyFields(u"codcnpjcpfmdfe"_s);
            q->FieldOptions(u"cpfcnpj"_s).displayLabel = u"CPF/CNPJ"_s;
        }
        // Only QLista hides the codes; the form shows just the field it creates an edit for.
        QLista.FieldOptions(u"codcnpjcpfmdfe"_s).visible = false;
        QLista.FieldOptions(u"codmdfe"_s).visible = false;
    }
};

class TFListaCnpj_Cpf_Mdfe final : public TFListaFilho
{
public:
    explicit TFListaCnpj_Cpf_Mdfe(TModuloFilho &Modulo) : TFListaFilho(Modulo)
    {
        setObjectName(u"FListaCnpj_Cpf_Mdfe"_s);
    }
};
} // namespace

TFCadastroCnpj_Cpf_Mdfe::TFCadastroCnpj_Cpf_Mdfe(TModuloFilho &Modulo) : TFCadastroFilho(Modulo, kModuloCnpjCpfMDFe)
{
    setObjectName(u"FCadastroCnpj_Cpf_Mdfe"_s);
    auto *form = new QFormLayout(PainelSuperior());
    // The last flag turns on the duplicate check, so the same document is not entered twice on a
    // manifest.
    edtCpfCnpj = CriaEditCadastro(*form, DSTabela(), u"edtCpfCnpj"_s, u"CPF/CNPJ"_s, u"cpfcnpj"_s, {true, false, true});
    // The handler captures the form, which is sound because the edit sits on the form's own panel
    // and does not outlive it.
    edtCpfCnpj->_OnExit = [this](QObject *) {
        ExecutaHandler(kModuloCnpjCpfMDFe, u"edtCpfCnpjExit"_s, [this] { edtCpfCnpjExit(); });
    };
}

void TFCadastroCnpj_Cpf_Mdfe::edtCpfCnpjExit()
{
    // The edit may have no field bound when focus leaves it, and then there is nothing to check.
    // Otherwise the field itself is passed on, not a copy of its text.
    if (TField *campo = edtCpfCnpj->Field())
        ValidaCampoCnpjCpf(*campo);
}

namespace cFuncoesModuloCnpj_Cpf_Mdfe {
TModuloFilho &Modulo()
{
    static TModuloFilho modulo([] {
        TDescritorFilho d;
        d.Modulo = kModuloCnpjCpfMDFe;
        d.Tabela = u"cnpjcpfmdfe"_s;
        d.CampoCodigo = u"codcnpjcpfmdfe"_s;
        d.CampoPai = u"codmdfe"_s;
        d.CriaDM = [](Connection *c) { return std::make_unique<TDMCnpj_Cpf_Mdfe>(c); };
        d.CriaCadastro = [](TModuloFilho &m) { return std::make_unique<TFCadastroCnpj_Cpf_Mdfe>(m); };
        d.CriaLista = [](TModuloFilho &m) { return std::make_unique<TFListaCnpj_Cpf_Mdfe>(m); };
        return d;
    }());
    return modulo;
}
} // namespace cFuncoesModuloCnpj_Cpf_Mdfe
