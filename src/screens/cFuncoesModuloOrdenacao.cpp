#include "cFuncoesModuloOrdenacao.h"

#include "DBGridC.h"
#include "DBLookupComboBoxC.h"
#include "cFuncoesModuloCampos_Ordenacao.h"

#include "db/DataSet.h"
#include "db/DataSource.h"

using namespace Qt::StringLiterals;

namespace ModuloOrdenacao {

void AplicaOrdenacao(bool PosicionaInicio, TDBLookupComboBoxC &Combo, TDBGridC &Grid, int &CodigoOrdenacao,
                     Query &CamposOrdenacao)
{
    const int codigo = Combo.KeyValue().toInt();
    if (codigo <= 0)
        return;
    Grid.LimparTitulos();
    CamposOrdenacao.Close();
    CamposOrdenacao.ParamByName(u"codordenacao"_s).SetValue(codigo);
    CamposOrdenacao.Open();
    if (CamposOrdenacao.IsEmpty())
        return;
    const QString ordem = ModuloCampos_Ordenacao::TextoOrdenacao(CamposOrdenacao);
    CodigoOrdenacao = codigo;
    DataSet *ds = Grid.GetDataSource() ? Grid.GetDataSource()->GetDataSet() : nullptr;
    if (!ds)
        return;
    ds->SetIndexFieldNames(ordem);
    if (PosicionaInicio)
        ds->First();
    else
        ds->Last();
}

void AplicaUltimaOrdenacao(const QString &Modulo, DataSet &ListaOrdenacao, TDBLookupComboBoxC &Combo,
                           TDBGridC &Grid, int &CodigoOrdenacao, Query &CamposOrdenacao)
{
    ListaOrdenacao.Close();
    ListaOrdenacao.ParamByName(u"modulo"_s).SetValue(Modulo);
    ListaOrdenacao.Open();
    if (CodigoOrdenacao <= 0) {
        Combo.Limpar();
        return;
    }
    const bool achou = ListaOrdenacao.Locate(u"codordenacao"_s, QVariantList{CodigoOrdenacao});
    Combo.SetKeyValue(CodigoOrdenacao);
    AplicaOrdenacao(achou && ListaOrdenacao.FieldByName(u"posicionainiciolista"_s).AsBoolean(), Combo, Grid,
                    CodigoOrdenacao, CamposOrdenacao);
}

} // namespace ModuloOrdenacao
