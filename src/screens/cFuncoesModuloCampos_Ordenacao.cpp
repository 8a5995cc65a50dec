#include "cFuncoesModuloCampos_Ordenacao.h"

#include "db/Connection.h"
#include "db/DataSet.h"

using namespace Qt::StringLiterals;

namespace ModuloCampos_Ordenacao {

namespace {
// Runs the two updates of a move in one transaction and puts the list back on the column.
void MoveCampo(DataSet &Lista, const QString &sqlVizinho, const QString &sqlSelecionado)
{
    Connection *conexao = Lista.GetConnection();
    const int codCampo = Lista.FieldByName(u"codordenacaocampo"_s).AsInteger();
    const int codOrdenacao = Lista.FieldByName(u"codordenacao"_s).AsInteger();
    const int posicao = Lista.FieldByName(u"posicao"_s).AsInteger();
    conexao->StartTransaction();
    try {
        Query vizinho(conexao);
        vizinho.SetSQL(sqlVizinho);
        vizinho.ParamByName(u"codordenacao"_s).SetValue(codOrdenacao);
        vizinho.ParamByName(u"posicao"_s).SetValue(posicao);
        vizinho.ExecSQL();
        Query selecionado(conexao);
        selecionado.SetSQL(sqlSelecionado);
        selecionado.ParamByName(u"codordenacaocampo"_s).SetValue(codCampo);
        selecionado.ExecSQL();
        conexao->Commit();
    } catch (...) {
        conexao->Rollback();
        throw;
    }
    Lista.Refresh();
    Lista.Locate(u"codordenacaocampo"_s, QVariantList{codCampo});
}
} // namespace

QString TextoOrdenacao(Query &CamposOrdenacao)
{
    QStringList partes;
    for (CamposOrdenacao.First(); !CamposOrdenacao.Eof(); CamposOrdenacao.Next()) {
        const QString campo = CamposOrdenacao.FieldByName(u"campo"_s).AsString().trimmed();
        if (campo.isEmpty())
            continue;
        partes << u' ' + campo + (CamposOrdenacao.FieldByName(u"decrescente"_s).AsBoolean() ? u" DESC"_s : QString());
    }
    return partes.join(u" ,"_s);
}

int NumeroProximaSequencia(Connection &Conexao, int CodOrdenacao)
{
    Query q(&Conexao);
    q.SetSQL(u"Select max(opc.posicao) as posicao From ordenacaocampo opc where opc.codordenacao = :codordenacao"_s);
    q.ParamByName(u"codordenacao"_s).SetValue(CodOrdenacao);
    q.Open();
    const int posicao = q.FieldByName(u"posicao"_s).AsInteger();
    return posicao < 1 ? 1 : posicao + 1;
}

void SobeCampo(DataSet &Lista)
{
    if (Lista.IsEmpty() || Lista.RecNo() <= 1)
        return;
    MoveCampo(Lista,
              u"update ordenacaocampo set posicao = posicao +1 where codordenacao =:codordenacao and posicao =:posicao -1"_s,
              u"update ordenacaocampo set posicao = posicao -1 where codordenacaocampo =:codordenacaocampo"_s);
}

void DesceCampo(DataSet &Lista)
{
    if (Lista.IsEmpty() || Lista.RecNo() >= Lista.RecordCount())
        return;
    MoveCampo(Lista,
              u"update ordenacaocampo set posicao = posicao -1 where codordenacao =:codordenacao and posicao =:posicao +1"_s,
              u"update ordenacaocampo set posicao = posicao +1 where codordenacaocampo =:codordenacaocampo"_s);
}

} // namespace ModuloCampos_Ordenacao
