#pragma once

#include "qxAtributo.h"
#include "qxBlob.h"
#include "qxNullable.h"
#include "qxVariant.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>
#include <typeinfo>
#include <vector>

// The description every entity class gives of itself: class name, unit, class attributes and
// its properties in declaration order (own before inherited), each with name, value type,
// attributes and typed access through TVariant. The mapper, the SQL builder and the JSON
// mapping work only through it.
//
// Declaring a class: a property list macro, one line per property (name, type token,
// attributes in declaration order), then QX_PROPRIEDADES in the class and QX_DESCRITOR in
// the .cpp:
//
//   #define QX_PROPS_TCidade(P)  (one macro, its lines joined by backslashes)
//       P(Codcidade, Integer, Campo(u"codcidade"_s, u"codcidade"_s), PKPg{}, AutoIncPG{})
//       P(Nome, String, Campo(u"nome"_s, u"nome"_s), FormatField(60, 0))
//   class TCidade : public TqxEntidade { QX_PROPRIEDADES(TCidade, QX_PROPS_TCidade) };
//   QX_DESCRITOR(TCidade, "DTO.Cidade", QX_PROPS_TCidade, Tabela(u"cidade"_s, u"cidade"_s, u"c"_s))
//
// Type tokens: Integer, Int64, Boolean, Double, Currency, TDateTime, TDate, TTime, String,
// AnsiString, Variant, TBlob, Bytes, NullableString, NullableBoolean, NullableInteger,
// NullableInt64, NullableDouble, NullableCurrency, NullableDateTime, NullableDate, NullableTime,
// Objeto(TClasse) (a std::unique_ptr<TClasse>, may be null) and Lista(TClasse) (a
// std::unique_ptr<TObjectList<TClasse>>, may be null).

class TqxClasse;

// The value kinds the helpers tell apart.
enum class TTipoKind { Integer, Int64, Enumeration, Float, String, Variant, Record, DynArray, Class };

// The exact declared type of a property.
enum class TTipoValor {
    Integer, Int64, Boolean, Double, Currency, DateTime, Date, Time, String, AnsiString, Variant,
    Blob, Bytes,
    NullableString, NullableBoolean, NullableInteger, NullableInt64, NullableDouble, NullableCurrency,
    NullableDateTime, NullableDate, NullableTime,
    Objeto, Lista,
};

TTipoKind KindDe(TTipoValor tipo);
// "Integer", "TDate", "Nullable<System.Integer>", "TBlob" ...; "" for Objeto and Lista.
QString NomeTipoDe(TTipoValor tipo);

// Base of every described object.
class TqxObjeto
{
public:
    virtual ~TqxObjeto() = default;
    virtual const TqxClasse &Classe() const = 0;
};

// An owning list of described objects, seen without its item type.
class TqxListaObjetos
{
public:
    virtual ~TqxListaObjetos() = default;
    virtual const TqxClasse &ClasseItem() const = 0;
    virtual int Count() const = 0;
    virtual TqxObjeto *ItemObjeto(int indice) const = 0;
    // Takes the object; raises Exception when it is not of the item class.
    virtual void AddObjeto(std::unique_ptr<TqxObjeto> item) = 0;
    virtual void Clear() = 0;
};

template<class T>
class TObjectList final : public TqxListaObjetos
{
public:
    const TqxClasse &ClasseItem() const override { return T::ClasseEstatica(); }
    int Count() const override { return static_cast<int>(m_itens.size()); }
    TqxObjeto *ItemObjeto(int indice) const override { return m_itens.at(indice).get(); }
    void AddObjeto(std::unique_ptr<TqxObjeto> item) override;
    void Clear() override { m_itens.clear(); }

    T *operator[](int indice) const { return m_itens.at(indice).get(); }
    void Add(std::unique_ptr<T> item) { m_itens.push_back(std::move(item)); }
    std::unique_ptr<T> Extract(int indice)
    {
        std::unique_ptr<T> item = std::move(m_itens.at(indice));
        m_itens.erase(m_itens.begin() + indice);
        return item;
    }
    auto begin() const { return m_itens.begin(); }
    auto end() const { return m_itens.end(); }
    bool IsEmpty() const { return m_itens.empty(); }

private:
    std::vector<std::unique_ptr<T>> m_itens;
};

[[noreturn]] void FalhaItemDeLista(const TqxClasse &esperada, const TqxObjeto *item);

template<class T>
void TObjectList<T>::AddObjeto(std::unique_ptr<TqxObjeto> item)
{
    T *tipado = dynamic_cast<T *>(item.get());
    if (!tipado)
        FalhaItemDeLista(ClasseItem(), item.get());
    item.release();
    m_itens.emplace_back(tipado);
}

// Typed access to one member; one implementation per class and member type.
class IAcessoPropriedade
{
public:
    virtual ~IAcessoPropriedade() = default;
    virtual TVariant Ler(const TqxObjeto &objeto) const = 0;
    virtual void Gravar(TqxObjeto &objeto, const TVariant &valor) const = 0;
    virtual void *Endereco(TqxObjeto &objeto) const = 0;
    // Copies the member from one object of the class to another; nothing for objects and lists.
    virtual void Copia(const TqxObjeto &origem, TqxObjeto &destino) const = 0;
    virtual const std::type_info &TipoMembro() const = 0;
    virtual const TqxClasse *ClasseItem() const { return nullptr; }
    virtual TqxObjeto *Objeto(const TqxObjeto &) const { return nullptr; }
    virtual TqxListaObjetos *Lista(const TqxObjeto &) const { return nullptr; }
};

// One property of a described class.
class TqxPropriedade
{
public:
    const QString &Name() const { return m_nome; }
    TTipoValor TipoValor() const { return m_tipo; }
    TTipoKind Kind() const { return KindDe(m_tipo); }
    // "Integer", "Nullable<System.TDate>", "TBlob", "TObjectList<DTO.X.TX>" ...
    QString TypeName() const;
    bool IsWritable() const { return true; }
    const std::vector<TAtributo> &Atributos() const { return m_atributos; }
    // The class of the object or of the list items; null for other types.
    const TqxClasse *ClasseItem() const { return m_acesso->ClasseItem(); }

    // The value as a TVariant: a Nullable gives its value or Null, a TBlob its bytes, dates the
    // date kind of their declared type; Objeto and Lista give Empty (use Objeto()/Lista()).
    TVariant GetValue(const TqxObjeto &objeto) const { return m_acesso->Ler(objeto); }
    // Stores the value converted to the declared type; raises EVariantConversao when it
    // cannot be (the property keeps its value then).
    void SetValue(TqxObjeto &objeto, const TVariant &valor) const { m_acesso->Gravar(objeto, valor); }
    // Copies the value between two objects of the class (texts, numbers, Nullable and TBlob
    // as values); objects and lists are not copied.
    void CopiaValor(const TqxObjeto &origem, TqxObjeto &destino) const { m_acesso->Copia(origem, destino); }

    // The member itself; M must be the declared member type (checked, Exception otherwise).
    template<class M>
    M &Membro(TqxObjeto &objeto) const
    {
        ConfereMembro(typeid(M));
        return *static_cast<M *>(m_acesso->Endereco(objeto));
    }
    template<class M>
    const M &Membro(const TqxObjeto &objeto) const
    {
        return Membro<M>(const_cast<TqxObjeto &>(objeto));
    }

    // The object an Objeto property holds (null when none or not an Objeto property).
    TqxObjeto *Objeto(const TqxObjeto &objeto) const { return m_acesso->Objeto(objeto); }
    // The list a Lista property holds (null when none or not a Lista property).
    TqxListaObjetos *Lista(const TqxObjeto &objeto) const { return m_acesso->Lista(objeto); }

    TqxPropriedade(const QString &nome, TTipoValor tipo, std::initializer_list<TAtributo> atributos,
                   std::shared_ptr<const IAcessoPropriedade> acesso)
        : m_nome(nome), m_tipo(tipo), m_atributos(atributos), m_acesso(std::move(acesso))
    {
    }

private:
    void ConfereMembro(const std::type_info &tipo) const;

    QString m_nome;
    TTipoValor m_tipo = TTipoValor::Integer;
    std::vector<TAtributo> m_atributos;
    std::shared_ptr<const IAcessoPropriedade> m_acesso;
};

class TqxClasse
{
public:
    TqxClasse(const QString &unidade, const QString &nome, const TqxClasse *pai,
              std::function<std::unique_ptr<TqxObjeto>()> fabrica, std::vector<TqxPropriedade> proprias,
              std::vector<TAtributoClasse> atributos);
    TqxClasse(const TqxClasse &) = delete;
    TqxClasse &operator=(const TqxClasse &) = delete;

    const QString &ClassName() const { return m_nome; }
    const QString &UnitName() const { return m_unidade; }
    // Unit, "." and class name: DTO.Mdfe.TMdfe. Unique per class.
    const QString &QualifiedName() const { return m_nomeQualificado; }
    const TqxClasse *Pai() const { return m_pai; }
    bool InheritsFrom(const TqxClasse &outra) const;

    // Own properties first, then those of each ancestor, each group in declaration order.
    const std::vector<const TqxPropriedade *> &Propriedades() const { return m_todas; }
    const std::vector<TAtributoClasse> &Atributos() const { return m_atributos; }
    // The first class attribute of type A; null when there is none.
    template<class A>
    const A *GetAttribute() const
    {
        for (const TAtributoClasse &a : m_atributos) {
            if (const A *encontrado = std::get_if<A>(&a))
                return encontrado;
        }
        return nullptr;
    }

    // A new default instance; null for a class that cannot be made without arguments.
    std::unique_ptr<TqxObjeto> Criar() const { return m_fabrica ? m_fabrica() : nullptr; }

    // A class described so far, by qualified name; null when unknown.
    static const TqxClasse *Procura(const QString &nomeQualificado);

private:
    QString m_unidade;
    QString m_nome;
    QString m_nomeQualificado;
    const TqxClasse *m_pai;
    std::function<std::unique_ptr<TqxObjeto>()> m_fabrica;
    std::vector<TqxPropriedade> m_proprias;
    std::vector<const TqxPropriedade *> m_todas;
    std::vector<TAtributoClasse> m_atributos;
};

// Builds a class descriptor; the macros below use it, templates may call it directly.
template<class C>
class TqxConstrutorClasse
{
public:
    TqxConstrutorClasse(const QString &unidade, const QString &nome) : m_unidade(unidade), m_nome(nome) {}

    // The member pointer is data, not a template argument: one accessor type serves every
    // property of the same type, which keeps large classes quick to compile.
    template<class Traits>
    TqxConstrutorClasse &Propriedade(const QString &nome, typename Traits::Membro C::*membro,
                                     std::initializer_list<TAtributo> atributos);
    TqxConstrutorClasse &Pai(const TqxClasse &pai)
    {
        m_pai = &pai;
        return *this;
    }
    TqxConstrutorClasse &Atributos(std::initializer_list<TAtributoClasse> atributos)
    {
        m_atributos.assign(atributos.begin(), atributos.end());
        return *this;
    }
    // Built in place where the result initialises a static: TqxClasse neither copies nor moves.
    TqxClasse Constroi()
    {
        std::function<std::unique_ptr<TqxObjeto>()> fabrica;
        if constexpr (std::is_default_constructible_v<C> && !std::is_abstract_v<C>)
            fabrica = [] { return std::unique_ptr<TqxObjeto>(new C()); };
        return TqxClasse(m_unidade, m_nome, m_pai, std::move(fabrica), std::move(m_propriedades),
                         std::move(m_atributos));
    }

private:
    QString m_unidade;
    QString m_nome;
    const TqxClasse *m_pai = nullptr;
    std::vector<TqxPropriedade> m_propriedades;
    std::vector<TAtributoClasse> m_atributos;
};

// ---- type tokens ----

namespace qxTipos {
[[noreturn]] void FalhaObjeto();

template<class M, TTipoValor V>
struct Simples
{
    using Membro = M;
    static constexpr TTipoValor kValor = V;
    static TVariant Ler(const M &m)
    {
        if constexpr (V == TTipoValor::Date)
            return TVariant(m, TTipoData::Data);
        else if constexpr (V == TTipoValor::Time)
            return TVariant(m, TTipoData::Hora);
        else
            return TVariant(m);
    }
    static void Gravar(M &m, const TVariant &v)
    {
        if constexpr (std::is_same_v<M, qint32>)
            m = v.ToInt32();
        else if constexpr (std::is_same_v<M, qint64>)
            m = v.ToInt64();
        else if constexpr (std::is_same_v<M, bool>)
            m = v.ToBool();
        else if constexpr (std::is_same_v<M, double>)
            m = v.ToDouble();
        else if constexpr (std::is_same_v<M, Currency>)
            m = v.ToCurrency();
        else if constexpr (std::is_same_v<M, TDateTime>)
            m = v.ToDateTime();
        else if constexpr (std::is_same_v<M, QString>)
            m = v.ToString();
        else if constexpr (std::is_same_v<M, QByteArray>)
            m = v.ToBytes();
        else
            m = v;
    }
};

template<class N, TTipoValor V>
struct DeNullable
{
    using Membro = N;
    static constexpr TTipoValor kValor = V;
    static TVariant Ler(const N &m) { return m.ToVariant(); }
    static void Gravar(N &m, const TVariant &v) { m = N(v); }
};

struct DeBlob
{
    using Membro = TBlob;
    static constexpr TTipoValor kValor = TTipoValor::Blob;
    static TVariant Ler(const TBlob &m) { return TVariant(m.ToBytes()); }
    static void Gravar(TBlob &m, const TVariant &v)
    {
        if (v.Tipo() == TVarTipo::Bytes)
            m.SetBytes(v.ToBytes());
        else
            m.ToStringBytes(v.ToString());
    }
};

template<class X>
struct DeObjeto
{
    using Membro = std::unique_ptr<X>;
    using Item = X;
    static constexpr TTipoValor kValor = TTipoValor::Objeto;
    static TVariant Ler(const Membro &) { return {}; }
    static void Gravar(Membro &, const TVariant &) { FalhaObjeto(); }
};

template<class X>
struct DeLista
{
    using Membro = std::unique_ptr<TObjectList<X>>;
    using Item = X;
    static constexpr TTipoValor kValor = TTipoValor::Lista;
    static TVariant Ler(const Membro &) { return {}; }
    static void Gravar(Membro &, const TVariant &) { FalhaObjeto(); }
};
} // namespace qxTipos

using QxTipo_Integer = qxTipos::Simples<qint32, TTipoValor::Integer>;
using QxTipo_Int64 = qxTipos::Simples<qint64, TTipoValor::Int64>;
using QxTipo_Boolean = qxTipos::Simples<bool, TTipoValor::Boolean>;
using QxTipo_Double = qxTipos::Simples<double, TTipoValor::Double>;
using QxTipo_Currency = qxTipos::Simples<Currency, TTipoValor::Currency>;
using QxTipo_TDateTime = qxTipos::Simples<TDateTime, TTipoValor::DateTime>;
using QxTipo_TDate = qxTipos::Simples<TDateTime, TTipoValor::Date>;
using QxTipo_TTime = qxTipos::Simples<TDateTime, TTipoValor::Time>;
using QxTipo_String = qxTipos::Simples<QString, TTipoValor::String>;
using QxTipo_AnsiString = qxTipos::Simples<QString, TTipoValor::AnsiString>;
using QxTipo_Variant = qxTipos::Simples<TVariant, TTipoValor::Variant>;
using QxTipo_Bytes = qxTipos::Simples<QByteArray, TTipoValor::Bytes>;
using QxTipo_TBlob = qxTipos::DeBlob;
using QxTipo_NullableString = qxTipos::DeNullable<NullableString, TTipoValor::NullableString>;
using QxTipo_NullableBoolean = qxTipos::DeNullable<NullableBoolean, TTipoValor::NullableBoolean>;
using QxTipo_NullableInteger = qxTipos::DeNullable<NullableInteger, TTipoValor::NullableInteger>;
using QxTipo_NullableInt64 = qxTipos::DeNullable<NullableInt64, TTipoValor::NullableInt64>;
using QxTipo_NullableDouble = qxTipos::DeNullable<NullableDouble, TTipoValor::NullableDouble>;
using QxTipo_NullableCurrency = qxTipos::DeNullable<NullableCurrency, TTipoValor::NullableCurrency>;
using QxTipo_NullableDateTime = qxTipos::DeNullable<NullableDateTime, TTipoValor::NullableDateTime>;
using QxTipo_NullableDate = qxTipos::DeNullable<NullableDate, TTipoValor::NullableDate>;
using QxTipo_NullableTime = qxTipos::DeNullable<NullableTime, TTipoValor::NullableTime>;
#define QxTipo_Objeto(X) qxTipos::DeObjeto<X>
#define QxTipo_Lista(X) qxTipos::DeLista<X>

namespace qxTipos {
template<class C, class Traits>
class TAcesso final : public IAcessoPropriedade
{
public:
    using Membro = typename Traits::Membro;
    explicit TAcesso(Membro C::*membro) : m_membro(membro) {}

    TVariant Ler(const TqxObjeto &o) const override { return Traits::Ler(static_cast<const C &>(o).*m_membro); }
    // Every Gravar converts before it assigns, so a failure leaves the member alone.
    void Gravar(TqxObjeto &o, const TVariant &v) const override { Traits::Gravar(static_cast<C &>(o).*m_membro, v); }
    void *Endereco(TqxObjeto &o) const override { return &(static_cast<C &>(o).*m_membro); }
    void Copia(const TqxObjeto &origem, TqxObjeto &destino) const override
    {
        if constexpr (std::is_copy_assignable_v<Membro>)
            static_cast<C &>(destino).*m_membro = static_cast<const C &>(origem).*m_membro;
    }
    const std::type_info &TipoMembro() const override { return typeid(Membro); }
    const TqxClasse *ClasseItem() const override
    {
        if constexpr (Traits::kValor == TTipoValor::Objeto || Traits::kValor == TTipoValor::Lista)
            return &Traits::Item::ClasseEstatica();
        else
            return nullptr;
    }
    TqxObjeto *Objeto(const TqxObjeto &o) const override
    {
        if constexpr (Traits::kValor == TTipoValor::Objeto)
            return (static_cast<const C &>(o).*m_membro).get();
        else
            return nullptr;
    }
    TqxListaObjetos *Lista(const TqxObjeto &o) const override
    {
        if constexpr (Traits::kValor == TTipoValor::Lista)
            return (static_cast<const C &>(o).*m_membro).get();
        else
            return nullptr;
    }

private:
    Membro C::*m_membro;
};
} // namespace qxTipos

template<class C>
template<class Traits>
TqxConstrutorClasse<C> &TqxConstrutorClasse<C>::Propriedade(const QString &nome,
                                                            typename Traits::Membro C::*membro,
                                                            std::initializer_list<TAtributo> atributos)
{
    m_propriedades.emplace_back(nome, Traits::kValor, atributos,
                                std::make_shared<const qxTipos::TAcesso<C, Traits>>(membro));
    return *this;
}

// ---- declaration macros ----

#define QX_MEMBRO_(Nome, Tipo, ...) typename QxTipo_##Tipo::Membro Nome{};
#define QX_PROP_(Nome, Tipo, ...) \
    [&construtor] { construtor.template Propriedade<QxTipo_##Tipo>(QStringLiteral(#Nome), &QxEsta::Nome, {__VA_ARGS__}); }();

// In the class body: the members of the list and the descriptor's declaration.
#define QX_PROPRIEDADES(C, LISTA)                                          \
public:                                                                    \
    LISTA(QX_MEMBRO_)                                                      \
    static const TqxClasse &ClasseEstatica();                              \
    const TqxClasse &Classe() const override { return ClasseEstatica(); }

// In the .cpp: the descriptor, with the class attributes (Tabela, RelacionamentoPg/My).
// One statement per property, so no temporaries pile up in one huge expression.
#define QX_DESCRITOR(C, Unidade, LISTA, ...) QX_DESCRITOR_DE_(C, nullptr, Unidade, LISTA, __VA_ARGS__)
// The same for a class derived from another described class.
#define QX_DESCRITOR_FILHO(C, Base, Unidade, LISTA, ...) \
    QX_DESCRITOR_DE_(C, &Base::ClasseEstatica(), Unidade, LISTA, __VA_ARGS__)

#define QX_DESCRITOR_DE_(C, PAI, Unidade, LISTA, ...)                                             \
    const TqxClasse &C::ClasseEstatica()                                                          \
    {                                                                                             \
        static const TqxClasse classe = [] {                                                      \
            using QxEsta [[maybe_unused]] = C;                                                    \
            TqxConstrutorClasse<C> construtor(QStringLiteral(Unidade), QStringLiteral(#C));       \
            if (const TqxClasse *pai = PAI)                                                       \
                construtor.Pai(*pai);                                                             \
            LISTA(QX_PROP_)                                                                       \
            construtor.Atributos({__VA_ARGS__});                                                  \
            return construtor.Constroi();                                                         \
        }();                                                                                      \
        return classe;                                                                            \
    }
