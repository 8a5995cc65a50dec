#include "ROZaZEDo.Classes.h"

#include "TestSupport.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace {

TEST(DocumentoMDFe, NovoDocumentoTemValoresIniciais)
{
    const TMDFe mdfe;
    EXPECT_EQ(mdfe.infMDFe.Id, QString());
    EXPECT_EQ(mdfe.infMDFe.versao, 0.0);

    EXPECT_EQ(mdfe.Ide.modelo, QString());
    EXPECT_EQ(mdfe.Ide.tpAmb, TZORoTipoAmbiente::taProducao);
    EXPECT_EQ(mdfe.Ide.tpEmit, TTpEmitenteMDFe::teTransportadora);
    EXPECT_EQ(mdfe.Ide.tpTransp, TTransportadorMDFe::ttNenhum);
    EXPECT_EQ(mdfe.Ide.modal, TModalMDFe::moRodoviario);
    EXPECT_EQ(mdfe.Ide.tpEmis, TZORoTipoEmissao::teNormal);
    EXPECT_EQ(mdfe.Ide.procEmi, TZORoProcessoEmissao::peAplicativoContribuinte);
    EXPECT_EQ(mdfe.Ide.indCanalVerde, TIndicador::tiNao);
    EXPECT_EQ(mdfe.Ide.indCarregaPosterior, TIndicador::tiNao);
    EXPECT_TRUE(mdfe.Ide.dhEmi.IsZero());
    EXPECT_EQ(mdfe.Ide.nMDF, 0);

    EXPECT_EQ(mdfe.rodo.valePed.categCombVeic, TcategCombVeic::tcNenhum);
    EXPECT_EQ(mdfe.rodo.veicTracao.prop.tpProp, TtpProp::tpTACAgregado);
    EXPECT_EQ(mdfe.prodPred.tpCarga, TCarga::tcGranelSolido);
    EXPECT_EQ(mdfe.prodPred.infLocalCarrega.CEP, 0);
    EXPECT_EQ(mdfe.tot.cUnid, TUnidMed::uM3);
    EXPECT_EQ(mdfe.infRespTec.idCSRT, 0);
    EXPECT_EQ(mdfe.procMDFe.nProt, QString());
    EXPECT_EQ(mdfe.procMDFe.tpAmb, TZORoTipoAmbiente::taProducao);
    EXPECT_EQ(mdfe.procMDFe.cStat, 0);
    EXPECT_EQ(mdfe.signature.URI, QString());
}

TEST(DocumentoMDFe, NovoDocumentoTemTodasAsColecoesVazias)
{
    const TMDFe m;
    const int contagens[] = {
        m.Ide.infMunCarrega.Count(), m.Ide.infPercurso.Count(),
        m.rodo.infANTT.infCIOT.Count(), m.rodo.infANTT.infContratante.Count(),
        m.rodo.infANTT.valePed.disp.Count(), m.rodo.infANTT.infPag.Count(),
        m.rodo.veicTracao.condutor.Count(), m.rodo.veicReboque.Count(),
        m.rodo.valePed.disp.Count(), m.rodo.lacRodo.Count(),
        m.aquav.infTermCarreg.Count(), m.aquav.infTermDescarreg.Count(), m.aquav.infEmbComb.Count(),
        m.aquav.infUnidCargaVazia.Count(), m.aquav.infUnidTranspVazia.Count(),
        m.ferrov.vag.Count(), m.infDoc.infMunDescarga.Count(),
        m.seg.Count(), m.lacres.Count(), m.autXML.Count(),
    };
    for (const int n : contagens)
        EXPECT_EQ(n, 0);
}

TEST(DocumentoMDFe, NewCriaItemComSeusGruposEValoresIniciais)
{
    TMDFe m;
    TveicReboqueCollectionItem &reboque = m.rodo.veicReboque.New();
    EXPECT_EQ(reboque.prop.CNPJCPF, QString());
    reboque.prop.xNome = u"Dono"_s;
    EXPECT_EQ(m.rodo.veicReboque[0].prop.xNome, u"Dono"_s);

    TinfPagCollectionItem &pag = m.rodo.infANTT.infPag.New();
    EXPECT_EQ(pag.indAltoDesemp, TIndicador::tiNao);
    EXPECT_EQ(pag.indAntecipaAdiant, TIndicador::tiNao);
    EXPECT_EQ(pag.indPag, TIndPag::ipVista);
    EXPECT_EQ(pag.tpAntecip, TtpAntecip::taNenhum);
    EXPECT_EQ(pag.Comp.Count(), 0);
    EXPECT_EQ(pag.infPrazo.Count(), 0);
    EXPECT_EQ(pag.infBanc.PIX, QString());
    pag.Comp.New().tpComp = TComp::tcFrete;
    EXPECT_EQ(m.rodo.infANTT.infPag[0].Comp[0].tpComp, TComp::tcFrete);

    TinfMunDescargaCollectionItem &descarga = m.infDoc.infMunDescarga.New();
    TinfCTeCollectionItem &cte = descarga.infCTe.New();
    EXPECT_EQ(cte.infEntregaParcial.qtdTotal, 0.0);
    EXPECT_EQ(cte.infEntregaParcial.qtdParcial, 0.0);
    EXPECT_EQ(cte.indPrestacaoParcial, TIndicadorEx::tieNenhum);
    EXPECT_EQ(cte.infNFePrestParcial.Count(), 0);
    EXPECT_EQ(cte.peri.Count(), 0);

    TinfUnidTranspCollectionItem &unidade = cte.infUnidTransp.New();
    EXPECT_EQ(unidade.lacUnidTransp.Count(), 0);
    EXPECT_EQ(unidade.infUnidCarga.Count(), 0);
    EXPECT_EQ(unidade.infUnidCarga.New().lacUnidCarga.Count(), 0);
}

TEST(DocumentoMDFe, ValePedagioDoRodoEDaANTTSaoDistintos)
{
    TMDFe m;
    m.rodo.infANTT.valePed.disp.New().nCompra = u"123"_s;
    m.rodo.infANTT.valePed.categCombVeic = TcategCombVeic::tcVeicCom5Eixos;
    EXPECT_NE(&m.rodo.valePed, &m.rodo.infANTT.valePed);
    EXPECT_EQ(m.rodo.valePed.disp.Count(), 0);
    EXPECT_EQ(m.rodo.valePed.categCombVeic, TcategCombVeic::tcNenhum);
    EXPECT_EQ(m.rodo.infANTT.valePed.disp.Count(), 1);
}

TEST(DocumentoMDFe, TotaisFicamComoInformados)
{
    TMDFe m;
    m.tot.qCTe = 5;
    m.infDoc.infMunDescarga.New().infCTe.New();
    EXPECT_EQ(m.tot.qCTe, 5);
}

TEST(ColecaoDoMDFe, AcessoPorIndiceForaDosLimitesLanca)
{
    TlacresCollection lacres;
    EXPECT_THROW(lacres.GetItem(0), EArgumentOutOfRange);
    lacres.New().nLacre = u"A"_s;
    lacres.Add().nLacre = u"B"_s;
    EXPECT_EQ(lacres.Count(), 2);
    EXPECT_EQ(lacres.GetItem(lacres.Count() - 1).nLacre, u"B"_s);
    EXPECT_EQ(mensagemDe<EArgumentOutOfRange>([&] { lacres.GetItem(-1); }),
              u"Índice fora dos limites da lista: -1 (itens: 2)"_s);
    EXPECT_THROW(lacres.GetItem(lacres.Count()), EArgumentOutOfRange);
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
