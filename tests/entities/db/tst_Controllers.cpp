/*
 * Saves entities through the controllers into a real PostgreSQL database and reads them back,
 * comparing the objects and also looking at the stored columns with plain SQL. The Controllers
 * fixture connects once its base is ready and supplies NovoManifesto, whose key the child rows and
 * CIOT rows hang on. Gravar writes the generated key back into the entity, and the later reads use
 * it. A parameterised fixture on top of it checks which CIOT row is chosen when a document has
 * several.
 */
#include "BancoAtualizado.h"

#include "Controller.ApoliceSeguro.h"
#include "Controller.Ciot.h"
#include "Controller.Cidade.h"
#include "Controller.Configuracao2.h"
#include "Controller.EmitenteDFe.h"
#include "Controller.Mdfe.h"
#include "Controller.MdfeCondutor.h"
#include "Controller.MdfeCondutorRel.h"
#include "Controller.MdfeConfiguracao.h"
#include "Controller.MdfeNfe.h"
#include "Controller.MdfeSeguro.h"
#include "Controller.MdfeXml.h"
#include "Controller.ModeloSerie.h"
#include "Controller.Nfe.h"
#include "Controller.TagPedagio.h"
#include "qxRTTIHelper.h"
#include "uControllerBase.h"

#include "RespondedorTeste.h"

using namespace Qt::StringLiterals;

namespace {

// Every mapped value of two entities of one class, as text, property by property.
QStringList Valores(const TqxObjeto &entidade)
{
    // The list follows the order of Propriedades, so two entities of one class line up index by
    // index and a mismatch names the property.
    QStringList valores;
    for (const TqxPropriedade *p : entidade.Classe().Propriedades())
        valores << p->Name() + u'=' + p->GetValue(entidade).ToString();
    return valores;
}

class Controllers : public ConexaoPrincipalTeste
{
protected:
    void SetUp() override
    {
        ConexaoPrincipalTeste::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be tested here before connecting.
        if (!IsSkipped() && !HasFatalFailure())
            Conecta();
    }

    // The key is looked up by model number because the database assigns it; without such a row the
    // result would be 0.
    int ModeloSerie58() { return Valor(u"SELECT codmodeloserie FROM modeloserie WHERE modelo = '58'"_s).toInt(); }
    int NovoManifesto()
    {
        TMdfe m;
        m.Codmodeloserie = ModeloSerie58();
        m.Numerodfe = 1;
        ControllerMdfe::Gravar(m);
        // The entity started without a key; Gravar has filled it in by now.
        return m.Codmdfe;
    }

    RespondedorTeste m_respondedor;
};

TEST_F(Controllers, ManifestoIdaEVoltaComAnulaveisVaziosEReferenciaZeroNula)
{
    TMdfe m;
    m.Codmodeloserie = ModeloSerie58();
    m.Numerodfe = 42;
    m.Datahoraemissao = TDateTime::Encode(2026, 3, 4, 10, 20, 30);
    m.Uf = u"MG"_s;
    m.Modalidade = u"Rodoviário"_s;
    m.Qtdnfe = 2;
    m.Valormercadoria = 1234.5;
    m.Pesobruto = 10.25;
    // A long text and, above, an accented one go through the round trip as well.
    m.Inffisco = QString(2000, u'x');
    m.Ciot = u"123456789012"_s;
    m.Indcarregaposterior = 1;
    ControllerMdfe::Gravar(m);
    // An assertion that stops the test, since every later step needs a real key.
    ASSERT_GT(m.Codmdfe, 0);

    // In SQL, joining NULL with || makes the whole result NULL, so each nullable column goes
    // through coalesce to stay visible. The vehicle reference was never set on the entity and must
    // arrive as NULL, not as 0.
    EXPECT_EQ(Valor(u"SELECT coalesce(cmdf::text, 'NULL') || '|' || coalesce(codveiculomdfe::text, 'NULL') || '|' ||"
                    u" coalesce(dataencerramento::text, 'NULL') || '|' || indcarregaposterior FROM mdfe WHERE codmdfe = %1"_s
                        .arg(m.Codmdfe)),
              u"NULL|NULL|NULL|1"_s);
    const std::unique_ptr<TMdfe> lido = ControllerMdfe::Obter(m.Codmdfe);
    // Compares every mapped property, including those the test never set.
    EXPECT_EQ(Valores(*lido), Valores(m));
    EXPECT_FALSE(lido->Cmdf.HasValue());
    EXPECT_FALSE(lido->Indcanalverde.HasValue());

    // Written back, the empty values stay NULL and a set one is stored.
    lido->Dataencerramento = TDateTime::Encode(2026, 3, 5);
    ControllerMdfe::Gravar(*lido);
    // There is no WHERE and Valor reads just the first row, so this manifest must be the one that
    // comes first.
    EXPECT_EQ(Valor(u"SELECT coalesce(cmdf::text, 'NULL') || '|' || dataencerramento::date FROM mdfe"_s),
              u"NULL|2026-03-05"_s);
}

TEST_F(Controllers, LinhaQueNaoExisteDaEntidadeEmBranco)
{
    // A missing row gives a blank object, not a null pointer, so callers must look at the key,
    // which is 0.
    const std::unique_ptr<TMdfe> mdfe = ControllerMdfe::Obter(999999);
    ASSERT_NE(mdfe, nullptr);
    EXPECT_EQ(mdfe->Codmdfe, 0);
    EXPECT_EQ(ControllerMdfeXml::Obter(999999)->Codxmlmdfe, 0);
    EXPECT_EQ(ControllerMdfeCondutor::Obter(999999)->Codcondutor, 0);
    // A list without rows is an empty list that can be used directly, not null.
    EXPECT_TRUE(ControllerMdfeNfe::Listar(999999)->IsEmpty());

    // Obter takes the sale here, not the invoice key: the blank object keeps the requested 77 in
    // Codvenda, while Codnfe stays 0.
    const std::unique_ptr<TNfe> nfe = ControllerNfe::Obter(77);
    EXPECT_EQ(nfe->Codvenda, 77);
    EXPECT_EQ(nfe->Codnfe, 0);
}

TEST_F(Controllers, FilhosDoManifestoGravadosELidos)
{
    const int codmdfe = NovoManifesto();
    const int bh = Cidade(3106200);
    const int sp = Cidade(3550308);

    TMdfeXml xml;
    xml.Codmdfe = codmdfe;
    xml.Status = u"Autorizado"_s;
    xml.Idmdfe = QString(44, u'3');
    ControllerMdfeXml::Gravar(xml);
    EXPECT_EQ(Valor(u"SELECT codigoretornoerro IS NULL FROM xmlmdfe"_s), u"true"_s);
    ControllerMdfeXml::AtualizarStatus(codmdfe, u"Encerrado"_s);
    EXPECT_EQ(ControllerMdfeXml::Obter(codmdfe)->Status, u"Encerrado"_s);
    // A manifest without an XML row is accepted silently.
    EXPECT_NO_THROW(ControllerMdfeXml::AtualizarStatus(999999, u"Cancelado"_s));

    TMdfeCondutor condutor;
    condutor.Nomecondutor = u"Ana"_s;
    condutor.Cpfcondutor = u"52998224725"_s;
    condutor.Tipo_vinculo = u"CLT"_s;
    // The driver has to be saved first, because the link row below needs its generated key.
    // Listing by manifest returns the links, and each leads to the driver through Codcondutor.
    ControllerMdfeCondutor::DAO()->InsertOrUpdate(condutor, 0);
    TMdfeCondutorRel rel;
    rel.Codmdfe = codmdfe;
    rel.Codcondutor = condutor.Codcondutor;
    ControllerMdfeCondutorRel::Gravar(rel);
    EXPECT_GT(rel.Codcondutornomdfe, 0);
    const auto condutores = ControllerMdfeCondutorRel::Listar(codmdfe);
    ASSERT_EQ(condutores->Count(), 1);
    EXPECT_EQ(ControllerMdfeCondutor::Obter((*condutores)[0]->Codcondutor)->Cpfcondutor, u"52998224725"_s);

    // Optional references stay NULL when empty.
    const QString seguradora = Valor(u"INSERT INTO seguradora (razaosocialnome) VALUES ('S') RETURNING codseguradora"_s);
    TMdfeSeguro seguro;
    seguro.Codmdfe = codmdfe;
    seguro.Codseguradora = seguradora.toInt();
    seguro.Responsavel = u"Emitente"_s;
    ControllerMdfeSeguro::DAO()->InsertOrUpdate(seguro, 0);
    EXPECT_EQ(Valor(u"SELECT (codcontratante IS NULL) || '|' || (codapolice IS NULL) FROM seguromdfe"_s), u"true|true"_s);
    const auto seguros = ControllerMdfeSeguro::Listar(codmdfe);
    ASSERT_EQ(seguros->Count(), 1);
    EXPECT_FALSE((*seguros)[0]->Codcontratante.HasValue());

    // The São Paulo key sits between the two from Belo Horizonte, so the listing by city has to
    // leave out 2 and return 1 and 3 in that order, while the full listing counts all three.
    for (const auto &[cidade, chave] : {std::pair{bh, u'1'}, std::pair{sp, u'2'}, std::pair{bh, u'3'}})
        Executa(u"INSERT INTO nfemdfe (codmdfe, codcidade, chaveacesso) VALUES (%1, %2, '%3')"_s
                    .arg(codmdfe).arg(cidade).arg(QString(44, chave)));
    const auto deBh = ControllerMdfeNfe::ListarPorCidade(codmdfe, bh);
    ASSERT_EQ(deBh->Count(), 2);
    EXPECT_EQ((*deBh)[0]->Chaveacesso, QString(44, u'1'));
    EXPECT_EQ((*deBh)[1]->Chaveacesso, QString(44, u'3'));
    EXPECT_FALSE((*deBh)[0]->Codvenda.HasValue());
    EXPECT_EQ(ControllerMdfeNfe::Listar(codmdfe)->Count(), 3);
}

TEST_F(Controllers, RegistrosLidosPelaChave)
{
    // Cidade turns the IBGE code into the internal key, and Obter takes that internal key.
    const std::unique_ptr<TCidade> cidade = ControllerCidade::Obter(Cidade(3550308));
    EXPECT_EQ(cidade->Codigomunicipio, 3550308);
    EXPECT_EQ(cidade->Uf, u"SP"_s);
    const std::unique_ptr<TModeloSerie> serie = ControllerModeloSerie::Obter(ModeloSerie58());
    EXPECT_EQ(serie->Modelo, u"58"_s);
    EXPECT_EQ(serie->Serie, u"01"_s);

    // The first configuration row, whatever the company on PostgreSQL.
    Executa(u"INSERT INTO configuracaomdfe (ufambiente, tipoambiente) VALUES ('MG', 'Homologação'), ('SP', 'Produção')"_s);
    EXPECT_EQ(ControllerMdfeConfiguracao::Obter(0)->Ufambiente, u"MG"_s);
    EXPECT_EQ(ControllerMdfeConfiguracao::Obter(5)->Ufambiente, u"MG"_s);
}

TEST_F(Controllers, EmitenteComCidadeRegimeEContador)
{
    // No company has been inserted yet, and the answer is a blank entity.
    EXPECT_TRUE(ControllerEmitenteDFe::Obter(0)->Razaosocial.isEmpty());

    const QString regime = Valor(u"INSERT INTO regimetributario (nomeregime) VALUES ('Simples Nacional') RETURNING codregime"_s);
    Executa(u"INSERT INTO emitente (codregime, codcidade, razaosocial, cnpjcpf, cnaeprimario) VALUES (%1, %2, 'Alfa',"
            u" '11.222.333/0001-81', '4930202')"_s.arg(regime).arg(Cidade(3106200)));
    // Without an accountant the company is still read.
    std::unique_ptr<TEmitenteDFe> e = ControllerEmitenteDFe::Obter(0);
    EXPECT_EQ(e->Razaosocial, u"Alfa"_s);
    EXPECT_EQ(e->Nomecidade, u"Belo Horizonte"_s);
    EXPECT_EQ(e->Uf, u"MG"_s);
    EXPECT_EQ(e->Codigomunicipio, 3106200);
    // The regime is stored by name, and Simples Nacional comes out as code 1.
    EXPECT_EQ(e->Crt, 1);
    // The number is stored with its punctuation; this method leaves only the digits.
    EXPECT_EQ(e->CnpjCpf_OnlyNumber(), u"11222333000181"_s);
    EXPECT_TRUE(e->Contador_Cnpj.isEmpty());

    // Two accountant rows: the company once per accountant, the first kept.
    Executa(u"INSERT INTO contador (nome, cnpj, cpf, baixarxml) VALUES ('C1', '11111111000111', '', 'Sim'),"
            u" ('C2', '22222222000122', '', 'Nao')"_s);
    // Asking for company 5 instead of 0 still finds the same single row.
    e = ControllerEmitenteDFe::Obter(5);
    EXPECT_EQ(e->Razaosocial, u"Alfa"_s);
    EXPECT_EQ(e->Contador_Cnpj, u"11111111000111"_s);
    EXPECT_EQ(e->Contador_BaixarXml, u"Sim"_s);
}

TEST_F(Controllers, AlertaTelaCheiaDaConfiguracao2)
{
    // The table is emptied first to show that a missing row reads as false.
    Executa(u"DELETE FROM configuracao2"_s);
    EXPECT_FALSE(ControllerConfiguracao2::ObterAlertaTelaCheia());
    Executa(u"INSERT INTO configuracao2 (pdv_alerta_tela_cheia) VALUES (true)"_s);
    EXPECT_TRUE(ControllerConfiguracao2::ObterAlertaTelaCheia());
}

// ---- choosing the current CIOT row ----

struct CasoCiot
{
    const char *nome;
    QStringList status;        // rows in key order
    // Both indexes point into status, which works because the rows are saved in that order and
    // their keys are collected alongside.
    int atualPorDocumento;     // index chosen by ObterAtualPorDocumento
    int porNumero;             // index chosen by ObterPorNumero
};

// WithParamInterface adds the case table to the existing fixture, so its SetUp and helpers still
// apply.
class EscolhaCiot : public Controllers, public ::testing::WithParamInterface<CasoCiot> {};

TEST_P(EscolhaCiot, PelaOrdemDosStatus)
{
    const int codmdfe = NovoManifesto();
    // The cases share one database: a number of its own keeps earlier cases' rows out.
    const QString numero = u"%1"_s.arg(codmdfe, 12, 10, QChar(u'0'));
    QList<int> chaves;
    for (const QString &status : GetParam().status) {
        TCiot c;
        c.Tipo_documento = u"MDFe"_s;
        c.Cod_documento = codmdfe;
        c.Rota_usada = u"ANTT"_s;
        c.Numero_ciot = numero;
        c.Status = status;
        // Live rows of one contractor are one operation: each row its own contractor.
        c.Cnpjcpf_contratante = u"%1"_s.arg(chaves.size() + 1, 14, 10, QChar(u'0'));
        ControllerCiot::Gravar(c);
        chaves << c.Codciot;
    }
    const std::unique_ptr<TCiot> atual = ControllerCiot::ObterAtualPorDocumento(u"MDFe"_s, codmdfe);
    ASSERT_NE(atual, nullptr);
    EXPECT_EQ(atual->Codciot, chaves[GetParam().atualPorDocumento]);
    const std::unique_ptr<TCiot> porNumero =
        ControllerCiot::ObterPorNumero(u"MDFe"_s, codmdfe, u"  "_s + numero + u" "_s);
    ASSERT_NE(porNumero, nullptr);
    EXPECT_EQ(porNumero->Codciot, chaves[GetParam().porNumero]);
    EXPECT_EQ(ControllerCiot::ListarPorDocumento(u"MDFe"_s, codmdfe)->Count(), chaves.size());
}

// The two lookups rank statuses differently. With Gerado, Encerrado, Retificado, the lookup by
// document takes Encerrado at index 1, while the lookup by number takes Gerado at index 0;
// reordering the rows moves the indexes but not the winners. Among rows of the same winning status
// the last one is taken, and when no row has a ranked status, as with Erro and Pendente, the first
// is.
INSTANTIATE_TEST_SUITE_P(Casos, EscolhaCiot, ::testing::Values(
    CasoCiot{"gerado_encerrado_retificado", {u"Gerado"_s, u"Encerrado"_s, u"Retificado"_s}, 1, 0},
    CasoCiot{"encerrado_retificado_gerado", {u"Encerrado"_s, u"Retificado"_s, u"Gerado"_s}, 0, 2},
    CasoCiot{"nenhum_nomeado_fica_o_primeiro", {u"Erro"_s, u"Pendente"_s}, 0, 0},
    CasoCiot{"erro_depois_gerado", {u"Erro"_s, u"Gerado"_s}, 1, 1},
    CasoCiot{"mesmo_status_vence_o_ultimo", {u"Gerado"_s, u"Erro"_s, u"Gerado"_s}, 2, 2}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST_F(Controllers, CiotSemLinhasNenhumObjeto)
{
    // The two searches answer a null pointer when nothing matches, unlike Obter by key, which
    // gives a blank object; callers of the searches must test for null.
    EXPECT_EQ(ControllerCiot::ObterAtualPorDocumento(u"MDFe"_s, 999999), nullptr);
    EXPECT_EQ(ControllerCiot::ObterPorNumero(u"MDFe"_s, 999999, u"000000000000"_s), nullptr);
    EXPECT_EQ(ControllerCiot::Obter(999999)->Codciot, 0);
}

TEST_F(Controllers, CiotIdaEVoltaComValoresVazios)
{
    TCiot c;
    c.Tipo_documento = u"MDFe"_s;
    c.Cod_documento = NovoManifesto();
    c.Rota_usada = u"IPEF"_s;
    c.Status = u"Pendente"_s;
    c.Valor_frete = 1500.75;
    c.Data_geracao = TDateTime::Encode(2026, 1, 2, 3, 4, 5);
    ControllerCiot::Gravar(c);
    const std::unique_ptr<TCiot> lido = ControllerCiot::Obter(c.Codciot);
    EXPECT_EQ(lido->Valor_frete, NullableDouble(1500.75));
    // Fields never set come back without a value, so an unknown latitude is not confused with 0.
    EXPECT_FALSE(lido->Lat_origem.HasValue());
    EXPECT_FALSE(lido->Codcidade_origem.HasValue());
    EXPECT_EQ(Valor(u"SELECT (codcidade_origem IS NULL) || '|' || (peso_carga_kg IS NULL) FROM ciot"_s), u"true|true"_s);
}


TEST_F(Controllers, TagEApoliceIdaEVoltaEEmBrancoQuandoFaltam)
{
    TTagPedagio tag;
    tag.Numero_tag = u"TAG-0001"_s;
    tag.Cnpj_fornecedor = u"11.222.333/0001-81"_s;
    tag.Placa = u"ABC1D23"_s;
    tag.Responsavel_pagamento = u"Outros"_s;
    tag.Cnpjcpf_responsavel = u"529.982.247-25"_s;
    tag.Descricao = u"Cavalo"_s;
    // A blank tag starts out active, as checked at the end, so only false shows that the flag is
    // really stored and read.
    tag.Ativo = false;
    ControllerBase::Gravar(tag);
    ASSERT_GT(tag.Codtagpedagio, 0);
    const std::unique_ptr<TTagPedagio> tagLida = ControllerTagPedagio::Obter(tag.Codtagpedagio);
    EXPECT_EQ(tagLida->Numero_tag, u"TAG-0001"_s);
    EXPECT_EQ(tagLida->Responsavel_pagamento, u"Outros"_s);
    EXPECT_EQ(tagLida->Cnpjcpf_responsavel, u"529.982.247-25"_s);
    EXPECT_FALSE(tagLida->Ativo);

    Executa(u"INSERT INTO seguradora (razaosocialnome, cnpj) VALUES ('Seguradora X', '11.222.333/0001-81')"_s);
    TApoliceSeguro apolice;
    apolice.Numero_apolice = u"AP-77"_s;
    apolice.Responsavel = u"Contratante"_s;
    // The row was inserted with plain SQL, so its key is taken as the highest one in the table.
    apolice.Codseguradora = Valor(u"SELECT max(codseguradora) FROM seguradora"_s).toInt();
    ControllerBase::Gravar(apolice);
    ASSERT_GT(apolice.Codapolice, 0);
    const std::unique_ptr<TApoliceSeguro> apoliceLida = ControllerApoliceSeguro::Obter(apolice.Codapolice);
    // Only the first seven properties are compared. Created_at, for one, is empty on the entity
    // being saved but filled on the one read back, so comparing the full lists would fail.
    EXPECT_EQ(Valores(*apoliceLida).mid(0, 7), Valores(apolice).mid(0, 7));
    EXPECT_TRUE(apoliceLida->Ativo);
    // Inserted through their entities, whose empty times went as null: before, they stayed null.
    EXPECT_TRUE(tagLida->Created_at.HasValue());
    EXPECT_TRUE(apoliceLida->Created_at.HasValue());
    // The same check on the table itself, which also covers updated_at.
    EXPECT_EQ(Valor(u"SELECT count(*) FROM tag_pedagio WHERE created_at IS NULL OR updated_at IS NULL"_s), u"0"_s);
    EXPECT_EQ(Valor(u"SELECT count(*) FROM apolice_seguro WHERE created_at IS NULL OR updated_at IS NULL"_s), u"0"_s);

    // A code that does not exist: blank, active, and a tag paid by the issuer.
    const std::unique_ptr<TTagPedagio> semTag = ControllerTagPedagio::Obter(999999);
    EXPECT_EQ(semTag->Codtagpedagio, 0);
    EXPECT_TRUE(semTag->Ativo);
    EXPECT_EQ(semTag->Responsavel_pagamento, u"Emitente"_s);
    EXPECT_TRUE(semTag->Numero_tag.isEmpty());
    const std::unique_ptr<TApoliceSeguro> semApolice = ControllerApoliceSeguro::Obter(999999);
    EXPECT_EQ(semApolice->Codapolice, 0);
    EXPECT_TRUE(semApolice->Ativo);
    EXPECT_FALSE(semApolice->Codseguradora.HasValue());
}
} // namespace
