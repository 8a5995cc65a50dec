#include "uAcaoAposResposta.h"

#include "cFuncoesModuloMDFe.h"
#include "dbDMMDFe.h"

#include "Controller.MdfeXml.h"
#include "db/DataSet.h"
#include "db/DataSource.h"
#include "db/Query.h"
#include "db/TravaSessao.h"
#include "motor/qxMDFe.h"
#include "util/Respondedor.h"

using namespace Qt::StringLiterals;

namespace cFuncoesModuloMDFe {
namespace {
int Retorno(const TMdfeXml &xml)
{
    return xml.Codigoretornoerro.HasValue() ? xml.Codigoretornoerro.Value() : -1;
}

// What the clerk's answer was about and what holds now differ where an action looks.
bool Mudou(const TManifestoLido &antes, const TManifestoLido &agora)
{
    return antes.Numero != agora.Numero || antes.CodModeloSerie != agora.CodModeloSerie
        || antes.Serie.trimmed() != agora.Serie.trimmed() || antes.Status() != agora.Status()
        || antes.Xml.Idmdfe.trimmed() != agora.Xml.Idmdfe.trimmed() || Retorno(antes.Xml) != Retorno(agora.Xml);
}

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
    Query q(DM().Conexao());
    q.SetSQL(u"select m.numerodfe, m.codmodeloserie, ms.serie, coalesce(m.cmdf, 0) as cmdf from mdfe m "
             u"left join modeloserie ms on ms.codmodeloserie = m.codmodeloserie where m.codmdfe = :codmdfe"_s);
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

bool AgeAposResposta(DataSource *Lista, const TManifestoLido &Antes, const TAcaoAposResposta &Acao)
{
    // Nothing waits for a person while the lock is held: what is told meanwhile (a failure too)
    // shows once it is given back.
    AlertasRetidos retidos;
    TravaSessao trava(*DM().Conexao(), TqxMDFe::kClasseTravaMDFe, Antes.Codigo);
    const auto libera = [&] {
        trava.Liberar();
        retidos.Solta();
    };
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
    if (!agora) {
        libera();
        if (!Lista || RegistroEscolhido(Lista, EscolhaMDFe(kSelecioneMDFe)))
            ExibeAlerta(u"O %1 não existe mais: outra estação o excluiu. Nada foi feito."_s.arg(Antes.Nome),
                        TTipoAlerta::TAPressioneESC);
        return false;
    }
    QString recusa = Acao.Recusa ? Acao.Recusa(*agora) : QString();
    if (recusa.isEmpty() && Mudou(Antes, *agora))
        recusa = u"Outra estação alterou o %1 enquanto a resposta era dada: agora ele é o %2. Nada foi feito; "
                 "confira-o e tente de novo."_s.arg(Antes.Nome, Descricao(*agora));
    if (!recusa.isEmpty()) {
        libera();
        LeListaDeNovo(Lista);
        ExibeAlerta(recusa, TTipoAlerta::TAPressioneESC);
        return false;
    }
    if (Acao.TravaPropria)
        libera();
    Acao.Age();
    libera();
    return true;
}

} // namespace cFuncoesModuloMDFe
