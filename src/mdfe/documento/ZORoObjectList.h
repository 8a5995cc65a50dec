#pragma once

#include "Exception.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

// Raised by an indexed access outside 0 .. Count() - 1.
class EArgumentOutOfRange : public Exception
{
public:
    using Exception::Exception;
};

// Ordered list that owns its items: New() creates one at the end, Clear() and the list's
// destruction destroy them. Items are never shared between lists.
template<typename T>
class TZORoObjectList
{
public:
    TZORoObjectList() = default;
    TZORoObjectList(const TZORoObjectList &) = delete;
    TZORoObjectList &operator=(const TZORoObjectList &) = delete;

    // The new item, with its own groups and collections present and empty; owned by the list.
    T &New()
    {
        m_itens.push_back(std::make_unique<T>());
        return *m_itens.back();
    }
    T &Add() { return New(); }

    // Throws EArgumentOutOfRange for an index outside the list.
    T &GetItem(int indice) { return *m_itens[Confere(indice)]; }
    const T &GetItem(int indice) const { return *m_itens[Confere(indice)]; }
    T &operator[](int indice) { return GetItem(indice); }
    const T &operator[](int indice) const { return GetItem(indice); }

    // Puts the item at the index and destroys the one it replaces; a null item changes nothing.
    void SetItem(int indice, std::unique_ptr<T> item)
    {
        const std::size_t i = Confere(indice);
        if (item)
            m_itens[i] = std::move(item);
    }

    int Count() const { return static_cast<int>(m_itens.size()); }
    bool IsEmpty() const { return m_itens.empty(); }
    void Clear() { m_itens.clear(); }

    // Range-for over the items themselves.
    template<typename Base, typename Item>
    class Iterador
    {
    public:
        explicit Iterador(Base it) : m_it(it) {}
        Item &operator*() const { return **m_it; }
        Item *operator->() const { return m_it->get(); }
        Iterador &operator++() { ++m_it; return *this; }
        bool operator==(const Iterador &o) const { return m_it == o.m_it; }
        bool operator!=(const Iterador &o) const { return m_it != o.m_it; }

    private:
        Base m_it;
    };
    using iterator = Iterador<typename std::vector<std::unique_ptr<T>>::iterator, T>;
    using const_iterator = Iterador<typename std::vector<std::unique_ptr<T>>::const_iterator, const T>;

    iterator begin() { return iterator(m_itens.begin()); }
    iterator end() { return iterator(m_itens.end()); }
    const_iterator begin() const { return const_iterator(m_itens.begin()); }
    const_iterator end() const { return const_iterator(m_itens.end()); }

private:
    std::size_t Confere(int indice) const
    {
        if (indice < 0 || indice >= Count()) {
            throw EArgumentOutOfRange(
                QStringLiteral("Índice fora dos limites da lista: %1 (itens: %2)").arg(indice).arg(Count()));
        }
        return static_cast<std::size_t>(indice);
    }

    std::vector<std::unique_ptr<T>> m_itens;
};
