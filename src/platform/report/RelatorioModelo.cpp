/*
 * Builds the report model and answers lookups on it. Bands, and the controls in each band, sit in
 * vectors in the order they were added, and a search returns a pointer to the first match. Adding
 * another band or control can move the elements, so pointers and references taken earlier must not
 * be used after that.
 */
#include "report/RelatorioModelo.h"

TControle *TBanda::Controle(const QString &nomeControle)
{
    for (TControle &c : controles)
        if (c.nome.compare(nomeControle, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

TControle &TBanda::Adiciona(TControle controle)
{
    controles.push_back(std::move(controle));
    return controles.back();
}

TBanda &TRelatorio::AdicionaBanda(TTipoBanda tipo, const QString &nome, double altura)
{
    TBanda banda;
    banda.tipo = tipo;
    banda.nome = nome;
    banda.altura = altura;
    m_bandas.push_back(std::move(banda));
    return m_bandas.back();
}

TBanda *TRelatorio::Banda(TTipoBanda tipo)
{
    for (TBanda &b : m_bandas)
        if (b.tipo == tipo)
            return &b;
    return nullptr;
}

const TBanda *TRelatorio::Banda(TTipoBanda tipo) const
{
    for (const TBanda &b : m_bandas)
        if (b.tipo == tipo)
            return &b;
    return nullptr;
}

TBanda *TRelatorio::Banda(const QString &nome)
{
    for (TBanda &b : m_bandas)
        if (b.nome.compare(nome, Qt::CaseInsensitive) == 0)
            return &b;
    return nullptr;
}

TControle *TRelatorio::Controle(const QString &nome)
{
    for (TBanda &b : m_bandas)
        if (TControle *c = b.Controle(nome))
            return c;
    return nullptr;
}

void TRelatorio::DefineCaixa(const QString &nome, bool marcada)
{
    caixas[nome.toUpper()] = marcada;
}

// A box that was never defined reads as unmarked. Both methods upper-case the name, so case makes
// no difference.
bool TRelatorio::CaixaMarcada(const QString &nome) const
{
    const auto it = caixas.find(nome.toUpper());
    return it != caixas.end() && it->second;
}

IFonteDados *TRelatorio::Fonte(const QString &nome) const
{
    // The report's own data is tested first and hides an entry of the same name in fontes.
    if (nome.isEmpty() || nome.compare(nomeDados, Qt::CaseInsensitive) == 0)
        return dados.get();
    for (const auto &[chave, fonte] : fontes)
        if (chave.compare(nome, Qt::CaseInsensitive) == 0)
            return fonte.get();
    return nullptr;
}

QSizeF TRelatorio::TamanhoPagina() const
{
    const QSizeF a4(210 * UnidadesPorMm, 297 * UnidadesPorMm);
    return paisagem ? a4.transposed() : a4;
}

QRectF TRelatorio::AreaUtil() const
{
    const QSizeF t = TamanhoPagina();
    const QMarginsF m = margensMm * UnidadesPorMm;
    // Upright A4 is about 793.7 by 1122.5 units; margins of 5 mm take 18.9 from each side and
    // leave about 755.9 by 1084.7.
    return QRectF(m.left(), m.top(), t.width() - m.left() - m.right(), t.height() - m.top() - m.bottom());
}
