// The agency's queries: a declared CIOT, and a carrier's situation and fleet.
#include "qxCiotAntt.h"

#include "component/RORuVUVOSegredos.h"
#include "util/FiltroTexto.h"
#include "util/FusoHorario.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Opens the text shown when an answer came but is no JSON object; both queries put the body
// received after it.
const QString kRespostaInesperadaAntt = u"Resposta inesperada da ANTT:\r\n"_s;

// A date "yyyy-mm-dd..." as the agency gave it (read with its offset, in the program's zone; one
// still to come as that date), "dd/mm/yyyy", with " hh:nn" when a time came with it; as sent when
// it reads as no date.
QString DataLegivelAntt(const QString &valor)
{
    // The length is tested first so that at(4) and at(7) stay inside the text. "2024-03-05" has 10
    // characters and goes on to be read; "05/03/2024" has no dash at those places and goes back as
    // it came.
    if (valor.size() <= 9 || valor.at(4) != u'-' || valor.at(7) != u'-')
        return valor;
    bool comHora = false;
    const TDateTime lida = LerDataDoPar(valor, &comHora);
    if (lida.IsZero())
        return valor;
    return lida.ToDateTime().toString(comHora ? u"dd/MM/yyyy HH:mm"_s : u"dd/MM/yyyy"_s);
}

// Adds one "label: value" line to the text, or nothing when the value is absent, blank, "0" or
// "null" in any case. The zero is matched as the exact text, so a value sent as the text "0.00"
// still gets its line.
void AcrescentarCampoAntt(const QJsonObject &o, const QString &chave, const QString &rotulo, QString &texto)
{
    const QString valor = CiotAntt::TextoJsonObjeto(o, chave, {}).trimmed();
    if (valor.isEmpty() || valor == u"0"_s || valor.compare(u"null"_s, Qt::CaseInsensitive) == 0)
        return;
    texto += u"\r\n"_s + rotulo + u": "_s + DataLegivelAntt(valor);
}

// Writes codigo in every case: a missing code or one that is not an integer counts as 0. Callers
// run it before they read codigo, and keep the returned lines for their own text.
QString LinhaCodigoAntt(const QJsonObject &o, int &codigo)
{
    bool ok = false;
    codigo = CiotAntt::TextoJsonObjeto(o, u"Codigo"_s, u"0"_s).trimmed().toInt(&ok);
    if (!ok)
        codigo = 0;
    QString texto = u"Codigo ANTT: %1 - %2"_s.arg(codigo).arg(CiotAntt::DescricaoCodigoRetorno(codigo));
    const QString detalhe = CiotAntt::TextoJsonObjeto(o, u"Mensagem"_s, {}).trimmed();
    if (!detalhe.isEmpty())
        texto += u"\r\nDetalhe: "_s + detalhe;
    return texto;
}

// Fills objeto only on true. Valid JSON whose top level is an array is refused like a broken body,
// since the callers look fields up by key.
bool ObjetoDaRespostaAntt(const QString &corpo, QJsonObject &objeto)
{
    QJsonParseError erro;
    const QJsonDocument doc = QJsonDocument::fromJson(corpo.toUtf8(), &erro);
    if (erro.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    objeto = doc.object();
    return true;
}

} // namespace

// The length is measured without surrounding spaces: "1234567890123456" gives "123456789012". A
// text of any other length goes back exactly as it came, spaces included.
QString TqxCiotAntt::NumeroConsulta(const QString &NumeroCiot)
{
    const QString numero = NumeroCiot.trimmed();
    return numero.size() == 16 ? numero.left(12) : NumeroCiot;
}

int TqxCiotAntt::AnoDeclaracao(const QString &NumeroCiot) const
{
    if (const std::unique_ptr<TCiot> ciot = LinhaDoNumero(NumeroCiot))
        return TqxCiotBase::AnoDeclaracao(*ciot);
    return AgoraDoPrograma().Date().year();
}

// Builds a readable report of the CIOT in Resultado.Mensagem. The row's access data is taken
// before the prerequisites are checked and the query is posted, so that both work with the
// configuration the CIOT belongs to. The row also gives the year, which the agency needs along
// with the number.
bool TqxCiotAntt::Consultar(const QString &NumeroCiot, TCiotResultado &Resultado)
{
    LimparResultado(Resultado);
    ComecarAcao();
    AssumirLinha(NumeroCiot);
    QString mensagem;
    if (!VerificarPreRequisitos(mensagem, NumeroCiot)) {
        Resultado.Mensagem = mensagem;
        return false;
    }
    const int ano = AnoDeclaracao(NumeroCiot);
    QString resposta;
    // On failure the message is already in Resultado, telling whether the query left, so it is
    // returned untouched.
    if (!ConsultarCiotGerado(NumeroConsulta(NumeroCiot), ano,
                             u"a consulta do CIOT nº %1 à ANTT"_s.arg(NumeroCiot.trimmed()), Resultado, &resposta))
        return false;
    QJsonObject o;
    // The body is parsed again because Resultado holds only the common fields of an answer, not
    // the dates, parties and values listed below.
    if (!ObjetoDaRespostaAntt(resposta, o)) {
        Resultado.Mensagem = kRespostaInesperadaAntt + Resultado.RawResponse;
        return false;
    }
    int codigo = 0;
    const QString linhaCodigo = LinhaCodigoAntt(o, codigo);
    Resultado.CodigoRetorno = codigo;
    // The number asked for stands in when the answer names none, so the report has a number to
    // show.
    Resultado.Numero = CiotAntt::TextoJsonObjeto(o, u"CodigoIdentificacaoOperacao"_s, NumeroCiot);
    QString texto = u"CIOT consultado: "_s + Resultado.Numero + u"\r\nAno da declaracao: "_s + QString::number(ano) +
                    u"\r\n"_s + linhaCodigo;
    // The order here is the order of the lines in the report, and keys the answer lacks add no
    // line. Status and Situacao share a label, so an answer that carries both shows two such
    // lines.
    static const std::pair<const char16_t *, const char16_t *> campos[] = {
        {u"Status", u"Situacao"},
        {u"Situacao", u"Situacao"},
        {u"TipoOperacao", u"Tipo de operação"},
        {u"CpfCnpjContratado", u"Contratado"},
        {u"CpfCnpjContratante", u"Contratante"},
        {u"CpfCnpjDestinatario", u"Destinatario"},
        {u"RNTRCContratado", u"RNTRC contratado"},
        {u"ValorFrete", u"Valor frete (R$)"},
        {u"DataDeclaracao", u"Data declaracao"},
        {u"DataInicioViagem", u"Inicio viagem"},
        {u"DataFimViagem", u"Fim viagem"},
        {u"DataCancelamento", u"Data cancelamento"},
        {u"DataEncerramento", u"Data encerramento"},
        {u"MotivoCancelamento", u"Motivo cancelamento"},
        {u"Protocolo", u"Protocolo"},
        {u"AvisoTransportador", u"Aviso"},
    };
    for (const auto &[chave, rotulo] : campos)
        AcrescentarCampoAntt(o, QString::fromUtf16(chave), QString::fromUtf16(rotulo), texto);
    Resultado.Mensagem = texto;
    // Success comes from the agency's own code, not from the HTTP exchange. The report is already
    // in Mensagem by then, so a refused query shows its details too.
    Resultado.Sucesso = CiotAntt::RetornoSucesso(codigo);
    return Resultado.Sucesso;
}

// Serves both carrier queries: a null Placas asks for the situation, a list asks for the fleet.
// Each check below returns before anything is sent, with its reason in Resposta, which otherwise
// ends up with the report.
bool TqxCiotAntt::ConsultarTransportador(const QString &operacao, const QString &CpfCnpj, const QString &Rntrc,
                                         const QStringList *Placas, QString &Resposta)
{
    Resposta.clear();
    ComecarAcao();
    if (!VerificarPreRequisitos(Resposta))
        return false;
    const bool frota = Placas != nullptr;
    const QString documento = SomenteNumeros(CpfCnpj);
    if (documento.size() != 11 && documento.size() != 14) {
        Resposta = frota ? u"CPF/CNPJ inválido."_s : u"CPF/CNPJ inválido (precisa de 11 ou 14 dígitos)."_s;
        return false;
    }
    // The padding lets an older 8-digit number through: "12345678" becomes "012345678". A text
    // without digits stays empty and is refused by the size test.
    const QString rntrc = CiotAntt::DigitosComZeros(Rntrc, 9);
    if (rntrc.size() != 9) {
        Resposta = u"RNTRC inválido (precisa de 8 ou 9 dígitos)."_s;
        return false;
    }
    if (frota && Placas->isEmpty()) {
        Resposta = u"Informe pelo menos uma placa."_s;
        return false;
    }
    TJsonObjeto corpo;
    corpo.Add(u"CpfCnpjInteressado"_s, DigitosEmpresa());
    corpo.Add(u"CpfCnpjTransportador"_s, documento);
    corpo.Add(u"RNTRCTransportador"_s, rntrc);
    if (frota) {
        TJsonArray placas;
        for (const QString &p : *Placas) {
            // Plates go out without dash or outer spaces and in capitals: " abc-1d23 " is sent as
            // "ABC1D23". Blank entries are left out of the array.
            const QString placa = p.trimmed().remove(u'-').toUpper();
            if (!placa.isEmpty())
                placas.Add(placa);
        }
        corpo.Add(u"Placas"_s, placas);
    }
    QString resposta, erro;
    int status = 0;
    TDesfechoPedidoCiot saida = TDesfechoPedidoCiot::Recusado;
    if (!Enviar(operacao, corpo, resposta, status, erro, &saida)) {
        // The outcome, not the false return, tells whether the request left: only NaoSaiu allows
        // the text that nothing was sent.
        Resposta = saida == TDesfechoPedidoCiot::NaoSaiu
            ? TextoNadaEnviado(u"a consulta do transportador %1 à ANTT"_s.arg(documento), erro)
            : u"Falha na consulta: "_s + erro;
        return false;
    }
    QJsonObject o;
    if (!ObjetoDaRespostaAntt(resposta, o)) {
        // The raw body goes on screen, so its secrets are masked first.
        Resposta = kRespostaInesperadaAntt + OcultarSegredosCIOT(resposta);
        return false;
    }
    const QString nome = CiotAntt::TextoJsonObjeto(o, u"NomeRazaoSocialTransportador"_s, {});
    // Only a JSON boolean true counts as active; a missing key, or "true" sent as text, reads as
    // NAO.
    const QString ativo = o.value(u"RNTRCAtivo"_s) == QJsonValue(true) ? u"SIM"_s : u"NAO"_s;
    int codigo = 0;
    const QString linhaCodigo = LinhaCodigoAntt(o, codigo);
    Resposta = u"CPF/CNPJ: "_s + documento + u"\r\nRNTRC:    "_s + rntrc + u"\r\nNome/Razao: "_s + nome;
    if (!frota) {
        const QString tac = o.value(u"EquiparadoTAC"_s) == QJsonValue(true) ? u"Sim"_s : u"Não"_s;
        Resposta += u"\r\nTipo: "_s + CiotAntt::TextoJsonObjeto(o, u"TipoTransportador"_s, {}) + u"   Equiparado TAC: "_s + tac;
        Resposta += u"\r\nRNTRC ATIVO: "_s + ativo;
    } else {
        Resposta += u"\r\nRNTRC ATIVO: "_s + ativo + u"\r\n\r\nFrota consultada:"_s;
        const QJsonValue lista = o.value(u"Frota"_s);
        if (lista.isArray()) {
            for (const QJsonValue &item : lista.toArray()) {
                if (!item.isObject())
                    continue;
                const QJsonObject v = item.toObject();
                // Compared as text in any case, so "True" sent as a string counts here, unlike
                // RNTRCAtivo above. A vehicle without the key is listed as not belonging.
                const bool pertence =
                    CiotAntt::TextoJsonObjeto(v, u"SituacaoVeiculoFrotaTransportador"_s, {}).compare(u"true"_s, Qt::CaseInsensitive) == 0;
                Resposta += u"\r\n  "_s + CiotAntt::TextoJsonObjeto(v, u"PlacaVeiculo"_s, {}) + u" = "_s +
                            (pertence ? u"PERTENCE"_s : u"NAO PERTENCE"_s);
            }
        } else {
            Resposta += u"\r\n  (sem detalhe de frota)"_s;
        }
    }
    Resposta += u"\r\n"_s + linhaCodigo;
    // Resposta is complete whichever way this returns; false here means the agency answered with a
    // code that is not a success.
    return CiotAntt::RetornoSucesso(codigo);
}

bool TqxCiotAntt::ConsultarSituacaoTransportador(const QString &CpfCnpj, const QString &Rntrc, QString &Resposta)
{
    return ConsultarTransportador(u"ConsultarSituacaoTransportador"_s, CpfCnpj, Rntrc, nullptr, Resposta);
}

bool TqxCiotAntt::ConsultarFrotaTransportador(const QString &CpfCnpj, const QString &Rntrc, const QStringList &Placas,
                                              QString &Resposta)
{
    return ConsultarTransportador(u"ConsultarFrotaTransportador"_s, CpfCnpj, Rntrc, &Placas, Resposta);
}
