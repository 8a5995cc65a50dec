/*
 * Describes mapped classes at run time and lets them be found by qualified name. Building a
 * TqxClasse gathers its own and its inherited properties and then enters it in a registry shared
 * by the process. Procura reads that registry under the same mutex. The registry holds plain
 * pointers and nothing here removes them, so a registered class must outlive any use of it. A
 * parent must be complete before its child is built, because the child copies the parent's
 * property list.
 */
#include "qxReflexao.h"

#include <QHash>

#include <mutex>

using namespace Qt::StringLiterals;

namespace {
// Being local statics, the mutex and the registry are created on first use, so classes built
// during static initialisation in other units can already register.
std::mutex &TravaRegistro()
{
    static std::mutex trava;
    return trava;
}

// Returns the table without locking, so the caller must hold TravaRegistro for as long as it uses
// the reference.
QHash<QString, const TqxClasse *> &Registro()
{
    static QHash<QString, const TqxClasse *> registro;
    return registro;
}
} // namespace

// Dates and times share the Float kind with the decimals, and Boolean is an Enumeration. Blob and
// the Nullable types end up as Record through the default.
TTipoKind KindDe(TTipoValor tipo)
{
    switch (tipo) {
    case TTipoValor::Integer: return TTipoKind::Integer;
    case TTipoValor::Int64: return TTipoKind::Int64;
    case TTipoValor::Boolean: return TTipoKind::Enumeration;
    case TTipoValor::Double:
    case TTipoValor::Currency:
    case TTipoValor::DateTime:
    case TTipoValor::Date:
    case TTipoValor::Time: return TTipoKind::Float;
    case TTipoValor::String:
    case TTipoValor::AnsiString: return TTipoKind::String;
    case TTipoValor::Variant: return TTipoKind::Variant;
    case TTipoValor::Bytes: return TTipoKind::DynArray;
    case TTipoValor::Objeto:
    case TTipoValor::Lista: return TTipoKind::Class;
    default: return TTipoKind::Record;
    }
}

QString NomeTipoDe(TTipoValor tipo)
{
    switch (tipo) {
    case TTipoValor::Integer: return u"Integer"_s;
    case TTipoValor::Int64: return u"Int64"_s;
    case TTipoValor::Boolean: return u"Boolean"_s;
    case TTipoValor::Double: return u"Double"_s;
    case TTipoValor::Currency: return u"Currency"_s;
    case TTipoValor::DateTime: return u"TDateTime"_s;
    case TTipoValor::Date: return u"TDate"_s;
    case TTipoValor::Time: return u"TTime"_s;
    case TTipoValor::String: return u"string"_s;
    case TTipoValor::AnsiString: return u"AnsiString"_s;
    case TTipoValor::Variant: return u"Variant"_s;
    case TTipoValor::Blob: return u"TBlob"_s;
    case TTipoValor::Bytes: return u"TArray<System.Byte>"_s;
    case TTipoValor::NullableString: return u"Nullable<System.string>"_s;
    case TTipoValor::NullableBoolean: return u"Nullable<System.Boolean>"_s;
    case TTipoValor::NullableInteger: return u"Nullable<System.Integer>"_s;
    case TTipoValor::NullableInt64: return u"Nullable<System.Int64>"_s;
    case TTipoValor::NullableDouble: return u"Nullable<System.Double>"_s;
    case TTipoValor::NullableCurrency: return u"Nullable<System.Currency>"_s;
    case TTipoValor::NullableDateTime: return u"Nullable<System.TDateTime>"_s;
    case TTipoValor::NullableDate: return u"Nullable<System.TDate>"_s;
    case TTipoValor::NullableTime: return u"Nullable<System.TTime>"_s;
    case TTipoValor::Objeto:
    // These names depend on the item class, so TypeName builds them itself and this function gives
    // an empty string.
    case TTipoValor::Lista: break;
    }
    return {};
}

void FalhaItemDeLista(const TqxClasse &esperada, const TqxObjeto *item)
{
    // The null test must come first, because the second message reads the item's class.
    if (!item)
        throw Exception(u"Uma lista de %1 não recebe um item vazio."_s.arg(esperada.ClassName()));
    throw Exception(u"Um objeto da classe %1 não pode entrar numa lista de %2."_s.arg(
        item->Classe().ClassName(), esperada.ClassName()));
}

void qxTipos::FalhaObjeto()
{
    throw EVariantConversao(u"Uma propriedade de objeto ou lista não recebe um valor simples."_s);
}

QString TqxPropriedade::TypeName() const
{
    if (m_tipo == TTipoValor::Objeto)
        return ClasseItem()->QualifiedName();
    if (m_tipo == TTipoValor::Lista)
        return u"TObjectList<"_s + ClasseItem()->QualifiedName() + u'>';
    return NomeTipoDe(m_tipo);
}

// The member type must match exactly; there is no conversion, not even from qint32 to qint64.
void TqxPropriedade::ConfereMembro(const std::type_info &tipo) const
{
    if (tipo != m_acesso->TipoMembro())
        throw Exception(u"A propriedade %1 é do tipo %2, não %3."_s.arg(
            m_nome, TypeName(), QString::fromLatin1(tipo.name())));
}

// With a unit the key is "Unidade.Nome"; without one it is the bare name, with no leading dot.
TqxClasse::TqxClasse(const QString &unidade, const QString &nome, const TqxClasse *pai,
                     std::function<std::unique_ptr<TqxObjeto>()> fabrica,
                     std::vector<TqxPropriedade> proprias, std::vector<TAtributoClasse> atributos)
    : m_unidade(unidade), m_nome(nome), m_nomeQualificado(unidade.isEmpty() ? nome : unidade + u'.' + nome),
      m_pai(pai), m_fabrica(std::move(fabrica)), m_proprias(std::move(proprias)),
      m_atributos(std::move(atributos))
{
    // These pointers aim into m_proprias, so that vector must not grow or be replaced afterwards.
    // Own properties come before inherited ones: A and B over a parent's C give A, B, C.
    for (const TqxPropriedade &p : m_proprias)
        m_todas.push_back(&p);
    if (m_pai)
        m_todas.insert(m_todas.end(), m_pai->Propriedades().begin(), m_pai->Propriedades().end());
    // Registration comes last, so Procura cannot find a class whose property list is still being
    // filled. A second class with the same qualified name replaces the first in the table.
    std::lock_guard trava(TravaRegistro());
    Registro().insert(m_nomeQualificado, this);
}

// The walk starts at the class itself, so a class inherits from itself. Descriptions are compared
// by address, not by name.
bool TqxClasse::InheritsFrom(const TqxClasse &outra) const
{
    for (const TqxClasse *c = this; c; c = c->m_pai) {
        if (c == &outra)
            return true;
    }
    return false;
}

const TqxClasse *TqxClasse::Procura(const QString &nomeQualificado)
{
    std::lock_guard trava(TravaRegistro());
    // An unknown name gives a null pointer, and the search is case-sensitive.
    return Registro().value(nomeQualificado);
}
