// TqxRTTIClasse: texts made from an entity's values (assignments, value rows, key
// conditions, display texts), inline or as parameters.
#include "qxRTTI.h"

#include "qxFuncoesTexto.h"
#include "qxRTTIHelper.h"
#include "qxValorTexto.h"

using namespace Qt::StringLiterals;

namespace {
// How a value is written, from its declared type (a Nullable's held type).
enum class Especie { Inteiro, Logico, DataHora, Data, Hora, Decimal, Texto, SemTexto };

// Nullable types fall into SemTexto along with blobs, bytes, objects and lists, so callers must
// pass the held type from NullableValueType and not the declared one.
Especie EspecieDe(TTipoValor tipo)
{
    switch (tipo) {
    case TTipoValor::Integer:
    case TTipoValor::Int64: return Especie::Inteiro;
    case TTipoValor::Boolean: return Especie::Logico;
    case TTipoValor::DateTime: return Especie::DataHora;
    case TTipoValor::Date: return Especie::Data;
    case TTipoValor::Time: return Especie::Hora;
    case TTipoValor::Double:
    case TTipoValor::Currency: return Especie::Decimal;
    case TTipoValor::String:
    case TTipoValor::AnsiString:
    case TTipoValor::Variant: return Especie::Texto;
    default: return Especie::SemTexto;
    }
}

// Being noreturn lets Literal end with this call and lets the SemTexto case of ValorDoParametro go
// without a break.
[[noreturn]] void FalhaSemTexto(const TqxPropriedade &p)
{
    throw EVariantConversao(
        u"A propriedade %1 (%2) não tem forma de texto para o banco de dados."_s.arg(p.Name(), p.TypeName()));
}

// Nothing is escaped here, so it suits only text that cannot contain a quote. It wraps date and
// time texts, while free text goes through LiteralTextoSQL.
QString Entre(const QString &texto)
{
    return u'\'' + texto + u'\'';
}

// A maximum size of zero or less means no limit, and the text is used whole.
QString TextoCortado(const TqxPropriedade &p, const TVariant &v)
{
    const int tamanho = GetMaxSize(p);
    return tamanho > 0 ? TextoEsquerda(v.ToString(), tamanho) : v.ToString();
}

// A Currency is tested in its own type instead of being turned into a double first.
bool DecimalZero(const TVariant &v)
{
    return v.Tipo() == TVarTipo::Currency ? v.ToCurrency().IsZero() : v.ToDouble() == 0.0;
}

// The separator comes from the caller: Literal passes a comma for display and a point for SQL.
QString TextoDoDecimal(const TqxPropriedade &p, const TVariant &v, QChar separador)
{
    if (v.Tipo() == TVarTipo::Currency)
        return TextoDecimal(v.ToCurrency(), GetPrecision(p), separador);
    return TextoDecimal(v.ToDouble(), GetPrecision(p), separador);
}

// The literal of the property's value; exibicao gives the display text instead of SQL.
QString Literal(const TqxPropriedade &p, const TqxObjeto &entidade, bool pg, bool exibicao)
{
    // Tested before the value is read. An empty Nullable gives "null" in display texts as well.
    if (IsNullableEmpty(p, entidade))
        return u"null"_s;
    const TVariant v = p.GetValue(entidade);
    switch (EspecieDe(NullableValueType(p))) {
    case Especie::Inteiro:
        // Zero in a foreign key means no reference and is written as null; in an ordinary column
        // the same zero is written as "0". Display texts follow this rule too.
        return v.ToInt64() == 0 && IsFK(p, pg) ? u"null"_s : QString::number(v.ToInt64());
    case Especie::Logico:
        // Display is settled first, so a false flag marked BooleanFalseNull still shows as "Não"
        // and not as null.
        if (exibicao)
            return v.ToBool() ? u"Sim"_s : u"Não"_s;
        // The dialect decides the spelling: true is the quoted 'true' when pg is set and the
        // number 1 otherwise.
        if (v.ToBool())
            return pg ? u"'true'"_s : u"1"_s;
        if (IsBooleanFalseNull(p))
            return u"null"_s;
        return pg ? u"'false'"_s : u"0"_s;
    case Especie::DataHora:
        if (v.ToDateTime().IsZero())
            return u"null"_s;
        return exibicao ? DataHoraExibicao(v.ToDateTime()) : Entre(DataHoraSql(v.ToDateTime()));
    case Especie::Data:
        return exibicao ? DataExibicao(v.ToDateTime()) : Entre(DataSql(v.ToDateTime()));
    case Especie::Hora:
        return exibicao ? HoraSql(v.ToDateTime()) : Entre(HoraSql(v.ToDateTime()));
    case Especie::Decimal:
        // The test sees the value before it is limited to the property's precision. With a
        // precision of 2, 0.001 is therefore not zero here and goes on to TextoDoDecimal.
        if (DecimalZero(v) && IsDoubleZeroNull(p))
            return u"null"_s;
        return TextoDoDecimal(p, v, exibicao ? u',' : u'.');
    case Especie::Texto: {
        // Cut before escaping, so a doubled quote is never split in two.
        const QString texto = TextoCortado(p, v);
        // Display leaves before the null rule and the escaping, so an empty text shows as empty
        // and quotes stay as typed.
        if (exibicao)
            return texto;
        if (texto.isEmpty() && IsVazioNull(p))
            return u"null"_s;
        return LiteralTextoSQL(texto, pg);
    }
    case Especie::SemTexto: break;
    }
    FalhaSemTexto(p);
}

// Must agree with the variants ValorDoParametro builds: an Int64 is declared Largeint and an
// Integer stays Integer. Double and Currency are both declared as Float. The default also takes
// SemTexto, for which ValorDoParametro throws once it looks at the kind of value.
FieldType TipoDoCampo(TTipoValor tipo)
{
    switch (EspecieDe(tipo)) {
    case Especie::Inteiro: return tipo == TTipoValor::Int64 ? FieldType::Largeint : FieldType::Integer;
    case Especie::Logico: return FieldType::Boolean;
    case Especie::DataHora: return FieldType::DateTime;
    case Especie::Data: return FieldType::Date;
    case Especie::Hora: return FieldType::Time;
    case Especie::Decimal: return FieldType::Float;
    default: return FieldType::String;
    }
}

// The parameter value of the property; Null where the literal would be "null".
TVariant ValorDoParametro(const TqxPropriedade &p, const TqxObjeto &entidade, bool pg)
{
    if (IsNullableEmpty(p, entidade))
        return TVariant::Null();
    const TVariant v = p.GetValue(entidade);
    switch (EspecieDe(NullableValueType(p))) {
    case Especie::Inteiro:
        // Each break in this switch leads to the Null at the end, which is how a rule that writes
        // "null" in Literal is expressed for a parameter.
        if (v.ToInt64() == 0 && IsFK(p, pg))
            break;
        // The width follows the held type, to match the field type chosen by TipoDoCampo.
        return NullableValueType(p) == TTipoValor::Int64 ? TVariant(v.ToInt64()) : TVariant(v.ToInt32());
    case Especie::Logico:
        if (!v.ToBool() && IsBooleanFalseNull(p))
            break;
        return TVariant(v.ToBool());
    case Especie::DataHora:
        // The zero test uses the full value, before the fraction of a second is removed.
        if (v.ToDateTime().IsZero())
            break;
        return TVariant(SemFracaoDeSegundo(v.ToDateTime()));
    // The extra argument marks the variant as a date only; the next case marks a time in the same
    // way.
    case Especie::Data: return TVariant(SemFracaoDeSegundo(v.ToDateTime()), TTipoData::Data);
    case Especie::Hora: return TVariant(SemFracaoDeSegundo(v.ToDateTime()), TTipoData::Hora);
    case Especie::Decimal:
        if (DecimalZero(v) && IsDoubleZeroNull(p))
            break;
        // Rounds with the same precision the literal path uses, and a Currency is rounded as a
        // Currency without passing through double.
        if (v.Tipo() == TVarTipo::Currency)
            return TVariant(ArredondaDecimal(v.ToCurrency(), GetPrecision(p)));
        return TVariant(ArredondaDecimal(v.ToDouble(), GetPrecision(p)));
    case Especie::Texto: {
        const QString texto = TextoCortado(p, v);
        // Tested after the cut, as in Literal, so both forms agree on which texts become null.
        if (texto.isEmpty() && IsVazioNull(p))
            break;
        return TVariant(texto);
    }
    case Especie::SemTexto: FalhaSemTexto(p);
    }
    return TVariant::Null();
}
} // namespace

// A descendant is accepted because it has the properties of its ancestors; a parent or sibling
// class is refused. This has to run before any property is read, since the properties used belong
// to m_classe.
void TqxRTTIClasse::ConfereEntidade(const TqxObjeto &entidade) const
{
    if (!entidade.Classe().InheritsFrom(m_classe))
        throw Exception(u"Uma entidade da classe %1 foi passada ao mapeamento de %2."_s.arg(
            entidade.Classe().ClassName(), m_classe.ClassName()));
}

// The pointer selects the form: null writes the value inline, otherwise the value joins params and
// the returned text takes its place in the SQL. Callers use it column by column, so parameters are
// added in the order the columns appear.
QString TqxRTTIClasse::Valor(const TqxPropriedade &p, const TqxObjeto &entidade, TqxParams *params) const
{
    if (!params)
        return Literal(p, entidade, m_pg, false);
    return AdicionaParametro(*params, TipoDoCampo(NullableValueType(p)), ValorDoParametro(p, entidade, m_pg));
}

// The entity overloads differ only in the two pointers given to Atribuicoes: no name list means
// the whole class, and no params means inline values.
const TqxRTTIClasse &TqxRTTIClasse::FieldsUpdate(const TqxObjeto &aValue, QString &aFieldsUpdate) const
{
    return Atribuicoes(aValue, nullptr, aFieldsUpdate, nullptr);
}

const TqxRTTIClasse &TqxRTTIClasse::FieldsUpdate(const TqxObjeto &aValue, QString &aFieldsUpdate,
                                                 TqxParams &AParams) const
{
    return Atribuicoes(aValue, nullptr, aFieldsUpdate, &AParams);
}

const TqxRTTIClasse &TqxRTTIClasse::FieldsUpdate(const TqxObjeto &aValue, const QStringList &aCampos,
                                                 QString &aFieldsUpdate) const
{
    return Atribuicoes(aValue, &aCampos, aFieldsUpdate, nullptr);
}

const TqxRTTIClasse &TqxRTTIClasse::FieldsUpdate(const TqxObjeto &aValue, const QStringList &aCampos,
                                                 QString &aFieldsUpdate, TqxParams &AParams) const
{
    return Atribuicoes(aValue, &aCampos, aFieldsUpdate, &AParams);
}

// Appends to texto and does not clear it, so the caller decides what it starts with.
const TqxRTTIClasse &TqxRTTIClasse::Atribuicoes(const TqxObjeto &entidade, const QStringList *nomes,
                                                QString &texto, TqxParams *params) const
{
    ConfereEntidade(entidade);
    std::vector<const TqxPropriedade *> colunas;
    if (nomes) {
        // The output follows the order of the given names. A name that finds no property is
        // dropped silently, and a repeated name gives a repeated assignment.
        for (const QString &nome : *nomes) {
            if (const TqxPropriedade *p = FindProperty(m_classe, nome))
                colunas.push_back(p);
        }
    } else {
        colunas = m_classe.Propriedades();
    }
    for (const TqxPropriedade *p : colunas) {
        // The filter applies to named columns as well, so listing a property does not force it
        // into the update.
        if (IsFieldUpdate(*p, m_pg))
            texto += GetFieldName(*p, m_pg, false) + u" = "_s + Valor(*p, entidade, params) + u", "_s;
    }
    // The 2 is the length of ", ", which each assignment leaves at the end. If the separator
    // changes, this number must change with it.
    FechaLista(texto, 2);
    return *this;
}

const TqxRTTIClasse &TqxRTTIClasse::FieldsUpdate(const TCamposValor &aCampos, QString &aFieldsUpdate) const
{
    return AtribuicoesDeCondicoes(aCampos, aFieldsUpdate, nullptr);
}

const TqxRTTIClasse &TqxRTTIClasse::FieldsUpdate(const TCamposValor &aCampos, QString &aFieldsUpdate,
                                                 TqxParams &AParams) const
{
    return AtribuicoesDeCondicoes(aCampos, aFieldsUpdate, &AParams);
}

// The values come from the conditions themselves, so there is no entity to check. Names are
// resolved by PropriedadeAtiva, and those that give no property are skipped. IsFieldUpdate is not
// consulted here, unlike in Atribuicoes.
const TqxRTTIClasse &TqxRTTIClasse::AtribuicoesDeCondicoes(const TCamposValor &aCampos, QString &texto,
                                                           TqxParams *params) const
{
    for (const TCampoValor &cv : aCampos) {
        const TqxPropriedade *p = PropriedadeAtiva(cv.Nome());
        if (!p)
            continue;
        texto += (params ? cv.GetSetValues(m_pg, *p, false, *params) : cv.GetSetValues(m_pg, *p, false)) + u", "_s;
    }
    FechaLista(texto, 2);
    return *this;
}

// One parenthesised row, such as "(7, null)". Values follow the order of colunas, so the column
// clause of the same INSERT must use the same list in the same order.
QString TqxRTTIClasse::LinhaInsert(const std::vector<const TqxPropriedade *> &colunas, const TqxObjeto &item,
                                   TqxParams *params) const
{
    ConfereEntidade(item);
    QStringList valores;
    for (const TqxPropriedade *p : colunas)
        valores << Valor(*p, item, params);
    return u'(' + valores.join(u", "_s) + u')';
}

const TqxRTTIClasse &TqxRTTIClasse::ValuesInsert(bool IgnoreAutoInc, const TqxListaObjetos &Lista,
                                                 QString &aValues) const
{
    return Linhas(IgnoreAutoInc, Lista, aValues, nullptr);
}

const TqxRTTIClasse &TqxRTTIClasse::ValuesInsert(bool IgnoreAutoInc, const TqxListaObjetos &Lista, QString &aValues,
                                                 TqxParams &AParams) const
{
    return Linhas(IgnoreAutoInc, Lista, aValues, &AParams);
}

const TqxRTTIClasse &TqxRTTIClasse::Linhas(bool ignoreAutoInc, const TqxListaObjetos &lista, QString &texto,
                                           TqxParams *params) const
{
    // Computed once for the whole list, so each row has the same columns in the same order.
    const std::vector<const TqxPropriedade *> colunas = ColunasInsert(ignoreAutoInc);
    // The class check happens item by item inside LinhaInsert. If a later item fails, texto
    // already holds the rows before it, and with params their parameters have been added too.
    for (int i = 0; i < lista.Count(); ++i)
        texto += LinhaInsert(colunas, *lista.ItemObjeto(i), params) + u", "_s;
    FechaLista(texto, 2);
    return *this;
}

const TqxRTTIClasse &TqxRTTIClasse::ValuesInsert(bool IgnoreAutoInc, const TqxObjeto &Item, QString &aValues) const
{
    return Linha(IgnoreAutoInc, Item, aValues, nullptr);
}

const TqxRTTIClasse &TqxRTTIClasse::ValuesInsert(bool IgnoreAutoInc, const TqxObjeto &Item, QString &aValues,
                                                 TqxParams &AParams) const
{
    return Linha(IgnoreAutoInc, Item, aValues, &AParams);
}

const TqxRTTIClasse &TqxRTTIClasse::Linha(bool ignoreAutoInc, const TqxObjeto &item, QString &texto,
                                          TqxParams *params) const
{
    // A single row carries no trailing separator, so there is nothing for FechaLista to close.
    texto += LinhaInsert(ColunasInsert(ignoreAutoInc), item, params);
    return *this;
}

const TqxRTTIClasse &TqxRTTIClasse::WhereChave(const TqxObjeto &aEntity, bool AliasTable, QString &aWhereChave) const
{
    return Chave(aEntity, AliasTable, aWhereChave, nullptr);
}

const TqxRTTIClasse &TqxRTTIClasse::WhereChave(const TqxObjeto &aEntity, bool AliasTable, QString &aWhereChave,
                                               TqxParams &AParams) const
{
    return Chave(aEntity, AliasTable, aWhereChave, &AParams);
}

// Joins one equality per key column, so a composite key gives "A = 7 and B = 2 and " before the
// end is closed. A class without key columns adds no condition at all, which a caller building a
// WHERE must allow for.
const TqxRTTIClasse &TqxRTTIClasse::Chave(const TqxObjeto &entidade, bool alias, QString &texto,
                                          TqxParams *params) const
{
    ConfereEntidade(entidade);
    for (const TqxPropriedade *p : m_classe.Propriedades()) {
        if (IsPK(*p, m_pg))
            texto += GetFieldName(*p, m_pg, alias) + u" = "_s + Valor(*p, entidade, params) + u" and "_s;
    }
    // The 5 is the length of " and ", spaces included.
    FechaLista(texto, 5);
    return *this;
}

// Gives the display form, with a decimal comma and "Sim" or "Não". An unknown name gives a null
// string, while an empty Nullable gives the text "null".
QString TqxRTTIClasse::GetValueFromName(const TqxObjeto &aEntity, const QString &aNome) const
{
    ConfereEntidade(aEntity);
    const TqxPropriedade *p = FindProperty(m_classe, aNome);
    return p ? Literal(*p, aEntity, m_pg, true) : QString();
}
