/*
 * Checks CPF, CNPJ and state registration numbers by their check digits, and formats the first
 * two. The public functions clean the text first, then pass it to ErroCPF, ErroCNPJ or the state's
 * rule from the Regras table. Those rules share a few helpers: Soma weighs the characters, a
 * modulo function turns the sum into a digit, and Confere compares it with the one typed. An empty
 * result string means valid, and the bool functions just test for that. The helpers index without
 * checking, so each rule settles the length before calling them.
 */
#include "ValidadorDocumento.h"

#include "FiltroTexto.h"

#include <QHash>

#include <functional>
#include <span>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
// Blanks at both ends always go; inner ones only with tiraBrancos, so a CPF or CNPJ with a blank
// inside fails its later checks.
QString Limpa(const QString &texto, bool tiraBrancos)
{
    QString s = texto.trimmed().toUpper();
    s.remove(u'.').remove(u'/').remove(u'-');
    if (tiraBrancos)
        s.remove(u' ');
    return s;
}

int Digito(QStringView s, qsizetype i)
{
    return s.at(i).unicode() - u'0';
}

// Sum of the characters (code - 48, so letters count 17 for A and on) by their weights.
int Soma(QStringView s, std::span<const int> pesos, qsizetype inicio = 0)
{
    // Weights line up with the text from inicio on, and inicio plus their number must not pass its
    // length. Characters beyond the last weight are ignored, which is why whole numbers can be
    // passed with their check digits.
    int soma = 0;
    for (size_t i = 0; i < pesos.size(); ++i)
        soma += (s.at(inicio + qsizetype(i)).unicode() - u'0') * pesos[i];
    return soma;
}

int Soma(QStringView s, std::initializer_list<int> pesos, qsizetype inicio = 0)
{
    return Soma(s, std::span<const int>(pesos.begin(), pesos.size()), inicio);
}

// Both ends count: Decrescentes(9) is 9 down to 2, eight weights.
std::vector<int> Decrescentes(int de, int ate = 2)
{
    std::vector<int> pesos;
    for (int p = de; p >= ate; --p)
        pesos.push_back(p);
    return pesos;
}

// Remainder 0 or 1 gives 0, otherwise 11 - remainder.
int Modulo11(int soma)
{
    const int r = soma % 11;
    return r < 2 ? 0 : 11 - r;
}

// 11 - remainder, with 10 and 11 becoming 0 and 1.
int Modulo11Menos10(int soma)
{
    // Differs from Modulo11 only for remainder 0, which gives 1 here (11 - 10) and 0 there.
    const int d = 11 - soma % 11;
    return d >= 10 ? d - 10 : d;
}

bool Confere(QStringView s, qsizetype posicao, int digito)
{
    return Digito(s, posicao) == digito;
}

// ---- CPF and CNPJ ----

QString ErroCPF(const QString &cpf)
{
    if (cpf.isEmpty())
        return u"CPF não pode ser vazio."_s;
    if (cpf.size() != 11 || !SoDigitos(cpf))
        return u"CPF deve ter 11 dígitos. (Apenas números)"_s;
    // A single digit repeated satisfies the arithmetic (eleven ones give 54, remainder 10, digit
    // 1), so it has to be refused apart.
    if (cpf.count(cpf.at(0)) == cpf.size())
        return u"CPF inválido !"_s;
    const int d1 = Modulo11(Soma(cpf, {10, 9, 8, 7, 6, 5, 4, 3, 2}));
    // The tenth weight covers the first check digit as typed. For 12345678909 the first sum is
    // 210, remainder 1, digit 0; the second is 255, remainder 2, digit 9.
    const int d2 = Modulo11(Soma(cpf, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
    if (!Confere(cpf, 9, d1) || !Confere(cpf, 10, d2))
        return u"CPF inválido."_s;
    return {};
}

QString ErroCNPJ(const QString &cnpj)
{
    if (cnpj.isEmpty())
        return u"CNPJ não pode ser vazio."_s;
    if (cnpj.size() != 14 || !SoLetrasENumeros(cnpj))
        return u"CNPJ deve ter 14 dígitos. (Apenas letras e números)"_s;
    // All zeros would pass the sums below. Letters are accepted in the first twelve places, but
    // the two check digits must be numeric.
    if (cnpj.count(u'0') == cnpj.size() || !SoDigitos(QStringView(cnpj).last(2)))
        return u"CNPJ inválido."_s;
    const int d1 = Modulo11(Soma(cnpj, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
    // One weight more than the first sum, to take in the first check digit at index 12.
    const int d2 = Modulo11(Soma(cnpj, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
    if (!Confere(cnpj, 12, d1) || !Confere(cnpj, 13, d2))
        return u"CNPJ inválido."_s;
    return {};
}

// ---- State registrations: true when valid; the text is already clean and all digits
// unless the state says otherwise. ----

bool Digito9Mod11(const QString &ie)
{
    // The size test comes first so that index 8 exists. For 12345678 the sum is 156, remainder 2,
    // so the ninth digit must be 9.
    return ie.size() == 9 && Confere(ie, 8, Modulo11(Soma(ie, Decrescentes(9))));
}

bool DoisDigitos13(const QString &ie)
{
    return ie.size() == 13
        && Confere(ie, 11, Modulo11(Soma(ie, {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2})))
        && Confere(ie, 12, Modulo11(Soma(ie, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2})));
}

bool IE_AC(const QString &ie) { return ie.startsWith(u"01"_s) && DoisDigitos13(ie); }
bool IE_DF(const QString &ie)
{
    return (ie.startsWith(u"07"_s) || ie.startsWith(u"08"_s)) && DoisDigitos13(ie);
}

// Sum times ten, modulo 11; 10 gives 0.
int Vezes10Mod11(int soma)
{
    // Agrees with Modulo11 for any sum, as 10 is -1 modulo 11: 156 gives 1560 % 11 = 9 both ways.
    const int r = soma * 10 % 11;
    return r == 10 ? 0 : r;
}

bool IE_AL(const QString &ie)
{
    // After the prefix 24, the third digit must be one of 0, 3, 5, 7 and 8.
    return ie.size() == 9 && ie.startsWith(u"24"_s) && u"03578"_s.contains(ie.at(2))
        && Confere(ie, 8, Vezes10Mod11(Soma(ie, Decrescentes(9))));
}

bool IE_AP(const QString &ie)
{
    if (ie.size() != 9 || !ie.startsWith(u"03"_s))
        return false;
    const qlonglong numero = ie.left(8).toLongLong();
    int p = 0;
    int d = 0;
    // The range of the first eight digits picks p, added to the sum, and d, the digit used when
    // the subtraction gives 11. Numbers outside both ranges keep 0 for each. For 03012345 the sum
    // is 74, plus 5 is 79, remainder 2, digit 9.
    if (numero >= 3000001 && numero <= 3017000) {
        p = 5;
    } else if (numero >= 3017001 && numero <= 3019022) {
        p = 9;
        d = 1;
    }
    int digito = 11 - (p + Soma(ie, Decrescentes(9))) % 11;
    if (digito == 10)
        digito = 0;
    else if (digito == 11)
        digito = d;
    return Confere(ie, 8, digito);
}

bool IE_AM(const QString &ie)
{
    if (ie.size() != 9)
        return false;
    const int soma = Soma(ie, Decrescentes(9));
    // A sum below 11 is its own remainder; the 10 or 11 it may leave becomes 0 just after.
    int digito = soma < 11 ? 11 - soma : Modulo11(soma);
    if (digito >= 10)
        digito = 0;
    return Confere(ie, 8, digito);
}

bool IE_BA(const QString &ie)
{
    if (ie.size() != 8 && ie.size() != 9)
        return false;
    // Six or seven digits come before the two check digits. The first digit of the 8-digit form,
    // or the second of the 9-digit one, chooses between modulo 11 and modulo 10.
    const qsizetype base = ie.size() - 2;
    const QChar seletor = ie.at(ie.size() == 8 ? 0 : 1);
    const int modulo = u"679"_s.contains(seletor) ? 11 : 10;
    auto digito = [modulo](int soma) {
        const int r = soma % modulo;
        if (modulo == 10)
            return r == 0 ? 0 : 10 - r;
        return r < 2 ? 0 : 11 - r;
    };
    // The second check digit comes first and takes part in the first.
    const int d2 = digito(Soma(ie, Decrescentes(int(base) + 1)));
    QString comD2 = ie.left(base);
    comD2.append(QChar(u'0' + d2));
    // One weight more, for the digit just appended. For base 123456, modulo 10: the sum 77 gives
    // d2 = 3, then 1234563 sums to 104 and gives d1 = 6, so the number ends in 63.
    const int d1 = digito(Soma(comD2, Decrescentes(int(base) + 2)));
    return Confere(ie, base, d1) && Confere(ie, base + 1, d2);
}

bool IE_GO(const QString &ie)
{
    if (ie.size() != 9)
        return false;
    const int prefixo = ie.left(2).toInt();
    if (prefixo != 10 && prefixo != 11 && prefixo != 15 && (prefixo < 20 || prefixo > 29))
        return false;
    const qlonglong numero = ie.left(8).toLongLong();
    // This one number is accepted with either check digit, before the general sum is tried.
    if (numero == 11094402)
        return ie.at(8) == u'0' || ie.at(8) == u'1';
    // Remainder 1 would give 10, which is no single digit: it becomes 1 inside the range below and
    // 0 outside it.
    const int r = Soma(ie, Decrescentes(9)) % 11;
    int digito = 11 - r;
    if (r == 0)
        digito = 0;
    else if (r == 1)
        digito = numero >= 10103105 && numero <= 10119997 ? 1 : 0;
    return Confere(ie, 8, digito);
}

bool IE_MA(const QString &ie) { return ie.startsWith(u"12"_s) && Digito9Mod11(ie); }
bool IE_MS(const QString &ie)
{
    return (ie.startsWith(u"28"_s) || ie.startsWith(u"50"_s)) && Digito9Mod11(ie);
}
bool IE_PA(const QString &ie) { return ie.startsWith(u"15"_s) && Digito9Mod11(ie); }

bool IE_MT(const QString &texto)
{
    // rightJustified pads but does not cut here, so longer texts are refused first. Shorter ones
    // count as having leading zeros.
    if (texto.size() > 11)
        return false;
    const QString ie = texto.rightJustified(11, u'0');
    return Confere(ie, 10, Modulo11(Soma(ie, {3, 2, 9, 8, 7, 6, 5, 4, 3, 2})));
}

bool IE_MG(const QString &ie)
{
    if (ie.size() != 13)
        return false;
    // First digit: a "0" goes in after the municipality code, then the products of the
    // weights 1 and 2 are summed digit by digit.
    const QString comZero = ie.left(3) + u'0' + ie.mid(3, 8);
    int soma = 0;
    for (qsizetype i = 0; i < comZero.size(); ++i) {
        const int produto = Digito(comZero, i) * (i % 2 == 0 ? 1 : 2);
        // A product of two digits adds both: 9 times 2 is 18 and adds 9.
        soma += produto / 10 + produto % 10;
    }
    // The outer % 10 turns 10 into 0: a sum of 32 gives 8, a sum of 30 gives 0.
    const int d1 = (10 - soma % 10) % 10;
    // Weighs the number as typed, without the inserted zero, and includes the first check digit.
    const int d2 = Modulo11(Soma(ie, {3, 2, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
    return Confere(ie, 11, d1) && Confere(ie, 12, d2);
}

bool IE_PR(const QString &ie)
{
    return ie.size() == 10
        && Confere(ie, 8, Modulo11(Soma(ie, {3, 2, 7, 6, 5, 4, 3, 2})))
        && Confere(ie, 9, Modulo11(Soma(ie, {4, 3, 2, 7, 6, 5, 4, 3, 2})));
}

bool IE_PE(const QString &ie)
{
    if (ie.size() == 9)
        return Confere(ie, 7, Modulo11(Soma(ie, Decrescentes(8))))
            && Confere(ie, 8, Modulo11(Soma(ie, Decrescentes(9))));
    // The older 14-digit registration.
    return ie.size() == 14
        && Confere(ie, 13, Modulo11Menos10(Soma(ie, {5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3, 2})));
}

bool IE_RJ(const QString &ie)
{
    return ie.size() == 8 && Confere(ie, 7, Modulo11(Soma(ie, {2, 7, 6, 5, 4, 3, 2})));
}

bool IE_RN(const QString &ie)
{
    if ((ie.size() != 9 && ie.size() != 10) || !ie.startsWith(u"20"_s))
        return false;
    const qsizetype ultimo = ie.size() - 1;
    // The weights start at the length itself, so 9 digits use 9 to 2 and 10 digits use 10 to 2,
    // always leaving the last digit for the check.
    return Confere(ie, ultimo, Vezes10Mod11(Soma(ie, Decrescentes(int(ie.size())))));
}

bool IE_RS(const QString &ie)
{
    return ie.size() == 10 && Confere(ie, 9, Modulo11(Soma(ie, {2, 9, 8, 7, 6, 5, 4, 3, 2})));
}

bool IE_RO(const QString &ie)
{
    if (ie.size() == 14)
        return Confere(ie, 13, Modulo11Menos10(Soma(ie, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2})));
    // The older 9-digit form: municipality (3), company (5), check digit over the company.
    return ie.size() == 9 && Confere(ie, 8, Modulo11Menos10(Soma(ie, Decrescentes(6), 3)));
}

bool IE_RR(const QString &ie)
{
    // The remainder by 9 is the digit itself, with no subtraction.
    return ie.size() == 9 && ie.startsWith(u"24"_s)
        && Confere(ie, 8, Soma(ie, {1, 2, 3, 4, 5, 6, 7, 8}) % 9);
}

bool IE_SP(const QString &texto)
{
    const bool rural = texto.startsWith(u'P');
    const QString ie = rural ? texto.mid(1) : texto;
    // The digits are tested here because ValidarDocumentoIE lets a text beginning with P through
    // without that test.
    if (ie.size() != 12 || !SoDigitos(ie))
        return false;
    // The final % 10 turns remainder 10 into 0. The check digit sits at index 8, and for the P
    // form it is the only one verified.
    const bool d1 = Confere(ie, 8, Soma(ie, {1, 3, 4, 5, 6, 7, 8, 10}) % 11 % 10);
    if (rural)
        return d1;
    return d1 && Confere(ie, 11, Soma(ie, {3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2}) % 11 % 10);
}

bool IE_TO(const QString &ie)
{
    if (ie.size() == 9)
        return Digito9Mod11(ie);
    if (ie.size() != 11)
        return false;
    // In the 11-digit form, the third and fourth digits are a type code. It is checked against the
    // four values and then cut out, leaving nine digits for the common rule.
    const QString tipo = ie.mid(2, 2);
    if (tipo != u"01"_s && tipo != u"02"_s && tipo != u"03"_s && tipo != u"99"_s)
        return false;
    return Digito9Mod11(ie.left(2) + ie.mid(4));
}

using Regra = bool (*)(const QString &);

// Maps each state to its rule, built on first use. States with no prefix or length variant of
// their own point straight at Digito9Mod11.
const QHash<QString, Regra> &Regras()
{
    static const QHash<QString, Regra> regras = {
        {u"AC"_s, IE_AC}, {u"AL"_s, IE_AL}, {u"AP"_s, IE_AP}, {u"AM"_s, IE_AM},
        {u"BA"_s, IE_BA}, {u"CE"_s, Digito9Mod11}, {u"DF"_s, IE_DF}, {u"ES"_s, Digito9Mod11},
        {u"GO"_s, IE_GO}, {u"MA"_s, IE_MA}, {u"MT"_s, IE_MT}, {u"MS"_s, IE_MS},
        {u"MG"_s, IE_MG}, {u"PA"_s, IE_PA}, {u"PB"_s, Digito9Mod11}, {u"PR"_s, IE_PR},
        {u"PE"_s, IE_PE}, {u"PI"_s, Digito9Mod11}, {u"RJ"_s, IE_RJ}, {u"RN"_s, IE_RN},
        {u"RS"_s, IE_RS}, {u"RO"_s, IE_RO}, {u"RR"_s, IE_RR}, {u"SC"_s, Digito9Mod11},
        {u"SP"_s, IE_SP}, {u"SE"_s, Digito9Mod11}, {u"TO"_s, IE_TO},
    };
    return regras;
}
} // namespace

QString ValidarDocumento(TTipoDocto tipo, const QString &documento)
{
    const QString limpo = Limpa(documento, false);
    return tipo == docCPF ? ErroCPF(limpo) : ErroCNPJ(limpo);
}

QString FormatarDocumento(TTipoDocto tipo, const QString &documento)
{
    if (tipo == docCPF) {
        // Nothing is validated: short input is padded with zeros on the left and long input is cut
        // to its first 11 digits. "191" becomes 000.000.001-91.
        const QString d = SomenteNumeros(documento).rightJustified(11, u'0', true);
        return u"%1.%2.%3-%4"_s.arg(d.mid(0, 3), d.mid(3, 3), d.mid(6, 3), d.mid(9, 2));
    }
    const QString d = SomenteLetrasENumeros(documento).toUpper().rightJustified(14, u'0', true);
    return u"%1.%2.%3/%4-%5"_s.arg(d.mid(0, 2), d.mid(2, 3), d.mid(5, 3), d.mid(8, 4), d.mid(12, 2));
}

bool ValidarCPF(const QString &cpf)
{
    return ValidarDocumento(docCPF, cpf).isEmpty();
}

bool ValidarCNPJ(const QString &cnpj)
{
    return ValidarDocumento(docCNPJ, cnpj).isEmpty();
}

QString ValidarDocumentoIE(const QString &inscricao, const QString &uf)
{
    const QString ie = Limpa(inscricao, true);
    if (ie.isEmpty())
        return u"Inscrição Estadual não pode ser vazia."_s;
    // Accepted before the state is looked up, so the exemption passes whatever uf holds.
    if (ie == u"ISENTO"_s)
        return {};
    // An unknown state gives a null pointer, which the next test turns into a message.
    const Regra regra = Regras().value(uf.trimmed().toUpper());
    if (!regra)
        return u"UF inválida para a Inscrição Estadual: %1"_s.arg(uf);
    // Only São Paulo may have a letter, the leading P; with any other state it is refused as not
    // numeric before the rule runs.
    const bool formaSP = uf.trimmed().toUpper() == u"SP"_s && ie.startsWith(u'P');
    if (!formaSP && !SoDigitos(ie))
        return u"Inscrição Estadual deve ter apenas números."_s;
    if (!regra(ie))
        return u"Inscrição Estadual inválida para %1."_s.arg(uf.trimmed().toUpper());
    return {};
}

bool ValidarInscricaoEstadual(const QString &inscricao, const QString &uf)
{
    return ValidarDocumentoIE(inscricao, uf).isEmpty();
}
