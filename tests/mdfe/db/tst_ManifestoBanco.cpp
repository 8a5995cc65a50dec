/*
 * A road manifest is written to the test database and read back through the controllers, table by
 * table. The fixture connects, stores the manifest and keeps its generated keys in k; the tests
 * start from those keys and follow the links from row to row, such as insurance to insurer and
 * endorsement. Lists are checked for their size before their first item is used. The literal
 * values expected here are the same starting point the engine tests build documents from, so a
 * change to the stored manifest has to be matched in both places.
 */
#include "../../entities/db/BancoAtualizado.h"

#include "Controller.Cidade.h"
#include "Controller.Ciot.h"
#include "Controller.EmitenteDFe.h"
#include "Controller.Mdfe.h"
#include "Controller.MdfeAutXml.h"
#include "Controller.MdfeAverbacao.h"
#include "Controller.MdfeComp.h"
#include "Controller.MdfeCondutor.h"
#include "Controller.MdfeCondutorRel.h"
#include "Controller.MdfeConfiguracao.h"
#include "Controller.MdfeContratante.h"
#include "Controller.MdfeContratanteRel.h"
#include "Controller.MdfeCte.h"
#include "Controller.MdfeInfPag.h"
#include "Controller.MdfeInfPrazo.h"
#include "Controller.MdfeInstituicaoPagamento.h"
#include "Controller.MdfeMunCarrega.h"
#include "Controller.MdfeNfe.h"
#include "Controller.MdfePedagio.h"
#include "Controller.MdfeReboque.h"
#include "Controller.MdfeSeguradora.h"
#include "Controller.MdfeSeguro.h"
#include "Controller.MdfeUfPercurso.h"
#include "Controller.MdfeVeiculo.h"
#include "Controller.MdfeXml.h"
#include "Controller.ModeloSerie.h"
#include "Controller.Nfe.h"
#include "motor/uFuncoesDFE.h"

#include "ManifestoRodoviarioBanco.h"
#include "PkiTeste.h"

using namespace Qt::StringLiterals;

namespace {
class ManifestoBanco : public ConexaoPrincipalTeste
{
protected:
    // Runs before each test, so each one has its own stored manifest and its own keys.
    void SetUp() override
    {
        ConexaoPrincipalTeste::SetUp();
        // A skip or fatal failure inside the base SetUp only returns from that function. Without
        // this check the code would go on to connect and write with no usable database.
        if (IsSkipped() || HasFatalFailure())
            return;
        Conecta();
        k = GravaManifestoRodoviario(Db());
    }
    // Keys of the stored rows. They are generated by the database, so tests must take them from
    // here and not assume numbers.
    TManifestoGravado k;
};
} // namespace

// The fixture the engine starts from reads back through every controller it uses.
TEST_F(ManifestoBanco, CabecalhoEmitenteEConfiguracao)
{
    ASSERT_GT(k.codmdfe, 0);
    // Company 0 is the one the engine tests also use when they build TqxMDFe.
    const auto emitente = ControllerEmitenteDFe::Obter(0);
    ASSERT_TRUE(emitente);
    // The mask is removed before comparing, so the stored document may be written with or without
    // punctuation.
    EXPECT_EQ(RetirarMascaraCnpjCpf(emitente->Cnpjcpf), QString::fromUtf8(TPkiTeste::kCnpjCliente));
    EXPECT_EQ(emitente->Uf, u"SP"_s);
    EXPECT_EQ(emitente->Codigomunicipio, 3550308);

    const auto cfg = ControllerMdfeConfiguracao::Obter(0);
    ASSERT_TRUE(cfg);
    EXPECT_EQ(cfg->Ufambiente, u"SP"_s);
    // Checks the conversion as well as the raw text below, because the engine depends on the
    // converter recognising exactly what is stored.
    EXPECT_EQ(ConverterTipoAmbiente(cfg->Tipoambiente), taHomologacao);
    EXPECT_EQ(cfg->Tipoambiente, u"Homologação"_s);
    EXPECT_EQ(cfg->Versaodocumento, u"3.00"_s);

    const auto m = ControllerMdfe::Obter(k.codmdfe);
    EXPECT_EQ(m->Codmdfe, k.codmdfe);
    EXPECT_EQ(m->Numerodfe, 1);
    EXPECT_EQ(m->Codveiculomdfe, k.codveiculo);
    EXPECT_EQ(m->Modalidade, u"Rodoviário"_s);
    EXPECT_EQ(ConverterUnidadeMedida(m->Undpesobruto), uKG);
    // Month, day, hour, minute and second are all different numbers, so two swapped fields would
    // show up.
    EXPECT_EQ(m->Datahoraemissao, TDateTime::Encode(2024, 3, 5, 14, 7, 9));
    EXPECT_EQ(ControllerModeloSerie::Obter(m->Codmodeloserie)->Modelo, u"58"_s);
    EXPECT_EQ(ControllerMdfeXml::Obter(k.codmdfe)->Status, u"Digitado"_s);
}

TEST_F(ManifestoBanco, VeiculosCondutorELocais)
{
    const auto tracao = ControllerMdfeVeiculo::Obter(k.codveiculo);
    EXPECT_EQ(tracao->Placa, u"ABC1D23"_s);
    EXPECT_EQ(ConverterTipoRodado(tracao->Tiporodado), trCavaloMecanico);
    const auto reboques = ControllerMdfeReboque::Listar(k.codmdfe);
    // A fatal check, since the next line indexes the list; the same pattern guards the other
    // lists.
    ASSERT_EQ(reboques->Count(), 1);
    // The trailer row holds only a link; body and owner type are read from the vehicle it points
    // to.
    const auto reboque = ControllerMdfeVeiculo::Obter((*reboques)[0]->Codveiculomdfe);
    EXPECT_EQ(ConverterTipoCarroceria(reboque->Tipocarroceria), tcFechada);
    EXPECT_EQ(ConverterTipoProprietario(reboque->Tipoproprietario), tpOutros);

    const auto condutores = ControllerMdfeCondutorRel::Listar(k.codmdfe);
    ASSERT_EQ(condutores->Count(), 1);
    EXPECT_EQ(ControllerMdfeCondutor::Obter((*condutores)[0]->Codcondutor)->Nomecondutor, u"JOSE DA SILVA"_s);

    const auto carrega = ControllerMdfeMunCarrega::Listar(k.codmdfe);
    ASSERT_EQ(carrega->Count(), 1);
    // The loading row refers to a city by internal key, and the seven-digit municipality code
    // comes from the city itself.
    EXPECT_EQ(ControllerCidade::Obter((*carrega)[0]->Codcidade)->Codigomunicipio, 3550308);
    const auto percurso = ControllerMdfeUfPercurso::Listar(k.codmdfe);
    ASSERT_EQ(percurso->Count(), 1);
    EXPECT_EQ((*percurso)[0]->Uf, u"MG"_s);
}

TEST_F(ManifestoBanco, DocumentosSeguroPedagioEPagamento)
{
    // Documents are listed by discharge city, so the city key has to be the one the NF-e and the
    // CT-e were stored with.
    const auto nfes = ControllerMdfeNfe::ListarPorCidade(k.codmdfe, k.codcidadeDescarga);
    ASSERT_EQ(nfes->Count(), 1);
    EXPECT_EQ((*nfes)[0]->Chaveacesso.size(), 44);
    // The sale's NF-e and the manifest's NF-e row must carry the same 44-character access key.
    EXPECT_EQ(ControllerNfe::Obter(k.codvenda)->Idnfe, (*nfes)[0]->Chaveacesso);
    EXPECT_EQ(ControllerMdfeCte::ListarPorCidade(k.codmdfe, k.codcidadeDescarga)->Count(), 1);
    EXPECT_EQ(ControllerMdfeAutXml::Listar(k.codmdfe)->Count(), 1);

    const auto contratantes = ControllerMdfeContratanteRel::Listar(k.codmdfe);
    ASSERT_EQ(contratantes->Count(), 1);
    EXPECT_EQ(ControllerMdfeContratante::Obter((*contratantes)[0]->Codcontratante)->Cnpjcpf, u"11222333000181"_s);

    const auto seguros = ControllerMdfeSeguro::Listar(k.codmdfe);
    ASSERT_EQ(seguros->Count(), 1);
    EXPECT_EQ((*seguros)[0]->Numeroapolice, u"APOLICE-123"_s);
    EXPECT_EQ(ControllerMdfeSeguradora::Obter((*seguros)[0]->Codseguradora)->Razaosocialnome, u"SEGURADORA EXEMPLO"_s);
    // Endorsements hang from the insurance row, not from the manifest, so its key is needed first.
    const auto averbacoes = ControllerMdfeAverbacao::ListarPorSeguro((*seguros)[0]->Codseguromdfe);
    ASSERT_EQ(averbacoes->Count(), 1);
    EXPECT_EQ((*averbacoes)[0]->Numeroaverbacao, u"AVERB-0001"_s);

    const auto pedagios = ControllerMdfePedagio::Listar(k.codmdfe);
    ASSERT_EQ(pedagios->Count(), 1);
    EXPECT_DOUBLE_EQ((*pedagios)[0]->Valorvalepedagio, 85.40);

    const auto pagamentos = ControllerMdfeInfPag::Listar(k.codmdfe);
    ASSERT_EQ(pagamentos->Count(), 1);
    // A reference to the listed item; pagamentos stays in scope for as long as it is used.
    const TMdfeInfPag &pag = *(*pagamentos)[0];
    // The amounts fit together: an advance of 1000 plus the single instalment of 2000 checked
    // below makes 3000.
    EXPECT_DOUBLE_EQ(pag.Valortotal, 3000);
    EXPECT_DOUBLE_EQ(pag.Vadiant, 1000);
    // The institution is an optional field, and Value() relies on the fixture having filled it.
    // The engine tests set it to NULL to reach the payment's own bank data.
    EXPECT_EQ(ControllerMdfeInstituicaoPagamento::Obter(pag.Codinstituicaopagamento.Value())->Codbanco, u"001"_s);
    EXPECT_EQ(ControllerMdfeComp::ListarPorInfPag(pag.Codmdfe_infpag)->Count(), 1);
    const auto prazos = ControllerMdfeInfPrazo::ListarPorInfPag(pag.Codmdfe_infpag);
    ASSERT_EQ(prazos->Count(), 1);
    EXPECT_DOUBLE_EQ((*prazos)[0]->Vparcela, 2000);

    // The lookup needs the document type as well as its key. The number is the one the engine
    // tests expect in the document.
    const auto ciot = ControllerCiot::ObterAtualPorDocumento(u"MDFe"_s, k.codmdfe);
    ASSERT_TRUE(ciot);
    EXPECT_EQ(ciot->Numero_ciot, u"123456789012"_s);
}
