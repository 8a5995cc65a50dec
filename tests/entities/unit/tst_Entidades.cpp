/*
 * Checks how the entities describe themselves: which column, alias, key and value type each
 * property has for PostgreSQL and for MySQL, and what a new entity holds. Most tests take the
 * static class description of an entity, find a property in it with Prop and ask the RTTI helpers
 * about it, with no database involved. Two tests call methods of the issuer that compute a text
 * from its fields.
 */
#include "DTO.Cidade.h"
#include "DTO.EmitenteDFe.h"
#include "DTO.Mdfe.h"
#include "DTO.MdfeContratanteRel.h"
#include "DTO.MdfeCte.h"
#include "DTO.MdfeInfPag.h"
#include "DTO.MdfeNfe.h"
#include "DTO.MdfePedagio.h"
#include "DTO.MdfeSeguro.h"
#include "DTO.MdfeVeiculo.h"
#include "qxRTTIHelper.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Looks a property up by name. An unknown name is reported as a failure of the calling test, yet a
// valid reference must still be returned, so the first property of a class stands in. That
// fallback is chosen by the first call and kept, which is why the class needs at least one
// property.
const TqxPropriedade &Prop(const TqxClasse &classe, const QString &nome)
{
    const TqxPropriedade *p = FindProperty(classe, nome);
    EXPECT_NE(p, nullptr) << qPrintable(nome);
    static const TqxPropriedade *nenhuma = classe.Propriedades().front();
    return p ? *p : *nenhuma;
}

struct CasoUf
{
    // Becomes the end of the test's name, so GoogleTest wants it unique in the list and made of
    // letters, digits and underscores.
    const char *nome;
    QString uf;
    QString extenso;
};

class UfExtensoTest : public ::testing::TestWithParam<CasoUf> {};

TEST_P(UfExtensoTest, NomeDoEstado)
{
    TEmitenteDFe emitente;
    emitente.Uf = GetParam().uf;
    EXPECT_EQ(emitente.UF_Extenso(), GetParam().extenso);
}

// Upper and lower case are treated alike, but the text is not trimmed: " SP" finds no state, just
// as "XX" does. An unknown state gives an empty text, not an error.
INSTANTIATE_TEST_SUITE_P(Casos, UfExtensoTest, ::testing::Values(
    CasoUf{"minusculas", u"sp"_s, u"São Paulo"_s},
    CasoUf{"acre", u"AC"_s, u"Acre"_s},
    CasoUf{"distrito_federal", u"Df"_s, u"Distrito Federal"_s},
    CasoUf{"tocantins", u"TO"_s, u"Tocantins"_s},
    CasoUf{"desconhecida", u"XX"_s, QString()},
    CasoUf{"vazia", QString(), QString()},
    CasoUf{"branco_na_frente", u" SP"_s, QString()}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(EmitenteDFe, CnpjSoComLetrasEDigitos)
{
    // Letters count as part of a CNPJ and come out in upper case; only the punctuation is dropped,
    // so 18 typed characters become 14.
    TEmitenteDFe emitente;
    emitente.Cnpjcpf = u"12.abc.345/01de-35"_s;
    EXPECT_EQ(emitente.CnpjCpf_OnlyNumber(), u"12ABC34501DE35"_s);
}

TEST(EmitenteDFe, ContadorLidoPeloApelidoDoResultado)
{
    const TqxClasse &c = TEmitenteDFe::ClasseEstatica();
    for (const auto &[prop, coluna, apelido] : {std::tuple{u"Contador_BaixarXml"_s, u"baixarxml"_s, u"contador_baixarxml"_s},
                                                std::tuple{u"Contador_Cnpj"_s, u"cnpj"_s, u"contador_cnpj"_s},
                                                std::tuple{u"Contador_Cpf"_s, u"cpf"_s, u"contador_cpf"_s}}) {
        // The SQL reads the column under its own name from the alias cont, as in cont.cnpj, while
        // the result set and the JSON carry the prefixed name, contador_cnpj. Mixing the two up
        // would leave the counter unread.
        const TqxPropriedade &p = Prop(c, prop);
        EXPECT_EQ(GetNomeCampoPg(p), coluna);
        EXPECT_EQ(GetAliasTabelaPg(p), u"cont"_s);
        EXPECT_EQ(GetResultName(p, true), apelido);
        EXPECT_EQ(GetJsonName(p), apelido);
        EXPECT_TRUE(IsIgnoreMy(p) && IsCampoJoinPg(p));
    }
    EXPECT_TRUE(IsIgnorePg(Prop(c, u"Regime"_s)));
    for (const QString &soPg : {u"Crt"_s, u"Cnaeprimario"_s, u"CodUltimoModelo"_s})
        EXPECT_TRUE(IsIgnoreMy(Prop(c, soPg))) << qPrintable(soPg);
    // An empty MySQL table alias takes the PostgreSQL one.
    EXPECT_EQ(GetAliasTabelaMy(Prop(c, u"Empresa_id"_s)), u"e"_s);
    EXPECT_EQ(GetNomeCampoMy(Prop(c, u"Empresa_id"_s)), u"id"_s);
}

TEST(Cidade, ChaveEColunasDoMySQL)
{
    // In MySQL Codcidade maps to the column id, yet it is not the key: Codigomunicipio is,
    // whichever way the flag of IsPK is set.
    const TqxClasse &c = TCidade::ClasseEstatica();
    EXPECT_EQ(GetNomeCampoMy(Prop(c, u"Codcidade"_s)), u"id"_s);
    EXPECT_EQ(GetNomeCampoMy(Prop(c, u"Codigomunicipio"_s)), u"codigo"_s);
    EXPECT_EQ(GetNomeCampoMy(Prop(c, u"Nomecidade"_s)), u"nome"_s);
    EXPECT_TRUE(IsPK(Prop(c, u"Codigomunicipio"_s), true));
    EXPECT_TRUE(IsPK(Prop(c, u"Codigomunicipio"_s), false));
    EXPECT_FALSE(IsPK(Prop(c, u"Codcidade"_s), true));
}

// The schema's spellings are kept, also where they look wrong.
TEST(EntidadesManifesto, ColunasComAGrafiaDoBanco)
{
    // The expected text is the column name as the SQL must spell it, so tidying a name in the
    // entity alone makes this fail.
    EXPECT_EQ(GetNomeCampoPg(Prop(TMdfeContratanteRel::ClasseEstatica(), u"Codmdfecontratane"_s)), u"codmdfecontratane"_s);
    EXPECT_EQ(GetNomeCampoPg(Prop(TMdfeVeiculo::ClasseEstatica(), u"Renanvan"_s)), u"renanvan"_s);
    EXPECT_EQ(GetNomeCampoPg(Prop(TMdfePedagio::ClasseEstatica(), u"Numerocomprovamente"_s)), u"numerocomprovamente"_s);
    EXPECT_EQ(GetNomeCampoPg(Prop(TMdfePedagio::ClasseEstatica(), u"Cnpjempresafornecedoracnpj"_s)),
              u"cnpjempresafornecedoracnpj"_s);
    EXPECT_EQ(GetNomeCampoPg(Prop(TMdfe::ClasseEstatica(), u"Nsequenciaenvento"_s)), u"nsequenciaenvento"_s);
}

TEST(EntidadesManifesto, EmpresaSoNoMySQLEReferenciasOpcionaisAnulaveis)
{
    const TqxPropriedade &empresa = Prop(TMdfe::ClasseEstatica(), u"Empresa_id"_s);
    // The flag decides whether the company column is read, but the insert accepts it even with the
    // flag that leaves it out of the select.
    EXPECT_FALSE(IsFieldSelect(empresa, true));
    EXPECT_TRUE(IsFieldSelect(empresa, false));
    EXPECT_TRUE(IsFieldInsert(empresa, true, false));

    // These references may be absent, and a nullable type keeps "no value" apart from the number
    // 0. Codseguradora, checked after the loop, is a plain integer and has no such state.
    for (const auto &[classe, prop] : {std::pair{&TMdfeSeguro::ClasseEstatica(), u"Codcontratante"_s},
                                       std::pair{&TMdfeSeguro::ClasseEstatica(), u"Codapolice"_s},
                                       std::pair{&TMdfeInfPag::ClasseEstatica(), u"Codinstituicaopagamento"_s},
                                       std::pair{&TMdfeNfe::ClasseEstatica(), u"Codvenda"_s},
                                       std::pair{&TMdfeCte::ClasseEstatica(), u"Codcte"_s},
                                       std::pair{&TMdfeCte::ClasseEstatica(), u"Numerocte"_s}})
        EXPECT_EQ(Prop(*classe, prop).TipoValor(), TTipoValor::NullableInteger) << qPrintable(prop);
    EXPECT_EQ(Prop(TMdfeSeguro::ClasseEstatica(), u"Codseguradora"_s).TipoValor(), TTipoValor::Integer);
}

TEST(EntidadesManifesto, NovaEntidadeEmBranco)
{
    TMdfe mdfe;
    // Plain members start at zero or empty, while the nullable ones start without a value.
    EXPECT_EQ(mdfe.Codmdfe, 0);
    EXPECT_FALSE(mdfe.Cmdf.HasValue());
    EXPECT_FALSE(mdfe.Dataencerramento.HasValue());
    EXPECT_EQ(mdfe.Valormercadoria, 0.0);
    EXPECT_TRUE(mdfe.Uf.isEmpty());
    EXPECT_EQ(TMdfe::ClasseEstatica().QualifiedName(), u"DTO.Mdfe.TMdfe"_s);
}

} // namespace
