/*
 * Builds the MDF-e driver form and tidies two fields as the user leaves them: the CPF is validated
 * and the phone formatted, both through the bound field. VerificaNome is a separate check on the
 * name's length that reports its result to the caller.
 */
#include "UCadastroCondutorMDFE.h"

#include "uControlesCadastro.h"

#include "DBComboBoxC.h"
#include "DBEditC.h"
#include "uFuncoesDocumentos.h"
#include "util/Respondedor.h"

#include <QFormLayout>

using namespace Qt::StringLiterals;

TFCadastroCondutorMDFE::TFCadastroCondutorMDFE(TModuloRegistro &Modulo, QWidget *parent)
    : TFCadastroRegistro(Modulo, u"Cadastro Condutor MDFE"_s, parent)
{
    auto *form = new QFormLayout(PainelSuperior());
    DataSource *ds = DSTabela();
    edtCodigo = CriaEditCadastro(*form, ds, u"edtCodigo"_s, u"Código"_s, u"codcondutor"_s, {true});
    edtCodigo->setEnabled(false);
    edtCodigo->setReadOnly(true);
    edtNome = CriaEditCadastro(*form, ds, u"edtNome"_s, u"Nome Condutor"_s, u"nomecondutor"_s, {true});
    // The same constant limits the typing here and decides the test in VerificaNome, so the two
    // cannot drift apart.
    edtNome->SetTamanhoMaximo(kMaxNomeCondutorMDFe);
    edtCpf = CriaEditCadastro(*form, ds, u"edtCpf"_s, u"CPF"_s, u"cpfcondutor"_s, {true, false, true});
    edtTelefone = CriaEditCadastro(*form, ds, u"edtTelefone"_s, u"Telefone"_s, u"telefone"_s);
    cbTipoVinculo = CriaListaCadastro(*form, ds, u"cbTipoVinculo"_s, u"Tipo de vínculo"_s, u"tipo_vinculo"_s,
                                      {u"CLT"_s, u"TAC"_s, u"Equiparado"_s}, {true});
    edtCpf->_OnExit = [this](QObject *) {
        if (TField *campo = edtCpf->Field())
            ValidaCampoCnpjCpf(*campo);
    };
    edtTelefone->_OnExit = [this](QObject *) {
        if (TField *campo = edtTelefone->Field())
            FormataTelefone(*campo);
    };
}

// Measures the text in the control, not the stored field, and ignores spaces at both ends: 60
// characters pass, 61 raise the alert. The caller has to act on false, since nothing is blocked
// here.
bool TFCadastroCondutorMDFE::VerificaNome()
{
    const qsizetype tamanho = edtNome->text().trimmed().size();
    if (tamanho <= kMaxNomeCondutorMDFe)
        return true;
    ExibeAlerta(
        u"O nome do condutor tem %1 caracteres e o MDF-e aceita no máximo %2. Abrevie o nome."_s.arg(tamanho).arg(
            kMaxNomeCondutorMDFe),
        TTipoAlerta::TAPressioneESC);
    edtNome->setFocus();
    return false;
}
