/*
 * Loads the municipality table from CSV and answers lookups by code and by name. DeCsv checks each
 * line and fills three containers: the rows, their normalised names at the same indexes, and a
 * hash from code to index. Padrao runs it once over the built-in resource. Name searches normalise
 * the text given in the same way as the stored names, then scan the rows of one state.
 */
#include "TabelaMunicipios.h"

#include "Exception.h"
#include "FiltroTexto.h"

#include <QFile>

using namespace Qt::StringLiterals;

// Resources of a static library are registered by hand, outside any namespace.
static void IniciaRecursoMunicipios()
{
    Q_INIT_RESOURCE(municipios);
}

namespace {
const QString kRecurso = u":/municipios/municipios.csv"_s;

QString Normaliza(const QString &nome)
{
    // simplified also reduces inner runs of blanks to one, so "são  paulo" and "São Paulo" compare
    // equal.
    return RemoverAcentos(nome).simplified().toUpper();
}
} // namespace

TTabelaMunicipios TTabelaMunicipios::DeCsv(const QByteArray &csv)
{
    TTabelaMunicipios tabela;
    const QString texto = QString::fromUtf8(csv.startsWith("\xEF\xBB\xBF") ? csv.mid(3) : csv);
    const QStringList linhas = texto.split(u'\n');
    // split gives at least one entry even for empty input, so an empty file fails here on the
    // header. trimmed also drops the "\r" of Windows line ends.
    if (linhas.isEmpty() || linhas.first().trimmed() != u"codigo;nome;uf"_s)
        throw Exception(u"Tabela de municípios sem o cabeçalho \"codigo;nome;uf\"."_s);
    for (qsizetype i = 1; i < linhas.size(); ++i) {
        const QString linha = linhas.at(i).trimmed();
        if (linha.isEmpty())
            continue;
        const QStringList campos = linha.split(u';');
        bool ok = false;
        const int codigo = campos.value(0).toInt(&ok);
        if (campos.size() != 3 || !ok || campos.at(0).size() != 7 || campos.at(1).trimmed().isEmpty()
            || campos.at(2).trimmed().size() != 2)
            throw Exception(u"Tabela de municípios: linha %1 inválida: %2"_s.arg(i + 1).arg(linha));
        // The size before the append is the index the new row will get. A repeated code keeps both
        // rows in the lists, but the hash points at the later one.
        tabela.m_porCodigo.insert(codigo, tabela.m_municipios.size());
        tabela.m_municipios.append({codigo, campos.at(1).trimmed(), campos.at(2).trimmed().toUpper()});
        tabela.m_chaves.append(Normaliza(campos.at(1)));
    }
    return tabela;
}

const TTabelaMunicipios &TTabelaMunicipios::Padrao()
{
    // Built once, even with several threads calling. If the lambda throws, nothing is stored and
    // the next call tries again.
    static const TTabelaMunicipios tabela = [] {
        IniciaRecursoMunicipios();
        QFile arquivo(kRecurso);
        if (!arquivo.open(QIODevice::ReadOnly))
            throw Exception(u"Tabela de municípios não encontrada nos recursos do programa."_s);
        return DeCsv(arquivo.readAll());
    }();
    return tabela;
}

std::optional<TMunicipio> TTabelaMunicipios::PorCodigo(int codigo) const
{
    const auto it = m_porCodigo.constFind(codigo);
    if (it == m_porCodigo.cend())
        return std::nullopt;
    return m_municipios.at(*it);
}

std::optional<TMunicipio> TTabelaMunicipios::PorNome(const QString &nome, const QString &uf) const
{
    const QString chave = Normaliza(nome);
    const QString estado = uf.trimmed().toUpper();
    // An empty key is the beginning of any name and would return the state's first row.
    if (chave.isEmpty())
        return std::nullopt;
    // The first partial hits are only remembered, because an equal name may come later. With rows
    // "Nova Bela", "Bela Vista", "Bela", the text "bela" gives the third; without that row the
    // second, and without both the first.
    std::optional<qsizetype> comeca;
    std::optional<qsizetype> contem;
    for (qsizetype i = 0; i < m_municipios.size(); ++i) {
        if (m_municipios.at(i).uf != estado)
            continue;
        const QString &atual = m_chaves.at(i);
        if (atual == chave)
            return m_municipios.at(i);
        if (!comeca && atual.startsWith(chave))
            comeca = i;
        if (!contem && atual.contains(chave))
            contem = i;
    }
    if (comeca)
        return m_municipios.at(*comeca);
    if (contem)
        return m_municipios.at(*contem);
    return std::nullopt;
}

// Unlike PorNome, an empty text matches here and lists the whole state.
QList<TMunicipio> TTabelaMunicipios::Buscar(const QString &nome, const QString &uf) const
{
    const QString chave = Normaliza(nome);
    const QString estado = uf.trimmed().toUpper();
    QList<TMunicipio> achados;
    for (qsizetype i = 0; i < m_municipios.size(); ++i)
        if (m_municipios.at(i).uf == estado && m_chaves.at(i).contains(chave))
            achados.append(m_municipios.at(i));
    return achados;
}
