#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <span>

// What the official MDF-e 3.00 schemas allow at each element and attribute of a manifest,
// taken from the schemas by scripts/gerar-regras-esquema-mdfe.py.
//
// Paths start at the manifest ("MDFe/infMDFe/ide/cUF"), the protocol ("protMDFe/infProt/nProt")
// or the modal group inside infModal ("rodo/veicTracao/placa"); attributes end in "/@name".
struct TRegraEsquemaMDFe
{
    const char16_t *caminho;
    bool grupo;              // an element with children
    int minOcorrencias;
    int maxOcorrencias;      // -1: unbounded
    int minTamanho;          // -1: no limit
    int maxTamanho;          // -1: no limit
    bool decimal;            // an xs:decimal value
    bool colapsaBrancos;     // blanks are collapsed before the value is checked
    bool conferido;          // false for values the schema does not constrain here (Base64)
    const char16_t *padroes[3];   // each must match the whole value; empty ones are skipped
    const char16_t *enumeracao;   // the allowed values joined by "|"; empty: any
    const char16_t *obrigatorios; // sets of names joined by ";", names of one set by "|"
    const char16_t *ordem;        // the children's order: a pattern over "<name>" tokens; empty: none
    const char16_t *descricao;
};

// The rule of the path; nullptr when the schemas have none there.
const TRegraEsquemaMDFe *RegraEsquemaMDFe(const QString &caminho);
// The rule of the child element (or, as "@name", attribute) of the rule's place, named in
// UTF-8; with no rule, of a path's first step ("MDFe", "rodo"). nullptr when there is none.
const TRegraEsquemaMDFe *RegraFilhaEsquemaMDFe(const TRegraEsquemaMDFe *pai, QByteArrayView nome);

// Empty when the schema allows the value at the rule's place; otherwise the alert message
// ("Conteúdo inválido", or a size message), without the value.
QString ConferirValorEsquemaMDFe(const TRegraEsquemaMDFe &regra, const QString &valor);

// The child names a group requires, one set per entry: a set is met by any of its names.
const QList<QStringList> &FilhosObrigatoriosMDFe(const TRegraEsquemaMDFe &regra);

// The position of the first of the group's children (element names, in document order) that
// stands where the schema does not allow it: out of order, or in a second branch of a choice.
// -1 when the order is right. Counts and missing children are not looked at here.
qsizetype ForaDeOrdemEsquemaMDFe(const TRegraEsquemaMDFe &regra, const QStringList &filhos);
// The same for names in UTF-8.
qsizetype ForaDeOrdemEsquemaMDFe(const TRegraEsquemaMDFe &regra, std::span<const QByteArrayView> filhos);
// The same sets as FilhosObrigatoriosMDFe, the names in UTF-8.
const QList<QList<QByteArray>> &FilhosObrigatoriosUtf8MDFe(const TRegraEsquemaMDFe &regra);
