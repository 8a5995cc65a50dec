#pragma once

// The tree a report's rich text is read into before it is judged and written back (internal to
// the rich-text judge).

#include <QList>
#include <QString>
#include <QStringView>

#include <utility>
#include <vector>

enum class TPapelHtml {
    Outro,
    Tabela,
    Grupo,   // thead, tbody, tfoot
    Linha,
    Celula,
    Legenda,
    Paragrafo,
    Item,
    Definicao,   // dd
    Termo,       // dt
    ListaDefinicoes,
    Corpo,
    Cabeca,
    Oculto,   // script, title, link: printed nothing
    Estilo,
    Vazio,    // br, hr, img, meta: no content
};

enum class TTipoNoHtml { Raiz, Elemento, Texto, Comentario };

struct TNoHtml
{
    TTipoNoHtml tipo = TTipoNoHtml::Elemento;
    TPapelHtml papel = TPapelHtml::Outro;
    bool bloco = false;
    QString nome;
    QString texto;
    QList<std::pair<QString, QString>> atributos;
    int colspan = 1;
    int rowspan = 1;
    std::vector<int> filhos;
};

// Whether the reader takes an element of that (lower-case) name as a block.
bool BlocoHtmlRelatorio(const QString &nome);

// Reads the HTML once, in linear time, into the tree the layout's reader builds from it: the root
// first, each node's children in order.
std::vector<TNoHtml> LeHtmlRelatorio(QStringView html);
