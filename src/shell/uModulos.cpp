/*
 * Keeps two hash tables of callbacks that other modules register, and runs them so that an
 * exception becomes a logged and shown message. A run looks up the entry, copies it and calls the
 * copy; the backup entry is the one whose failures travel on to the caller. A separate pair of
 * callbacks saves and loads a screen's layout, with fallbacks that read and write one row through
 * DMConexao while none is set. Nothing here locks, so the tables and callbacks must stay on one
 * thread.
 */
#include "uModulos.h"

#include "Exception.h"
#include "uDMConexao.h"
#include "uLiberaMemoria.h"
#include "util/Respondedor.h"
#include "util/uLogErro.h"

#include <QHash>
#include <QWidget>

#include <exception>

using namespace Qt::StringLiterals;

namespace {
// The table is a local static, built on the first call, so a module may register during static
// initialisation whatever the order in which the translation units are initialised.
QHash<TRotinaModulo, TRotina> &Rotinas()
{
    static QHash<TRotinaModulo, TRotina> rotinas;
    return rotinas;
}

QHash<TRotinaDocumento, TRotinaDoc> &RotinasDocumento()
{
    static QHash<TRotinaDocumento, TRotinaDoc> rotinas;
    return rotinas;
}

QString NomeRotinaDocumento(TRotinaDocumento rotina)
{
    // A value without a case falls through to the empty string, and its failures would then be
    // logged without a routine name; extend this together with the enum.
    switch (rotina) {
    case TRotinaDocumento::ListaCiotDocumento: return u"TmCIOT.ChamaListaPorDocumento"_s;
    }
    return QString();
}

// Both start empty, which selects the SalvaTelaPadrao and CarregaTelaPadrao fallbacks.
TSalvaLayout g_salvaLayout;
TCarregaLayout g_carregaLayout;


// Opens the screen row of the logged-in employee.
DataSet &AbreConfiguracaoFormulario(const QString &formulario)
{
    // Both callers call this inside their try block, so a missing connection ends as a logged
    // message instead of a null dereference.
    if (!DMConexao)
        throw Exception(u"A conexão principal com o banco de dados não foi criada."_s);
    DataSet &q = DMConexao->QConfiguracaoFormulario;
    // Closed before the parameters change, so that Open runs the query again with the new values.
    // All screens share this one dataset: the returned reference holds the row of the latest call
    // only.
    q.Close();
    q.ParamByName(u"codfuncionario"_s).SetValue(DMConexao->QFuncionarioLogado.FieldByName(u"codfuncionario"_s).AsInteger());
    q.ParamByName(u"formulario"_s).SetValue(formulario);
    q.Open();
    return q;
}

void SalvaTelaPadrao(QWidget &tela, int codigo)
{
    try {
        DataSet &q = AbreConfiguracaoFormulario(tela.objectName());
        // First save for this employee and screen: a row with just its key is inserted and sent,
        // then the query is opened again so that the edit below works on the stored row. The
        // reference q stays valid, since the second call returns the same dataset.
        if (q.IsEmpty()) {
            q.Append();
            // Copied from the parameter the query was just opened with, so the reopened query
            // looks for the same employee that was inserted.
            q.FieldByName(u"codfuncionario"_s).SetValue(q.ParamByName(u"codfuncionario"_s).Value());
            q.FieldByName(u"formulario"_s).SetAsString(tela.objectName());
            q.ApplyUpdates();
            AbreConfiguracaoFormulario(tela.objectName());
        }
        q.Edit();
        q.FieldByName(u"codigoultimaordenacao"_s).SetAsInteger(codigo);
        q.ApplyUpdates();
    } catch (...) {
        // The log carries these names and not those of the C++ function; search the log for them.
        GravaLogErro(u"funcoes"_s, QString(), u"SalvaConfiguracaoFormulario"_s, MensagemExcecao(std::current_exception()), true, false);
    }
}

void CarregaTelaPadrao(QWidget &tela, int &codigo)
{
    try {
        DataSet &q = AbreConfiguracaoFormulario(tela.objectName());
        // Without a row the caller's value is left alone and so acts as the default.
        if (!q.IsEmpty())
            codigo = q.FieldByName(u"codigoultimaordenacao"_s).AsInteger();
    } catch (...) {
        GravaLogErro(u"UFuncoesFormularioPadrao"_s, QString(), u"CarregaConfiguracaoFormulario"_s,
                     MensagemExcecao(std::current_exception()), true, false);
    }
}
} // namespace

// Rethrows the stored exception to pick the text by its type. The pointer must not be null, as
// std::rethrow_exception has no defined behaviour for that. Exception is tested first so that its
// own Message() is used, then std::exception, and anything else gets a fixed text.
QString MensagemExcecao(const std::exception_ptr &erro)
{
    try {
        std::rethrow_exception(erro);
    } catch (const Exception &e) {
        return e.Message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return u"Erro desconhecido."_s;
    }
}

void RegistraRotina(TRotinaModulo rotina, TRotina executa)
{
    // An empty function removes the entry instead of being stored. The table therefore never holds
    // an empty callable, which lets RotinaDisponivel test for the key alone and ExecutaRotina call
    // what it finds without checking it.
    if (executa)
        Rotinas().insert(rotina, std::move(executa));
    else
        Rotinas().remove(rotina);
}

bool RotinaDisponivel(TRotinaModulo rotina)
{
    return Rotinas().contains(rotina);
}

QString NomeRotina(TRotinaModulo rotina)
{
    // These texts name the routine in the error log. A value without a case yields an empty
    // string.
    switch (rotina) {
    case TRotinaModulo::ListaVeiculo: return u"cFuncoesModuloVeiculoMDFe.ChamaLista"_s;
    case TRotinaModulo::ListaCondutor: return u"cFuncoesModuloCondutorMDFE.ChamaLista"_s;
    case TRotinaModulo::ListaContratante: return u"cFuncoesModuloContratante.ChamaLista"_s;
    case TRotinaModulo::ListaSeguradora: return u"cFuncoesModuloSeguradora.ChamaLista"_s;
    case TRotinaModulo::ListaApolice: return u"cFuncoesModuloApoliceSeguro.ChamaLista"_s;
    case TRotinaModulo::ListaMDFe: return u"cFuncoesModuloMDFe.ChamaLista"_s;
    case TRotinaModulo::ListaCIOT: return u"TmCIOT.ChamaLista"_s;
    case TRotinaModulo::ConfiguracaoMDFe: return u"cFuncoesModuloMDFe.ChamaConfiguracao"_s;
    case TRotinaModulo::ListaCidade: return u"cFuncoesModuloCidade.ChamaLista"_s;
    case TRotinaModulo::ConfiguracaoCIOT: return u"TmCIOT.ChamaConfiguracao"_s;
    case TRotinaModulo::ListaInstituicaoPagamento: return u"cFuncoesModuloInstituicaoPagamento_MDFE.ChamaLista"_s;
    case TRotinaModulo::ListaTagPedagio: return u"cFuncoesModuloTagPedagio.ChamaLista"_s;
    case TRotinaModulo::ListaModeloSerie: return u"cFuncoesModuloModelo_Serie.ChamaLista"_s;
    case TRotinaModulo::CadastroEmitente: return u"AbreCadastroEmitente"_s;
    case TRotinaModulo::CopiaSeguranca: return u"EfetuaCopiaSeguranca"_s;
    case TRotinaModulo::Atualizador: return u"IniciaAtualizador"_s;
    case TRotinaModulo::VerificaVersao: return u"VerificaVersaoPrograma"_s;
    case TRotinaModulo::AvisoCiot: return u"ExibirAvisoCiot"_s;
    case TRotinaModulo::SuporteRemoto: return u"IniciaSuporteRemoto"_s;
    }
    return QString();
}

void ExecutaRotina(TRotinaModulo rotina, bool avisaIndisponivel)
{
    const auto it = Rotinas().constFind(rotina);
    if (it == Rotinas().cend()) {
        if (avisaIndisponivel)
            ExibeAlerta(u"Esta função não está disponível nesta instalação."_s, TTipoAlerta::TAPressioneESC);
        return;
    }
    // A copy: the routine may register routines itself.
    const TRotina executa = *it;
    // Runs outside the try block so that a failed backup reaches the caller.
    // TFPrincipal::FormClose depends on this to keep the window open; moving the call into the
    // block below would let the program close after a failed backup.
    if (rotina == TRotinaModulo::CopiaSeguranca) {
        executa();
        return;
    }
    try {
        executa();
    } catch (...) {
        GravaLogErro(u"Principal"_s, QString(), NomeRotina(rotina), MensagemExcecao(std::current_exception()), true, false);
    }
}

void RegistraRotinaDocumento(TRotinaDocumento rotina, TRotinaDoc executa)
{
    if (executa)
        RotinasDocumento().insert(rotina, std::move(executa));
    else
        RotinasDocumento().remove(rotina);
}

bool RotinaDocumentoDisponivel(TRotinaDocumento rotina)
{
    return RotinasDocumento().contains(rotina);
}

void ExecutaRotinaDocumento(TRotinaDocumento rotina, const QString &tipoDocumento, qint32 codDocumento,
                            bool avisaIndisponivel)
{
    const auto it = RotinasDocumento().constFind(rotina);
    if (it == RotinasDocumento().cend()) {
        if (avisaIndisponivel)
            ExibeAlerta(u"Esta função não está disponível nesta instalação."_s, TTipoAlerta::TAPressioneESC);
        return;
    }
    // Copied as in ExecutaRotina: an insertion made by the routine can rehash the table and
    // invalidate the iterator.
    const TRotinaDoc executa = *it;
    try {
        executa(tipoDocumento, codDocumento);
    } catch (...) {
        GravaLogErro(u"Principal"_s, QString(), NomeRotinaDocumento(rotina), MensagemExcecao(std::current_exception()), true, false);
    }
}

void LimpaRotinas()
{
    // Layout callbacks set through DefineRotinasLayout stay in place.
    Rotinas().clear();
    RotinasDocumento().clear();
}

void ChamaRotinaModulo(const QString &modulo, const QString &tabela, const QString &funcao,
                       const std::function<void()> &corpo, bool liberaMemoria)
{
    try {
        corpo();
    } catch (...) {
        GravaLogErro(modulo, tabela, funcao, MensagemExcecao(std::current_exception()), true, false);
    }
    // Reached after success and failure alike, because the handler above does not leave the
    // function.
    if (liberaMemoria)
        LiberaMemoria();
}

void DefineRotinasLayout(TSalvaLayout salva, TCarregaLayout carrega)
{
    // Each side is independent: passing an empty function brings back the fallback for that side
    // only.
    g_salvaLayout = std::move(salva);
    g_carregaLayout = std::move(carrega);
}

void SalvaConfiguracaoTela(QWidget &tela, int codigoUltimaOrdenacao)
{
    // No try block surrounds the registered callback, so it has to handle its own failures, as
    // SalvaTelaPadrao does.
    if (g_salvaLayout)
        g_salvaLayout(tela, codigoUltimaOrdenacao);
    else
        SalvaTelaPadrao(tela, codigoUltimaOrdenacao);
}

void CarregaConfiguracaoTela(QWidget &tela, int &codigoUltimaOrdenacao)
{
    if (g_carregaLayout)
        g_carregaLayout(tela, codigoUltimaOrdenacao);
    else
        CarregaTelaPadrao(tela, codigoUltimaOrdenacao);
}
