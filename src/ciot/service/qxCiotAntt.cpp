/*
 * Issues and maintains CIOT operations through the ANTT web service: it builds the JSON bodies,
 * posts them, reads the replies and writes the outcome to the stored rows. Each action clears its
 * result, adopts the route and settings of an earlier row where there is one, and then posts
 * through Postar, which logs, sends and classifies the outcome. That classification stays in
 * m_desfechoPostado and m_detalheIlegivel, which the next post overwrites, while
 * m_enderecoRecusado blocks sending altogether. When a reply is missing, refused or unreadable,
 * the agency is queried before anything is declared again or a row's state is settled.
 */
#include "qxCiotAntt.h"

#include "Controller.Cidade.h"
#include "Controller.Ciot.h"
#include "Controller.CiotConfiguracao.h"
#include "Controller.Mdfe.h"
#include "component/RORuVUVOSegredos.h"
#include "http/HttpCliente.h"
#include "qxCiot.h"
#include "qxCiotEnderecoUsado.h"
#include "qxCiotIdGen.h"
#include "util/FiltroTexto.h"
#include "util/FusoHorario.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <optional>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// The quoted T is copied literally by Qt. The text carries no offset, so the moment formatted with
// it must already be on the emitter's clock, as AgoraDoEmitente is used for.
const QString kFormatoDataHoraAntt = u"yyyy-MM-dd'T'HH:mm:ss"_s;
const QString kFormatoDataAntt = u"yyyy-MM-dd"_s;

// Text made of spaces alone counts as blank, so a field filled with spaces fails the
// required-field checks and takes the same fallback as an empty one.
bool EmBrancoAntt(const QString &texto)
{
    return texto.trimmed().isEmpty();
}

// Flattens any JSON value to text so that callers need not care which type the agency chose for a
// field. Arrays are walked recursively and joined, so ["a","b"] gives "a | b". A null or undefined
// value gives the word "null", not empty text.
QString TextoJsonValorAntt(const QJsonValue &valor)
{
    switch (valor.type()) {
    case QJsonValue::String:
        return valor.toString();
    case QJsonValue::Array: {
        QStringList partes;
        for (const QJsonValue &item : valor.toArray())
            partes << (item.isString() ? item.toString() : TextoJsonValorAntt(item));
        return partes.join(u" | "_s);
    }
    // An object is kept as compact JSON so that its keys still show when it ends up inside a
    // message.
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(valor.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Bool:
        return valor.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Double: {
        const double d = valor.toDouble();
        return NumeroJson(d);
    }
    default:
        return u"null"_s;
    }
}

// The default covers a missing key and an empty array. An explicit null is present, so it passes
// through and comes back as the word "null", which EstadoDaConsulta has to filter out.
QString TextoJsonObjetoAntt(const QJsonObject &objeto, const QString &chave, const QString &padrao)
{
    if (!objeto.contains(chave))
        return padrao;
    const QJsonValue valor = objeto.value(chave);
    if (valor.isArray() && valor.toArray().isEmpty())
        return padrao;
    return TextoJsonValorAntt(valor);
}

// The suffix is appended to each key because the two ends of a leg use different names: "Origem"
// gives CodigoMunicipioOrigem and CepOrigem, "Destino" gives CodigoMunicipioDestino and
// CepDestino.
TJsonObjeto PontoAntt(const char *sufixo, qint32 municipio, const QString &cep, double lat, double lon)
{
    const QString s = QString::fromLatin1(sufixo);
    TJsonObjeto o;
    o.Add(u"CodigoMunicipio"_s + s, municipio);
    o.Add(u"Cep"_s + s, SomenteNumeros(cep));
    // Zero stands for an unknown coordinate. The pair goes together or not at all, so -23.5 with 0
    // sends neither key.
    if (lat != 0.0 && lon != 0.0) {
        o.Add(u"Latitude"_s + s, lat);
        o.Add(u"Longitude"_s + s, lon);
    }
    return o;
}

// Translates the local key of a city into its municipality code. The answer is 0 for a key below
// 1, for a city that is not found and for a record whose own key is not positive.
qint32 CodigoIbgeCidadeAntt(qint32 chave)
{
    if (chave < 1)
        return 0;
    const std::unique_ptr<TCidade> cidade = ControllerCidade::Obter(chave);
    return cidade && cidade->Codcidade > 0 ? qint32(cidade->Codigomunicipio) : 0;
}

// The local key takes precedence over the code carried by the trip: with key 10 the code comes
// from the city record, and with key 0 the ibge argument is used as it stands.
qint32 MunicipioAntt(qint32 chave, qint32 ibge)
{
    return chave < 1 ? ibge : CodigoIbgeCidadeAntt(chave);
}

// Builds one leg of the route. Both ends go through MunicipioAntt, so a leg may name its cities by
// local key or by municipality code, each end on its own.
TJsonObjeto TrechoAntt(const TCiotOrigemDestinoItem &t)
{
    TJsonObjeto o;
    o.Add(u"Origem"_s,
          PontoAntt("Origem", MunicipioAntt(t.CodCidadeOrigem, t.CodMunOrigem), t.CepOrigem, t.LatOrigem, t.LonOrigem));
    o.Add(u"Destino"_s, PontoAntt("Destino", MunicipioAntt(t.CodCidadeDestino, t.CodMunDestino), t.CepDestino,
                                  t.LatDestino, t.LonDestino));
    o.Add(u"DistanciaPercorrida"_s, t.DistanciaKm);
    return o;
}

} // namespace

namespace CiotAntt {

// Pads on the left to a fixed width: "12345678" with width 9 gives "012345678". Empty input stays
// empty, so a missing registration does not turn into a row of zeros, and longer input is returned
// whole rather than cut.
QString DigitosComZeros(const QString &texto, int largura)
{
    const QString digitos = SomenteNumeros(texto);
    if (digitos.isEmpty() || digitos.size() >= largura)
        return digitos;
    return QString(largura - digitos.size(), u'0') + digitos;
}

// Supplies words for codes that arrive without a message of their own. A code outside the list
// still gives readable text, for example "Codigo 999".
QString DescricaoCodigoRetorno(int codigo)
{
    switch (codigo) {
    case 110: return u"Dados inseridos com sucesso"_s;
    case 111: return u"Consulta realizada com sucesso"_s;
    case 203: return u"Servico inativo"_s;
    case 205: return u"Campo inválido"_s;
    case 207: return u"Transportador nao encontrado"_s;
    case 208: return u"Data de inicio da viagem invalida"_s;
    case 211: return u"Codigo da natureza da carga nao existe"_s;
    case 216: return u"CPF/CNPJ e RNTRC nao correspondem a um transportador ativo"_s;
    case 217: return u"Placa nao pertence ao transportador ou RNTRC inativo"_s;
    case 219: return u"Código de identificação da operação já cadastrado"_s;
    case 225: return u"Data de inicio anterior a data de declaracao"_s;
    case 226: return u"Peso da carga deve ser maior que 0"_s;
    case 227: return u"Data da declaracao fora da janela permitida"_s;
    case 229: return u"Campo obrigatório faltando"_s;
    case 245: return u"CIOT pendente de encerramento entre as partes"_s;
    case 247: return u"Contratado precisa ser do tipo TAC (TipoOperacao=3)"_s;
    case 250: return u"Intervalo das datas excede 30 dias (TAC-Agregado)"_s;
    case 264: return u"Ja existem 2 CIOTs vigentes para mesmo par/veiculo"_s;
    case 265: return u"Ja existem 2 CIOTs entre o par (aberto + vigente)"_s;
    case 268: return u"Duplicidade de placa na lista"_s;
    case 269: return u"Data e hora da declaracao fora da janela"_s;
    case 270: return u"Data prevista de termino menor que data de inicio"_s;
    default: return u"Codigo %1"_s.arg(codigo);
    }
}

// Inclusion and query have separate success codes and both are accepted here, so the same test
// serves replies to changes and to lookups. Callers that need a CIOT must also check that a number
// came.
bool RetornoSucesso(int codigo)
{
    return codigo == kAgenciaSucessoInclusao || codigo == kAgenciaSucessoConsulta;
}

// Parses the body at each call and gives the default when it is not a JSON object, so malformed
// text and a missing key look the same to the caller.
QString TextoJson(const QString &corpo, const QString &chave, const QString &padrao)
{
    const QJsonDocument doc = QJsonDocument::fromJson(corpo.toUtf8());
    if (!doc.isObject())
        return padrao;
    return TextoJsonObjetoAntt(doc.object(), chave, padrao);
}

// Gives code outside this unit the same reading rules as the file-local helper, for an object that
// is already parsed.
QString TextoJsonObjeto(const QJsonObject &objeto, const QString &chave, const QString &padrao)
{
    return TextoJsonObjetoAntt(objeto, chave, padrao);
}

// Makes sure the code shows up in the message once. For 205, an empty message gives "205 - Campo
// inválido", "Erro 205: placa" is kept as it is, and "placa" gives "205 - Campo inválido | placa".
QString MensagemRetorno(int codigo, const QString &mensagem)
{
    const QString msg = mensagem.trimmed();
    if (msg.isEmpty())
        return u"%1 - %2"_s.arg(codigo).arg(DescricaoCodigoRetorno(codigo));
    if (msg.contains(QString::number(codigo)))
        return msg;
    // The description and the message go in through one two-argument call, which substitutes both
    // in a single pass. With chained calls, a "%3" inside the first text would be taken for a
    // placeholder.
    return u"%1 - %2 | %3"_s.arg(codigo).arg(DescricaoCodigoRetorno(codigo), msg);
}

namespace {
// A date the agency gave for an event counts only when it is a real one: a placeholder such as
// "0001-01-01T00:00:00" (or one far in the future) dates nothing.
bool DataRealAntt(const QString &valor)
{
    return !DataDoPar(valor).IsZero();
}
} // namespace

namespace {
// The state a situation text says, -1 for any other text. Only the words of a final state
// count, whole: "Pendente de encerramento", "Cancelamento negado" or "Nao cancelado" say none.
int EstadoDaSituacaoAntt(const QString &situacao)
{
    // Accents, case and surplus spaces are removed before comparing, so " CANCELADO " matches
    // while a longer phrase still fails the whole-text comparison.
    const QString palavras = RemoverAcentos(situacao).simplified().toLower();
    if (palavras == u"cancelado"_s || palavras == u"cancelada"_s)
        return TqxCiotBase::opCancelamento;
    if (palavras == u"encerrado"_s || palavras == u"encerrada"_s)
        return TqxCiotBase::opEncerramento;
    return -1;
}
} // namespace

// Returns opCancelamento, opEncerramento or -1, where -1 means that the body proves no final
// state. Text that is not a JSON object becomes an empty object and so also ends in -1.
int EstadoDaConsulta(const QString &corpo)
{
    const QJsonObject o = QJsonDocument::fromJson(corpo.toUtf8()).object();
    // The situation the agency names decides; a code without words names none.
    for (const QString &chave : {u"Situacao"_s, u"Status"_s}) {
        // Situacao is tried before Status. A value such as "3" has no letters and is skipped, and
        // a JSON null arrives here as the word "null", which has letters and therefore needs its
        // own test.
        const QString situacao = TextoJsonObjetoAntt(o, chave, {}).trimmed();
        if (!std::any_of(situacao.cbegin(), situacao.cend(), [](QChar c) { return c.isLetter(); })
            || situacao.compare(u"null"_s, Qt::CaseInsensitive) == 0)
            continue;
        // The first field with words decides, even when it names no final state: "Pendente"
        // returns -1 without consulting Status or the dates below.
        return EstadoDaSituacaoAntt(situacao);
    }
    // Without one, the date of a cancellation or closure, when it is a real date.
    if (DataRealAntt(TextoJsonObjetoAntt(o, u"DataCancelamento"_s, {})))
        return TqxCiotBase::opCancelamento;
    // Reached when no real cancellation date was found, so a body carrying both dates counts as
    // cancelled.
    if (DataRealAntt(TextoJsonObjetoAntt(o, u"DataEncerramento"_s, {})))
        return TqxCiotBase::opEncerramento;
    return -1;
}

// The return value says whether the body could be read, not whether the agency accepted the
// request, which is in Resultado.Sucesso. On an unreadable body the message and Sucesso are set
// and the other fields keep what they held.
bool LerRespostaOperacao(const QString &corpo, const QString &numeroPadrao, TCiotResultado &Resultado)
{
    QJsonParseError erro;
    const QJsonDocument doc = QJsonDocument::fromJson(corpo.toUtf8(), &erro);
    if (erro.error != QJsonParseError::NoError || !doc.isObject()) {
        Resultado.Mensagem = u"Resposta nao e um objeto JSON valido."_s;
        Resultado.Sucesso = false;
        return false;
    }
    const QJsonObject o = doc.object();
    bool ok = false;
    // Read as text first, so a quoted code and a bare one are handled alike. A missing code, or
    // one that is not an integer, becomes 0.
    const int codigo = TextoJsonObjetoAntt(o, u"Codigo"_s, u"0"_s).trimmed().toInt(&ok);
    Resultado.CodigoRetorno = ok ? codigo : 0;

    const QString id = TextoJsonObjetoAntt(o, u"IdOperacaoTransporte"_s, {}).trimmed();
    const QString verificador = TextoJsonObjetoAntt(o, u"CodigoVerificador"_s, {}).trimmed();
    const QString identificacao = TextoJsonObjetoAntt(o, u"CodigoIdentificacaoOperacao"_s, {}).trimmed();
    // The full number is the operation identifier followed by its check code: "123456789012" with
    // "3456" gives "1234567890123456". Without both parts, the ready-made identification comes
    // next, then the bare identifier, and last the number the caller already had.
    if (!id.isEmpty() && !verificador.isEmpty())
        Resultado.Numero = id + verificador;
    else if (!identificacao.isEmpty())
        Resultado.Numero = identificacao;
    else if (!id.isEmpty())
        Resultado.Numero = id;
    else
        Resultado.Numero = numeroPadrao;
    Resultado.Protocolo = TextoJsonObjetoAntt(o, u"Protocolo"_s, {});
    Resultado.Mensagem = MensagemRetorno(Resultado.CodigoRetorno, TextoJsonObjetoAntt(o, u"Mensagem"_s, {}));
    Resultado.Sucesso = RetornoSucesso(Resultado.CodigoRetorno);
    return true;
}

// Accepts a code of one or two digits and falls back to 1 for anything else. "05" gives 5, while
// "1001.90" has six digits, as a longer classification would, and gives 1, as does empty text.
int CodigoNaturezaCarga(const QString &texto)
{
    const QString digitos = SomenteNumeros(texto);
    return digitos.size() >= 1 && digitos.size() <= 2 ? digitos.toInt() : 1;
}

// Collects all the gaps instead of stopping at the first, so the user can correct them in one go.
// Empty text means that the trip may be declared.
QString ValidarDadosGeracao(const TCiotDadosViagem &d)
{
    QStringList linhas;
    if (EmBrancoAntt(d.CpfCnpjContratado))
        linhas << u"- CPF/CNPJ do contratado esta vazio."_s;
    // Either registration is enough because MontarDeclaracao sends the contratante's when the
    // contratado's is blank.
    if (EmBrancoAntt(d.RNTRCContratado) && EmBrancoAntt(d.RNTRCContratante))
        linhas << u"- RNTRC do contratado (ou contratante) esta vazio."_s;
    if (EmBrancoAntt(d.Placa))
        linhas << u"- Placa do veiculo esta vazia."_s;
    if (d.NumeroEixos < 1)
        linhas << u"- Numero de eixos esta zerado."_s;
    // A local key or a municipality code is enough, since MunicipioAntt can work from either one.
    // The destination check below follows the same rule.
    if (d.CodCidadeOrigem < 1 && d.CodMunOrigem < 1)
        linhas << u"- Municipio de origem nao foi selecionado."_s;
    if (d.CodCidadeDestino < 1 && d.CodMunDestino < 1)
        linhas << u"- Municipio de destino nao foi selecionado."_s;
    if (d.DistanciaKm < 1)
        linhas << u"- Distancia percorrida (km) esta zerada."_s;
    if (!(d.PesoCargaKg > 0))
        linhas << u"- Peso da carga (kg) esta zerado."_s;
    if (EmBrancoAntt(d.CodNaturezaCarga))
        linhas << u"- Codigo da natureza da carga (NCM) esta vazio."_s;
    if (!(d.ValorFrete > 0))
        linhas << u"- Valor do frete esta zerado."_s;
    if (linhas.isEmpty())
        return {};
    QString texto = u"Dados insuficientes para gerar CIOT na ANTT. Corrija na tela de confirmacao:\r\n"_s;
    for (const QString &l : linhas)
        texto += l + u"\r\n"_s;
    return texto;
}

} // namespace CiotAntt

// The base class is constructed before the members, so Config() can already be called when the
// transport is initialised from it.
TqxCiotAntt::TqxCiotAntt(qint32 empresaId) : TqxCiotBase(empresaId), m_transporte(Config()) {}

// Makes the following requests go out the way the given row's declaration went. The refusal
// computed here is kept in m_enderecoRecusado and, while it is not empty, Enviar sends nothing;
// each call replaces the previous verdict.
void TqxCiotAntt::AssumirDeclaracaoAntt(const TCiot &ciot)
{
    // Judged against the settings as stored, not as an earlier row of this provider left them.
    const std::unique_ptr<TCiotConfiguracao> configuracao = ControllerCiotConfiguracao::Obter(EmpresaID());
    m_enderecoRecusado = RecusaDoEnderecoUsado(ciot, configuracao.get(), m_transporte.Enderecos);
    AssumirDeclaracao(ciot);
}

// The gate in front of the transport. With a refused address it reports status 0 and the outcome
// Recusado, so Postar sees a request that did not reach the agency and uses the refusal as the
// message.
bool TqxCiotAntt::Enviar(const QString &operacao, const TJsonObjeto &corpo, QString &resposta, int &status,
                         QString &erro, TDesfechoPedidoCiot *saida) const
{
    if (!m_enderecoRecusado.isEmpty()) {
        resposta.clear();
        status = 0;
        erro = m_enderecoRecusado;
        if (saida)
            *saida = TDesfechoPedidoCiot::Recusado;
        return false;
    }
    return m_transporte.EnviarJson(operacao, corpo, resposta, status, erro, saida);
}

// Empty when no emitter is loaded, a case that VerificarPreRequisitos reports before Gerar builds
// a body.
QString TqxCiotAntt::DigitosEmpresa() const
{
    return Emit() ? SomenteNumeros(Emit()->Cnpjcpf) : QString();
}

// A missing configuration returns at once because the checks after it read through that pointer.
// The remaining problems are gathered and reported together.
bool TqxCiotAntt::VerificarPreRequisitos(QString &Mensagem, const QString &NumeroCiot) const
{
    const TCiotConfiguracao *cfg = Config();
    if (!cfg) {
        Mensagem = u"Configuracao CIOT nao carregada (registro ciot_configuracao ausente).\r\n"
                   u"Acesse Configurações › Gerais › CIOT e cadastre antes de transmitir."_s;
        return false;
    }
    QStringList achados;
    const QString rota = cfg->Rota;
    // A CIOT this route issued is acted on here whatever route the configuration names now.
    const std::unique_ptr<TCiot> linha = LinhaDoNumero(NumeroCiot);
    // The row's own route is compared without regard to case or surrounding spaces. When it
    // matches, a configuration that now names another route is not reported as a problem for this
    // CIOT.
    const bool daAgencia = linha && QString(linha->Rota_usada).trimmed().compare(u"ANTT"_s, Qt::CaseInsensitive) == 0;
    if (!daAgencia && rota.compare(u"ANTT"_s, Qt::CaseInsensitive) != 0)
        achados << u"Rota configurada e \"%1\" \u2014 esperado \"ANTT\"."_s.arg(rota);
    if (EmBrancoAntt(cfg->Ambiente))
        achados << u"Ambiente nao definido (Homologacao ou Producao)."_s;
    if (EmBrancoAntt(cfg->Certificado_numserie))
        achados << u"Numero de serie do certificado A1 nao configurado. Necessario para autenticacao mTLS com a ANTT."_s;
    if (!Emit() || EmBrancoAntt(Emit()->Cnpjcpf))
        achados << u"Emitente nao carregado ou sem CNPJ. Verifique o cadastro do emitente."_s;
    if (achados.isEmpty())
        return true;
    Mensagem = u"Pre-requisitos ANTT nao atendidos:\r\n  - "_s + achados.join(u"\r\n  - "_s);
    return false;
}

// Obtains a fresh identifier for an operation on behalf of the given document. Failure throws,
// which stops the caller before a declaration is built, so none goes out with an empty identifier.
QString TqxCiotAntt::ObterIdOperacao(const QString &CpfCnpj) const
{
    // Production has to be named explicitly. A missing configuration or any other text selects
    // Homologacao, so an unclear setting does not create identifiers for the production
    // environment.
    const QString ambiente = Config() && QString(Config()->Ambiente).compare(u"Producao"_s, Qt::CaseInsensitive) == 0
                                 ? u"Producao"_s
                                 : u"Homologacao"_s;
    QString id, erro;
    if (!GerarIdOperacaoTransporte(ambiente, CpfCnpj, id, erro))
        throw std::runtime_error((u"Falha ao gerar IdOperacaoTransporte: "_s + erro).toStdString());
    return id;
}

// Builds the body shared by declaration and retification. An empty idOperacao leaves the key out,
// because Retificar adds it afterwards with the CIOT number.
TJsonObjeto TqxCiotAntt::MontarDeclaracao(const TCiotDadosViagem &d, const QString &idOperacao) const
{
    const QString empresa = DigitosEmpresa();
    const QString contratado = EmBrancoAntt(d.CpfCnpjContratado) ? empresa : SomenteNumeros(d.CpfCnpjContratado);
    TJsonObjeto o;
    if (!idOperacao.isEmpty())
        o.Add(u"IdOperacaoTransporte"_s, idOperacao);
    o.Add(u"TipoOperacao"_s, d.TipoOperacao);
    o.Add(u"CpfCnpjContratado"_s, d.CpfCnpjContratado.isEmpty() ? empresa : SomenteNumeros(d.CpfCnpjContratado));
    // Falls back to the contratante's registration, the alternative that ValidarDadosGeracao
    // accepts, and pads to nine digits.
    o.Add(u"RNTRCContratado"_s, CiotAntt::DigitosComZeros(EmBrancoAntt(d.RNTRCContratado)
                                                                ? d.RNTRCContratante.trimmed()
                                                                : d.RNTRCContratado.trimmed(),
                                                            9));
    // The contratante is the one given, else the contratado, else the company.
    // DocumentoContratante applies the same order and has to change together with this one.
    QString contratante = empresa;
    if (!EmBrancoAntt(d.CpfCnpjContratante))
        contratante = SomenteNumeros(d.CpfCnpjContratante);
    else if (!EmBrancoAntt(d.CpfCnpjContratado))
        contratante = SomenteNumeros(d.CpfCnpjContratado);
    o.Add(u"CpfCnpjContratante"_s, contratante);
    o.Add(u"RNTRCContratante"_s, CiotAntt::DigitosComZeros(d.RNTRCContratante, 9));
    // Emptiness is tested after the non-digits are removed, so a text holding just punctuation
    // also falls back, first to the contratante and then to the company.
    QString destinatario = SomenteNumeros(d.CpfCnpjDestinatario);
    if (destinatario.isEmpty())
        destinatario = SomenteNumeros(d.CpfCnpjContratante);
    if (destinatario.isEmpty())
        destinatario = empresa;
    o.Add(u"CpfCnpjDestinatario"_s, destinatario);
    o.Add(u"ValorFrete"_s, d.ValorFrete);
    // The clock is read once, so the declaration moment and the trip dates cannot fall on
    // different days when the call runs across midnight.
    const QDateTime agora = AgoraDoEmitente().ToDateTime();
    o.Add(u"DataDeclaracao"_s, agora.toString(kFormatoDataHoraAntt));
    o.Add(u"IndContingencia"_s, false);
    o.Add(u"DataInicioViagem"_s, agora.date().toString(kFormatoDataAntt));
    o.Add(u"DataFimViagem"_s, agora.date().toString(kFormatoDataAntt));

    TJsonObjeto veiculo;
    // The plate goes without its hyphen: "ABC-1234" is sent as "ABC1234".
    veiculo.Add(u"Placa"_s, d.Placa.trimmed().remove(u'-'));
    veiculo.Add(u"RNTRC"_s, CiotAntt::DigitosComZeros(d.RNTRCVeiculo, 9));
    veiculo.Add(u"NumeroEixos"_s, QString::number(d.NumeroEixos));
    o.Add(u"Veiculos"_s, TJsonArray().Add(veiculo));

    TJsonArray trechos;
    // A trip without a list of legs is sent as a single leg made from its own origin, destination
    // and distance, so OrigemDestino has at least one element in both cases.
    if (d.OrigensDestinos.isEmpty()) {
        TCiotOrigemDestinoItem unico;
        unico.CodCidadeOrigem = d.CodCidadeOrigem;
        unico.CodMunOrigem = d.CodMunOrigem;
        unico.CepOrigem = d.CepOrigem;
        unico.LatOrigem = d.LatOrigem;
        unico.LonOrigem = d.LonOrigem;
        unico.CodCidadeDestino = d.CodCidadeDestino;
        unico.CodMunDestino = d.CodMunDestino;
        unico.CepDestino = d.CepDestino;
        unico.LatDestino = d.LatDestino;
        unico.LonDestino = d.LonDestino;
        unico.DistanciaKm = d.DistanciaKm;
        trechos.Add(TrechoAntt(unico));
    } else {
        for (const TCiotOrigemDestinoItem &t : d.OrigensDestinos)
            trechos.Add(TrechoAntt(t));
    }
    o.Add(u"OrigemDestino"_s, trechos);

    TJsonObjeto carga;
    // Reduced to a one or two digit code here, so a longer classification on the trip is sent as 1
    // instead of being refused by this method.
    carga.Add(u"CodigoNaturezaCarga"_s, CiotAntt::CodigoNaturezaCarga(d.CodNaturezaCarga));
    carga.Add(u"PesoCarga"_s, d.PesoCargaKg);
    carga.Add(u"CodigoTipoCarga"_s, d.CodTipoCarga);
    o.Add(u"DadosCarga"_s, carga);

    TJsonObjeto pagamento;
    pagamento.Add(u"TipoPagamento"_s, 5);
    pagamento.Add(u"CpfCnpjCreditado"_s, contratado);
    pagamento.Add(u"IndPagamento"_s, d.TipoPagamento);
    // With this indicator the body also carries one instalment for the whole freight. It falls due
    // 720 hours, or 2,592,000 seconds, after the declaration, which is 30 days: declared on 1
    // March, due on 31 March.
    if (d.TipoPagamento == 1) {
        pagamento.Add(u"NumeroParcela"_s, 1);
        pagamento.Add(u"DataVencimento"_s, agora.addSecs(720 * 3600).toString(kFormatoDataAntt));
        pagamento.Add(u"ValorParcela"_s, d.ValorFrete > 0 ? d.ValorFrete : 0.0);
    }
    o.Add(u"InfPagamento"_s, TJsonArray().Add(pagamento));

    TJsonObjeto indicadores;
    indicadores.Add(u"IndAltoDesempenho"_s, false);
    indicadores.Add(u"IndRetornoVazio"_s, false);
    indicadores.Add(u"ComposicaoVeicular"_s, false);
    o.Add(u"InfIndicadoresOperacionais"_s, indicadores);
    return o;
}

// Sends one weight under both weight keys and the CIOT number under both identifier keys. The
// closing moment is the emitter's current time, not a date taken from the row.
TJsonObjeto TqxCiotAntt::MontarEncerramento(const QString &NumeroCiot, double pesoKg, int natureza, int tipoCarga) const
{
    TJsonObjeto carga;
    carga.Add(u"PesoTotalCarga"_s, pesoKg);
    carga.Add(u"PesoCarga"_s, pesoKg);
    carga.Add(u"CodigoNaturezaCarga"_s, natureza);
    carga.Add(u"CodigoTipoCarga"_s, tipoCarga);
    TJsonObjeto o;
    o.Add(u"CodigoIdentificacaoOperacao"_s, NumeroCiot);
    o.Add(u"IdOperacaoTransporte"_s, NumeroCiot);
    o.Add(u"DataEncerramento"_s, AgoraDoEmitente().ToDateTime().toString(kFormatoDataHoraAntt));
    o.Add(u"DadosCarga"_s, carga);
    return o;
}

// Gives 0 when no row holds the number. Encerrar takes anything not above zero as an unresolved
// weight and does not send the closure.
double TqxCiotAntt::ResolverPesoKg(const QString &NumeroCiot) const
{
    const std::unique_ptr<TCiot> ciot = LinhaDoNumero(NumeroCiot);
    return ciot ? PesoCargaKg(*ciot) : 0;
}

// The single path by which this class sends a request. True means the transport delivered a usable
// reply, which may still be a refusal, so callers go on to read Sucesso and CodigoRetorno. False
// comes with a message already chosen for the kind of failure.
bool TqxCiotAntt::Postar(const QString &operacao, const TJsonObjeto &corpo, const TPedidoSaido &pedido, bool altera,
                         const QString &numeroPadrao, TCiotResultado &Resultado, QString *lida)
{
    // Secrets are masked before the text reaches the log or the result, while the body sent below
    // is the untouched one.
    Resultado.RawRequest = OcultarSegredosCIOT(corpo.ToJson());
    // The request is logged before it is sent. If that copy cannot be written, nothing goes out
    // and the fields describing the last outcome stay as they were.
    if (!GuardarPedido(operacao, Resultado))
        return false;
    QString resposta, erro;
    int status = 0;
    TDesfechoPedidoCiot saida = TDesfechoPedidoCiot::Recusado;
    bool ok = false;
    {
        // The marker exists just for requests that change something, and the inner block ends its
        // life as soon as Enviar returns or throws, before the reply is interpreted.
        std::optional<TPedidoQueAltera> marca;
        if (altera)
            marca.emplace(pedido);
        ok = Enviar(operacao, corpo, resposta, status, erro, &saida);
    }
    // Stored for the methods that run after this one. A later query passes through here too and
    // replaces both fields, so whoever needs the detail of a change must copy it before asking the
    // agency.
    m_desfechoPostado = saida;
    m_detalheIlegivel = saida == TDesfechoPedidoCiot::RespostaIlegivel ? erro : QString();
    Resultado.RawResponse = OcultarSegredosCIOT(resposta);
    if (lida)
        *lida = resposta;
    // An answer came, read or not: the request reached the agency.
    const bool chegou = saida == TDesfechoPedidoCiot::Respondido || saida == TDesfechoPedidoCiot::RespostaIlegivel;
    if (chegou)
        Saiu(pedido.OQueSaiu);
    // A query's answer is kept as the clerk's Consultar keeps it; one read whose copy is lost is told.
    QString semArquivo;
    // An empty return means that the copy was not written. The loss is passed to CopiaPerdida and
    // the query goes on with the reply it has.
    if (!altera && chegou
        && m_transporte.GravarLogJson(operacao + u"_Response"_s, Resultado.RawResponse, &semArquivo).isEmpty())
        CopiaPerdida(semArquivo);
    if (ok) {
        CiotAntt::LerRespostaOperacao(resposta, numeroPadrao, Resultado);
        return true;
    }
    // The wording depends on what is known about the request: nothing left, it left without a
    // reply, the reply was unreadable, or the agency answered with an error. A query left without
    // a reply changed nothing, so it falls to the last branch and shows the plain error.
    if (saida == TDesfechoPedidoCiot::NaoSaiu) {
        Resultado.Mensagem = TextoNadaEnviado(pedido.OQueSaiu, erro);
    } else if (saida == TDesfechoPedidoCiot::SemResposta && altera) {
        Resultado.Mensagem = TextoSemResposta(pedido, erro);
    } else if (saida == TDesfechoPedidoCiot::RespostaIlegivel) {
        Resultado.Mensagem = altera ? TextoRespostaIlegivel(pedido, erro) : u"Resposta inesperada da ANTT:\r\n"_s + erro;
    } else if (saida == TDesfechoPedidoCiot::Respondido) {
        // The agency's own answer with an error status: its code and words beside the status.
        TCiotResultado lido;
        // Read into a separate result so that just the code and the message are taken over. A
        // number or protocol inside an error reply does not reach the caller's result.
        CiotAntt::LerRespostaOperacao(resposta, {}, lido);
        const QJsonObject o = QJsonDocument::fromJson(resposta.toUtf8()).object();
        Resultado.CodigoRetorno = lido.CodigoRetorno;
        // Without a Codigo key the parsed message would begin with a made-up code, "0 - Codigo 0"
        // for an empty reply, so in that case the raw message is used.
        Resultado.Mensagem = erro + u"\r\n"_s
            + (o.contains(u"Codigo"_s) ? lido.Mensagem : TextoJsonObjetoAntt(o, u"Mensagem"_s, {}).trimmed());
    } else {
        Resultado.Mensagem = erro;
    }
    return false;
}

// A read-only lookup. The identifier is sent under both keys, which lets callers search by CIOT
// number or by operation identifier through the same call. The year is part of the search, so it
// must be the year of the declaration.
bool TqxCiotAntt::ConsultarCiotGerado(const QString &identificador, int ano, const QString &oQue,
                                      TCiotResultado &Resultado, QString *lida)
{
    TJsonObjeto corpo;
    corpo.Add(u"CodigoIdentificacaoOperacao"_s, identificador);
    corpo.Add(u"IdOperacaoTransporte"_s, identificador);
    corpo.Add(u"AnoDeclaracao"_s, ano);
    return Postar(u"ConsultarCIOTGerado"_s, corpo, {oQue, {}}, false, {}, Resultado, lida);
}

// An empty return from the log writer is the failure signal. Its explanation becomes the result's
// message, and false tells Postar not to send.
bool TqxCiotAntt::GuardarPedido(const QString &operacao, TCiotResultado &Resultado) const
{
    QString erro;
    if (!m_transporte.GravarLogJson(operacao, Resultado.RawRequest, &erro).isEmpty())
        return true;
    Resultado.Sucesso = false;
    Resultado.Mensagem = erro;
    return false;
}

// Marks the request as one that changes data at the agency, which brings in the marker around
// sending and the messages for a reply that is missing or unreadable.
bool TqxCiotAntt::PostarQueAltera(int codigo, const QString &NumeroCiot, const QString &operacao,
                                  const TJsonObjeto &corpo, const QString &numeroPadrao, TCiotResultado &Resultado)
{
    return Postar(operacao, corpo, PedidoQueAltera(codigo, NumeroCiot), true, numeroPadrao, Resultado);
}

// Ties the action to the stored row before any request is posted. A row issued on another route,
// or no row at all, leaves the current settings in place; FixarPedido is called in either case,
// with null when there is no row.
void TqxCiotAntt::AssumirLinha(const QString &NumeroCiot)
{
    const std::unique_ptr<TCiot> ciot = LinhaDoNumero(NumeroCiot);
    FixarPedido(ciot.get());
    if (ciot && ciot->Rota_usada.trimmed().compare(u"ANTT"_s, Qt::CaseInsensitive) == 0)
        AssumirDeclaracaoAntt(*ciot);
}

// Sorts a lookup into four outcomes. SemResposta covers every failed post, including one that was
// not sent or came back with an error status. Ausente requires the agency's specific not-found
// code, because RetomarDeclaracao may declare again on the strength of it.
TqxCiotAntt::TBusca TqxCiotAntt::BuscarDeclaracao(const QString &identificador, int ano, TCiotResultado &Resultado)
{
    if (!ConsultarCiotGerado(identificador, ano, u"a consulta da operação %1 à ANTT"_s.arg(identificador), Resultado))
        return TBusca::SemResposta;
    if (CiotAntt::RetornoSucesso(Resultado.CodigoRetorno) && !EmBrancoAntt(Resultado.Numero)) {
        Resultado.Sucesso = true;
        return TBusca::Achada;
    }
    // A success code without a number had set Sucesso to true, so it is cleared here; such a reply
    // ends as Recusada.
    Resultado.Sucesso = false;
    return Resultado.CodigoRetorno == CiotAntt::kOperacaoNaoLocalizada ? TBusca::Ausente : TBusca::Recusada;
}

std::unique_ptr<TCiot> TqxCiotAntt::TentativaNaAgencia(const TCiotDadosViagem &Dados)
{
    // A row from before the identifiers were kept holds its declaration, and so its identifier,
    // which it has taken by now.
    return TentativaDaGeracao(Dados);
}

// Records the declaration, sends it and, if the reply cannot be read, looks the operation up at
// once. Recording comes first so that a lost reply still leaves an identifier to search by.
void TqxCiotAntt::Declarar(TCiotDadosViagem &Dados, const QString &idOperacao, TCiotResultado &Resultado)
{
    const TJsonObjeto corpo = MontarDeclaracao(Dados, idOperacao);
    // Recorded first: whatever happens to the answer, a retry only looks the identifier up.
    const QString requisicao = corpo.ToJson();
    RegistrarDeclaracao(Dados, idOperacao, requisicao);
    // On a retry the same result object still holds the lookup's code and message, which must not
    // mix with those of the declaration.
    LimparResultado(Resultado);
    // The success code alone is not enough here: a reply that names no CIOT number counts as a
    // failure.
    if (PostarQueAltera(opGeracao, {}, u"DeclaracaoOperacaoTransporte"_s, corpo, {}, Resultado))
        Resultado.Sucesso = CiotAntt::RetornoSucesso(Resultado.CodigoRetorno) && !EmBrancoAntt(Resultado.Numero);
    if (!RespostaNaoLida())
        return;
    // An answer that could not be read: the agency, asked at once, may hold the declaration, which
    // it knows by the year the row's declaration names.
    TCiot declarada;
    declarada.Request_payload = requisicao;
    TCiotResultado achado;
    // Copied before the lookup, because BuscarDeclaracao posts again and replaces
    // m_detalheIlegivel.
    const QString detalhe = m_detalheIlegivel;
    const TBusca busca = BuscarDeclaracao(idOperacao, AnoDeclaracao(declarada), achado);
    if (busca != TBusca::Achada) {
        Resultado.Mensagem = TextoRespostaIlegivel(PedidoQueAltera(opGeracao), detalhe, ConsultaSeguinte(busca, achado),
                                                   opGeracao, {}, achado.Mensagem);
        return;
    }
    achado.Mensagem = TextoIlegivelResolvido(PedidoQueAltera(opGeracao), opGeracao, achado.Numero);
    // The lookup filled RawRequest with its own query. The declaration is put back before the
    // whole result is replaced, so the stored request remains the one that created the operation.
    achado.RawRequest = Resultado.RawRequest;
    Resultado = achado;
}

// Decides what happens to an attempt whose fate is unknown. It is searched by CIOT number when the
// row has one, otherwise by identifier. A found operation is judged, an absent one may be declared
// again, and any other reply ends the attempt without a new declaration.
void TqxCiotAntt::RetomarDeclaracao(const TCiot &tentativa, TCiotDadosViagem &Dados, TCiotResultado &Resultado)
{
    const QString numero = tentativa.Numero_ciot.trimmed();
    const QString id = tentativa.Id_operacao.trimmed();
    const TBusca busca =
        BuscarDeclaracao(numero.isEmpty() ? id : NumeroConsulta(numero), AnoDeclaracao(tentativa), Resultado);
    // This excludes the one case that goes on to declare again under the same identifier, where
    // Declarar fills in its own request. In the others RawRequest would otherwise hold the lookup
    // query.
    if (busca != TBusca::Ausente || !numero.isEmpty() || id.isEmpty())
        Resultado.RawRequest = tentativa.Request_payload; // the row keeps its declaration
    if (busca == TBusca::Achada) {
        // The reply may carry the number without its check code. A stored "1234567890123456" is
        // therefore kept over a returned "123456789012".
        if (!numero.isEmpty() && Resultado.Numero.trimmed().size() < numero.size())
            Resultado.Numero = numero;
        Resultado.CnpjCpfResp = DigitosEmpresa();
        // What the agency holds is judged as on every path that finds an operation.
        QString aviso;
        if (ReenvioDaOperacaoAchada(tentativa, Dados, Resultado, EstadoDaOperacaoAchada(tentativa, Resultado), aviso)
            != TReenvio::NovaOperacao)
            return;
        // Under a fresh identifier: the one it went under names the operation found.
        const QString novo = ObterIdOperacao(IdentificacaoDaDeclaracao(Dados));
        // The stored row receives the new identifier before the request goes out, so it does not
        // keep pointing at the operation found under the old one.
        if (Dados.CodCiotReenvio > 0)
            RenovarIdentificador(Dados.CodCiotReenvio, novo);
        Declarar(Dados, novo, Resultado);
        Resultado.Mensagem = TextoNovaOperacao(aviso, novo, Resultado.Mensagem);
        return;
    }
    // A refused or unanswered lookup does not show that the agency lacks the operation, and
    // declaring now could create a second one.
    if (busca != TBusca::Ausente)
        return;
    if (!numero.isEmpty() || id.isEmpty()) {
        // The agency gave this number once: it is not declared a second time.
        Resultado.Mensagem =
            u"A ANTT nao localizou o CIOT %1 declarado antes; nenhuma nova declaracao foi enviada.\r\n"_s.arg(numero)
            + Resultado.Mensagem;
        return;
    }
    // The same identifier is used again because the agency has just answered that it holds nothing
    // under it.
    Declarar(Dados, id, Resultado);
}

namespace {
// The moment a state query's answer gives for the ended state, read with its offset; zero when
// it gives none.
TDateTime DataDoEstadoAntt(const QString &corpo, int estado)
{
    // Any state other than cancellation reads the closing date, so callers test EstadoEncerrado
    // first.
    const QJsonObject o = QJsonDocument::fromJson(corpo.toUtf8()).object();
    const QString chave =
        estado == TqxCiotBase::opCancelamento ? u"DataCancelamento"_s : u"DataEncerramento"_s;
    return DataDoPar(TextoJsonObjetoAntt(o, chave, {}));
}
} // namespace

// Always gives a usable state. It takes the state named by the lookup reply, then the one from a
// second query by number, and otherwise opGeracao, which treats the operation as still in force. A
// date found for an ended state is handed on through InformarDataNoProvedor.
int TqxCiotAntt::EstadoDaOperacaoAchada(const TCiot &tentativa, const TCiotResultado &achado)
{
    const int estado = CiotAntt::EstadoDaConsulta(achado.RawResponse);
    if (EstadoEncerrado(estado))
        InformarDataNoProvedor(DataDoEstadoAntt(achado.RawResponse, estado));
    if (estado >= 0)
        return estado;
    // Asked by the number when the lookup by identifier did not name the state.
    const int porNumero = EstadoNaAgencia(achado.Numero, AnoDeclaracao(tentativa));
    return porNumero >= 0 ? porNumero : opGeracao;
}

// The document for which the operation identifier is generated: the contratado, or the company
// when that field is blank.
QString TqxCiotAntt::IdentificacaoDaDeclaracao(const TCiotDadosViagem &Dados) const
{
    return EmBrancoAntt(Dados.CpfCnpjContratado) ? DigitosEmpresa() : SomenteNumeros(Dados.CpfCnpjContratado);
}

// Validates, then either resumes an earlier attempt or declares a new operation. Refused
// prerequisites and missing data also reach GravarResultado, so those failures are recorded like a
// reply from the agency.
bool TqxCiotAntt::Gerar(const TCiotDadosViagem &Dados, TCiotResultado &Resultado)
{
    LimparResultado(Resultado);
    ComecarAcao();
    // A working copy is needed because the parameter is const, while the resume and declare steps
    // take the trip by mutable reference.
    TCiotDadosViagem dados = Dados;
    // An attempt whose declaration may be at the agency though its answer never came is looked
    // up, on the route and with the access data it went with, and declared again (under the
    // same identifier) only when the agency answers that it does not hold it.
    const std::unique_ptr<TCiot> tentativa = TentativaNaAgencia(dados);
    // The earlier row is adopted before the prerequisites are checked and before any request, so
    // that both work with the settings the first attempt used.
    if (tentativa)
        AssumirDeclaracaoAntt(*tentativa);
    QString mensagem;
    if (!VerificarPreRequisitos(mensagem)) {
        Resultado.Mensagem = mensagem;
    } else if (const QString faltas = CiotAntt::ValidarDadosGeracao(dados); !faltas.isEmpty()) {
        Resultado.Mensagem = faltas;
    } else {
        if (tentativa)
            RetomarDeclaracao(*tentativa, dados, Resultado);
        else
            Declarar(dados, ObterIdOperacao(IdentificacaoDaDeclaracao(dados)), Resultado);
        if (Resultado.Sucesso)
            Resultado.CnpjCpfResp = DigitosEmpresa();
    }
    GravarResultado(dados, Resultado, opGeracao, {});
    return Resultado.Sucesso;
}

// Keeps the order used for CpfCnpjContratante in MontarDeclaracao, so the document reported here
// is the one the agency received.
QString TqxCiotAntt::DocumentoContratante(const TCiotDadosViagem &Dados) const
{
    if (!EmBrancoAntt(Dados.CpfCnpjContratante))
        return SomenteNumeros(Dados.CpfCnpjContratante);
    if (!EmBrancoAntt(Dados.CpfCnpjContratado))
        return SomenteNumeros(Dados.CpfCnpjContratado);
    return DigitosEmpresa();
}

// Checks a stored attempt by querying alone; it does not declare. SemResposta is the cautious
// answer for everything that leaves the question open, including failed prerequisites and a row
// without any identifier.
TqxCiotBase::TSituacaoTentativa TqxCiotAntt::ConferirTentativa(const TCiot &ciot, TCiotResultado &Resultado)
{
    LimparResultado(Resultado);
    ComecarAcao();
    AssumirDeclaracaoAntt(ciot);
    const QString numero = ciot.Numero_ciot.trimmed();
    if (!VerificarPreRequisitos(Resultado.Mensagem, numero))
        return TSituacaoTentativa::SemResposta;
    // A row from before the identifiers were kept takes the one its stored declaration holds.
    TCiot linha = ciot;
    RecuperarIdentificador(linha);
    const QString id = linha.Id_operacao.trimmed();
    if (numero.isEmpty() && id.isEmpty()) {
        Resultado.Mensagem = u"O registro não guarda o identificador da operação enviada à ANTT."_s;
        return TSituacaoTentativa::SemResposta;
    }
    // The search prefers the number over the identifier, as RetomarDeclaracao does. Recusada and
    // SemResposta lead to the same answer because neither shows whether the operation exists.
    switch (BuscarDeclaracao(numero.isEmpty() ? id : NumeroConsulta(numero), AnoDeclaracao(linha), Resultado)) {
    case TBusca::Achada: {
        // The longer stored number is kept, since a shorter one in the reply may lack the check
        // code.
        if (!numero.isEmpty() && Resultado.Numero.trimmed().size() < numero.size())
            Resultado.Numero = numero;
        Resultado.CnpjCpfResp = DigitosEmpresa();
        return JulgarOperacaoAchada(ciot, Resultado, EstadoDaOperacaoAchada(linha, Resultado));
    }
    case TBusca::Ausente: return TSituacaoTentativa::Ausente;
    case TBusca::Recusada:
    case TBusca::SemResposta: break;
    }
    return TSituacaoTentativa::SemResposta;
}

// Sends the whole declaration again under the existing CIOT number. GravarResultado is skipped
// when AplicarRecusa returns true, because the rows have then already taken the agency's state and
// would be overwritten.
bool TqxCiotAntt::Retificar(const TCiotDadosViagem &Dados, const QString &NumeroCiot, TCiotResultado &Resultado)
{
    LimparResultado(Resultado);
    ComecarAcao();
    DocumentoDaOperacao(Dados.TpDocumento, Dados.CodDocumento);
    AssumirLinha(NumeroCiot);
    // The rows' declaration is replaced by this request: the year the agency knows it by stays.
    const auto linhas = LinhasDoNumero(NumeroCiot, true);
    for (const auto &ciot : *linhas)
        ConservarDataDeclaracao(*ciot);
    // The identifier of a retification is the CIOT number, so the bridge is not asked.
    TJsonObjeto corpo = MontarDeclaracao(Dados, {});
    corpo.Add(u"IdOperacaoTransporte"_s, NumeroCiot);
    corpo.Add(u"CodigoIdentificacaoOperacao"_s, NumeroCiot);
    PostarQueAltera(opRetificacao, NumeroCiot, u"RetificacaoOperacaoTransporte"_s, corpo, NumeroCiot, Resultado);
    // Refused, or not read, because the agency holds the CIOT ended: the rows take that state.
    if (!RecusaOuIlegivel(Resultado) || !AplicarRecusa(NumeroCiot, opRetificacao, {}, Resultado))
        GravarResultado(Dados, Resultado, opRetificacao, {}, NumeroCiot);
    return Resultado.Sucesso;
}

// Translates the internal search outcome into the terms the message builders use. EmVigor says
// just that the operation was found; AplicarRecusa uses it in a message after making sure that the
// state is not an ended one.
TqxCiotBase::TConsultaSeguinte TqxCiotAntt::ConsultaSeguinte(TBusca busca, const TCiotResultado &consulta)
{
    switch (busca) {
    case TBusca::Achada: return TConsultaSeguinte::EmVigor;
    case TBusca::Ausente: return TConsultaSeguinte::NadaAchado;
    // Answered as done, naming no CIOT: nothing found, not a failure.
    case TBusca::Recusada:
        return CiotAntt::RetornoSucesso(consulta.CodigoRetorno) ? TConsultaSeguinte::NadaAchado
                                                                : TConsultaSeguinte::Falhou;
    case TBusca::SemResposta: break;
    }
    return TConsultaSeguinte::SemResposta;
}

// Returns the ended state, or -1 both when nothing was found and when the operation found names no
// final state. The optional achou tells those two apart, and motivo receives the message when the
// search did not find it.
int TqxCiotAntt::EstadoNaAgencia(const QString &NumeroCiot, int ano, TConsultaSeguinte *achou, QString *motivo)
{
    if (ano <= 0) {
        const std::unique_ptr<TCiot> ciot = LinhaDoNumero(NumeroCiot);
        // Without a given year, the row's declaration supplies it; with no row either, the current
        // year is the best guess available.
        ano = ciot ? AnoDeclaracao(*ciot) : AgoraDoPrograma().Date().year();
    }
    TCiotResultado consulta;
    const TBusca busca = BuscarDeclaracao(NumeroConsulta(NumeroCiot), ano, consulta);
    if (achou)
        *achou = ConsultaSeguinte(busca, consulta);
    if (busca != TBusca::Achada) {
        if (motivo)
            *motivo = consulta.Mensagem;
        return -1;
    }
    const int estado = CiotAntt::EstadoDaConsulta(consulta.RawResponse);
    if (EstadoEncerrado(estado))
        InformarDataNoProvedor(DataDoEstadoAntt(consulta.RawResponse, estado));
    return estado;
}

// Speaks of the latest post, lookups included, so it has to be asked before another request goes
// out.
bool TqxCiotAntt::RespostaNaoLida() const
{
    return m_desfechoPostado == TDesfechoPedidoCiot::RespostaIlegivel;
}

// True when the agency was reached and the change is not confirmed. A request that stayed here or
// got no reply is excluded, since then there is no answer to settle.
bool TqxCiotAntt::RecusaOuIlegivel(const TCiotResultado &Resultado) const
{
    return !Resultado.Sucesso && (m_desfechoPostado == TDesfechoPedidoCiot::Respondido || RespostaNaoLida());
}

// Settles a refused or unreadable change by asking for the operation's state. True means that the
// rows were updated here and the caller must not record the result again; false leaves the rows
// alone and improves the message.
bool TqxCiotAntt::AplicarRecusa(const QString &NumeroCiot, int codigo, const QString &Justificativa,
                                TCiotResultado &Resultado)
{
    // A refusal may only say that an earlier attempt, whose answer never came, went through,
    // and an answer not read may have been either: the agency's own state settles it.
    const bool ilegivel = RespostaNaoLida();
    // Both values describe the change itself, and the state query below replaces the fields they
    // come from.
    const QString detalhe = m_detalheIlegivel;
    TConsultaSeguinte consulta = TConsultaSeguinte::SemResposta;
    QString motivo;
    const int estado = EstadoNaAgencia(NumeroCiot, 0, &consulta, &motivo);
    if (estado < 0 || !EstadoEncerrado(estado)) {
        Resultado.Mensagem = ilegivel
            ? TextoRespostaIlegivel(PedidoQueAltera(codigo, NumeroCiot), detalhe, consulta, codigo, NumeroCiot, motivo)
            : TextoRecusaConsultada(Resultado.Mensagem, consulta, codigo, NumeroCiot, motivo);
        return false;
    }
    TCiotResultado aplicado = Resultado;
    // The copy is marked successful so that the rows accept the ended state, even when the action
    // the user asked for did not succeed.
    aplicado.Sucesso = true;
    aplicado.Mensagem = ilegivel ? TextoIlegivelResolvido(PedidoQueAltera(codigo, NumeroCiot), estado, NumeroCiot)
                                 : TextoRecusaResolvida(Resultado.Mensagem, codigo, estado, NumeroCiot);
    // The justification belongs to a cancellation, so it is dropped when the agency turns out to
    // hold the operation as closed.
    AtualizarPorNumero(NumeroCiot, aplicado, estado, estado == opCancelamento ? Justificativa : QString(),
                       TOrigemResposta::EstadoNoProvedor);
    Resultado.Mensagem = aplicado.Mensagem;
    // Success depends on the state matching the request. A cancellation that finds the CIOT
    // cancelled succeeds; one that finds it closed fails, although the rows now show it closed. A
    // retification cannot succeed here, because the state is an ended one.
    Resultado.Sucesso = estado == codigo;
    Resultado.Numero = NumeroCiot;
    return true;
}

// Failed prerequisites return before the rows are touched. After sending, either AplicarRecusa or
// AtualizarPorNumero writes the rows, not both.
bool TqxCiotAntt::Cancelar(const QString &NumeroCiot, const QString &Justificativa, TCiotResultado &Resultado)
{
    LimparResultado(Resultado);
    ComecarAcao();
    // Postar leaves this field unchanged when the request cannot be logged, so an outcome left by
    // an earlier action would be read as the answer to this one.
    m_desfechoPostado = TDesfechoPedidoCiot::Recusado;
    AssumirLinha(NumeroCiot);
    QString mensagem;
    if (!VerificarPreRequisitos(mensagem, NumeroCiot)) {
        Resultado.Mensagem = mensagem;
        return false;
    }
    TJsonObjeto corpo;
    corpo.Add(u"CodigoIdentificacaoOperacao"_s, NumeroCiot);
    corpo.Add(u"IdOperacaoTransporte"_s, NumeroCiot);
    corpo.Add(u"MotivoCancelamento"_s, Justificativa);
    PostarQueAltera(opCancelamento, NumeroCiot, u"CancelamentoOperacaoTransporte"_s, corpo, NumeroCiot, Resultado);
    if (!RecusaOuIlegivel(Resultado) || !AplicarRecusa(NumeroCiot, opCancelamento, Justificativa, Resultado))
        AtualizarPorNumero(NumeroCiot, Resultado, opCancelamento, Justificativa);
    return Resultado.Sucesso;
}

// Unlike Cancelar, failed prerequisites and an unresolved weight do not return early: they skip
// the request and go on to AtualizarPorNumero, which receives the failure and its message.
bool TqxCiotAntt::Encerrar(const QString &NumeroCiot, TCiotResultado &Resultado)
{
    LimparResultado(Resultado);
    ComecarAcao();
    // Needed because the checks below may skip the request. An old Respondido would make
    // RecusaOuIlegivel true and start a query about a closure that was not sent.
    m_desfechoPostado = TDesfechoPedidoCiot::Recusado;
    AssumirLinha(NumeroCiot);
    QString mensagem;
    if (!VerificarPreRequisitos(mensagem, NumeroCiot)) {
        Resultado.Mensagem = mensagem;
    } else if (const double peso = ResolverPesoKg(NumeroCiot); !(peso > 0)) {
        Resultado.Mensagem = u"Não foi possível resolver o peso da carga em kg do MDF-e vinculado.\r\n"
                             u"A ANTT exige o campo PesoCarga no encerramento para operacoes do tipo Lotacao. "
                             u"Edite o MDF-e e informe peso/unidade antes de tentar encerrar de novo."_s;
    } else {
        // Both codes default to 1 and are replaced from the row. The cargo type is taken over just
        // when it has a value above zero, so an unset column keeps the default.
        int natureza = 1;
        int tipoCarga = 1;
        if (const std::unique_ptr<TCiot> ciot = LinhaDoNumero(NumeroCiot)) {
            natureza = CiotAntt::CodigoNaturezaCarga(ciot->Codigo_natureza_carga);
            const NullableInteger tipo = ciot->Codigo_tipo_carga;
            if (tipo.HasValue() && tipo.Value() > 0)
                tipoCarga = tipo.Value();
        }
        PostarQueAltera(opEncerramento, NumeroCiot, u"EncerramentoOperacaoTransporte"_s,
                        MontarEncerramento(NumeroCiot, peso, natureza, tipoCarga), NumeroCiot, Resultado);
    }
    // The right side runs only for a reply that was refused or unreadable; a confirmed closure
    // goes straight to the ordinary update.
    if (!RecusaOuIlegivel(Resultado) || !AplicarRecusa(NumeroCiot, opEncerramento, {}, Resultado))
        AtualizarPorNumero(NumeroCiot, Resultado, opEncerramento, {});
    return Resultado.Sucesso;
}

// Ties the ANTT route to its factory, so it has to run before a provider for that route is
// requested. Each call of the factory builds a new object, which keeps the adopted settings and
// the last outcome of one instance out of another.
void RegistraProvedorCiotAntt()
{
    RegistraProvedorCiot(TCiotRota::crANTT,
                         [](qint32 empresaId) { return std::make_unique<TqxCiotAntt>(empresaId); });
}
