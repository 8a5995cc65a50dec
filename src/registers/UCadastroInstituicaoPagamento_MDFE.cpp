/*
 * Builds the MDF-e payment institution form and checks the CNPJ when the user leaves it. The four
 * navigation overrides all go straight to TFCadastroPadrao instead of the direct base class.
 */
#include "UCadastroInstituicaoPagamento_MDFE.h"

#include "uControlesCadastro.h"

#include "DBEditC.h"
#include "uFuncoesDocumentos.h"

#include <QFormLayout>

using namespace Qt::StringLiterals;

TFCadastroInstituicaoPagamento_MDFE::TFCadastroInstituicaoPagamento_MDFE(TModuloRegistro &Modulo, QWidget *parent)
    : TFCadastroRegistro(Modulo, u"Cadastro Instituicao de Pagamento MDFe"_s, parent)
{
    auto *form = new QFormLayout(PainelSuperior());
    DataSource *ds = DSTabela();
    edtCodigo = CriaEditCadastro(*form, ds, u"edtCodigo"_s, u"Codigo"_s, u"codinstituicaopagamento"_s);
    // Read-only but not disabled, so the code can still be focused and copied.
    edtCodigo->setReadOnly(true);
    edtNome = CriaEditCadastro(*form, ds, u"edtNome"_s, u"Nome"_s, u"nome"_s, {true, false, true});
    edtNome->setMaxLength(60);
    // Room for the masked text the exit handler writes back.
    edtCnpj = CriaEditCadastro(*form, ds, u"edtCnpj"_s, u"CNPJ IPEF (opc.)"_s, u"cnpjipef"_s);
    edtCnpj->setMaxLength(18);
    edtBanco = CriaEditCadastro(*form, ds, u"edtBanco"_s, u"Banco"_s, u"codbanco"_s);
    edtBanco->setMaxLength(5);
    edtAgencia = CriaEditCadastro(*form, ds, u"edtAgencia"_s, u"Agencia"_s, u"codagencia"_s);
    edtAgencia->setMaxLength(10);
    edtChavePix = CriaEditCadastro(*form, ds, u"edtChavePix"_s, u"Chave PIX"_s, u"chavepix"_s);
    edtChavePix->setMaxLength(60);
    chkAtivo = CriaCheckCadastro(*form, ds, u"chkAtivo"_s, u"Ativo"_s, u"ativo"_s);
    edtCnpj->_OnExit = [this](QObject *) {
        // The CNPJ is optional: a blank field, or one with only spaces, is left as it is and never
        // reaches the validation.
        if (edtCnpj->text().trimmed().isEmpty())
            return;
        if (TField *campo = edtCnpj->Field())
            ValidaCampoCnpjCpf(*campo);
    };
}

// The qualified call is not virtual, so it skips any handling TFCadastroRegistro has for this
// button. Calling TFCadastroRegistro here would bring that handling back; the other three moves
// follow the same rule.
void TFCadastroInstituicaoPagamento_MDFE::BtnPrimeiroClick()
{
    TFCadastroPadrao::BtnPrimeiroClick();
}

void TFCadastroInstituicaoPagamento_MDFE::BtnAnteriorClick()
{
    TFCadastroPadrao::BtnAnteriorClick();
}

void TFCadastroInstituicaoPagamento_MDFE::BtnProximoClick()
{
    TFCadastroPadrao::BtnProximoClick();
}

void TFCadastroInstituicaoPagamento_MDFE::BtnUltimoClick()
{
    TFCadastroPadrao::BtnUltimoClick();
}
