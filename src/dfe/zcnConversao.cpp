/*
 * Looks up states, emission types, environments and event types in the older tables. The functions
 * are independent of each other, and input outside a table gives an empty text or -1 rather than
 * an error.
 */
#include "zcnConversao.h"

#include <QHash>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace {
const QHash<QString, int> &Estados()
{
    // Built on the first call and then shared by both state lookups.
    static const QHash<QString, int> estados = {
        {u"AC"_s, 12}, {u"AL"_s, 27}, {u"AP"_s, 16}, {u"AM"_s, 13}, {u"BA"_s, 29}, {u"CE"_s, 23},
        {u"DF"_s, 53}, {u"ES"_s, 32}, {u"GO"_s, 52}, {u"MA"_s, 21}, {u"MT"_s, 51}, {u"MS"_s, 50},
        {u"MG"_s, 31}, {u"PA"_s, 15}, {u"PB"_s, 25}, {u"PR"_s, 41}, {u"PE"_s, 26}, {u"PI"_s, 22},
        {u"RJ"_s, 33}, {u"RN"_s, 24}, {u"RS"_s, 43}, {u"RO"_s, 11}, {u"RR"_s, 14}, {u"SC"_s, 42},
        {u"SP"_s, 35}, {u"SE"_s, 28}, {u"TO"_s, 17},
    };
    return estados;
}

constexpr std::array kSemNomeZcn = {
    teComprEntrega, teCancComprEntrega, teInclusaoDFe, teAutorizadoSubstituicao,
    teAutorizadoAjuste, teLiberacaoPrazoCancelado, tePagamentoOperacao, teConfirmaServMDFe,
    teAlteracaoPagtoServMDFe, teInsucessoEntregaNFe, teCancInsucessoEntregaNFe,
};
} // namespace

int SiglaUFToCodigoIBGE(const QString &sigla)
{
    return Estados().value(sigla, -1);
}

QString CodigoIBGEToSiglaUF(int codigo)
{
    // Searches the table by value; the codes are distinct, so at most one entry fits.
    return Estados().key(codigo);
}

QString TipoEmissaoToStrZcn(int ordinal)
{
    return ordinal >= 0 && ordinal <= 8 ? QString::number(ordinal + 1) : QString();
}

QString TipoAmbienteToStrZcn(int ordinal)
{
    return ordinal == 0 ? u"1"_s : ordinal == 1 ? u"2"_s : QString();
}

QString TipoEventoToNomeZcn(TZORoTipoEvento tipo)
{
    // Types outside the list go on to TipoEventoToNome, so a new event type must be added to the
    // list if it should stay unnamed here.
    if (std::find(kSemNomeZcn.begin(), kSemNomeZcn.end(), tipo) != kSemNomeZcn.end())
        return {};
    return TipoEventoToNome(tipo);
}
