/*
 * Builds the city form: each control is created by a helper that binds it to a column of the
 * register's data source. It adds no handlers of its own, so checking and saving are left to the
 * base form and the module.
 */
#include "UCadastroCidade.h"

#include "uControlesCadastro.h"

#include <QFormLayout>

using namespace Qt::StringLiterals;

TFCadastroCidade::TFCadastroCidade(TModuloRegistro &Modulo, QWidget *parent)
    : TFCadastroRegistro(Modulo, u"Cadastro Cidade"_s, parent)
{
    resize(563, 106);
    auto *form = new QFormLayout(PainelSuperior());
    DataSource *ds = DSTabela();
    // Unlike the registers that disable their key, this constructor leaves the code enabled.
    edtCodigo = CriaEditCadastro(*form, ds, u"edtCodigo"_s, u"Código"_s, u"codcidade"_s, {true, true, true});
    // The name is checked within its state by the module.
    edtNome = CriaEditCadastro(*form, ds, u"edtNome"_s, u"Cidade"_s, u"nomecidade"_s, {true, false, false});
    // The state choices come from ItensUF.
    cbUF = CriaListaCadastro(*form, ds, u"cbUF"_s, u"UF"_s, u"uf"_s, ItensUF(), {true, false, false});
    edtCodigoIBGE =
        CriaEditCadastro(*form, ds, u"edtCodigoIBGE"_s, u"Código IBGE"_s, u"codigomunicipio"_s, {true, true, true});
    chkExterior = CriaCheckCadastro(*form, ds, u"chkExterior"_s, u"Exterior"_s, u"exterior"_s);
    // The blank first item stands for a city without a region.
    cbRegiao = CriaListaCadastro(*form, ds, u"cbRegiao"_s, u"Região"_s, u"regiao"_s,
                                 {QString(), u"Norte"_s, u"Nordeste"_s, u"Centro-Oeste"_s, u"Sul"_s, u"Sudeste"_s});
}
