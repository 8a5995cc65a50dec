/*
 * Turns driver values into the mapper's variants and one edited row into an INSERT or UPDATE.
 * ValorDoBanco chooses the conversion from the declared field type, and the row buffer uses it to
 * load the current row of an open query. Callers then assign fields through FindField and
 * SetValor, and Comando builds the statement from what was assigned. Each field keeps its loaded
 * value beside the new one, so an UPDATE can leave out unchanged columns and still find the row by
 * its stored key.
 */
#include "qxCampoBanco.h"

#include "db/Field.h"
#include "db/Query.h"

#include "Exception.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace {
// Text is cut to eight characters first, so "13:45:10.250" is read as 13:45:10. Text of another
// shape gives an invalid QTime.
QTime HoraDe(const QVariant &v)
{
    if (v.typeId() == QMetaType::QTime)
        return v.toTime();
    QString texto = v.toString();
    return QTime::fromString(texto.left(8), u"HH:mm:ss"_s);
}

// Decimal text that money holds exactly (at most four places) becomes money; else a double.
TVariant DecimalDe(const QVariant &v)
{
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
        const QString texto = v.toString().trimmed();
        const qsizetype ponto = texto.indexOf(u'.');
        // Without a point the text goes straight to Currency. "12.3456" has 7 - 2 - 1 = 4 decimals
        // and may become money; "12.34567" has 5 and becomes a double.
        if (ponto < 0 || texto.size() - ponto - 1 <= 4) {
            if (auto c = Currency::FromString(texto))
                return TVariant(*c);
        }
        bool ok = false;
        const double d = texto.toDouble(&ok);
        if (ok)
            return TVariant(d);
        // Text that is no number is kept as text instead of turning into 0.
        return TVariant(texto);
    }
    return TVariant(v.toDouble());
}
} // namespace

// With no default label, a compiler that checks enum switches can report a FieldType added later;
// until it gets a case it comes out as Desconhecido.
TTipoCampo TipoCampoDe(FieldType tipo)
{
    switch (tipo) {
    case FieldType::String: return TTipoCampo::String;
    case FieldType::Memo: return TTipoCampo::Memo;
    case FieldType::Smallint: return TTipoCampo::SmallInt;
    case FieldType::Integer: return TTipoCampo::Integer;
    case FieldType::Largeint: return TTipoCampo::LargeInt;
    case FieldType::Float: return TTipoCampo::Float;
    case FieldType::BCD: return TTipoCampo::BCD;
    case FieldType::Boolean: return TTipoCampo::Boolean;
    case FieldType::Date: return TTipoCampo::Date;
    case FieldType::Time: return TTipoCampo::Time;
    case FieldType::DateTime: return TTipoCampo::DateTime;
    case FieldType::Blob: return TTipoCampo::Blob;
    case FieldType::Unknown: break;
    }
    return TTipoCampo::Desconhecido;
}

TVariant ValorDoBanco(const QVariant &v, FieldType tipo)
{
    // Tested before the conversions, because toInt() or toBool() would turn a NULL into 0 or
    // false.
    if (v.isNull())
        return TVariant::Null();
    switch (tipo) {
    case FieldType::Smallint:
    case FieldType::Integer: return TVariant(qint32(v.toInt()));
    case FieldType::Largeint: return TVariant(qint64(v.toLongLong()));
    case FieldType::Float: return TVariant(v.toDouble());
    case FieldType::BCD: return DecimalDe(v);
    case FieldType::Boolean: return TVariant(v.toBool());
    // The driver may deliver a date column as a date or as a date with time; the time part is
    // dropped.
    case FieldType::Date:
        return TVariant(TDateTime::FromDate(v.typeId() == QMetaType::QDate ? v.toDate() : v.toDateTime().date()),
                        TTipoData::Data);
    case FieldType::Time: return TVariant(TDateTime::FromTime(HoraDe(v)), TTipoData::Hora);
    case FieldType::DateTime: return TVariant(TDateTime::FromDateTime(v.toDateTime()));
    case FieldType::Blob: return TVariant(v.toByteArray());
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::Unknown: break;
    }
    return TVariant(v.toString());
}

// Marks the field even when the value equals the old one, which is enough for an INSERT to list
// it. m_original stays as loaded, so repeated edits are still compared with the stored value.
void TqxCampoBanco::SetValor(const TVariant &valor)
{
    m_valor = valor;
    m_atribuido = true;
}

TqxLinhaEdicao::TqxLinhaEdicao(const Query &query, bool nova) : m_nova(nova)
{
    auto &q = const_cast<Query &>(query);
    m_campos.reserve(std::size_t(q.FieldCount()));
    for (int i = 0; i < q.FieldCount(); ++i) {
        const Field &f = q.FieldAt(i);
        // A new row reads no values from the query, so the query may be empty. Value and original
        // both start as Null.
        m_campos.emplace_back(f.FieldName(), f.DataType(),
                              nova ? TVariant::Null() : ValorDoBanco(f.Value(), f.DataType()));
    }
}

TqxCampoBanco *TqxLinhaEdicao::FindField(const QString &nome)
{
    for (TqxCampoBanco &c : m_campos) {
        if (c.Nome().compare(nome, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

const TqxCampoBanco *TqxLinhaEdicao::FindField(const QString &nome) const
{
    return const_cast<TqxLinhaEdicao *>(this)->FindField(nome);
}

QString TqxLinhaEdicao::Comando(const QString &tabela, const QStringList &chaves, TqxParams &params) const
{
    return m_nova ? Insert(tabela, params) : Update(tabela, chaves, params);
}

// Names and values grow together, so both lists keep the same order. A field assigned Null is
// listed too and stores NULL instead of the column's default.
QString TqxLinhaEdicao::Insert(const QString &tabela, TqxParams &params) const
{
    QStringList colunas, valores;
    for (const TqxCampoBanco &c : m_campos) {
        if (!c.Atribuido())
            continue;
        colunas << c.Nome();
        valores << AdicionaParametro(params, c.TipoBanco(), c.Valor());
    }
    // PostgreSQL rejects an empty column list, hence the separate form when nothing was assigned.
    if (colunas.isEmpty())
        return u"INSERT INTO %1 DEFAULT VALUES"_s.arg(tabela);
    return u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(tabela, colunas.join(u", "_s), valores.join(u", "_s));
}

QString TqxLinhaEdicao::Update(const QString &tabela, const QStringList &chaves, TqxParams &params) const
{
    if (chaves.isEmpty())
        throw Exception(u"A tabela %1 não tem chave: o registro não pode ser alterado."_s.arg(tabela));
    QStringList atribuicoes;
    for (const TqxCampoBanco &c : m_campos) {
        if (c.Atribuido() && !(c.Valor() == c.Original()))
            atribuicoes << c.Nome() + u" = "_s + AdicionaParametro(params, c.TipoBanco(), c.Valor());
    }
    // Leaves before the keys are looked up, so an unchanged row yields no statement even if its
    // key is missing.
    if (atribuicoes.isEmpty())
        return {};
    QStringList condicoes;
    for (const QString &chave : chaves) {
        const TqxCampoBanco *c = FindField(chave);
        // A comparison with NULL is never true in SQL, so a key without a stored value could not
        // find its row.
        if (!c || c->Original().IsEmptyOrNull())
            throw Exception(u"A chave %1 da tabela %2 não está no registro."_s.arg(chave, tabela));
        // The stored key is used, not the assigned one: a key loaded as 7 and set to 9 gives SET
        // with 9 and WHERE with 7.
        condicoes << c->Nome() + u" = "_s + AdicionaParametro(params, c->TipoBanco(), c->Original());
    }
    return u"UPDATE %1 SET %2 WHERE %3"_s.arg(tabela, atribuicoes.join(u", "_s), condicoes.join(u" AND "_s));
}
