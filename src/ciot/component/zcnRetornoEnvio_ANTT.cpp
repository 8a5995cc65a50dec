/*
 * Reads the agency's JSON answer into the TRetEnvio record. LerRetorno_ANTT parses the text in
 * Arquivo, fills the fields common to all operations, then uses Operacao to choose which further
 * keys to read. Small helpers convert each key: missing or null values become empty text, false or
 * a zero date, whereas values of an unfit shape raise in the text and date helpers. A raise
 * anywhere ends the read with false and keeps what was already assigned.
 */
#include "zcnRetornoEnvio.h"

#include "Exception.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <cmath>
#include <exception>

using namespace Qt::StringLiterals;

namespace {
// Gives scalars a text form, so a key may come as a string or a number: both "110" and 110 end as
// 110. Arrays and objects raise, naming the key.
QString TextoDeValor(const QJsonValue &v, const QString &chave)
{
    switch (v.type()) {
    case QJsonValue::String: return v.toString();
    case QJsonValue::Bool: return v.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Whole numbers below 2 to the 53rd, the range a double holds exactly, are printed as
        // integers, so long codes do not turn into exponent notation. Others use the shortest form
        // that reads back the same, such as 1.5.
        if (std::floor(d) == d && std::fabs(d) < 9007199254740992.0)
            return QString::number(qint64(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined: return {};
    default: throw Exception(u"Valor inválido para a chave %1"_s.arg(chave));
    }
}

QString Texto(const QJsonObject &o, const QString &chave)
{
    return TextoDeValor(o.value(chave), chave);
}

// A non-empty array as its items' texts joined with " | "; else the key's text.
QString TextoOuLista(const QJsonObject &o, const QString &chave)
{
    const QJsonValue v = o.value(chave);
    if (!v.isArray())
        return TextoDeValor(v, chave);
    // The items 110 and 111 become "110 | 111", and an empty array gives an empty text. The
    // separator depends on the text gathered so far, so empty items at the start add none. A
    // nested array or object raises.
    QString texto;
    for (const QJsonValue item : v.toArray()) {
        const QString parte = TextoDeValor(item, chave);
        if (!texto.isEmpty())
            texto += u" | "_s;
        texto += parte;
    }
    return texto;
}

bool Logico(const QJsonObject &o, const QString &chave)
{
    // Only a JSON true counts. The string "true", the number 1, null and a missing key all read as
    // false, without raising.
    return o.value(chave).toBool(false);
}

// "yyyy-mm-ddThh:nn:ss.zzz" by character positions; an empty text is the zero date.
TDateTime DataHora(const QJsonObject &o, const QString &chave)
{
    const QString t = Texto(o, chave);
    if (t.isEmpty())
        return {};
    // Positions count from 1, hence the minus one for mid. Year, month and day must be numbers or
    // the read fails; an absent or unreadable hour, minute or second becomes 0, so a date without
    // time is accepted.
    const auto parte = [&](int inicio, int tamanho, bool obrigatoria) {
        bool ok = false;
        const int n = t.mid(inicio - 1, tamanho).toInt(&ok);
        if (!ok && obrigatoria)
            throw Exception(u"Data inválida em %1: %2"_s.arg(chave, t));
        return ok ? n : 0;
    };
    const int ano = parte(1, 4, true), mes = parte(6, 2, true), dia = parte(9, 2, true);
    if (!QDate::isValid(ano, mes, dia))
        throw Exception(u"Data inválida em %1: %2"_s.arg(chave, t));
    // Index 20 counts from 0 here and is the first character after the seconds and their
    // separator. Non-digits are dropped, and an empty remainder converts to 0.
    QString ms;
    for (const QChar c : t.mid(20, 3))
        if (c.isDigit())
            ms += c;
    return TDateTime::Encode(ano, mes, dia, parte(12, 2, false), parte(15, 2, false), parte(18, 2, false), ms.toInt());
}
} // namespace

bool TRetornoEnvio::LerRetorno_ANTT()
{
    const QString texto = m_leitor->Arquivo;
    if (texto.trimmed().isEmpty())
        return false;
    TRetEnvio &r = *m_retEnvio;
    try {
        QJsonParseError erro{};
        const QJsonDocument doc = QJsonDocument::fromJson(texto.toUtf8(), &erro);
        // Valid JSON whose top level is an array is refused too, since the keys are looked up on
        // an object.
        if (erro.error != QJsonParseError::NoError || !doc.isObject())
            return false;
        const QJsonObject o = doc.object();
        r.Codigo = TextoOuLista(o, u"Codigo"_s);
        r.Mensagem = TextoOuLista(o, u"Mensagem"_s);
        const QString protocolo = Texto(o, u"Protocolo"_s);
        r.Protocolo = protocolo;
        r.ProtocoloServico = protocolo;
        // Derived from the code, not read from the answer. The whole text must match: a list with
        // the single item 110 gives true, but two joined codes, "110 | 111", give false.
        r.Sucesso = r.Codigo == u"110"_s || r.Codigo == u"111"_s ? u"true"_s : u"false"_s;

        // Relies on Operacao being set before the call. With an operation that has no case, such
        // as the initial opLogin, only the common fields above are filled and the result is still
        // true.
        switch (Operacao) {
        case opAdicionar:
            r.CodigoIdentificacaoOperacao = Texto(o, u"CodigoIdentificacaoOperacao"_s);
            // The second key is tried only when the first is missing, null or empty.
            if (r.CodigoIdentificacaoOperacao.isEmpty())
                r.CodigoIdentificacaoOperacao = Texto(o, u"IdOperacaoTransporte"_s);
            r.CodigoVerificador = Texto(o, u"CodigoVerificador"_s);
            r.AvisoTransportador = Texto(o, u"AvisoTransportador"_s);
            break;
        case opObterCodigoIOT:
        case opConsultarCIOTGerado: r.CodigoIdentificacaoOperacao = Texto(o, u"CodigoIdentificacaoOperacao"_s); break;
        case opRetificar:
            r.CodigoIdentificacaoOperacao = Texto(o, u"CodigoIdentificacaoOperacao"_s);
            r.DataRetificacao = DataHora(o, u"DataRetificacao"_s);
            break;
        case opCancelar:
            r.CodigoIdentificacaoOperacao = Texto(o, u"CodigoIdentificacaoOperacao"_s);
            r.DataCancelamento = DataHora(o, u"DataCancelamento"_s);
            r.ProtocoloCancelamento = protocolo;
            break;
        case opEncerrar:
            r.CodigoIdentificacaoOperacao = Texto(o, u"CodigoIdentificacaoOperacao"_s);
            r.DataEncerramento = DataHora(o, u"DataEncerramento"_s);
            r.ProtocoloEncerramento = protocolo;
            break;
        case opConsultarSituacaoTransportador:
        // Both queries fill the owner from the same keys; only the fleet query goes on to the
        // vehicles. An empty type text leaves Tipo at its previous value.
        case opConsultarFrota: {
            TGravarProprietario &p = *r.Proprietario;
            p.CNPJ = Texto(o, u"CpfCnpjTransportador"_s);
            p.RNTRC = Texto(o, u"RNTRCTransportador"_s);
            p.RazaoSocial = Texto(o, u"NomeRazaoSocialTransportador"_s);
            p.RNTRCAtivo = Logico(o, u"RNTRCAtivo"_s);
            const QString tipo = Texto(o, u"TipoTransportador"_s);
            if (!tipo.isEmpty())
                p.Tipo = StrToTpTipoProprietario(tipo);
            p.TACouEquiparado = Logico(o, u"EquiparadoTAC"_s);
            if (Operacao == opConsultarFrota) {
                const QJsonValue frota = o.value(u"Frota"_s);
                // A missing or null Frota is accepted as no vehicles, because toArray then gives
                // an empty array. Any other value that is not an array raises.
                if (!frota.isNull() && !frota.isUndefined() && !frota.isArray())
                    throw Exception(u"Valor inválido para a chave Frota"_s);
                for (const QJsonValue item : frota.toArray()) {
                    if (!item.isObject())
                        throw Exception(u"Valor inválido na lista Frota"_s);
                    const QJsonObject v = item.toObject();
                    // Appended before its plate is read, so a plate of an unfit shape ends the
                    // read with this item left in the list.
                    TVeiculoCollectionItem &veiculo = r.Veiculos->New();
                    veiculo.SetPlaca(Texto(v, u"PlacaVeiculo"_s));
                    veiculo.SituacaoVeiculo = Logico(v, u"SituacaoVeiculoFrotaTransportador"_s);
                }
            }
            break;
        }
        case opConsultarExcecao: {
            const QJsonValue retorno = o.value(u"Retorno"_s);
            // The details sit one object deeper, under Retorno. If it is null or absent, CNPJ and
            // Excecao keep their earlier values and the read still succeeds.
            if (retorno.isObject()) {
                r.Proprietario->CNPJ = Texto(retorno.toObject(), u"CpfCnpjTransportador"_s);
                r.Excecao = Logico(retorno.toObject(), u"Flag"_s);
            } else if (!retorno.isNull() && !retorno.isUndefined()) {
                throw Exception(u"Valor inválido para a chave Retorno"_s);
            }
            break;
        }
        default: break;
        }
    } catch (const std::exception &) {
        return false;
    }
    return true;
}
