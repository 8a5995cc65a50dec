/*
 * Carries out an action that follows a clerk's answer, but only if the manifest is still the one
 * the answer was about. The caller reads the manifest with LeManifesto before asking;
 * AgeAposResposta then takes the manifest's lock, reads it again and compares the two readings by
 * revision. The action runs when nothing moved; otherwise TextoDaMudanca puts the difference into
 * words. Messages are held back while the lock is held, so each way out gives the lock back before
 * it shows anything.
 */
#include "uAcaoAposResposta.h"

#include "cFuncoesModuloMDFe.h"
#include "dbDMMDFe.h"

#include "Controller.MdfeXml.h"
#include "Exception.h"
#include "db/DataSet.h"
#include "db/DataSource.h"
#include "uDMConexao.h"
#include "db/Query.h"
#include "db/SessaoServidor.h"
#include "db/TravaSessao.h"
#include "motor/qxMDFe.h"
#include "util/Respondedor.h"

using namespace Qt::StringLiterals;

namespace cFuncoesModuloMDFe {
namespace {
// The main connection, without making the manifest's data module (a child list may act alone).
Connection &ConexaoDoManifesto()
{
    if (!DMConexao)
        throw Exception(u"A conexão principal com o banco de dados não foi criada."_s);
    return DMConexao->DBPostgres;
}

// A missing return code becomes -1, so gaining or losing a code counts as a change.
int Retorno(const TMdfeXml &xml)
{
    return xml.Codigoretornoerro.HasValue() ? xml.Codigoretornoerro.Value() : -1;
}

// Another number, series, status or key than the clerk's answer was about.
bool OutroManifesto(const TManifestoLido &antes, const TManifestoLido &agora)
{
    // Texts are compared trimmed, so padding blanks do not pass for another manifest.
    return antes.Numero != agora.Numero || antes.CodModeloSerie != agora.CodModeloSerie
        || antes.Serie.trimmed() != agora.Serie.trimmed() || antes.Status() != agora.Status()
        || antes.Xml.Idmdfe.trimmed() != agora.Xml.Idmdfe.trimmed() || Retorno(antes.Xml) != Retorno(agora.Xml);
}

// The rows of a manifest, each kind by how the message names it.
const std::pair<const char16_t *, const char16_t *> kConteudoManifesto[] = {
    {u"as NF-e", u"select count(*) from nfemdfe where codmdfe = m.codmdfe"},
    {u"os CT-e", u"select count(*) from ctemdfe where codmdfe = m.codmdfe"},
    {u"as UFs do percurso", u"select count(*) from ufspercurso where codmdfe = m.codmdfe"},
    {u"os municípios de carregamento", u"select count(*) from localcarregamento where codmdfe = m.codmdfe"},
    {u"os municípios de descarregamento", u"select count(*) from municipiodescarregamento where codmdfe = m.codmdfe"},
    {u"os condutores", u"select count(*) from condutornomdfe where codmdfe = m.codmdfe"},
    {u"os reboques", u"select count(*) from veiculonomdfe where codmdfe = m.codmdfe"},
    {u"os contratantes", u"select count(*) from mdfecontratante where codmdfe = m.codmdfe"},
    {u"os CNPJ/CPF autorizados", u"select count(*) from cnpjcpfmdfe where codmdfe = m.codmdfe"},
    {u"os seguros", u"select count(*) from seguromdfe where codmdfe = m.codmdfe"},
    {u"os pagamentos", u"select count(*) from mdfe_infpag where codmdfe = m.codmdfe"},
    {u"os vales-pedágio", u"select count(*) from pedagio where codmdfe = m.codmdfe"},
    {u"os CIOT", u"select count(*) from ciot where tipo_documento = 'MDFe' and cod_documento = m.codmdfe"},
};

// The status describes the manifest best; the access key stands in when there is no status, and
// the bare name when there is neither.
QString Descricao(const TManifestoLido &m)
{
    if (!m.Status().isEmpty())
        return u"%1, %2"_s.arg(m.Nome, m.Status());
    const QString chave = m.Xml.Idmdfe.trimmed();
    return chave.isEmpty() ? m.Nome : u"%1, chave %2"_s.arg(m.Nome, chave);
}
} // namespace

std::optional<TManifestoLido> LeManifesto(int CodMdfe)
{
    QStringList contagens;
    // The aliases run from conteudo0 to conteudo12, one per entry of the table above. Each
    // subselect refers to m.codmdfe, so it works only inside a query that calls the manifest "m".
    for (std::size_t i = 0; i < std::size(kConteudoManifesto); ++i)
        contagens << u"(%1) as conteudo%2"_s.arg(QString::fromUtf16(kConteudoManifesto[i].second)).arg(i);
    Query q(&ConexaoDoManifesto());
    // The revision and the counts come from a single statement, so they describe the same moment.
    // Reading them apart could pair an old revision with new counts.
    q.SetSQL(u"select m.numerodfe, m.codmodeloserie, ms.serie, coalesce(m.cmdf, 0) as cmdf, m.revisao, %1(m.codmdfe) as editavel, "
             u"%2 from mdfe m left join modeloserie ms on ms.codmodeloserie = m.codmodeloserie "
             u"where m.codmdfe = :codmdfe"_s.arg(FuncaoDoPrograma("mdfe_editavel"_L1), contagens.join(u", "_s)));
    q.ParamByName(u"codmdfe"_s).SetAsInteger(CodMdfe);
    q.Open();
    if (q.IsEmpty())
        return std::nullopt;
    TManifestoLido m;
    m.Codigo = CodMdfe;
    m.Numero = q.FieldByName(u"numerodfe"_s).AsInteger();
    m.CodModeloSerie = q.FieldByName(u"codmodeloserie"_s).AsInteger();
    m.Serie = q.FieldByName(u"serie"_s).AsString();
    m.Cmdf = q.FieldByName(u"cmdf"_s).AsInteger();
    m.Revisao = q.FieldByName(u"revisao"_s).AsLargeInt();
    m.Editavel = q.FieldByName(u"editavel"_s).AsBoolean();
    // Conteudo keeps the table's order; TextoDaMudanca pairs two readings by position.
    for (std::size_t i = 0; i < std::size(kConteudoManifesto); ++i)
        m.Conteudo.append({QString::fromUtf16(kConteudoManifesto[i].first),
                           q.FieldByName(u"conteudo%1"_s.arg(i)).AsInteger()});
    q.Close();
    m.Xml = *ControllerMdfeXml::Obter(CodMdfe);
    m.Nome = NomeDoManifesto(CodMdfe, m.Numero, m.Serie);
    return m;
}

void LeListaDeNovo(DataSource *Lista)
{
    DataSet *lista = Lista ? Lista->GetDataSet() : nullptr;
    if (lista && lista->Active())
        lista->Refresh();
}

QString TextoDaMudanca(const TManifestoLido &Antes, const TManifestoLido &Agora)
{
    // Checked first: once number, series, status or key differ, row counts would tell the clerk
    // less than what the manifest has become.
    if (OutroManifesto(Antes, Agora))
        return u"Outra estação alterou o %1 enquanto a resposta era dada: agora ele é o %2. Nada foi feito; "
               "confira-o e tente de novo."_s.arg(Antes.Nome, Descricao(Agora));
    QStringList mudaram;
    for (qsizetype i = 0; i < Agora.Conteudo.size(); ++i) {
        const auto &[nome, quantos] = Agora.Conteudo.at(i);
        // With 3 NF-e before and 5 now, the entry reads "as NF-e (agora 5)". A kind absent from
        // the earlier reading counts as changed.
        if (i >= Antes.Conteudo.size() || Antes.Conteudo.at(i).second != quantos)
            mudaram << u"%1 (agora %2)"_s.arg(nome).arg(quantos);
    }
    // The revision can move with equal counts, for instance when a row was edited in place or one
    // was removed and another added.
    if (mudaram.isEmpty())
        return u"Outra estação alterou os dados do %1 enquanto a resposta era dada. Nada foi feito; confira-o e tente "
               "de novo."_s.arg(Antes.Nome);
    // Joins the names as a sentence does: "a", "a e b", "a, b e c".
    const QString lista = mudaram.size() == 1 ? mudaram.first()
                                              : mudaram.mid(0, mudaram.size() - 1).join(u", "_s) + u" e "_s
                                                    + mudaram.last();
    return u"Outra estação alterou o %1 enquanto a resposta era dada: mudaram %2. Nada foi feito; confira-o e tente "
           "de novo."_s.arg(Antes.Nome, lista);
}

bool AgeAposResposta(DataSource *Lista, const TManifestoLido &Antes, const TAcaoAposResposta &Acao)
{
    // Nothing waits for a person while the lock is held: what is told meanwhile (a failure too)
    // shows once it is given back.
    AlertasRetidos retidos;
    // Declared after retidos, so if an exception leaves the function the lock object is destroyed
    // before the held messages.
    TravaSessao trava(ConexaoDoManifesto(), TqxMDFe::kClasseTravaMDFe, Antes.Codigo);
    // The order counts: lock first, messages second, or other workstations would wait on a clerk
    // reading an alert.
    const auto libera = [&] {
        trava.Liberar();
        retidos.Solta();
    };
    // The wait is bounded by EsperaTravaMs, 10000 by default, which is ten seconds.
    const TEsperaTrava espera =
        TqxMDFe::AguardarOutraEstacao(trava, Antes.Codigo, Acao.Acao, EsperaTravaMs, &TqxMDFe::JanelaDeEspera());
    if (espera != TEsperaTrava::Obtida) {
        libera();
        LeListaDeNovo(Lista);
        ExibeAlerta(espera == TEsperaTrava::Desistencia ? TqxMDFe::TextoDesistencia() : TqxMDFe::TextoTravaOcupada(),
                    TTipoAlerta::TAPressioneESC);
        return false;
    }
    const std::optional<TManifestoLido> agora = LeManifesto(Antes.Codigo);
    // With a list, RegistroEscolhido does the telling; the alert here is for a call without a
    // list, or for when a row is still chosen.
    if (!agora) {
        libera();
        if (!Lista || RegistroEscolhido(Lista, EscolhaMDFe(kSelecioneMDFe)))
            ExibeAlerta(u"O %1 não existe mais: outra estação o excluiu. Nada foi feito."_s.arg(Antes.Nome),
                        TTipoAlerta::TAPressioneESC);
        return false;
    }
    // The caller's own reason comes before the general text about a change, as it says why this
    // action in particular cannot go on. The revision is compared even when no Recusa was given.
    QString recusa = Acao.Recusa ? Acao.Recusa(*agora) : QString();
    if (recusa.isEmpty() && agora->Revisao != Antes.Revisao)
        recusa = TextoDaMudanca(Antes, *agora);
    if (!recusa.isEmpty()) {
        libera();
        LeListaDeNovo(Lista);
        ExibeAlerta(recusa, TTipoAlerta::TAPressioneESC);
        return false;
    }
    // Age takes the same lock itself, so it must be free by then. The agreed revision lives in a
    // named object to last until Age returns. The true result means that Age ran, not that the
    // engine accepted the manifest.
    if (Acao.TravaPropria) {
        libera();
        // The engine takes the lock again: a write landed in between is caught under its lock.
        const TqxMDFe::TRevisaoCombinada combinada(Antes.Codigo, Antes.Revisao, [&Antes] {
            const std::optional<TManifestoLido> depois = LeManifesto(Antes.Codigo);
            return depois ? TextoDaMudanca(Antes, *depois)
                          : u"O %1 não existe mais: outra estação o excluiu. Nada foi feito."_s.arg(Antes.Nome);
        });
        Acao.Age();
        return true;
    }
    Acao.Age();
    // Read before the lock goes, so no other station's write can slip into the reading. If Age
    // deleted the manifest, *Depois keeps its former value.
    if (Acao.Depois)
        if (std::optional<TManifestoLido> depois = LeManifesto(Antes.Codigo))
            *Acao.Depois = std::move(*depois);
    libera();
    return true;
}

} // namespace cFuncoesModuloMDFe
