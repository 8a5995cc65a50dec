/*
 * Settles whether a series fits its issuer by comparing two yes-or-no answers, whether the
 * document has the length of a CPF and whether the access key carries a CPF for that model and
 * series, and words a refusal when they differ.
 */
#include "documento/ROZaZEDo.SerieEmitente.h"

#include "REZaVOvUtil.h"
#include "util/FiltroTexto.h"
#include "util/ValidadorDocumento.h"

using namespace Qt::StringLiterals;

QString RecusaSerieDoEmitente(const QString &cnpjCpf, const QString &modelo, int serie)
{
    const QString documento = SomenteLetrasENumeros(cnpjCpf).toUpper();
    if (documento.isEmpty())
        return {};
    const bool pessoa = documento.size() == 11;
    // Equal answers mean a fit: 11 characters on series 920 give true and true, 14 characters on
    // series 1 give false and false.
    if (pessoa == ChaveLevaCPF(modelo, serie, 0))
        return {};
    const QString faixa = u"de %1 a %2"_s.arg(kPrimeiraSerieCPFMDFe).arg(kUltimaSerieCPFMDFe);
    // Padded to two digits: 5 reads as 05, 920 stays whole.
    const QString numero = u"%1"_s.arg(serie, 2, 10, QChar(u'0'));
    const QString onde = u" (na lista do MDF-e, escolha o modelo e a série e use Novo)."_s;
    if (pessoa)
        return u"O emitente é pessoa física (CPF %1): o MDF-e dele só pode ser emitido nas séries %2; a série %3 "
               "não é uma delas. Cadastre uma série desse intervalo em Configurações › Fiscais › Modelo / Série e "
               "emita o MDF-e nela"_s.arg(FormatarDocumento(docCPF, documento), faixa, numero)
            + onde;
    return u"O emitente é pessoa jurídica (CNPJ %1): as séries %2 são do emitente pessoa física, e nelas a chave de "
           "acesso leria o CNPJ como um CPF; a série %3 não pode ser usada. Emita o MDF-e em outra série"_s.arg(
               FormatarDocumento(docCNPJ, documento), faixa, numero)
        + onde;
}
