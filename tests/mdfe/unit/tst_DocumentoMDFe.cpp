/*
 * Exercises the manifest's object tree and its collections in memory, with no XML involved. The
 * first tests show that filling one branch leaves a like-named branch and the totals alone. The
 * others use the seal collection to pin index checks, replacement and clearing, then build and
 * destroy a deep tree.
 */
#include "documento/ROZaZEDo.Classes.h"

#include "TestSupport.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace {

TEST(DocumentoMDFe, ValePedagioDoRodoEDaANTTSaoDistintos)
{
    TMDFe m;
    m.rodo.infANTT.valePed.disp.New().nCompra = u"123"_s;
    m.rodo.infANTT.valePed.categCombVeic = TcategCombVeic::tcVeicCom5Eixos;
    // Two members named valePed sit at different levels; filling the one under infANTT must leave
    // the other at its defaults.
    EXPECT_NE(&m.rodo.valePed, &m.rodo.infANTT.valePed);
    EXPECT_EQ(m.rodo.valePed.disp.Count(), 0);
    EXPECT_EQ(m.rodo.valePed.categCombVeic, TcategCombVeic::tcNenhum);
    EXPECT_EQ(m.rodo.infANTT.valePed.disp.Count(), 1);
}

TEST(DocumentoMDFe, TotaisFicamComoInformados)
{
    TMDFe m;
    m.tot.qCTe = 5;
    // Adding a CT-e to the tree does not recount anything, so qCTe keeps the 5 typed in, even
    // though the tree holds one.
    m.infDoc.infMunDescarga.New().infCTe.New();
    EXPECT_EQ(m.tot.qCTe, 5);
}

TEST(ColecaoDoMDFe, AcessoPorIndiceForaDosLimitesLanca)
{
    TlacresCollection lacres;
    // Valid indexes run from 0 to Count() - 1, so an empty list has none. Both New and Add append.
    EXPECT_THROW(lacres.GetItem(0), EArgumentOutOfRange);
    lacres.New().nLacre = u"A"_s;
    lacres.Add().nLacre = u"B"_s;
    EXPECT_EQ(lacres.Count(), 2);
    EXPECT_EQ(lacres.GetItem(lacres.Count() - 1).nLacre, u"B"_s);
    EXPECT_EQ(mensagemDe<EArgumentOutOfRange>([&] { lacres.GetItem(-1); }),
              u"Índice fora dos limites da lista: -1 (itens: 2)"_s);
    EXPECT_THROW(lacres.GetItem(lacres.Count()), EArgumentOutOfRange);
    // Index 2 equals the count, so SetItem cannot be used to append, and the refused call leaves
    // the list as it was.
    EXPECT_THROW(lacres.SetItem(2, std::make_unique<TlacresCollectionItem>()), EArgumentOutOfRange);
    EXPECT_EQ(lacres.Count(), 2);
}

TEST(ColecaoDoMDFe, SetItemSubstituiEClearEsvazia)
{
    TlacresCollection lacres;
    lacres.New().nLacre = u"A"_s;
    lacres.New().nLacre = u"B"_s;
    auto novo = std::make_unique<TlacresCollectionItem>();
    novo->nLacre = u"C"_s;
    // The collection takes ownership, so novo is null afterwards. The new item takes the old one's
    // position, giving C then B.
    lacres.SetItem(0, std::move(novo));
    QStringList numeros;
    for (const auto &lacre : lacres)
        numeros << lacre.nLacre;
    EXPECT_EQ(numeros, (QStringList{u"C"_s, u"B"_s}));
    lacres.Clear();
    EXPECT_EQ(lacres.Count(), 0);
}

// Run under the leak checker: every item of a deep tree goes with its document.
TEST(ColecaoDoMDFe, DestruirDocumentoLiberaArvoreInteira)
{
    auto m = std::make_unique<TMDFe>();
    // Each pass grows its own branch at several depths, so a level that failed to free its items
    // would show up as a leak.
    for (int i = 0; i < 3; ++i) {
        auto &descarga = m->infDoc.infMunDescarga.New();
        auto &cte = descarga.infCTe.New();
        auto &unidade = cte.infUnidTransp.New();
        unidade.lacUnidTransp.New().nLacre = u"L%1"_s.arg(i);
        unidade.infUnidCarga.New().lacUnidCarga.New();
        cte.peri.New();
        descarga.infNFe.New().infUnidTransp.New();
        descarga.infMDFeTransp.New().peri.New();
        m->seg.New().aver.New();
    }
    EXPECT_EQ(m->infDoc.infMunDescarga[2].infCTe[0].infUnidTransp[0].lacUnidTransp[0].nLacre, u"L2"_s);
    m.reset();
}

} // namespace
