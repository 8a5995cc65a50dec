/*
 * Answers questions about one laid-out page by going over its items: which ones carry a name, and
 * what its texts say in reading order.
 */
#include "report/ListaExibicao.h"

#include "report/TextoRicoRelatorio.h"

#include <algorithm>

// The pointers lead into this page's own itens, so they hold only until that vector changes or
// goes away.
std::vector<const TItemExibicao *> TPaginaExibicao::Itens(const QString &nome) const
{
    std::vector<const TItemExibicao *> achados;
    for (const TItemExibicao &item : itens)
        if (item.nome.compare(nome, Qt::CaseInsensitive) == 0)
            achados.push_back(&item);
    return achados;
}

QStringList TPaginaExibicao::Textos() const
{
    // Pointers are sorted, not items, so the page keeps its drawing order.
    std::vector<const TItemExibicao *> textos;
    for (const TItemExibicao &item : itens)
        if ((item.tipo == TTipoControle::Texto || item.tipo == TTipoControle::Memo
             || item.tipo == TTipoControle::TextoSistema)
            && !item.texto.isEmpty())
            textos.push_back(&item);
    std::stable_sort(textos.begin(), textos.end(), [](const TItemExibicao *a, const TItemExibicao *b) {
        if (qAbs(a->ret.top() - b->ret.top()) > 0.5)
            return a->ret.top() < b->ret.top();
        return a->ret.left() < b->ret.left();
    });
    QStringList resultado;
    for (const TItemExibicao *item : textos)
        resultado << (item->html ? TextoSimplesHtmlRelatorio(item->texto) : item->texto);
    return resultado;
}
