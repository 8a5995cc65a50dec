/*
 * Checks the building, validation and taking apart of the 44-character access key, along with the
 * helpers for codes, addresses, signatures, XML text and the municipality table. Fixed inputs are
 * compared with exact results, and randomly drawn codes are checked by the rules they must meet.
 * The same sample key returns in many tests, so its layout is worth learning first: state 35, year
 * and month 2403, a 14-character document, model 58, series 001, number 000000123, emission type
 * 1, code 00045678 and check digit 1. Builder and validator differ in strictness, and some cases
 * rest on that.
 */
#include "REZaVOvUtil.h"
#include "util/TabelaMunicipios.h"

#include "TestSupport.h"

#include <set>

using namespace Qt::StringLiterals;

namespace {
// A function, not a global: the date-time epoch is itself a global of another file.
TDateTime Marco2024()
{
    // Only the year and month of this date reach the key, as 2403. The day and the time must have
    // no effect on the expected strings.
    return TDateTime::Encode(2024, 3, 5, 14, 7, 9);
}

// One row for the key builder. The document may carry its punctuation, codigo is the numeric code
// before padding, and digitoExtra is -1 when no extra digit is wanted.
struct CasoChave { const char *nome; QString documento; int serie; int codigo; int digitoExtra; QString chave; };
class MontarChaveDFeTest : public ::testing::TestWithParam<CasoChave> {};

TEST_P(MontarChaveDFeTest, MontaEConfere)
{
    const auto &c = GetParam();
    // State, number 123, emission type 1 and model 58 are the same in the whole table, so the rows
    // differ just by document, series, code and extra digit.
    const QString chave = MontarChaveDFe(35, Marco2024(), c.documento, c.serie, 123, 1, c.codigo, 58, c.digitoExtra);
    EXPECT_EQ(chave, c.chave);
    EXPECT_EQ(ExtrairDigitoChave(chave), c.chave.right(1).toInt());
}

// Shows how each field is normalised. Punctuation is removed and letters become upper case; an
// 11-digit document is padded with three zeros to fill 14 places. Code -5 is written as 00000000,
// unlike -1, which asks for a drawn code. With extra digit 7 and code 1234567, the eight code
// places read 71234567, so the extra digit takes the first place and leaves seven for the code.
INSTANTIATE_TEST_SUITE_P(Casos, MontarChaveDFeTest, ::testing::Values(
    CasoChave{"exemplo_cnpj",     u"12.345.678/0001-95"_s, 1, 45678, -1, u"35240312345678000195580010000001231000456781"_s},
    CasoChave{"emitente_cpf",     u"123.456.789-09"_s, 1, 45678, -1, u"35240300012345678909580010000001231000456784"_s},
    CasoChave{"cnpj_com_letras",  u"12.abc.345/01DE-35"_s, 1, 45678, -1, u"35240312ABC34501DE35580010000001231000456781"_s},
    CasoChave{"codigo_negativo",  u"12345678000195"_s, 1, -5, -1, u"35240312345678000195580010000001231000000001"_s},
    CasoChave{"digito_extra",     u"12345678000195"_s, 1, 1234567, 7, u"35240312345678000195580010000001231712345672"_s}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(MontarChaveDFe, CodigoZeroOuMenosUmESorteado)
{
    // Both values ask for a random code, so the key can't be compared with a fixed text. The test
    // checks its length, its validity and that the drawn code obeys the rule for document number
    // 123.
    for (const int codigo : {0, -1}) {
        const QString chave = MontarChaveDFe(35, Marco2024(), u"12345678000195"_s, 1, 123, 1, codigo);
        ASSERT_EQ(chave.size(), 44);
        EXPECT_TRUE(ValidarChaveDFe(chave));
        EXPECT_TRUE(CodigoNumericoValido(ExtrairCodigoChave(chave), 123, 8));
    }
}

// A value too wide for its field raises an error instead of being cut, since one extra character
// would shift the fields after it and a cut would identify another document. The message names the
// field, the value and the width. A negative series is refused in the same way, whereas a negative
// code is accepted by the builder.
TEST(MontarChaveDFe, ValorMaiorQueOCampoLevanta)
{
    EXPECT_EQ(mensagemDe<EREZaVOvException>([] {
                  MontarChaveDFe(35, Marco2024(), u"12345678000195"_s, 1, 1234567890, 1, 45678);
              }),
              u"Chave de acesso: número \"1234567890\" não cabe em 9 dígitos."_s);
    EXPECT_EQ(mensagemDe<EREZaVOvException>([] {
                  MontarChaveDFe(35, Marco2024(), u"12345678000195"_s, 1000, 1, 1, 45678);
              }),
              u"Chave de acesso: série \"1000\" não cabe em 3 dígitos."_s);
    EXPECT_EQ(mensagemDe<EREZaVOvException>([] {
                  MontarChaveDFe(35, Marco2024(), u"12345678000195"_s, 1, 1, 1, 123456789);
              }),
              u"Chave de acesso: código numérico \"123456789\" não cabe em 8 dígitos."_s);
    EXPECT_EQ(mensagemDe<EREZaVOvException>([] {
                  MontarChaveDFe(35, Marco2024(), u"123456780001950"_s, 1, 1, 1, 45678);
              }),
              u"Chave de acesso: CNPJ/CPF \"123456780001950\" não cabe em 14 caracteres."_s);
    EXPECT_EQ(mensagemDe<EREZaVOvException>([] {
                  MontarChaveDFe(35, Marco2024(), u"12345678000195"_s, -1, 1, 1, 45678);
              }),
              u"Chave de acesso: série \"-1\" não cabe em 3 dígitos."_s);
}

TEST(SortearCodigoNumerico, NuncaSorteiaCodigoProibido)
{
    // The codes that must not be drawn for document 123: the document number itself, eight equal
    // digits, and runs of consecutive digits, which wrap from 9 to 0 as in 90123456. The entry
    // 1234567 is the run 01234567, since codes are judged with their leading zeros, and 0 stands
    // for eight zeros.
    const std::set<int> proibidos = {123, 0, 11111111, 22222222, 33333333, 44444444, 55555555,
                                     66666666, 77777777, 88888888, 99999999, 12345678, 23456789,
                                     34567890, 45678901, 56789012, 67890123, 78901234, 89012345,
                                     90123456, 1234567};
    std::set<int> distintos;
    for (int i = 0; i < 10000; ++i) {
        const int codigo = SortearCodigoNumerico(123, 8);
        ASSERT_EQ(proibidos.count(codigo), 0u) << codigo;
        ASSERT_GE(codigo, 0);
        // The upper bound is 99999998 because 99999999 is eight equal digits.
        ASSERT_LE(codigo, 99999998);
        distintos.insert(codigo);
    }
    // A cryptographic source does not repeat itself in so few draws.
    EXPECT_GT(distintos.size(), 9990u);
}

TEST(CodigoNumericoValido, Linhas)
{
    // The width decides the outcome: 2345678 is a run of consecutive digits in 7 places, but in 8
    // places it reads 02345678 and breaks the run. The reverse happens to 1234567, which becomes
    // the run 01234567 in 8 places, and to 123456, which becomes 0123456 in 7.
    EXPECT_FALSE(CodigoNumericoValido(2345678, 5, 7));
    EXPECT_TRUE(CodigoNumericoValido(2345678, 5, 8));
    EXPECT_FALSE(CodigoNumericoValido(1234567, 5, 8));
    EXPECT_FALSE(CodigoNumericoValido(123456, 5, 7));
    // Refused because the code repeats the document number, the second argument. With document 123
    // the same code is accepted.
    EXPECT_FALSE(CodigoNumericoValido(45678, 45678, 8));
    EXPECT_TRUE(CodigoNumericoValido(45678, 123, 8));
}

struct CasoValida { const char *nome; QString texto; bool valida; };
class ValidarChaveDFeTest : public ::testing::TestWithParam<CasoValida> {};

TEST_P(ValidarChaveDFeTest, Confere)
{
    EXPECT_EQ(ValidarChaveDFe(GetParam().texto), GetParam().valida);
}

// The two CPF rows hold the same person's document. It is accepted with series 920 and refused
// with series 001, where the 14 places have to hold a CNPJ. The refused key is the very one the
// builder returns for its emitente_cpf case, so a key that was built is not necessarily one that
// validates. A leading "MDFe" and lower-case letters are tolerated, while 43 characters are not
// enough.
INSTANTIATE_TEST_SUITE_P(Casos, ValidarChaveDFeTest, ::testing::Values(
    CasoValida{"chave",           u"35240312345678000195580010000001231000456781"_s, true},
    CasoValida{"id_mdfe",         u"MDFe35240312345678000195580010000001231000456781"_s, true},
    CasoValida{"letras",          u"35240312ABC34501DE35580010000001231000456781"_s, true},
    CasoValida{"letras_minusculas", u"35240312abc34501de35580010000001231000456781"_s, true},
    CasoValida{"cpf_serie_920",   u"35240300012345678909589200000001231000456780"_s, true},
    CasoValida{"cpf_serie_comum", u"35240300012345678909580010000001231000456784"_s, false},
    CasoValida{"digito_trocado",  u"35240312345678000195580010000001231000456782"_s, false},
    CasoValida{"mes_13",          u"35241312345678000195580010000001231000456781"_s, false},
    CasoValida{"uf_99",           u"99240312345678000195580010000001231000456781"_s, false},
    CasoValida{"curta",           u"3524031234567800019558001000000123100045678"_s, false},
    CasoValida{"vazia",           u""_s, false}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(ChaveDFe, Extracoes)
{
    const QString id = u"MDFe35240312345678000195589200000001231000456787"_s;
    // Only the four letters in front are dropped; the 44 characters after them come back
    // unchanged.
    EXPECT_EQ(ExtrairChaveAcesso(id), id.mid(4));
    // An event identifier loses its "ID" but keeps the event code before the key and the sequence
    // after it, 6 + 44 + 2 = 52 digits. Callers can't assume the result is 44 long.
    EXPECT_EQ(ExtrairChaveAcesso(u"ID1101123524031234567800019558001000000123100045678101"_s),
              u"1101123524031234567800019558001000000123100045678101"_s);
    // Scattered digits are not collected: the answer is an empty text, not "12".
    EXPECT_EQ(ExtrairChaveAcesso(u"a1b2"_s), QString());
    EXPECT_EQ(ExtrairCodigoUFChave(id), 35);
    EXPECT_EQ(ExtrairModeloChave(id), u"58"_s);
    EXPECT_EQ(ExtrairSerieChave(id), 920);
    EXPECT_EQ(ExtrairTipoEmissaoChave(id), 1);
    EXPECT_EQ(ExtrairCodigoChave(id), 45678);
    EXPECT_EQ(ExtrairDigitoChave(id), 7);
    // Series 920 of model 58: the issuer is a person.
    EXPECT_EQ(ExtrairCNPJCPFChave(id), u"12345678000195"_s.mid(3));
    EXPECT_EQ(ExtrairCNPJCPFChave(u"35240312345678000195580010000001231000456781"_s), u"12345678000195"_s);
    // The damage is in the model field, yet asking for the code raises too: an extraction does not
    // simply cut out its own positions from a malformed key.
    EXPECT_FALSE(mensagemDe([] { ExtrairCodigoChave(u"35240312345678000195XX0010000001231000456781"_s); }).isEmpty());

    int digito = -1;
    // Takes the key without its last character, 43 places, and hands back the digit that belongs
    // there. A shorter text such as "352403" returns false.
    EXPECT_TRUE(ConferirDigitoChaveDFe(digito, u"3524031234567800019558001000000123100045678"_s));
    EXPECT_EQ(digito, 1);
    EXPECT_FALSE(ConferirDigitoChaveDFe(digito, u"352403"_s));
    // The text is the year followed by the month, so "0012" is December of year 00. Month 00 is
    // refused, and so is a text that is not four characters long.
    EXPECT_TRUE(ValidarAnoMesChave(u"0012"_s));
    EXPECT_FALSE(ValidarAnoMesChave(u"2400"_s));
    EXPECT_FALSE(ValidarAnoMesChave(u"24011"_s));
}

TEST(ChaveDFe, Formatacao)
{
    EXPECT_EQ(FormatarChaveAcesso(u"MDFe35240312345678000195580010000001231000456781"_s),
              u"3524 0312 3456 7800 0195 5800 1000 0001 2310 0045 6781"_s);
    // Longer input is grouped as it stands: the 45th character ends up alone in a last group
    // instead of being dropped.
    EXPECT_TRUE(FormatarChaveAcesso(u"352403123456780001955800100000012310004567812"_s).endsWith(u" 2"_s));
    EXPECT_EQ(FormatarNumeroDocumento(u"1234"_s), u"000.001.234"_s);
    // A number is padded to nine digits, but a longer one keeps its first nine, so the final 0 of
    // 1234567890 is lost in the formatted text.
    EXPECT_EQ(FormatarNumeroDocumento(u"1234567890"_s), u"123.456.789"_s);
}

TEST(Codigos, UFMunicipioEEndereco)
{
    EXPECT_TRUE(CodigoUFConhecido(35));
    // Besides the states, 90 and 91 are accepted as well, so this check can't be replaced by the
    // table that maps siglas to codes.
    EXPECT_TRUE(CodigoUFConhecido(90));
    EXPECT_TRUE(CodigoUFConhecido(91));
    EXPECT_FALSE(CodigoUFConhecido(99));
    EXPECT_FALSE(CodigoUFConhecido(1));
    EXPECT_TRUE(SiglaUFValida(u"EX"_s));
    EXPECT_TRUE(SiglaUFValida(u"TO"_s));
    EXPECT_FALSE(SiglaUFValida(u""_s));
    // Guards against matching a piece of a joined list: a text that spans two siglas must fail
    // even though both are valid.
    EXPECT_FALSE(SiglaUFValida(u"AC.AL"_s));
    EXPECT_FALSE(SiglaUFValida(u"sp"_s));

    // 9999999 passes although no state has code 99, as 9950308 below shows, so it is an exception
    // to the state rule. A usual code has seven digits, begins with a known state and ends in a
    // matching check digit: 3550308 passes, 3550309 fails on the last digit and 355030 on its
    // length.
    for (const int valido : {9999999, 3550308, 2201919, 5300108})
        EXPECT_TRUE(ConferirCodigoMunicipio(valido)) << valido;
    for (const int invalido : {2201910, 3500000, 355030, 3550309, 9950308})
        EXPECT_FALSE(ConferirCodigoMunicipio(invalido)) << invalido;

    // With the first argument true, a numeric text is trimmed and padded to three digits, so " 7 "
    // becomes "007". Text such as "S/N" and numbers that are already longer stay as they are, and
    // false turns the padding off.
    EXPECT_EQ(AjustarNumeroEndereco(true, u" 7 "_s), u"007"_s);
    EXPECT_EQ(AjustarNumeroEndereco(true, u"12"_s), u"012"_s);
    EXPECT_EQ(AjustarNumeroEndereco(true, u"S/N"_s), u"S/N"_s);
    EXPECT_EQ(AjustarNumeroEndereco(true, u"1234"_s), u"1234"_s);
    EXPECT_EQ(AjustarNumeroEndereco(false, u"7"_s), u"7"_s);
}

TEST(Assinatura, ModeloEUri)
{
    // The template leaves DigestValue, SignatureValue and the certificate empty, to be filled when
    // signing. It is compared whole because attribute order, spacing and namespaces are all part
    // of the text, and the signed section is covered by the signature.
    EXPECT_EQ(MontarModeloAssinatura(u"MDFe1"_s, true, u" Id=\"S\""_s, dgstSHA1, u""_s, false),
              u"<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"S\"><SignedInfo>"
              "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" />"
              "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\" />"
              "<Reference URI=\"#MDFe1\"><Transforms>"
              "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\" />"
              "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" /></Transforms>"
              "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\" />"
              "<DigestValue></DigestValue></Reference></SignedInfo><SignatureValue></SignatureValue>"
              "<KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo></Signature>"_s);
    // Both flags are the opposite of the first call, so two differences appear together: exclusive
    // canonicalization and an empty KeyInfo. An empty identifier gives URI="", which refers to the
    // whole document, with no "#".
    const QString sha256 = MontarModeloAssinatura(QString(), false, QString(), dgstSHA256, u" Id=\"V\""_s, true);
    EXPECT_TRUE(sha256.contains(u"<Reference URI=\"\">"_s));
    EXPECT_TRUE(sha256.contains(u"xmldsig-more#rsa-sha256\" />"_s));
    EXPECT_TRUE(sha256.contains(u"xmlenc#sha256\" />"_s));
    EXPECT_TRUE(sha256.contains(u"<SignatureValue Id=\"V\"></SignatureValue><KeyInfo></KeyInfo>"_s));
    // The algorithm has to appear twice, once for SignedInfo and once in the list of transforms;
    // the two places must agree.
    EXPECT_EQ(sha256.count(u"http://www.w3.org/2001/10/xml-exc-c14n#"_s), 2);

    const QString xml = u"<MDFe><infMDFe versao=\"3.00\" Id=\"MDFe123\"><x Id=\"outro\"/></infMDFe></MDFe>"_s;
    // The search starts at the named element and takes the first matching attribute from there, so
    // attributes before Id do no harm and the Id of the inner x is not mistaken for that of
    // infMDFe.
    EXPECT_EQ(ExtrairURIAssinatura(xml, u"infMDFe"_s), u"MDFe123"_s);
    EXPECT_EQ(ExtrairURIAssinatura(xml, u"x"_s), u"outro"_s);
    // There is no y element, and the search then covers the document from its beginning. An absent
    // element is therefore not an error.
    EXPECT_EQ(ExtrairURIAssinatura(xml, u"y"_s, u"versao"_s), u"3.00"_s);
    EXPECT_EQ(ExtrairURIAssinatura(u"<a/>"_s, u"a"_s), QString());
    // An absent attribute gives an empty text, but one that is present without its quotes raises
    // an error, with separate messages for the opening and the closing quote.
    EXPECT_EQ(mensagemDe<EREZaVOvException>([] { ExtrairURIAssinatura(u"<a Id=x/>"_s, u"a"_s); }),
              u"Não encontrei inicio do URI: aspas inicial"_s);
    EXPECT_EQ(mensagemDe<EREZaVOvException>([] { ExtrairURIAssinatura(u"<a Id=\"x/>"_s, u"a"_s); }),
              u"Não encontrei inicio do URI: aspas final"_s);

    EXPECT_TRUE(XmlEstaAssinado(u"<a><SIGNATURE/></a>"_s));
    EXPECT_FALSE(XmlEstaAssinado(u"<a/>"_s));
    // The result is 28 Base64 characters, the size of a 20-byte SHA-1 digest, and it depends on
    // both the token and the access key.
    EXPECT_EQ(CalcularHashCSRT(u"G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO"_s,
                               u"41180678393592000146558900000006041028190697"_s),
              u"aWv6LeEM4X6u4+qBI2OYZ8grigw="_s);
}

struct CasoDeclaracao { const char *nome; QString xml; QString esperado; };
class XmlComDeclaracaoUtf8Test : public ::testing::TestWithParam<CasoDeclaracao> {};

// Checks the converted text and also that XmlDeclaraUtf8 accepts it, so the two functions must
// keep the same idea of what counts as declared.
TEST_P(XmlComDeclaracaoUtf8Test, TrocaSoQuemNaoDeclaraUtf8)
{
    EXPECT_EQ(XmlComDeclaracaoUtf8(GetParam().xml), GetParam().esperado);
    EXPECT_TRUE(XmlDeclaraUtf8(XmlComDeclaracaoUtf8(GetParam().xml)));
}

// A text that already declares UTF-8 is left untouched, single quotes and lower case included.
// Otherwise the old declaration and the blanks before it are replaced by the standard one. In the
// last row the encoding is past the first 50 characters, where it isn't noticed, so the whole
// declaration is rewritten.
INSTANTIATE_TEST_SUITE_P(Casos, XmlComDeclaracaoUtf8Test, ::testing::Values(
    CasoDeclaracao{"ja_utf8_fica", u"<?xml version='1.0' encoding='utf-8'?><a/>"_s,
                   u"<?xml version='1.0' encoding='utf-8'?><a/>"_s},
    CasoDeclaracao{"sem_declaracao", u"<a>ç</a>"_s, u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>ç</a>"_s},
    CasoDeclaracao{"outra_codificacao_trocada", u"  <?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>"_s,
                   u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>"_s},
    CasoDeclaracao{"utf8_depois_dos_50_nao_conta",
                   u"<?xml version=\"1.0\"                                     encoding=\"UTF-8\"?><a/>"_s,
                   u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>"_s}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(ExtrairTagComNamespace, FormasDoElemento)
{
    const QString ns = u"http://www.portalfiscal.inf.br/mdfe"_s;
    // An element with its own xmlns keeps it, and the namespace argument is ignored. The XML
    // declaration is carried over from the original even though the enviMDFe wrapper is dropped.
    EXPECT_EQ(ExtrairTagComNamespace(u"<?xml version=\"1.0\"?><enviMDFe><MDFe xmlns=\"urn:x\"><a/></MDFe></enviMDFe>"_s,
                                     u"MDFe"_s, ns),
              u"<?xml version=\"1.0\"?><MDFe xmlns=\"urn:x\"><a/></MDFe>"_s);
    // The prefix is removed, the tag takes the spelling asked for and not the one found, and the
    // given namespace is added because the element has none.
    EXPECT_EQ(ExtrairTagComNamespace(u"<r><p:mdfe><a/></p:mdfe></r>"_s, u"MDFe"_s, ns),
              u"<MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><a/></MDFe>"_s);
    EXPECT_EQ(ExtrairTagComNamespace(u"<r><x/></r>"_s, u"MDFe"_s, ns), QString());
    // A byte-order mark or blanks before the declaration do not lose it.
    for (const QString &frente : {u"\uFEFF"_s, u" \r\n"_s, u"\uFEFF\n"_s}) {
        SCOPED_TRACE(frente.toStdString());
        // What stood before the declaration is not copied, so the result begins directly with
        // "<?xml" in each of the three cases.
        EXPECT_EQ(ExtrairTagComNamespace(frente + u"<?xml version=\"1.0\"?><MDFe xmlns=\"urn:x\"><a/></MDFe>"_s,
                                         u"MDFe"_s, ns),
                  u"<?xml version=\"1.0\"?><MDFe xmlns=\"urn:x\"><a/></MDFe>"_s);
    }
}
} // namespace

namespace {
TEST(TabelaIBGE, NomeECodigoDoMunicipio)
{
    // Preset to a value that is no state, to prove that uf is written on success and emptied when
    // the code's state is unknown.
    QString uf = u"XX"_s;
    EXPECT_EQ(ObterNomeMunicipio(4205407, uf), u"Florianópolis"_s);
    EXPECT_EQ(uf, u"SC"_s);
    EXPECT_EQ(ObterNomeMunicipio(9905407, uf), QString());   // no such state
    EXPECT_EQ(uf, QString());
    EXPECT_EQ(ObterNomeMunicipio(4205408, uf, true), QString());
    // The name is matched without regard to accents or case, but only within the given state. The
    // same city under "SP" gives 0.
    EXPECT_EQ(ObterCodigoMunicipio(u"florianopolis"_s, u"SC"_s), 4205407);
    EXPECT_EQ(ObterCodigoMunicipio(u"Florianópolis"_s, u"SP"_s), 0);
}

// Walks the whole range of seven-digit codes for states 11 to 53, 4.3 million lookups, because the
// check on a single code can't show that the rule accepts the whole table.
TEST(TabelaIBGE, TodoCodigoDaTabelaPassaNaConferencia)
{
    const TTabelaMunicipios &tabela = ObterTabelaIBGE();
    int conferidos = 0;
    for (int codigo = 1100000; codigo <= 5399999; ++codigo) {
        if (const auto municipio = tabela.PorCodigo(codigo)) {
            EXPECT_TRUE(ConferirCodigoMunicipio(codigo)) << codigo;
            EXPECT_EQ(SiglaUFValida(municipio->uf), true) << codigo;
            ++conferidos;
        }
    }
    // Ties the count to the size of the table: without this, a row outside the range walked would
    // go unchecked unnoticed.
    EXPECT_EQ(conferidos, tabela.Count());
}
} // namespace
