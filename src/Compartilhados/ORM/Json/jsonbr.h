#pragma once

#include "Json/jsonbr.builders.h"
#include "qxReflexao.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Objects to JSON text and back, through the class descriptors (qxReflexao.h).
//
// Writing: an object is "{" + "key":value entries joined by "," (no blanks) + "}"; a list is
// "[" + items joined by ", " + "]"; a nil object or list is null. Keys come from GetJsonName.
// Dates are "yyyy-mm-dd hh:nn:ss" texts (null for 0), an empty Nullable is null.
//
// Reading never fails on bad JSON: text that is no object or array fills nothing. A key is
// matched to a property without case (FindProperty); keys without property are skipped. A
// value that cannot be stored raises Exception "Erro no SetValue() da propriedade [Nome]"
// CR LF + the reason; properties stored before it keep their new values.
class TJsonBrObject
{
public:
    // One cached property of a class.
    struct TPropMeta
    {
        const TqxPropriedade *Prop = nullptr;
        QString NomeJson;     // the key as a JSON string followed by ":"
        TTipoKind Kind = TTipoKind::Integer;
        bool Segredo = false;   // a password or token, kept out of JSON files
    };

    // The writable properties of the class in descriptor order, built once per class for the
    // whole process (thread-safe).
    static const std::vector<TPropMeta> &Propriedades(const TqxClasse &classe);

    // omitirSegredos leaves out the properties that hold a password or token, at every level.
    QString ObjectToJson(const TqxObjeto *objeto, bool storeClassName, bool omitirSegredos = false) const;
    QString ObjectToJson(const TqxListaObjetos *lista, bool storeClassName, bool omitirSegredos = false) const;
    QString ObjectToJson(const QStringList &textos) const;

    // False for a nil target and for text that is no object or array.
    bool JsonToObject(TqxObjeto *objeto, const QString &json) const;
    bool JsonToObject(TqxListaObjetos *lista, const QString &json) const;
    bool JsonToObject(QStringList *textos, const QString &json) const;

    // New items of the list's class, one per element of a JSON array; null when the text is no
    // array or an element does not fill its item.
    template<class T>
    std::unique_ptr<TObjectList<T>> JsonToObjectList(const QString &json) const
    {
        auto lista = std::make_unique<TObjectList<T>>();
        return PreencheListaNova(*lista, json) ? std::move(lista) : nullptr;
    }

    static QString DynArrayStringToJson(const QStringList &valores);
    static QString DynArrayIntegerToJson(const QList<qint32> &valores);
    static QString DynArrayDoubleToJson(const QList<double> &valores);

    // Filling from a document: an object document (or null) sets the properties of its keys;
    // an array document appends new items to a list (raising EJsonBrException for an element
    // that is no object or array) or replaces the texts of a text list. False for a nil target,
    // an array into a plain object and an undefined document.
    static bool ToObject(const TJsonData &documento, TqxObjeto *objeto);
    static bool ToObject(const TJsonData &documento, TqxListaObjetos *lista);
    static bool ToObject(const TJsonData &documento, QStringList *textos);

private:
    void EscreveObjeto(QString &saida, const TqxObjeto &objeto, bool storeClassName, bool omitirSegredos) const;
    void EscreveLista(QString &saida, const TqxListaObjetos &lista, bool storeClassName, bool omitirSegredos) const;
    void EscreveValor(QString &saida, const TqxObjeto &objeto, const TPropMeta &meta, bool storeClassName,
                      bool omitirSegredos) const;
    bool PreencheListaNova(TqxListaObjetos &lista, const QString &json) const;

    static TVariant GetValue(const TqxObjeto &objeto, const TqxPropriedade &p);
    static void SetValue(TqxObjeto &objeto, const TqxPropriedade &p, const TVariant &valor);
};

// The facade the system calls; every call goes to one shared TJsonBrObject.
class TJsonBr
{
public:
    static QString ObjectToJsonString(const TqxObjeto *objeto, bool storeClassName = false);
    // "[]" for an empty list, else "[" + each item's JSON joined by ", " + "]"; null for nil.
    static QString ObjectListToJsonString(const TqxListaObjetos *lista, bool storeClassName = false);
    // Fills the object; bad JSON changes nothing and reports nothing.
    static void JsonToObject(const QString &json, TqxObjeto *objeto);
    static void JsonToObject(const QString &json, TqxListaObjetos *lista);
    template<class T>
    static std::unique_ptr<TObjectList<T>> JsonToObjectList(const QString &json)
    {
        return Instancia().JsonToObjectList<T>(json);
    }

    static const TJsonBrObject &Instancia();
};

// A text property whose name says it holds a password or a token.
bool PropriedadeSecreta(const TqxPropriedade &p);
