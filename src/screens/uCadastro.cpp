/*
 * Saves a register's pending insert or edit together with its audit row, and on cancel offers an
 * unused key back to the sequence. The save has two stages with their own error handling: a
 * failure in the transaction is shown and returns false, while a failure in refreshing the calling
 * list is just logged. Both methods work on the dataset passed in and keep no state between calls.
 */
#include "uCadastro.h"

#include "UFuncoesFormulariosPadrao.h"
#include "uTelaPadrao.h"

#include "db/Connection.h"
#include "db/DataSource.h"
#include "uDMConexao.h"
#include "uModulos.h"
#include "util/Respondedor.h"
#include "util/uLogErro.h"

using namespace Qt::StringLiterals;

bool TCadastro::GravaCadastro(DataSource *ListaChamada, const QString &Modulo, const QString &Tabela,
                              DataSet &TabCadastro, const QString &CampoCodigo, TTelaPadrao *Formulario,
                              bool FecharCadastro)
{
    try {
        // In a state other than insert or edit there is nothing to write: the transaction is
        // skipped and the call still counts as saved.
        const TDataSetState estado = TabCadastro.State();
        if (estado == TDataSetState::Insert || estado == TDataSetState::Edit) {
            Connection *conexao = TabCadastro.GetConnection();
            if (!conexao)
                throw Exception(u"A consulta do cadastro não tem conexão com o banco de dados."_s);
            conexao->StartTransaction();
            try {
                // Written before ApplyUpdates, while the change is still pending in the dataset,
                // and in the same transaction, so a refused change takes its audit row with it.
                GravaHistoricoRegistro(TabCadastro, Modulo, Tabela, TabCadastro.FieldByName(CampoCodigo).AsInteger(), 0,
                                       estado == TDataSetState::Insert ? TTipoAlteracao::Insercao
                                                                       : TTipoAlteracao::Alteracao);
                TabCadastro.ApplyUpdates();
                conexao->Commit();
            } catch (...) {
                try {
                    conexao->Rollback();
                } catch (...) {
                    // the first failure is the one to report
                }
                // Passes the original failure to the outer handler, which logs it and returns
                // false.
                throw;
            }
        }
        if (FecharCadastro && Formulario) {
            Formulario->Fecha(QDialog::Accepted);
            ExibeAlerta(u"Operação realizada com sucesso!"_s, TTipoAlerta::TAPressioneESC);
        }
    } catch (...) {
        GravaLogErro(Modulo, Tabela, u"Gravar"_s, MensagemExcecao(std::current_exception()), true, false);
        return false;
    }
    // Saved: a list that fails to follow is logged, the save stands.
    try {
        if (ListaChamada && ListaChamada->GetDataSet()) {
            DataSet &lista = *ListaChamada->GetDataSet();
            // Refresh has to come before Locate: a newly inserted record is not among the list's
            // rows until they are read again.
            lista.Refresh();
            lista.Locate(CampoCodigo, TabCadastro.FieldByName(CampoCodigo).Value());
        }
    } catch (...) {
        GravaLogErro(Modulo, Tabela, u"Gravar"_s, MensagemExcecao(std::current_exception()), false, false);
    }
    return true;
}

void TCadastro::CancelarCadastro(const QString &Modulo, const QString &Tabela, DataSet &TabCadastro,
                                 const QString &CampoCodigo)
{
    try {
        // An insert may have drawn a key from the sequence; an edit uses the key its record
        // already has. A null key means there is nothing to give back.
        if (TabCadastro.State() == TDataSetState::Insert) {
            const TField &chave = TabCadastro.FieldByName(CampoCodigo);
            if (!chave.IsNull())
                AtualizaSequencia(Tabela, CampoCodigo, chave.AsLargeInt());
        }
        ExibeAlerta(u"Operação Cancelada Com Sucesso!"_s, TTipoAlerta::TAPressioneESC);
    } catch (...) {
        GravaLogErro(Modulo, Tabela, u"Cancelar"_s, MensagemExcecao(std::current_exception()), true, false);
    }
}
