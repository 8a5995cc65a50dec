/*
 * Decides whether a contractor may hold another CIOT operation on a document, and finds the rows
 * that stand for an operation. The rules on rows live in database functions: the code here binds a
 * row's or document's values, reads back one answer or key, and loads the row through
 * ControllerCiot. ImpedimentoDoContratanteCiot joins the manifest's state, its contractors and the
 * occupying row into one result, which RegistrarCiotExterno turns into a refusal text or a write.
 * For a manifest that check and the write must run under the same session lock, so the lock is
 * taken first. The Mensagem functions only build text for the user.
 */
#include "qxCiotOperacaoUnica.h"

#include "qxCiotBase.h"

#include "Controller.Ciot.h"
#include "Controller.EmitenteDFe.h"
#include "Controller.Mdfe.h"
#include "Controller.MdfeContratante.h"
#include "Controller.MdfeContratanteRel.h"
#include "Controller.MdfeXml.h"
#include "db/Query.h"
#include "db/SessaoServidor.h"
#include "db/TravaSessao.h"
#include "uDM1.h"
#include "motor/qxMDFe.h"
#include "util/FiltroTexto.h"

#include <QApplication>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {
// Trims only the first side, so the stored value goes first and the constant second: " gerado "
// equals "Gerado", but a constant with spaces around it would match nothing.
bool IguaisUnica(const QString &a, const QString &b)
{
    return a.trimmed().compare(b, Qt::CaseInsensitive) == 0;
}

// The row's columns as the parameters of the database's functions on a row.
void ParametrosDaLinhaUnica(Query &q, const TCiot &ciot)
{
    // Binds the parameters the two row functions have in common, so each name here must stand in
    // both SQL texts. The status is left out because only ciot_linha_viva takes it, and its caller
    // binds it.
    q.ParamByName(u"codciot"_s).SetAsInteger(ciot.Codciot);
    q.ParamByName(u"tipo"_s).SetAsString(ciot.Tipo_documento);
    q.ParamByName(u"rota"_s).SetAsString(ciot.Rota_usada);
    q.ParamByName(u"ipef"_s).SetAsString(ciot.Ipef_usada);
    q.ParamByName(u"id"_s).SetAsString(ciot.Id_operacao);
    q.ParamByName(u"numero"_s).SetAsString(ciot.Numero_ciot);
    q.ParamByName(u"ambiente"_s).SetAsString(ciot.Ambiente_usado);
    q.ParamByName(u"requisicao"_s).SetAsString(ciot.Request_payload);
}

// Runs a query that answers with one logical value. No row counts as false, and the field is read
// only once a row is known to exist.
bool RespostaLogicaUnica(Query &q)
{
    q.Open();
    return !q.IsEmpty() && q.FieldAt(0).AsBoolean();
}
} // namespace

bool LinhaVivaCiot(const TCiot &ciot)
{
    Query q(TDM1::GetConn());
    // Only the function's name is put into the text; the row's values travel as parameters. They
    // come from the object in memory, so a change not yet saved is what the function receives.
    q.SetSQL(u"select %1(:codciot, :tipo, :rota, :ipef, :status, :id, :numero, :ambiente, :requisicao)"_s.arg(
        FuncaoDoPrograma("ciot_linha_viva"_L1)));
    ParametrosDaLinhaUnica(q, ciot);
    q.ParamByName(u"status"_s).SetAsString(ciot.Status);
    return RespostaLogicaUnica(q);
}

bool DeclaradaAntesDosIdentificadoresCiot(const TCiot &ciot)
{
    // A row without a key was never stored, so it cannot date from the older code; the answer is
    // false without a query.
    if (ciot.Codciot <= 0)
        return false;
    Query q(TDM1::GetConn());
    q.SetSQL(u"select %1(:codciot, :tipo, :rota, :ipef, :id, :numero, :ambiente, :requisicao)"_s.arg(
        FuncaoDoPrograma("ciot_declarada_antes_dos_identificadores"_L1)));
    ParametrosDaLinhaUnica(q, ciot);
    return RespostaLogicaUnica(q);
}

std::unique_ptr<TCiot> OperacaoVivaCiot(const QString &tipoDocumento, qint32 codDocumento, const QString &contratante,
                                        qint32 preferida)
{
    Query q(TDM1::GetConn());
    q.SetSQL(u"select %1(:tipo, :cod, :contratante, :preferida)"_s.arg(
        FuncaoDoPrograma("ciot_operacao_do_contratante"_L1)));
    q.ParamByName(u"tipo"_s).SetAsString(tipoDocumento);
    q.ParamByName(u"cod"_s).SetAsInteger(codDocumento);
    // The document is compared as digits, so a CNPJ with dots, slash and dash may be passed as
    // typed.
    q.ParamByName(u"contratante"_s).SetAsString(SomenteNumeros(contratante));
    q.ParamByName(u"preferida"_s).SetAsInteger(preferida);
    q.Open();
    // No row and a null answer both become 0, and 0 gives the caller a null pointer.
    const qint32 achada = q.IsEmpty() || q.FieldAt(0).IsNull() ? 0 : q.FieldAt(0).AsInteger();
    return achada > 0 ? ControllerCiot::Obter(achada) : nullptr;
}

bool ContratantesDoManifestoCiot(qint32 codMdfe, QList<TCiotContratanteValidacao> &contratantes, QString &motivo)
{
    // Both outputs are emptied first, so a caller that reuses its list or text sees nothing of an
    // earlier call.
    contratantes.clear();
    motivo.clear();
    const auto mdfe = ControllerMdfe::Obter(codMdfe);
    if (!mdfe || mdfe->Codmdfe <= 0) {
        motivo = u"MDF-e código %1 não encontrado."_s.arg(codMdfe);
        return false;
    }
    const auto xml = ControllerMdfeXml::Obter(codMdfe);
    // A manifest without an XML row gets an empty status, which matches neither closing status
    // below, so one not transmitted yet passes.
    const QString status = xml && xml->Codxmlmdfe > 0 ? xml->Status.trimmed() : QString();
    for (const QString &fim : {u"Cancelado"_s, u"Encerrado"_s}) {
        if (!IguaisUnica(status, fim))
            continue;
        motivo = u"MDF-e está %1 - não se pode gerar CIOT."_s.arg(fim.toUpper());
        // The null list asks for the attempts of any contractor: a cancelled or closed manifest
        // takes no new generation, so the user must hear of each one that may still be open at the
        // provider.
        if (const QString tentativas = TentativasForaDoManifestoCiot(codMdfe, nullptr); !tentativas.isEmpty())
            motivo += u"\r\n\r\n"_s + tentativas;
        return false;
    }
    const auto rels = ControllerMdfeContratanteRel::Listar(codMdfe);
    for (const auto &rel : *rels) {
        // A contractor row whose registration is not found is still added, with blank name and
        // document. The list then is not empty, and the issuing company is not put in the place of
        // a contractor that was named.
        TCiotContratanteValidacao c;
        c.CodContratante = rel->Codcontratante;
        const auto contratante = ControllerMdfeContratante::Obter(rel->Codcontratante);
        if (contratante && contratante->Codcontratante > 0) {
            c.Nome = contratante->Razaosocialnome.trimmed();
            c.CnpjCpf = SomenteNumeros(contratante->Cnpjcpf);
        }
        contratantes.append(c);
    }
    if (!contratantes.isEmpty())
        return true;
    const auto emitente = ControllerEmitenteDFe::Obter(0);
    if (!emitente || emitente->Cnpjcpf.trimmed().isEmpty()) {
        motivo = u"Não foi possível identificar o emitente para auto-contratação. Verifique o cadastro do emitente "
                 u"antes de gerar CIOT."_s;
        return false;
    }
    // CodContratante keeps its default 0, which marks the company contracting itself; the suffix
    // on the name tells the user the same.
    TCiotContratanteValidacao c;
    c.Nome = emitente->Razaosocial.trimmed() + u" (auto-contratação do emitente)"_s;
    c.CnpjCpf = SomenteNumeros(emitente->Cnpjcpf);
    contratantes.append(c);
    return true;
}

QString TentativasForaDoManifestoCiot(qint32 codMdfe, const QList<TCiotContratanteValidacao> *contratantes)
{
    QString linhas;
    const auto ciots = ControllerCiot::ListarPorDocumento(u"MDFe"_s, codMdfe);
    for (const auto &ciot : *ciots) {
        if (!TqxCiotBase::TentativaSemNumero(*ciot))
            continue;
        const QString dono = SomenteNumeros(ciot->Cnpjcpf_contratante);
        bool noManifesto = false;
        // With a null list the flag stays false, so each attempt without a number is reported.
        // With a list, an attempt is left out as soon as one contractor has its document.
        if (contratantes)
            for (const TCiotContratanteValidacao &c : *contratantes)
                noManifesto = noManifesto || c.CnpjCpf == dono;
        if (!noManifesto)
            linhas += u"   - %1 (registro %2, operação %3)\r\n"_s.arg(dono.isEmpty() ? u"sem contratante"_s : dono)
                          .arg(qint32(ciot->Codciot))
                          .arg(TqxCiotBase::IdentificadorDaTentativa(*ciot));
    }
    // The heading and the advice are added only to a list with lines, so callers can test the
    // result for empty before joining it to their own text.
    if (linhas.isEmpty())
        return {};
    return (contratantes ? u"Tentativa de CIOT sem número de contratante que não está mais neste MDF-e:\r\n"_s
                         : u"Tentativa de CIOT sem número deste MDF-e:\r\n"_s)
        + linhas
        + u"Use Consultar na lista de CIOTs para saber se o provedor recebeu a operação; se recebeu, cancele o "
          u"CIOT."_s;
}

TImpedimentoCiot ImpedimentoDoContratanteCiot(const QString &tipoDocumento, qint32 codDocumento,
                                              const QString &contratante)
{
    TImpedimentoCiot r;
    const QString documento = SomenteNumeros(contratante);
    // Only a manifest has a state and contractors to check; any other document goes straight to
    // the search for the occupying row.
    if (DocumentoComTravaCiot(tipoDocumento, codDocumento)) {
        QList<TCiotContratanteValidacao> contratantes;
        // The reason is written straight into the result, and the return skips the row search:
        // Linha stays null for this type.
        if (!ContratantesDoManifestoCiot(codDocumento, contratantes, r.Motivo)) {
            r.Tipo = TImpedimentoCiot::TTipo::Documento;
            return r;
        }
        // This only sets a flag and leaves Tipo alone, so each caller decides what it means. With
        // contractors A and B on the manifest, C gives true; a blank document gives false, as it
        // names nobody.
        r.ForaDoManifesto = !documento.isEmpty()
            && std::none_of(contratantes.cbegin(), contratantes.cend(),
                            [&](const TCiotContratanteValidacao &c) { return c.CnpjCpf == documento; });
    }
    // Without a contractor there is no operation to look for; a manifest that passed the checks
    // above ends here as Nenhum.
    if (documento.isEmpty())
        return r;
    // The inner function picks the key of the occupying row, and the outer select reads whether
    // its status is in force in the same query. A null key equals no codciot, so a free contractor
    // gives an empty result.
    Query q(TDM1::GetConn());
    q.SetSQL(u"select c.codciot, %1(c.status) from ciot c where c.codciot = (select %2(:tipo, :cod, :contratante))"_s
                 .arg(FuncaoDoPrograma("ciot_em_vigor"_L1), FuncaoDoPrograma("ciot_ocupante_do_contratante"_L1)));
    q.ParamByName(u"tipo"_s).SetAsString(tipoDocumento);
    q.ParamByName(u"cod"_s).SetAsInteger(codDocumento);
    q.ParamByName(u"contratante"_s).SetAsString(documento);
    q.Open();
    if (q.IsEmpty())
        return r;
    const bool emVigor = q.FieldAt(1).AsBoolean();
    r.Linha = ControllerCiot::Obter(q.FieldAt(0).AsInteger());
    // The row is loaded by a second query and may be gone by then. Type and row are set together,
    // so EmVigor and Tentativa always come with a Linha that callers may dereference; otherwise
    // the row is dropped and the type stays Nenhum.
    if (r.Linha && r.Linha->Codciot > 0)
        r.Tipo = emVigor ? TImpedimentoCiot::TTipo::EmVigor : TImpedimentoCiot::TTipo::Tentativa;
    else
        r.Linha.reset();
    return r;
}

QString MensagemContratanteForaDoManifestoCiot(const QString &contratante, const QString &naoFeito)
{
    // The text of naoFeito follows a semicolon and precedes a full stop, so it must be a
    // lower-case clause without its own final stop.
    return u"O contratante %1 não está entre os contratantes deste MDF-e; %2.\r\nConfira os contratantes do MDF-e "
           u"e tente de novo."_s.arg(contratante, naoFeito);
}

QString MensagemContratanteComCiot(const QString &contratante, const TCiot &emVigor, const QString &naoFeito,
                                   const QString &comoOutro)
{
    QString estado = emVigor.Status.trimmed();
    // An external record keeps its status and gets the note after it, for example "Gerado,
    // registrado como externo".
    if (LinhaExternaCiot(emVigor))
        estado += u", registrado como externo"_s;
    // All values go in one arg call, so a percent sign followed by a digit inside a value is not
    // taken for a placeholder. A blank contractor reads as "O contratante deste MDF-e".
    return u"O contratante %1 já tem o CIOT %2 (%3) neste MDF-e; %4.\r\n%5"_s.arg(
        contratante.isEmpty() ? u"deste MDF-e"_s : contratante, emVigor.Numero_ciot.trimmed(), estado, naoFeito,
        comoOutro);
}

bool RegistrarCiotExterno(TCiot &ciot, int esperaMs, QString &motivo)
{
    motivo.clear();
    // Declared outside the block so the lock object lives until the function returns and covers
    // both the check and the write. If it ended with the block, another workstation could add an
    // operation between the two.
    std::optional<TravaSessao> trava;
    if (DocumentoComTravaCiot(ciot.Tipo_documento, ciot.Cod_documento)) {
        trava.emplace(*TDM1::GetConn(), TqxMDFe::kClasseTravaMDFe, ciot.Cod_documento);
        bool desistiu = false;
        if (!AguardarTravaCiot(*trava, esperaMs, u"registrar o CIOT externo"_s, {}, &desistiu)) {
            // Both endings return false; the flag separates a clerk who gave up from a wait that
            // ran out, and each gets its own text.
            motivo = desistiu ? TqxMDFe::TextoDesistencia()
                              : MensagemTravaCiot(u"O CIOT %1 não foi registrado"_s.arg(ciot.Numero_ciot.trimmed()));
            return false;
        }
    }
    const QString contratante = SomenteNumeros(ciot.Cnpjcpf_contratante);
    const QString naoFeito = u"o CIOT %1 não foi registrado"_s.arg(ciot.Numero_ciot.trimmed());
    // Asked only after the lock is held: an answer obtained before the wait could be out of date
    // once the other workstation finishes.
    const TImpedimentoCiot impedimento = ImpedimentoDoContratanteCiot(ciot.Tipo_documento, ciot.Cod_documento,
                                                                      contratante);
    switch (impedimento.Tipo) {
    case TImpedimentoCiot::TTipo::Nenhum: break;
    case TImpedimentoCiot::TTipo::Documento: motivo = impedimento.Motivo; return false;
    case TImpedimentoCiot::TTipo::EmVigor:
        motivo = MensagemContratanteComCiot(contratante, *impedimento.Linha, naoFeito,
                                            u"Para registrar outro, cancele ou encerre o existente."_s);
        return false;
    case TImpedimentoCiot::TTipo::Tentativa:
        // Its operation may be at the provider: recorded beside it, the contractor would hold two.
        motivo = u"O contratante %1 tem a tentativa de CIOT do registro %2 (operação %3) que pode ter chegado ao "
                 u"provedor; %4.\r\nUse Consultar na lista de CIOTs para saber se o provedor recebeu a operação; se "
                 u"recebeu, cancele-a ou registre o CIOT dela."_s.arg(contratante)
                     .arg(qint32(impedimento.Linha->Codciot))
                     .arg(TqxCiotBase::IdentificadorDaTentativa(*impedimento.Linha), naoFeito);
        return false;
    }
    // Only Nenhum leaves the switch without returning, so nothing is written while any impediment
    // stands.
    ControllerCiot::Gravar(ciot);
    return true;
}

bool LinhaExternaCiot(const TCiot &ciot)
{
    // The route used decides, not the status: an external record may be "Gerado" like one of the
    // program's.
    return IguaisUnica(ciot.Rota_usada, u"Externo"_s);
}

std::unique_ptr<TObjectList<TCiot>> LinhasDaOperacaoCiot(const QString &tipoDocumento, qint32 codDocumento,
                                                         const QString &numeroCiot, bool soPrograma)
{
    std::unique_ptr<TObjectList<TCiot>> linhas =
        ControllerCiot::ListarPorNumero(tipoDocumento, codDocumento, numeroCiot);
    // A first pass must learn whether any row is the program's before one is removed, since an
    // external row may come before it in key order.
    bool doPrograma = false;
    for (const auto &ciot : *linhas)
        doPrograma = doPrograma || !LinhaExternaCiot(*ciot);
    // The program's rows before an external record of the same number; an external one alone
    // only when the caller takes it.
    for (int i = linhas->Count() - 1; i >= 0; --i)
        if (LinhaExternaCiot(*(*linhas)[i]) && (doPrograma || soPrograma))
            linhas->Extract(i);
    return linhas;
}

std::unique_ptr<TCiot> LinhaDaOperacaoCiot(const QString &tipoDocumento, qint32 codDocumento,
                                           const QString &numeroCiot, bool soPrograma)
{
    // The list ends with this function, so the chosen row is handed over as an object of its own.
    const auto linhas = LinhasDaOperacaoCiot(tipoDocumento, codDocumento, numeroCiot, soPrograma);
    return ControllerCiot::EscolhePorStatus(*linhas, {u"Gerado"_s, u"Retificado"_s, u"Encerrado"_s});
}

QString MensagemNumeroForaDoDocumentoCiot(const QString &tipoDocumento, const QString &numeroCiot)
{
    const QString documento = IguaisUnica(tipoDocumento, u"MDFe"_s) ? u"neste MDF-e"_s : u"neste documento"_s;
    return u"O CIOT %1 não foi gerado por este sistema %2: a operação não foi enviada e nenhum registro foi "
           u"alterado."_s.arg(numeroCiot.trimmed(), documento);
}

bool DocumentoComTravaCiot(const QString &tipoDocumento, qint32 codDocumento)
{
    // A manifest code of 0 or below gets no lock. ImpedimentoDoContratanteCiot uses this same test
    // to decide on the manifest checks, so changing it changes both.
    return IguaisUnica(tipoDocumento, u"MDFe"_s) && codDocumento > 0;
}

bool AguardarTravaCiot(TravaSessao &trava, int esperaMs, const QString &acao, const std::function<void()> &aoAguardar,
                       bool *desistiu)
{
    // In front of the screen that started it; no window for a program without screens.
    ISaidaStatusMDFe *janela =
        qobject_cast<QApplication *>(QCoreApplication::instance()) ? &TqxMDFe::JanelaDeEspera() : nullptr;
    const TEsperaTrava fim =
        TqxMDFe::AguardarOutraEstacao(trava, trava.Id(), acao, esperaMs, janela, aoAguardar);
    // The result is false for giving up and for any other end without the lock, so a caller that
    // words the two differently must pass desistiu.
    if (desistiu)
        *desistiu = fim == TEsperaTrava::Desistencia;
    return fim == TEsperaTrava::Obtida;
}

QString MensagemTravaCiot(const QString &naoFeito)
{
    // Here naoFeito opens a sentence, unlike in the contractor messages, so it starts with a
    // capital: "O CIOT 123 não foi registrado; tente de novo...".
    return u"Outra estação está trabalhando neste MDF-e (gerando ou conferindo um CIOT, ou transmitindo o MDF-e). "
           u"%1; tente de novo quando ela terminar."_s.arg(naoFeito);
}
