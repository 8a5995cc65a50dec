/*
 * Turns stored Portuguese texts into the enumeration values of the MDF-e document, and strips the
 * punctuation from CNPJ and CPF numbers. Each conversion pairs one constant table with one
 * fallback value and leaves the search to a shared template, so accepting a new text means adding
 * a table row. Nothing here keeps state or reports an unknown text: the caller just receives the
 * fallback.
 */
#include "motor/uFuncoesDFE.h"

#include <QStringView>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The view points at a string literal, which lives as long as the program, so the tables can be
// constexpr and need no allocation.
template<typename E>
using Par = std::pair<QStringView, E>;

// Searches in table order, and the first equal text wins. E is deduced from both the table and the
// fallback, so a fallback from another enumeration does not compile.
template<typename E, std::size_t N>
E Procura(const QString &texto, const Par<E> (&tabela)[N], E seNaoAchar)
{
    for (const auto &[nome, valor] : tabela)
        if (texto == nome)
            return valor;
    return seNaoAchar;
}

constexpr Par<TTipoCarroceria> kCarroceria[] = {{u"Não Aplicável", tcNaoAplicavel},
                                                {u"Aberta", tcAberta},
                                                {u"Fechada/Baú", tcFechada},
                                                {u"Granelera", tcGraneleira},
                                                {u"Porta-Contêiner", tcPortaContainer},
                                                {u"Sider", tcSider}};

// Several texts may lead to one value: "FSDA" and "Contingência FSDA" both give teFSDA, so the
// table cannot be read backwards to recover the stored text.
constexpr Par<TZORoTipoEmissao> kEmissao[] = {{u"Normal", teNormal},
                                              {u"Contingência", teContingencia},
                                              {u"SCAN", teSCAN},
                                              {u"DPEC", teDPEC},
                                              {u"FSDA", teFSDA},
                                              {u"Contingência FSDA", teFSDA},
                                              {u"SVCAN", teSVCAN},
                                              {u"SVCRS", teSVCRS},
                                              {u"Autorização pela SVC-RS", teSVCRS},
                                              {u"SVCSP", teSVCSP},
                                              {u"Autorização pela SVC-SP", teSVCSP},
                                              {u"OffLine", teOffLine}};

constexpr Par<TTipoRodado> kRodado[] = {{u"Não Aplicável", trNaoAplicavel},
                                        {u"Truck", trTruck},
                                        {u"Toco", trToco},
                                        {u"Cavalo Mecânico", trCavaloMecanico},
                                        {u"VAN", trVAN},
                                        {u"Utilitário", trUtilitario},
                                        {u"Outros", trOutros}};

constexpr Par<TtpProp> kProprietario[] = {
    {u"TAC Agregado", tpTACAgregado}, {u"TAC Independente", tpTACIndependente}, {u"Outros", tpOutros}};

constexpr Par<TUnidMed> kUnidade[] = {{u"M3", uM3},           {u"KG", uKG},         {u"TON", uTON},
                                      {u"UNIDADE", uUNIDADE}, {u"LITROS", uLITROS}, {u"MMBTU", uMMBTU}};

constexpr Par<TZORoTipoAmbiente> kAmbiente[] = {{u"Produção", taProducao}, {u"Homologação", taHomologacao}};

} // namespace

TTipoCarroceria ConverterTipoCarroceria(const QString &texto)
{
    return Procura(texto, kCarroceria, tcNaoAplicavel);
}

TZORoTipoEmissao ConverterTipoEmissao(const QString &texto)
{
    return Procura(texto, kEmissao, teNormal);
}

TTipoRodado ConverterTipoRodado(const QString &texto)
{
    return Procura(texto, kRodado, trNaoAplicavel);
}

TtpProp ConverterTipoProprietario(const QString &texto)
{
    return Procura(texto, kProprietario, tpOutros);
}

TUnidMed ConverterUnidadeMedida(const QString &texto)
{
    // "TON" gives uTON, but "ton" matches no row and gives uKG, the same result as a real "KG".
    return Procura(texto, kUnidade, uKG);
}

TZORoTipoAmbiente ConverterTipoAmbiente(const QString &texto)
{
    // Only the exact text "Produção" selects production; "produção" already falls back to
    // taHomologacao.
    return Procura(texto, kAmbiente, taHomologacao);
}

QString RetirarMascaraCnpjCpf(const QString &texto)
{
    // remove() edits in place, so the work is done on a copy: "123.456.789-00" becomes
    // "12345678900".
    QString r = texto;
    r.remove(u'.');
    r.remove(u'-');
    r.remove(u'/');
    return r;
}
