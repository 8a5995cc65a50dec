#include "qxRTTIChaves.h"

#include "qxCampoBanco.h"
#include "qxRTTIHelper.h"

using namespace Qt::StringLiterals;

namespace {
bool ETipoDeClasse(TTipoValor tipo)
{
    return tipo == TTipoValor::Objeto || tipo == TTipoValor::Lista;
}

const TqxPropriedade *PropriedadeDeNome(const TqxClasse &classe, const QString &nome)
{
    for (const TqxPropriedade *p : classe.Propriedades()) {
        if (p->Name() == nome)
            return p;
    }
    return nullptr;
}
} // namespace

void TqxRTTIChaves::CopyObject(const TqxObjeto &Source, TqxObjeto &Dest)
{
    const TqxClasse &origem = Source.Classe();
    const TqxClasse &destino = Dest.Classe();
    if (&origem == &destino) {
        for (const TqxPropriedade *p : origem.Propriedades())
            p->CopiaValor(Source, Dest);
        return;
    }
    for (const TqxPropriedade *p : origem.Propriedades()) {
        if (ETipoDeClasse(p->TipoValor()))
            continue;
        const TqxPropriedade *alvo = PropriedadeDeNome(destino, p->Name());
        if (alvo && alvo->TipoValor() == p->TipoValor())
            alvo->SetValue(Dest, p->GetValue(Source));
    }
}

const TqxRTTIChaves &TqxRTTIChaves::SetEmpresaID(int EmpresaID, TqxObjeto &aEntity) const
{
    if (const TqxPropriedade *p = FindProperty(Classe(), u"empresa_id"_s))
        p->SetValue(aEntity, TVariant(qint32(EmpresaID)));
    return *this;
}

int TqxRTTIChaves::GetAutoIncMy(const TqxObjeto &aEntity) const
{
    for (const TqxPropriedade *p : Classe().Propriedades()) {
        if (IsAutoIncMy(*p)) {
            const TVariant v = p->GetValue(aEntity);
            return v.IsEmptyOrNull() ? 0 : v.ToInt32();
        }
    }
    return 0;
}

void TqxRTTIChaves::SetAutoIncMY(int idItem, TqxObjeto &aEntity) const
{
    for (const TqxPropriedade *p : Classe().Propriedades()) {
        if (IsAutoIncMy(*p))
            p->SetValue(aEntity, TVariant(qint32(idItem)));
    }
}

const TqxPropriedade *TqxRTTIChaves::ChaveInteiraPg() const
{
    for (const TqxPropriedade *p : Classe().Propriedades()) {
        if (IsPKPg(*p) && (p->TipoValor() == TTipoValor::Integer || p->TipoValor() == TTipoValor::Int64))
            return p;
    }
    return nullptr;
}

bool TqxRTTIChaves::PKPgParaGerar(const TqxObjeto &aEntity, QString &aTabela, QString &aColuna) const
{
    aTabela.clear();
    aColuna.clear();
    if (!IsPg())
        return false;
    const TqxPropriedade *p = ChaveInteiraPg();
    if (!p || p->GetValue(aEntity).ToInt64() != 0)
        return false;
    TableName(aTabela, false);
    aColuna = GetFieldName(*p, true, false);
    return true;
}

void TqxRTTIChaves::SetPKPg(TqxObjeto &aEntity, qint64 AId) const
{
    if (const TqxPropriedade *p = ChaveInteiraPg())
        p->SetValue(aEntity, TVariant(AId));
}

const TqxRTTIChaves &TqxRTTIChaves::SetPKPgNaEntidade(const TqxLinhaEdicao &aDataSet, TqxObjeto &aEntity) const
{
    if (!IsPg())
        return *this;
    for (const TqxPropriedade *p : Classe().Propriedades()) {
        if (!IsPKPg(*p) || GetFieldName(*p, true, false) == u"empresa_id"_s)
            continue;
        const TqxCampoBanco *campo = aDataSet.FindField(GetResultName(*p, true));
        if (campo && !campo->IsNull())
            SetValueFromField(*p, true, *campo, aEntity);
    }
    return *this;
}
