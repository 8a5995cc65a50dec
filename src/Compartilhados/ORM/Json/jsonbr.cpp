/*
 * Writes objects and lists as JSON text and fills them from it, driven by class descriptors.
 * Writing is recursive: EscreveObjeto walks the cached property list, and EscreveValor writes one
 * property, turning back to EscreveObjeto or EscreveLista for nested content, all appending to one
 * string. Reading parses the text into a TJsonData; ToObject pairs each key with a property and
 * hands the value to SetValue, which returns to ToObject for nested documents. The per-class cache
 * is the one changing state that calls and threads share, and it has its own lock.
 */
#include "Json/jsonbr.h"

#include "Json/jsonbr.utils.h"
#include "qxRTTIHelper.h"

#include <mutex>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace {
// What the process keeps per class: the property list of the writer.
struct TCacheClasse
{
    std::vector<TJsonBrObject::TPropMeta> propriedades;
};

// The key is prepared once, with quotes, escapes and colon, so the writer only appends it: the
// JSON name nome is stored as "nome":. Entries point into the descriptor without owning it, so the
// class must outlive the cache.
std::unique_ptr<TCacheClasse> ConstroiCache(const TqxClasse &classe)
{
    auto cache = std::make_unique<TCacheClasse>();
    for (const TqxPropriedade *p : classe.Propriedades()) {
        if (p->IsWritable())
            cache->propriedades.push_back(
                {p, StringToJson(GetJsonName(*p)) + u':', p->Kind(), PropriedadeSecreta(*p)});
    }
    return cache;
}

// Classes are told apart by the address of their descriptor. Nothing erases or replaces an entry,
// which is what lets callers keep the returned reference after the lock is released.
const TCacheClasse &CacheDe(const TqxClasse &classe)
{
    static std::mutex trava;
    static std::unordered_map<const TqxClasse *, std::unique_ptr<TCacheClasse>> caches;
    {
        std::lock_guard guarda(trava);
        const auto it = caches.find(&classe);
        if (it != caches.end())
            return *it->second;
    }
    // Built outside the lock; when another thread stored the class meanwhile, its list (equal
    // to this one) stays, so references already handed out remain valid.
    std::unique_ptr<TCacheClasse> novo = ConstroiCache(classe);
    std::lock_guard guarda(trava);
    return *caches.try_emplace(&classe, std::move(novo)).first->second;
}

bool Ausente(const TVariant &v)
{
    return v.IsEmptyOrNull();
}

bool EhDataNullable(TTipoValor tipo)
{
    return tipo == TTipoValor::NullableDateTime || tipo == TTipoValor::NullableDate
        || tipo == TTipoValor::NullableTime;
}

TVariant TextoDeData(TDateTime valor)
{
    return TVariant(FormatIsoDateTime(valor));
}

// A byte array reads back from the numbers it was written as.
QByteArray BytesDoTexto(const QString &texto)
{
    // With brackets and quotes gone the text is a plain comma list: "[1, 2, 255]" gives three
    // bytes, while "[]" and empty text give none.
    QString limpo = texto;
    limpo.remove(u'[').remove(u']').remove(u'"');
    QByteArray bytes;
    for (const QString &parte : limpo.split(u',', Qt::SkipEmptyParts)) {
        const QString numero = parte.trimmed();
        if (numero.isEmpty())
            continue;
        bool ok = false;
        const uint valor = numero.toUInt(&ok);
        // "-1" and "1.5" fail in toUInt and "256" fails the range test; without that test the cast
        // to char would cut 256 down to 0.
        if (!ok || valor > 255)
            throw Exception(u"O valor \"%1\" não é um byte."_s.arg(numero));
        bytes.append(char(valor));
    }
    return bytes;
}

// Stores one JSON value by the property's declared type.
void Armazena(TqxObjeto &objeto, const TqxPropriedade &p, const TVariant &v)
{
    switch (p.TipoValor()) {
    case TTipoValor::Integer:
    case TTipoValor::Int64:
        // Null and empty text leave the number as it was, unlike the dates and floating-point
        // types below, which go to 0 when the value is absent.
        if (!Ausente(v) && !v.ToString().isEmpty())
            p.SetValue(objeto, v);
        return;
    case TTipoValor::Boolean:
    case TTipoValor::Variant:
        p.SetValue(objeto, v);
        return;
    case TTipoValor::DateTime:
    case TTipoValor::Date:
    case TTipoValor::Time:
        p.SetValue(objeto, TVariant(Ausente(v) ? TDateTime() : ParseIsoDateTime(v.ToString())));
        return;
    case TTipoValor::Double:
    case TTipoValor::Currency:
        p.SetValue(objeto, TVariant(Ausente(v) ? 0.0 : v.ToDouble()));
        return;
    case TTipoValor::String:
    case TTipoValor::AnsiString:
    case TTipoValor::Blob:
        p.SetValue(objeto, TVariant(v.ToString()));
        return;
    case TTipoValor::Bytes:
        p.SetValue(objeto, TVariant(BytesDoTexto(v.ToString())));
        return;
    case TTipoValor::Objeto:
        // The nested object must exist already: none is created here, and a nil one is skipped. It
        // is filled in place, so properties without a key in the document keep their values.
        if (TqxObjeto *filho = p.Objeto(objeto))
            TJsonBrObject::ToObject(v.ToDocumento(), filho);
        return;
    case TTipoValor::Lista:
        // New items go behind those the list already has, so filling the same object twice adds
        // the items twice.
        if (TqxListaObjetos *lista = p.Lista(objeto))
            TJsonBrObject::ToObject(v.ToDocumento(), lista);
        return;
    default:   // the Nullable types
        if (Ausente(v))
            p.SetValue(objeto, TVariant::Null());
        else if (p.TipoValor() == TTipoValor::NullableString)
            p.SetValue(objeto, TVariant(v.ToString()));
        else if (EhDataNullable(p.TipoValor()))
            p.SetValue(objeto, TVariant(ParseIsoDateTime(v.ToString())));
        else
            p.SetValue(objeto, v);
        return;
    }
}

// Runs one property's read or write; any failure comes back with the property's name.
template<typename F>
void NaPropriedade(const char *operacao, const TqxPropriedade &p, F &&passo)
{
    // The three-argument arg() fills all places in one pass, so a percent sign inside the reason
    // is not taken for another place. Nested reads pass through here once per level, so a failure
    // in a child's property names both properties, the outer one first.
    const auto relanca = [&](const QString &mensagem) {
        return Exception(u"Erro no %1() da propriedade [%2]\r\n%3"_s.arg(QLatin1StringView(operacao), p.Name(), mensagem));
    };
    try {
        passo();
    } catch (const Exception &e) {
        throw relanca(e.Message());
    } catch (const std::exception &e) {
        throw relanca(QString::fromUtf8(e.what()));
    }
}

template<typename T, typename F>
QString ListaJson(const QList<T> &valores, F &&texto)
{
    QString saida = u"["_s;
    for (qsizetype i = 0; i < valores.size(); ++i) {
        if (i > 0)
            saida += u", "_s;
        saida += texto(valores.at(i));
    }
    return saida + u']';
}
} // namespace

bool PropriedadeSecreta(const TqxPropriedade &p)
{
    const TTipoValor tipo = p.TipoValor();
    if (tipo != TTipoValor::String && tipo != TTipoValor::AnsiString && tipo != TTipoValor::NullableString)
        return false;
    static const QStringList kPalavras{u"senha"_s, u"password"_s, u"token"_s, u"secret"_s};
    // Either name is enough, and a match may sit inside a longer word: AccessToken is caught by
    // token. The blank keeps a word from matching across the join of the two names.
    const QString nome = p.Name() + u' ' + GetJsonName(p);
    for (const QString &palavra : kPalavras) {
        if (nome.contains(palavra, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

const std::vector<TJsonBrObject::TPropMeta> &TJsonBrObject::Propriedades(const TqxClasse &classe)
{
    return CacheDe(classe).propriedades;
}

TVariant TJsonBrObject::GetValue(const TqxObjeto &objeto, const TqxPropriedade &p)
{
    const TTipoValor tipo = p.TipoValor();
    if (tipo == TTipoValor::Blob)
        return TVariant(p.Membro<TBlob>(objeto).ToString());
    const TVariant v = p.GetValue(objeto);
    switch (tipo) {
    case TTipoValor::DateTime:
    case TTipoValor::Date:
    case TTipoValor::Time:
        // A plain date has no null of its own, so 0 is written as null; reading null back gives 0
        // again.
        return v.ToDateTime().IsZero() ? TVariant::Null() : TextoDeData(v.ToDateTime());
    case TTipoValor::Variant:
        // A value never assigned would leave the key without value.
        return v.IsEmpty() ? TVariant::Null() : v;
    default:
        if (EhDataNullable(tipo) && !v.IsNull())
            return TextoDeData(v.ToDateTime());   // "" for 0
        return v;
    }
}

void TJsonBrObject::SetValue(TqxObjeto &objeto, const TqxPropriedade &p, const TVariant &valor)
{
    NaPropriedade("SetValue", p, [&] { Armazena(objeto, p, valor); });
}

void TJsonBrObject::EscreveValor(QString &saida, const TqxObjeto &objeto, const TPropMeta &meta,
                                 bool storeClassName, bool omitirSegredos) const
{
    const TqxPropriedade &p = *meta.Prop;
    // Nested objects and lists are written outside NaPropriedade, so a failure deep inside carries
    // only the name of the property that failed, whereas reading adds a name for each level.
    if (p.TipoValor() == TTipoValor::Objeto) {
        const TqxObjeto *filho = p.Objeto(objeto);
        if (filho)
            EscreveObjeto(saida, *filho, storeClassName, omitirSegredos);
        else
            saida += u"null"_s;
        return;
    }
    if (p.TipoValor() == TTipoValor::Lista) {
        const TqxListaObjetos *lista = p.Lista(objeto);
        if (lista)
            EscreveLista(saida, *lista, storeClassName, omitirSegredos);
        else
            saida += u"null"_s;
        return;
    }
    NaPropriedade("GetValue", p, [&] {
        if (meta.Kind != TTipoKind::DynArray) {
            saida += ValueToJson(GetValue(objeto, p));
            return;
        }
        const QByteArray bytes = p.GetValue(objeto).ToBytes();
        QList<double> numeros;
        numeros.reserve(bytes.size());
        // The cast matters where char is signed: the byte 0xFF must be written as 255, not as -1,
        // which BytesDoTexto would refuse.
        for (const char b : bytes)
            numeros.append(static_cast<unsigned char>(b));
        saida += DynArrayDoubleToJson(numeros);
    });
}

void TJsonBrObject::EscreveObjeto(QString &saida, const TqxObjeto &objeto, bool storeClassName,
                                  bool omitirSegredos) const
{
    saida += u'{';
    if (storeClassName) {
        saida += u"\"ClassName\":"_s;
        saida += StringToJson(objeto.Classe().ClassName());
        saida += u',';
    }
    for (const TPropMeta &meta : Propriedades(objeto.Classe())) {
        if (omitirSegredos && meta.Segredo)
            continue;
        saida += meta.NomeJson;
        EscreveValor(saida, objeto, meta, storeClassName, omitirSegredos);
        saida += u',';
    }
    // Each entry ends with a comma, and the closing brace overwrites the last one: {"a":1, becomes
    // {"a":1}. Without entries the text ends in this object's own opening brace, so the closing
    // one is appended.
    if (saida.endsWith(u','))
        saida.back() = u'}';
    else
        saida += u'}';
}

void TJsonBrObject::EscreveLista(QString &saida, const TqxListaObjetos &lista, bool storeClassName,
                                 bool omitirSegredos) const
{
    saida += u'[';
    for (int i = 0; i < lista.Count(); ++i) {
        if (i > 0)
            saida += u", "_s;
        if (const TqxObjeto *item = lista.ItemObjeto(i))
            EscreveObjeto(saida, *item, storeClassName, omitirSegredos);
        else
            saida += u"null"_s;
    }
    saida += u']';
}

QString TJsonBrObject::ObjectToJson(const TqxObjeto *objeto, bool storeClassName, bool omitirSegredos) const
{
    if (!objeto)
        return u"null"_s;
    QString saida;
    saida.reserve(256);
    EscreveObjeto(saida, *objeto, storeClassName, omitirSegredos);
    return saida;
}

QString TJsonBrObject::ObjectToJson(const TqxListaObjetos *lista, bool storeClassName, bool omitirSegredos) const
{
    if (!lista)
        return u"null"_s;
    QString saida;
    EscreveLista(saida, *lista, storeClassName, omitirSegredos);
    return saida;
}

QString TJsonBrObject::ObjectToJson(const QStringList &textos) const
{
    return DynArrayStringToJson(textos);
}

bool TJsonBrObject::ToObject(const TJsonData &documento, TqxObjeto *objeto)
{
    if (!objeto || documento.Kind() != jtkObject)
        return false;
    const TqxClasse &classe = objeto->Classe();
    // Entries are applied in document order, so for a repeated key the later value is stored over
    // the earlier one: {"a":1,"a":2} leaves 2. The text null arrives as an object without entries
    // and returns true with nothing changed.
    for (int i = 0; i < documento.Count(); ++i) {
        if (const TqxPropriedade *p = FindProperty(classe, documento.Names().at(i)))
            SetValue(*objeto, *p, documento.Values().at(i));
    }
    return true;
}

bool TJsonBrObject::ToObject(const TJsonData &documento, TqxListaObjetos *lista)
{
    if (!lista)
        return false;
    if (documento.Kind() == jtkObject)
        return true;   // a list has no properties for the entries
    if (documento.Kind() != jtkArray)
        return false;
    for (const TVariant &elemento : documento.Values()) {
        std::unique_ptr<TqxObjeto> item = lista->ClasseItem().Criar();
        if (!item)
            throw Exception(u"Cannot find method \"Create\" in the object"_s);
        // The item joins the list only after it is filled. An element that is itself an array
        // returns false here: the unfinished item is freed, but items added from earlier elements
        // stay in the list.
        if (!ToObject(elemento.ToDocumento(), item.get()))
            return false;
        lista->AddObjeto(std::move(item));
    }
    return true;
}

bool TJsonBrObject::ToObject(const TJsonData &documento, QStringList *textos)
{
    if (!textos)
        return false;
    if (documento.Kind() == jtkObject)
        return true;
    if (documento.Kind() != jtkArray)
        return false;
    // Cleared only once the document is known to be an array, so the other outcomes leave the
    // texts as they were.
    textos->clear();
    for (const TVariant &elemento : documento.Values())
        textos->append(elemento.ToString());
    return true;
}

bool TJsonBrObject::JsonToObject(TqxObjeto *objeto, const QString &json) const
{
    return objeto && ToObject(TJsonData(json), objeto);
}

bool TJsonBrObject::JsonToObject(TqxListaObjetos *lista, const QString &json) const
{
    return lista && ToObject(TJsonData(json), lista);
}

bool TJsonBrObject::JsonToObject(QStringList *textos, const QString &json) const
{
    return textos && ToObject(TJsonData(json), textos);
}

bool TJsonBrObject::PreencheListaNova(TqxListaObjetos &lista, const QString &json) const
{
    const TJsonData documento(json);
    // The kind is tested here because ToObject answers true for an object document and adds
    // nothing; the caller would then get an empty list where null is promised.
    return documento.Kind() == jtkArray && ToObject(documento, &lista);
}

QString TJsonBrObject::DynArrayStringToJson(const QStringList &valores)
{
    return ListaJson(valores, [](const QString &v) { return StringToJson(v); });
}

QString TJsonBrObject::DynArrayIntegerToJson(const QList<qint32> &valores)
{
    return ListaJson(valores, [](qint32 v) { return QString::number(v); });
}

QString TJsonBrObject::DynArrayDoubleToJson(const QList<double> &valores)
{
    return ListaJson(valores, [](double v) { return FloatToTexto(v); });
}

const TJsonBrObject &TJsonBr::Instancia()
{
    // C++ initialises a local static once even when threads arrive together. The object has no
    // fields, so sharing it needs no lock.
    static const TJsonBrObject instancia;
    return instancia;
}

QString TJsonBr::ObjectToJsonString(const TqxObjeto *objeto, bool storeClassName)
{
    return Instancia().ObjectToJson(objeto, storeClassName);
}

QString TJsonBr::ObjectListToJsonString(const TqxListaObjetos *lista, bool storeClassName)
{
    return Instancia().ObjectToJson(lista, storeClassName);
}

void TJsonBr::JsonToObject(const QString &json, TqxObjeto *objeto)
{
    // The result is dropped, so unreadable text goes unnoticed, but a value that cannot be stored
    // still raises through SetValue.
    Instancia().JsonToObject(objeto, json);
}

void TJsonBr::JsonToObject(const QString &json, TqxListaObjetos *lista)
{
    Instancia().JsonToObject(lista, json);
}
