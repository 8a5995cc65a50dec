/*
 * Checks a manifest against a fixed set of rejection rules and gathers the messages of those that
 * fail. The caller sets the expected UF, its code, the environment and the layout version first,
 * as the document is compared with them. Validar goes through the rules without stopping at a
 * failure, so one run reports them together in Erros.
 */
#include "servicos/ROZaZEDo.ValidarRegrasdeNegocio.h"

#include "REZaVOvUtil.h"
#include "documento/ROZaZEDo.Classes.h"

using namespace Qt::StringLiterals;

bool TMDFeValidarRegras::Validar(TDateTime)
{
    m_erros.clear();
    const TMDFe &m = *m_mdfe;
    QString linhas;
    const auto falha = [&linhas](const QString &mensagem) { linhas += mensagem + u"\r\n"_s; };

    const TTpEmitenteMDFe tpEmit = m.Ide.tpEmit;
    // Only the first unloading municipality is looked at. With an empty list both flags below stay
    // false, and the rules that use them pass.
    const TinfMunDescargaCollectionItem *primeira =
        m.infDoc.infMunDescarga.IsEmpty() ? nullptr : &m.infDoc.infMunDescarga.GetItem(0);
    const bool temCTe = primeira && primeira->infCTe.Count() > 0;
    const bool temNFe = primeira && primeira->infNFe.Count() > 0;

    if (m.emit_.enderEmit.UF != UF)
        falha(u"247-Rejeição: Sigla da UF do Emitente difere da UF do Web Service"_s);
    if (m.Ide.tpAmb != Ambiente)
        falha(u"252-Rejeição: Tipo do ambiente do MDF-e difere do ambiente do Web Service"_s);
    // In an Id such as "MDFe3523...", positions 6 and 7 hold the year, here "23". The comparison
    // is between texts, so an empty Id gives "", which sorts below "12" and fails.
    if (m.infMDFe.Id.mid(6, 2) < u"12"_s)
        falha(u"666-Rejeição: Ano da chave de acesso é inferior a 2012"_s);
    if (tpEmit == TTpEmitenteMDFe::teTranspCTeGlobalizado && temCTe)
        falha(u"540-Rejeição: Não deve ser informado Conhecimento de Transporte para tipo de emitente Prestador "
              "Serviço de Transporte que emitirá CTe Globalizado"_s);
    if (tpEmit == TTpEmitenteMDFe::teTranspCTeGlobalizado
        && (m.Ide.UFIni != m.Ide.UFFim || m.Ide.UFIni == u"EX"_s || m.Ide.UFFim == u"EX"_s))
        falha(u"541-Rejeição: Tipo de emitente inválido para operações interestaduais ou com exterior"_s);
    if (tpEmit == TTpEmitenteMDFe::teTransportadora && temNFe)
        falha(u"638-Rejeição: Não deve ser informada Nota Fiscal para tipo de emitente Prestador Serviço de "
              "Transporte"_s);
    if (tpEmit == TTpEmitenteMDFe::teTranspCargaPropria && temCTe)
        falha(u"639-Rejeição: Não deve ser informado Conhecimento de Transporte Eletrônico para tipo de emitente "
              "Transporte de Carga Própria"_s);
    // The first two digits of the municipality code are the state's: 3550308 gives "35", which has
    // to equal CodigoUF 35.
    if (QString::number(m.emit_.enderEmit.cMun).left(2) != QString::number(CodigoUF))
        falha(u"226-Rejeição: Código da UF do Emitente diverge da UF autorizadora"_s);
    const QString proprietario = m.rodo.veicTracao.prop.CNPJCPF;
    // The rule spares layout 1.00. It fails when an own-cargo road manifest fills tpTransp
    // although the vehicle has no separate owner, that is, the owner's document is empty or equals
    // the emitter's.
    if (VersaoDF != TVersaoMDFe::ve100 && m.Ide.tpTransp != TTransportadorMDFe::ttNenhum
        && tpEmit == TTpEmitenteMDFe::teTranspCargaPropria && m.Ide.modal == TModalMDFe::moRodoviario
        && (proprietario.isEmpty() || proprietario == m.emit_.CNPJCPF))
        falha(u"458-Rejeição: Tipo de transportador (tpTransp) não deve ser preenchido"_s);
    if (!CodigoNumericoValido(m.Ide.cMDF, m.Ide.nMDF, 8))
        falha(u"897-Rejeição: Código numérico em formato inválido "_s);

    // The header is added only when a rule failed, so Erros stays empty after a run that passed.
    if (!linhas.isEmpty())
        m_erros = u"Erro(s) nas Regras de negócios do Manifesto: "_s + QString::number(m.Ide.nMDF) + u"\r\n"_s + linhas;
    return linhas.isEmpty();
}
