/*
 * Turns one condition or assignment into SQL text for PostgreSQL or MySQL. Each GetWhere and
 * GetSetValues comes in two forms: one writes the value inline through Literal, the other appends
 * a parameter built by ValorDoParametro. Those two helpers apply the same null and size rules side
 * by side, so a rule changed in one must be changed in the other. Both GetWhere forms share the
 * empty-list test, the wildcard choice and TextoDoOperador. The NovoCampoValor overloads pair each
 * C++ type with the kind and the value member that these methods later read.
 */
#include "DTO.CampoValor.h"

#include "db/SessaoServidor.h"
#include "qxFuncoesTexto.h"
#include "qxRTTIHelper.h"
#include "qxValorTexto.h"

using namespace Qt::StringLiterals;

namespace {
// How a pattern operator wraps its value.
enum class Padrao { Nenhum, Tudo, Fim };

// twLikeSemAcento falls into the default although IsLike includes it: it adds no wildcard, so the
// whole column text has to match.
Padrao PadraoDe(TCVWhere tipoWhere)
{
    switch (tipoWhere) {
    case twLikeAll:
    case twLikeAllSemAcento:
    case twLikeAllOnlyNumber: return Padrao::Tudo;
    case twLikeEnd:
    case twLikeEndOnlyNumber: return Padrao::Fim;
    default: return Padrao::Nenhum;
    }
}

QString AplicaPadrao(Padrao padrao, const QString &texto)
{
    switch (padrao) {
    case Padrao::Tudo: return u'%' + texto + u'%';
    case Padrao::Fim: return texto + u'%';
    case Padrao::Nenhum: break;
    }
    return texto;
}

// The LIKE comparisons: the user's text in them matches only itself.
bool IsLike(TCVWhere tipoWhere)
{
    switch (tipoWhere) {
    case twLikeSemAcento:
    case twLikeAll:
    case twLikeAllSemAcento:
    case twLikeAllOnlyNumber:
    case twLikeEndOnlyNumber:
    case twLikeEnd: return true;
    default: return false;
    }
}

// The default also covers TCVTNull and TCVTArrayString, so a null value travels as a parameter of
// type String.
FieldType TipoDoParametro(TCVType tipo)
{
    switch (tipo) {
    case TCVTInteger:
    case TCVTArrayInteger: return FieldType::Integer;
    case TCVTFloat: return FieldType::Float;
    case TCVTDate: return FieldType::Date;
    case TCVTDateTime: return FieldType::DateTime;
    case TCVTTime: return FieldType::Time;
    case TCVTBoolean: return FieldType::Boolean;
    default: return FieldType::String;
    }
}

bool IsLista(TCVWhere tipoWhere)
{
    return tipoWhere == twIn || tipoWhere == twNotIn;
}

// The text without accents, by the company database's function (PostgreSQL).
QString SemAcento(const QString &texto)
{
    return FuncaoDoPrograma("remove_acento"_L1) + u'(' + texto + u')';
}

// The operator text around the column reference c and the value text v.
QString TextoDoOperador(TCVWhere tipoWhere, bool pg, const QString &c, const QString &v)
{
    // MySQL has no ilike; there the collation decides whether like tells upper from lower case.
    const QString like = pg ? u" ilike "_s : u" like "_s;
    switch (tipoWhere) {
    case twIgual: return c + u" = "_s + v;
    case twDiferente: return c + u" <> "_s + v;
    case twMenor: return c + u" < "_s + v;
    case twMaior: return c + u" > "_s + v;
    case twMenorIgual: return c + u" <= "_s + v;
    case twMaiorIgual: return c + u" >= "_s + v;
    case twLikeSemAcento:
        // Accents are removed from column and value alike, so either side may carry them. MySQL
        // gets a plain like, where accents again depend on the collation.
        return pg ? u' ' + SemAcento(c) + u" ilike "_s + SemAcento(v) + u' ' : c + like + v;
    case twLikeAll:
    case twLikeEnd: return c + like + v;
    case twLikeAllSemAcento:
        return pg ? u' ' + SemAcento(c) + u" ilike "_s + SemAcento(v) : c + like + v;
    case twLikeAllOnlyNumber:
    case twLikeEndOnlyNumber:
        // Only the column is stripped to its digits, not the value. A stored 12.345-6 becomes
        // 123456 and matches %345%, but a value holding punctuation would match nothing on
        // PostgreSQL.
        if (pg)
            return u"regexp_replace("_s + c + u", '[^0-9]*', '','g') ilike "_s + v;
        // Removes just these six characters: point, hyphen, slash, space and both parentheses.
        // Letters stay in the text, unlike in the PostgreSQL form.
        return u"replace(replace(replace(replace(replace(replace("_s + c
            + u", '.', ''), '-', ''), '/', ''), ' ', ''), '(', ''), ')', '') like "_s + v;
    case twIgualSemZeros:
        // Makes 007 equal to 7. A text of zeros alone becomes empty, so 0 and 000 are equal too.
        return u" trim(leading '0' from "_s + c + u") = trim(leading '0' from "_s + v + u") "_s;
    case twIn: return c + u" in "_s + v;
    case twNotIn: return c + u" not in "_s + v;
    case twNull: return c + u" is null"_s;
    case twNotNull: return c + u" is not null"_s;
    }
    return c;
}

// "(4, 7)" or "('a', 'b')": the integer list for TCVTArrayInteger, the text list otherwise.
QString LiteralDaLista(const TCampoValor &cv, bool pg)
{
    // The kind decides which list is read, not the operator. Text items are quoted one by one and,
    // unlike a single text, are not cut to the column's size.
    QStringList itens;
    if (cv.Tipo() == TCVTArrayInteger) {
        for (qint32 n : cv.AsArrayInteger())
            itens << QString::number(n);
    } else {
        for (const QString &s : cv.AsArrayString())
            itens << LiteralTextoSQL(s, pg);
    }
    return u'(' + itens.join(u", "_s) + u')';
}

// The value as an inline literal; unquoted changes only text values (no quotes, no escaping);
// like escapes a text for a LIKE pattern.
QString Literal(const TCampoValor &cv, bool pg, const TqxPropriedade &p, bool aspas, bool like = false)
{
    switch (cv.Tipo()) {
    case TCVTInteger:
        // A zero becomes null only where IsFK holds for the property; in other columns it is
        // written as 0.
        return cv.AsInteger() == 0 && IsFK(p, pg) ? u"null"_s : QString::number(cv.AsInteger());
    case TCVTFloat:
        if (cv.AsFloat() == 0.0 && IsDoubleZeroNull(p))
            return u"null"_s;
        return TextoDecimal(cv.AsFloat(), GetPrecision(p));
    case TCVTDate:
        return cv.AsDate().IsDateZero() ? u"null"_s : u'\'' + DataSql(cv.AsDate()) + u'\'';
    case TCVTDateTime:
        return cv.AsDateTime().IsZero() ? u"null"_s : u'\'' + DataHoraSql(cv.AsDateTime()) + u'\'';
    case TCVTTime:
        return cv.AsTime().IsZero() ? u"null"_s : u'\'' + HoraSql(cv.AsTime()) + u'\'';
    case TCVTBoolean:
        // PostgreSQL does not take 1 and 0 as Boolean literals, while MySQL stores Booleans as
        // small integers.
        if (cv.AsBoolean())
            return pg ? u"true"_s : u"1"_s;
        if (IsBooleanFalseNull(p))
            return u"null"_s;
        return pg ? u"false"_s : u"0"_s;
    case TCVTString: {
        if (cv.AsString().isEmpty() && IsVazioNull(p))
            return u"null"_s;
        // The cut comes before the escaping, so escape characters do not count towards the size
        // and no escape pair is split. With a size of 3, "a%bc" is cut to "a%b" and only then is
        // the percent sign escaped.
        const int tamanho = GetMaxSize(p);
        QString texto = tamanho > 0 ? TextoEsquerda(cv.AsString(), tamanho) : cv.AsString();
        if (like)
            texto = EscapaLike(texto);
        return aspas ? LiteralTextoSQL(texto, pg) : texto;
    }
    case TCVTArrayString:
    case TCVTArrayInteger: return LiteralDaLista(cv, pg);
    case TCVTNull: break;
    }
    return u"null"_s;
}

// The parameter value; Null where the literal would be "null" or the kind has no scalar.
TVariant ValorDoParametro(const TCampoValor &cv, bool pg, const TqxPropriedade &p)
{
    // Each break leads to the Null at the end. The conditions mirror those in Literal, so the
    // inline and the parameter form store null for the same values.
    switch (cv.Tipo()) {
    case TCVTInteger:
        if (cv.AsInteger() == 0 && IsFK(p, pg))
            break;
        return TVariant(cv.AsInteger());
    case TCVTFloat:
        if (cv.AsFloat() == 0.0 && IsDoubleZeroNull(p))
            break;
        return TVariant(ArredondaDecimal(cv.AsFloat(), GetPrecision(p)));
    case TCVTDate:
        if (cv.AsDate().IsDateZero())
            break;
        return TVariant(cv.AsDate().DateOnly(), TTipoData::Data);
    case TCVTDateTime:
        if (cv.AsDateTime().IsZero())
            break;
        return TVariant(SemFracaoDeSegundo(cv.AsDateTime()));
    case TCVTTime:
        if (cv.AsTime().IsZero())
            break;
        return TVariant(SemFracaoDeSegundo(cv.AsTime().TimeOnly()), TTipoData::Hora);
    case TCVTBoolean:
        if (!cv.AsBoolean() && IsBooleanFalseNull(p))
            break;
        return TVariant(cv.AsBoolean());
    case TCVTString: {
        if (cv.AsString().isEmpty() && IsVazioNull(p))
            break;
        const int tamanho = GetMaxSize(p);
        return TVariant(tamanho > 0 ? TextoEsquerda(cv.AsString(), tamanho) : cv.AsString());
    }
    default: break;
    }
    return TVariant::Null();
}

// SQL does not accept "in ()", so a constant condition replaces it: being in an empty list is true
// for no row, not being in it is true for every row.
QString ListaVazia(TCVWhere tipoWhere)
{
    return tipoWhere == twIn ? u"1=0"_s : u"1=1"_s;
}

// A kind other than TCVTArrayInteger is judged by its text list. A twIn condition of kind
// TCVTInteger therefore counts as empty, even when its integer is set.
bool ListaEstaVazia(const TCampoValor &cv)
{
    return cv.Tipo() == TCVTArrayInteger ? cv.AsArrayInteger().isEmpty() : cv.AsArrayString().isEmpty();
}
} // namespace

TCampoValor::TCampoValor(const QString &aNome, TCVType aTipo, TCVWhere aTipoWhere)
    : m_nome(aNome.toLower()), m_tipo(aTipo), m_tipoWhere(aTipoWhere)
{
}

// Builds the column reference first, then the value text by one of three routes (list, plain
// literal, wildcard pattern), and joins them in TextoDoOperador.
QString TCampoValor::GetWhere(bool IsPG, const TqxPropriedade &prpRtti, bool AliasTable) const
{
    const QString c = GetFieldName(prpRtti, IsPG, AliasTable);
    if (IsLista(m_tipoWhere) && ListaEstaVazia(*this))
        return ListaVazia(m_tipoWhere);
    QString v;
    // A pattern is made from the unquoted literal, wrapped in wildcards and quoted last, so that
    // the percent signs end up inside the quotes. The integer 12 with twLikeAll gives '%12%', and
    // with twLikeEnd '12%'.
    const Padrao padrao = PadraoDe(m_tipoWhere);
    if (IsLista(m_tipoWhere))
        v = LiteralDaLista(*this, IsPG);
    else if (padrao == Padrao::Nenhum)
        v = Literal(*this, IsPG, prpRtti, true, IsLike(m_tipoWhere));
    else
        v = LiteralTextoSQL(AplicaPadrao(padrao, Literal(*this, IsPG, prpRtti, false, true)), IsPG);
    return TextoDoOperador(m_tipoWhere, IsPG, c, v);
}

// Follows the same routes as the inline form but appends to AParams as it goes. The placeholders
// stand in the text in the order in which their parameters were added.
QString TCampoValor::GetWhere(bool IsPG, const TqxPropriedade &prpRtti, bool AliasTable, TqxParams &AParams) const
{
    const QString c = GetFieldName(prpRtti, IsPG, AliasTable);
    if (IsLista(m_tipoWhere)) {
        if (ListaEstaVazia(*this))
            return ListaVazia(m_tipoWhere);
        // One parameter per item: the integers 4 and 7 append two parameters and give two
        // placeholders between the parentheses.
        QStringList marcadores;
        if (m_tipo == TCVTArrayInteger) {
            for (qint32 n : m_asArrayInteger)
                marcadores << AdicionaParametro(AParams, FieldType::Integer, TVariant(n));
        } else {
            for (const QString &s : m_asArrayString)
                marcadores << AdicionaParametro(AParams, FieldType::String, TVariant(s));
        }
        return TextoDoOperador(m_tipoWhere, IsPG, c, u'(' + marcadores.join(u", "_s) + u')');
    }
    // Leaves before a value is built, because these operators have no placeholder and a parameter
    // added here would belong to nothing in the text.
    if (m_tipoWhere == twNull || m_tipoWhere == twNotNull)
        return TextoDoOperador(m_tipoWhere, IsPG, c, {});

    TVariant valor = ValorDoParametro(*this, IsPG, prpRtti);
    FieldType tipo = TipoDoParametro(m_tipo);
    const Padrao padrao = PadraoDe(m_tipoWhere);
    // A Null value skips the pattern step and stays Null, with the type of its own kind.
    if (IsLike(m_tipoWhere) && !valor.IsNull()) {
        // A text is escaped after ValorDoParametro has cut it, the same order as in Literal. Other
        // kinds have no ready text in valor, so their inline literal supplies it.
        const QString texto =
            m_tipo == TCVTString ? EscapaLike(valor.ToString()) : Literal(*this, IsPG, prpRtti, false);
        // Once wildcards are added the parameter has to be a String, whatever the kind was: the
        // integer 12 with twLikeEnd is sent as the text 12%. A number with twLikeSemAcento gets no
        // wildcard and keeps its own type.
        if (padrao != Padrao::Nenhum || m_tipo == TCVTString) {
            valor = TVariant(AplicaPadrao(padrao, texto));
            tipo = FieldType::String;
        }
    }
    return TextoDoOperador(m_tipoWhere, IsPG, c, AdicionaParametro(AParams, tipo, valor));
}

// The comparison in TipoWhere plays no part here. A value that Literal turns into null gives
// "column = null", which in an update stores null.
QString TCampoValor::GetSetValues(bool IsPG, const TqxPropriedade &prpRtti, bool AliasTable) const
{
    return GetFieldName(prpRtti, IsPG, AliasTable) + u" = "_s + Literal(*this, IsPG, prpRtti, true);
}

// The text always holds one placeholder, also for null, which is sent as a Null parameter.
QString TCampoValor::GetSetValues(bool IsPG, const TqxPropriedade &prpRtti, bool AliasTable,
                                  TqxParams &AParams) const
{
    return GetFieldName(prpRtti, IsPG, AliasTable) + u" = "_s
        + AdicionaParametro(AParams, TipoDoParametro(m_tipo), ValorDoParametro(*this, IsPG, prpRtti));
}

TCampoValor NovoCampoValor(const QString &aNome, const QString &aValor, TCVWhere aTipoWhere)
{
    TCampoValor cv(aNome, TCVTString, aTipoWhere);
    cv.SetAsString(aValor);
    return cv;
}

TCampoValor NovoCampoValor(const QString &aNome, qint32 aValor, TCVWhere aTipoWhere)
{
    TCampoValor cv(aNome, TCVTInteger, aTipoWhere);
    cv.SetAsInteger(aValor);
    return cv;
}

TCampoValor NovoCampoValor(const QString &aNome, double aValor, TCVWhere aTipoWhere)
{
    TCampoValor cv(aNome, TCVTFloat, aTipoWhere);
    cv.SetAsFloat(aValor);
    return cv;
}

TCampoValor NovoCampoValor(const QString &aNome, const QDate &aValor, TCVWhere aTipoWhere)
{
    TCampoValor cv(aNome, TCVTDate, aTipoWhere);
    cv.SetAsDate(TDateTime::FromDate(aValor));
    // The day goes into the AsDate member, the one that kind TCVTDate reads; AsDateTime stays
    // empty.
    return cv;
}

TCampoValor NovoCampoValor(const QString &aNome, TDateTime aValor, TCVWhere aTipoWhere)
{
    TCampoValor cv(aNome, TCVTDateTime, aTipoWhere);
    cv.SetAsDateTime(aValor);
    return cv;
}

TCampoValor NovoCampoValor(const QString &aNome, bool aValor, TCVWhere aTipoWhere)
{
    TCampoValor cv(aNome, TCVTBoolean, aTipoWhere);
    cv.SetAsBoolean(aValor);
    return cv;
}

TCampoValor NovoCampoValor(const QString &aNome, const QList<qint32> &aValor, TCVWhere aTipoWhere)
{
    TCampoValor cv(aNome, TCVTArrayInteger, aTipoWhere);
    cv.SetAsArrayInteger(aValor);
    return cv;
}

TCampoValor NovoCampoValor(const QString &aNome, const QStringList &aValor, TCVWhere aTipoWhere)
{
    TCampoValor cv(aNome, TCVTArrayString, aTipoWhere);
    cv.SetAsArrayString(aValor);
    return cv;
}

TCampoValor NovoCampoValorNulo(const QString &aNome)
{
    // The kind TCVTNull also makes this usable as an assignment: GetSetValues ignores twNull and
    // writes null to the column.
    return TCampoValor(aNome, TCVTNull, twNull);
}

TCampoValor NovoCampoValorNaoNulo(const QString &aNome)
{
    // Differs from NovoCampoValorNulo in the operator alone, so as an assignment it would write
    // null as well.
    return TCampoValor(aNome, TCVTNull, twNotNull);
}
