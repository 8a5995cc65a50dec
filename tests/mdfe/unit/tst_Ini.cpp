/*
 * Checks that an MDF-e model written to INI by TMDFeIniWriter and read by TMDFeIniReader comes
 * back the same, and pins the rules each side applies on its own. Grava and LeIni wrap the two
 * classes; a full round trip goes from model to text to a second model to a second text, and
 * compares the texts once SemIdentidade has dropped what is not read. IniPorLocale repeats its
 * tests under several process locales and time zones, set and restored around each test.
 * Table-driven tests feed short INI fragments to the reader and check the model or the exact error
 * message.
 */
#include "ROZaZEDoException.h"
#include "documento/ROZaZEDo.Classes.h"
#include "documento/ROZaZEDo.IniReader.h"
#include "documento/ROZaZEDo.IniWriter.h"
#include "documento/ROZaZEDo.XmlReader.h"
#include "tst_IniDados.h"

#include "TestSupport.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>

#include <clocale>
#include <optional>
#include <tuple>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The cast is there because the writer takes a non-const pointer, while the tests want to pass
// const models. An exception from GravarIni passes through to the caller, which the error tests
// depend on.
QString Grava(const TMDFe &m)
{
    return TMDFeIniWriter(const_cast<TMDFe *>(&m)).GravarIni();
}

// Returns void because ASSERT_TRUE needs it. A failed assertion leaves this helper and not the
// calling test, which goes on with a partly filled model. tpEmis is the value used when the text
// has none: the default 1 reads as teNormal, while 0 raises an error, as the tpEmis_sem_padrao
// case shows.
void LeIni(TMDFe &m, const QString &ini, int tpEmis = 1)
{
    TMDFeIniReader leitor(&m);
    leitor.VersaoDF = TVersaoMDFe::ve300;
    leitor.tpEmis = tpEmis;
    ASSERT_TRUE(leitor.LerIni(ini));
}

// The text without the lines that the reader does not read back.
QString SemIdentidade(QString ini)
{
    // The pattern stops at the CR, so it removes one whole line per match. Without a [procMDFe]
    // section indexOf gives -1, and left(-1) returns the whole text.
    ini.remove(QRegularExpression(u"ID=[^\r]*\r\n"_s));
    return ini.left(ini.indexOf(u"[procMDFe]"_s));
}

// Runs the body under each process locale (C library and Qt) and time zone,
// restoring the previous ones.
class IniPorLocale : public ::testing::TestWithParam<std::tuple<const char *, const char *>>
{
protected:
    void SetUp() override
    {
        const char *locale = std::get<0>(GetParam());
        // A null locale only asks for the current name. The name is copied into a QByteArray
        // because the next setlocale call may overwrite the returned buffer.
        m_anterior = std::setlocale(LC_ALL, nullptr);
        // If the locale is not installed, this stops the set-up and the test body is not run, so
        // the round trip cannot pass under the wrong locale. TearDown still runs.
        ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << locale;
        // Must be taken before setDefault, since a default-constructed QLocale is a copy of the
        // current default.
        m_locale = QLocale();
        // Drops the encoding suffix: pt_BR.UTF-8 becomes pt_BR, and C stays C.
        QLocale::setDefault(QLocale(QString::fromLatin1(locale).section(u'.', 0, 0)));
        m_zona.emplace(std::get<1>(GetParam()));
    }
    void TearDown() override
    {
        // Undoes the set-up in reverse: the zone was set last and goes first. The optional lets it
        // end here instead of when the fixture is destroyed.
        m_zona.reset();
        std::setlocale(LC_ALL, m_anterior.constData());
        QLocale::setDefault(m_locale);
    }

private:
    QByteArray m_anterior;
    QLocale m_locale;
    // Empty until SetUp, because the zone name comes from the test parameter.
    std::optional<ZonaDoProcesso> m_zona;
};

TEST_P(IniPorLocale, TextoDeCadaModalEOEsperadoEVoltaAoMesmoModelo)
{
    // Each mode of transport has its own groups in the model and its own expected text, so one
    // mode alone would leave the sections of the others unchecked.
    for (ModalTeste modal : {ModalTeste::Rodo, ModalTeste::Aereo, ModalTeste::Aquav, ModalTeste::Ferrov}) {
        SCOPED_TRACE(NomeModal(modal));
        TMDFe original;
        PreencheMDFe(original, modal);
        const QString ini = Grava(original);
        // The expected text uses bare LF, so line ends are evened out for this comparison. The
        // next two checks cover what that hides: the text ends with CRLF and has no blank lines.
        EXPECT_EQ(QString(ini).replace(u"\r\n"_s, u"\n"_s), IniEsperado(modal));
        EXPECT_TRUE(ini.endsWith(u"\r\n"_s));
        EXPECT_FALSE(ini.contains(u"\r\n\r\n"_s));

        TMDFe lido;
        LeIni(lido, ini);
        // The key is not taken from the text, and Grava raises an error for a model without a
        // valid one, so it is copied before the second write.
        lido.infMDFe.Id = original.infMDFe.Id;
        EXPECT_EQ(SemIdentidade(Grava(lido)), SemIdentidade(ini));
        EXPECT_EQ(lido.Ide.dhEmi, original.Ide.dhEmi); // the time of day survives
        EXPECT_EQ(lido.Ide.tpAmb, taProducao);         // not read
        EXPECT_TRUE(lido.procMDFe.nProt.isEmpty());    // not read
    }
}

// The values are compared exactly, not within a tolerance: a reader that followed the decimal
// comma of pt_BR would cut 1234.56 to 1234 and -19.916681 to -19.
TEST_P(IniPorLocale, XmlLidoIgualEmQualquerLocale)
{
    TMDFe m;
    TMDFeXmlReader leitor(&m);
    leitor.SetArquivo(
        QString::fromUtf8(LeArquivo(u"%1/mdfe/data/reader/rodo-outro-sistema.xml"_s.arg(PastaTestes()))));
    ASSERT_TRUE(leitor.LerXml());
    EXPECT_EQ(m.infMDFe.versao, 3.0);
    EXPECT_EQ(m.rodo.infANTT.valePed.disp[0].vValePed, 1234.56);
    EXPECT_EQ(m.prodPred.infLocalDescarrega.latitude, -19.916681);
}

// A wall time that Sao Paulo's clock skipped (summer time began at midnight) read as the
// zero date: 30/12/1899 in the model and "9912" in the key.
TEST_P(IniPorLocale, DataQueORelogioLocalPulouVoltaIgual)
{
    // Built without the local zone.
    const TDateTime dia = TDateTime::FromDate(QDate(2018, 11, 4));
    TMDFe original;
    PreencheMDFe(original, ModalTeste::Rodo);
    // Adds the day number and the fraction of a day: 00:30 is 30/1440, about 0.0208. The sum falls
    // inside the hour the clock skipped, and no conversion through local time takes part in
    // building it.
    original.Ide.dhEmi = TDateTime(dia.Value() + TDateTime::FromTime(QTime(0, 30)).Value());
    original.Ide.dhIniViagem = dia;
    original.rodo.infANTT.infPag[0].infPrazo[0].dVenc = dia;
    const QString ini = Grava(original);
    // The emission date is written with its time and the other two as dates alone, so both text
    // forms are tested on the skipped hour.
    EXPECT_TRUE(ini.contains(u"dhEmi=04/11/2018 00:30:00\r\n"_s));
    EXPECT_TRUE(ini.contains(u"dhIniViagem=04/11/2018\r\n"_s));
    EXPECT_TRUE(ini.contains(u"dVenc=04/11/2018\r\n"_s));

    TMDFe lido;
    LeIni(lido, ini);
    EXPECT_EQ(lido.Ide.dhEmi, original.Ide.dhEmi);
    EXPECT_EQ(lido.Ide.dhIniViagem, original.Ide.dhIniViagem);
    EXPECT_EQ(lido.rodo.infANTT.infPag[0].infPrazo[0].dVenc, dia);
    lido.infMDFe.Id = original.infMDFe.Id;
    EXPECT_EQ(SemIdentidade(Grava(lido)), SemIdentidade(ini));
}

// Two locales by two zones give four runs of each test in the fixture.
INSTANTIATE_TEST_SUITE_P(Locales, IniPorLocale,
                         ::testing::Combine(::testing::Values("C", "pt_BR.UTF-8"),
                                            ::testing::Values("UTC", "America/Sao_Paulo")),
                         [](const auto &info) {
                             // Test names may hold letters, digits and underscores, so the dot,
                             // hyphen and slash of the real parameters cannot be used. The first
                             // letter picks a short form, for example pt_BR_Sao_Paulo; a new
                             // locale or zone needs its own branch, or names would repeat.
                             const std::string locale = std::get<0>(info.param)[0] == 'C' ? "C" : "pt_BR";
                             const std::string zona = std::get<1>(info.param)[0] == 'U' ? "UTC" : "Sao_Paulo";
                             return locale + "_" + zona;
                         });

// ---- writer ----

TEST(TMDFeIniWriter, ChaveInvalidaLevantaErro)
{
    // An empty key fails in the same way as a malformed one.
    TMDFe m;
    EXPECT_EQ(mensagemDe<EROZaZEDoException>([&] { Grava(m); }),
              u"MDFe Inconsistente para gerar INI. Chave Inválida."_s);
    m.infMDFe.Id = u"MDFe35250311222333000181580010000012341123456785"_s; // wrong check
                                                                          // digit
    EXPECT_EQ(mensagemDe<EROZaZEDoException>([&] { Grava(m); }),
              u"MDFe Inconsistente para gerar INI. Chave Inválida."_s);
}

TEST(TMDFeIniWriter, DocumentoVazioTemAsSecoesFixasEmOrdem)
{
    TMDFe m;
    // Same key as the refused one above except for the last digit, 4 instead of 5, which is the
    // check digit. With nothing else filled, the sections listed below are those written for any
    // road document; groups with no items leave no section.
    m.infMDFe.Id = u"MDFe35250311222333000181580010000012341123456784"_s;
    QStringList secoes;
    for (const QString &linha : Grava(m).split(u"\r\n"_s))
        if (linha.startsWith(u'['))
            secoes << linha;
    EXPECT_EQ(secoes.join(u' '), u"[infMDFe] [ide] [emit] [Rodo] [infANTT] [valePed] [prodPred] "
                                 u"[infLocalCarrega] "
                                 "[infLocalDescarrega] [tot] [infAdic] [infRespTec] [procMDFe]"_s);
}

// A value with line breaks used to end its line early, and the rest became new
// keys or sections.
TEST(TMDFeIniWriter, QuebraDeLinhaEBarraXVoltamComoEram)
{
    TMDFe m;
    PreencheMDFe(m, ModalTeste::Aereo);
    // Written raw, the second line would open a new [emit] section and overwrite the issuer's
    // name. CR and LF are escaped as \x0D and \x0A, which keeps the value on one line.
    m.infAdic.infCpl = u"linha 1\r\n[emit]\nxNome=falso"_s;
    // This value already looks like escapes: \x0A and \x5c here are plain characters and must not
    // come back as a line break and a backslash.
    m.infAdic.infAdFisco = u"C:\\x41\\x0A\\x5c fim"_s;
    const QString ini = Grava(m);
    EXPECT_TRUE(ini.contains(u"infCpl=linha 1\\x0D\\x0A[emit]\\x0AxNome=falso\r\n"_s));
    TMDFe lido;
    LeIni(lido, ini);
    EXPECT_EQ(lido.infAdic.infCpl, m.infAdic.infCpl);
    EXPECT_EQ(lido.infAdic.infAdFisco, m.infAdic.infAdFisco);
    EXPECT_EQ(lido.emit_.xNome, m.emit_.xNome);
}

// The reader must not treat \x plus two digits as a general escape: \x41 stays as typed and does
// not turn into the letter A.
TEST(TMDFeIniReader, BarraXDeOutroTextoNaoEConvertida)
{
    TMDFe m;
    LeIni(m, u"[ide]\nmodal=2\n[infAdic]\ninfCpl=Caminho C:\\x41\\dados\n"_s);
    EXPECT_EQ(m.infAdic.infCpl, u"Caminho C:\\x41\\dados"_s);
}

TEST(TMDFeIniWriter, IndiceAlemDaLarguraLevantaErro)
{
    TMDFe m;
    PreencheMDFe(m, ModalTeste::Aquav);
    // Nine items on top of those the sample model already has pass the limit. The index in
    // [infTermCarreg1] is one digit wide, so a tenth item has no name, and the writer raises an
    // error instead of leaving items out.
    for (int i = 0; i < 9; ++i)
        m.aquav.infTermCarreg.New().cTermCarreg = u"T"_s;
    EXPECT_EQ(
        mensagemDe<EROZaZEDoException>([&] { Grava(m); }),
        u"MDFe Inconsistente para gerar INI. O grupo infTermCarreg tem mais itens do que o INI comporta (máximo 9)."_s);
}

// The width changes per item, not for the whole list: item 999 is [infCTe001999], item 1000 is
// [infCTe00101000], that is, municipality 001 and then 01000. Its first child is
// [peri00101000001]. The reader has to switch width at the same point.
TEST(TMDFeIniWriter, DocumentoAlemDe999TemCincoDigitosTambemNosFilhos)
{
    TMDFe m;
    PreencheMDFe(m, ModalTeste::Aereo);
    auto &mun = m.infDoc.infMunDescarga[0];
    mun.infCTe.Clear();
    for (int i = 1; i <= 1000; ++i)
        mun.infCTe.New().chCTe = u"CTe%1"_s.arg(i);
    // Zero-based, so these are documents 1000 and 999, one on each side of the change of width.
    // Different goods in each show whether a child section ends up with the wrong parent.
    mun.infCTe[999].peri.New().nONU = u"1203"_s;
    mun.infCTe[998].peri.New().nONU = u"9999"_s;
    const QString ini = Grava(m);
    EXPECT_TRUE(ini.contains(u"[infCTe001999]"_s));
    EXPECT_TRUE(ini.contains(u"[infCTe00101000]\r\nchCTe=CTe1000"_s));
    EXPECT_TRUE(ini.contains(u"[peri00101000001]\r\nnONU=1203"_s));

    TMDFe lido;
    LeIni(lido, ini);
    const auto &ctes = lido.infDoc.infMunDescarga[0].infCTe;
    ASSERT_EQ(ctes.Count(), 1000);
    EXPECT_EQ(ctes[999].peri[0].nONU, u"1203"_s);
    EXPECT_EQ(ctes[998].peri[0].nONU, u"9999"_s);
}

TEST(TMDFeIniWriter, DocumentosNaMesmaPosicaoCompartilhamSecoesFilhas)
{
    TMDFe m;
    PreencheMDFe(m, ModalTeste::Aquav);
    auto &mun = m.infDoc.infMunDescarga[0];
    // Leaves the dangerous goods as the group the two documents have to agree on. Both are number
    // 1 in municipality 001, so both use the name [peri001001001].
    mun.infCTe[0].infNFePrestParcial.Clear();
    mun.infCTe[0].infUnidTransp.Clear();
    auto &mdfe = mun.infMDFeTransp.New();
    mdfe.chMDFe = u"MDFe1"_s;
    mdfe.peri.New().nONU = u"1203"_s;
    mdfe.peri[0].qTotProd = u"1000 L"_s;
    const QString ini = Grava(m); // the same dangerous goods: one section serves both
    EXPECT_EQ(ini.count(u"[peri001001001]"_s), 1);

    // One differing field is enough: the shared section cannot hold two versions, so the write
    // fails.
    mdfe.peri[0].nONU = u"1005"_s;
    EXPECT_EQ(mensagemDe<EROZaZEDoException>([&] { Grava(m); }),
              u"MDFe Inconsistente para gerar INI. Documentos na mesma posição "
              u"do município têm itens "
              "diferentes na seção [peri001001001]."_s);
}

// The reader gives every reference at a position all the child sections written there: a
// transported MDF-e with no units came back with the CT-e's units and dangerous goods.
TEST(TMDFeIniWriter, DocumentosNaMesmaPosicaoComFilhosDiferentesLevantamErro)
{
    struct Caso {
        const char *nome;
        std::function<void(TinfMunDescargaCollectionItem &)> prepara;
        QString secao;
    };
    // Each case gives the documents at position 1 different children, and secao is the section the
    // message must name. In the first, the CT-e has both goods and units and the MDF-e has
    // neither, yet the goods are named, so they are compared first. The third makes the goods
    // equal, which moves the error on to the units.
    const Caso casos[] = {
        {"cte_com_filhos_mdfe_sem", [](auto &mun) { mun.infMDFeTransp.New().chMDFe = u"MDFe1"_s; },
         u"peri001001001"_s},
        {"cte_sem_filhos_mdfe_com",
         [](auto &mun) {
             mun.infCTe[0].peri.Clear();
             mun.infCTe[0].infUnidTransp.Clear();
             auto &mdfe = mun.infMDFeTransp.New();
             mdfe.chMDFe = u"MDFe1"_s;
             mdfe.infUnidTransp.New().idUnidTransp = u"ABC1D23"_s;
         },
         u"infUnidTransp001001001"_s},
        {"nfe_so_com_os_mesmos_perigosos",
         [](auto &mun) {
             auto &nfe = mun.infNFe.New();
             nfe.chNFe = u"NFe1"_s;
             auto &peri = nfe.peri.New();
             peri.nONU = u"1203"_s;
             peri.qTotProd = u"1000 L"_s;
         },
         u"infUnidTransp001001001"_s},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        TMDFe m;
        PreencheMDFe(m, ModalTeste::Aquav);
        caso.prepara(m.infDoc.infMunDescarga[0]);
        EXPECT_EQ(mensagemDe<EROZaZEDoException>([&] { Grava(m); }),
                  u"MDFe Inconsistente para gerar INI. Documentos na mesma posição do município têm itens "
                  "diferentes na seção [%1]."_s.arg(caso.secao));
    }
}

TEST(TMDFeIniWriter, ContratoSoComNumeroEValor)
{
    TMDFe m;
    PreencheMDFe(m, ModalTeste::Rodo);
    // The contract number is still filled in, but without a global value the writer leaves it out
    // too.
    m.rodo.infANTT.infContratante[0].infContrato.vContratoGlobal = 0;
    EXPECT_FALSE(Grava(m).contains(u"NroContrato"_s));
}

// ---- reader ----

TEST(TMDFeIniReader, SoIdeAereoLeOsPadroes)
{
    // Only the mode is given, so the other values checked below are defaults. cUF stays 0 because
    // there is neither a cUF key nor an issuer's UF to derive it from.
    TMDFe m;
    LeIni(m, u"[ide]\r\nmodal=2\r\n"_s);
    EXPECT_EQ(m.infMDFe.versao, 3.0);
    EXPECT_EQ(m.Ide.tpEmit, TTpEmitenteMDFe::teTransportadora);
    EXPECT_EQ(m.Ide.modelo, u"58"_s);
    EXPECT_EQ(m.Ide.serie, 1);
    EXPECT_EQ(m.Ide.modal, TModalMDFe::moAereo);
    EXPECT_EQ(m.Ide.verProc, u"ROZaZEDo"_s);
    EXPECT_EQ(m.Ide.tpEmis, teNormal);
    EXPECT_EQ(m.Ide.tpTransp, TTransportadorMDFe::ttETC);
    EXPECT_EQ(m.Ide.cUF, 0);
    EXPECT_TRUE(m.aereo.nac.isEmpty());
    EXPECT_EQ(m.tot.cUnid, uKG);
}

// nome becomes part of the test name, so it must be unique and made of letters, digits and
// underscores. confere receives the model after the read and makes the checks itself.
struct CasoLeituraIni {
    const char *nome;
    QString ini;
    std::function<void(const TMDFe &)> confere;
};
class LeituraIni : public ::testing::TestWithParam<CasoLeituraIni>
{
};

TEST_P(LeituraIni, Le)
{
    TMDFe m;
    // The case text follows directly after [ide], so keys placed before its first section belong
    // to [ide], as in cUF_invalido_usa_UF.
    LeIni(m, u"[ide]\nmodal=1\n"_s + GetParam().ini);
    GetParam().confere(m);
}

// Several cases pin the same rule for numbered sections: reading starts at the first index and
// stops at a gap or at an item whose main field is empty, so [infPag002] alone gives no payments.
// The last case shows that names ignore case, blanks around keys and values are dropped, and the
// first of two equal sections wins.
INSTANTIATE_TEST_SUITE_P(
    Casos, LeituraIni,
    ::testing::Values(
        CasoLeituraIni{"carrega_vazio_termina", u"[CARR001]\nxMunCarrega=\n[CARR002]\nxMunCarrega=B\n"_s,
                    [](const TMDFe &m) { EXPECT_EQ(m.Ide.infMunCarrega.Count(), 0); }},
        CasoLeituraIni{"carrega_para_na_lacuna", u"[CARR001]\nxMunCarrega=A\n[CARR003]\nxMunCarrega=C\n"_s,
                    [](const TMDFe &m) { EXPECT_EQ(m.Ide.infMunCarrega.Count(), 1); }},
        CasoLeituraIni{"fim_maiusculo_termina", u"[CARR001]\nxMunCarrega=fim\n[CARR002]\nxMunCarrega=FIM\n"_s,
                    [](const TMDFe &m) {
                        // Lower-case fim is an ordinary name; upper-case FIM ends the list.
                        ASSERT_EQ(m.Ide.infMunCarrega.Count(), 1);
                        EXPECT_EQ(m.Ide.infMunCarrega[0].xMunCarrega, u"fim"_s);
                    }},
        CasoLeituraIni{"pagamento_sem_o_primeiro", u"[infPag002]\nCNPJCPF=1\n"_s,
                    [](const TMDFe &m) { EXPECT_EQ(m.rodo.infANTT.infPag.Count(), 0); }},
        CasoLeituraIni{"valePed_no_lugar_de_disp", u"[valePed001]\nCNPJForn=22333444000181\nvValePed=1.234,56\n"_s,
                    [](const TMDFe &m) {
                        // [valePed001] is accepted where [disp001] is missing. In 1.234,56 the dot
                        // groups thousands and the comma marks the decimals.
                        ASSERT_EQ(m.rodo.infANTT.valePed.disp.Count(), 1);
                        EXPECT_EQ(m.rodo.infANTT.valePed.disp[0].vValePed, 1234.56);
                    }},
        CasoLeituraIni{"seguro_so_com_averbacao", u"[seg001]\n[aver001001]\nnAver=A1\n"_s,
                    [](const TMDFe &m) {
                        // [seg001] has no keys of its own; its endorsement is enough to keep the
                        // item, and respSeg takes its default.
                        ASSERT_EQ(m.seg.Count(), 1);
                        EXPECT_EQ(m.seg[0].respSeg, TRspSegMDFe::rsEmitente);
                        EXPECT_EQ(m.seg[0].aver.Count(), 1);
                    }},
        CasoLeituraIni{"autXML_reduzido",
                    u"[autXML01]\nCNPJCPF=12.34-ab/5\n[autXML02]\nCNPJCPF=./-\n[autXML03]\nCNPJCPF=9\n"_s,
                    [](const TMDFe &m) {
                        // Punctuation is dropped and letters are raised: 12.34-ab/5 becomes
                        // 1234AB5. The second value is reduced to nothing and ends the list, so
                        // [autXML03] is not read.
                        ASSERT_EQ(m.autXML.Count(), 1);
                        EXPECT_EQ(m.autXML[0].CNPJCPF, u"1234AB5"_s);
                    }},
        CasoLeituraIni{"numeros_invalidos_leem_zero",
                    u"[veicTracao]\nplaca=A\ntara=abc\n[disp001]\nCNPJForn=1\nvValePed=abc\n"_s,
                    [](const TMDFe &m) {
                        EXPECT_EQ(m.rodo.veicTracao.tara, 0);
                        EXPECT_EQ(m.rodo.infANTT.valePed.disp[0].vValePed, 0.0);
                    }},
        CasoLeituraIni{"cUF_pela_UF_do_emitente", u"[emit]\nUF=SP\n"_s, [](const TMDFe &m) { EXPECT_EQ(m.Ide.cUF, 35); }},
        CasoLeituraIni{"cUF_invalido_usa_UF", u"cUF=abc\n[emit]\nUF=MG\n"_s,
                    [](const TMDFe &m) { EXPECT_EQ(m.Ide.cUF, 31); }},
        CasoLeituraIni{"uf_minuscula_nao_conta", u"[emit]\nUF=sp\n"_s, [](const TMDFe &m) { EXPECT_EQ(m.Ide.cUF, 0); }},
        CasoLeituraIni{"pix_exclui_banco",
                    u"[infPag001]\nCNPJCPF=1\n[infBanc001]\nPIX=chave\ncodBanco=001\ncodAgencia=2\n"_s,
                    [](const TMDFe &m) {
                        // A filled PIX wins and the bank fields in the same section are ignored. A
                        // PIX key that is present but empty is a different case, and the event
                        // import tests cover it.
                        const auto &banc = m.rodo.infANTT.infPag[0].infBanc;
                        EXPECT_EQ(banc.PIX, u"chave"_s);
                        EXPECT_TRUE(banc.codBanco.isEmpty());
                        EXPECT_TRUE(banc.codAgencia.isEmpty());
                    }},
        CasoLeituraIni{"tracao_sem_placa_le_dono_e_motoristas",
                    u"[veicTracao]\nplaca=\ntara=5\nCNPJCPF=123\n[moto001]\nxNome=Ana\n"_s,
                    [](const TMDFe &m) {
                        // Without a plate the vehicle's own data is skipped, so tara=5 reads as 0.
                        // The owner and the drivers do not depend on the plate, and a missing IE
                        // becomes ISENTO.
                        EXPECT_EQ(m.rodo.veicTracao.tara, 0);
                        EXPECT_EQ(m.rodo.veicTracao.prop.CNPJCPF, u"123"_s);
                        EXPECT_EQ(m.rodo.veicTracao.prop.IE, u"ISENTO"_s);
                        EXPECT_EQ(m.rodo.veicTracao.condutor.Count(), 1);
                    }},
        CasoLeituraIni{"comentarios_e_maiusculas", u"; comentário\n[DISP001]\n  cnpjforn = 1 \n[disp001]\nCNPJForn=2\n"_s,
                    [](const TMDFe &m) { EXPECT_EQ(m.rodo.infANTT.valePed.disp[0].CNPJForn, u"1"_s); }}),
    [](const auto &info) { return std::string(info.param.nome); });

// The section has a vessel type and a terminal but nothing that identifies the vessel, so neither
// is kept and no error is raised.
TEST(TMDFeIniReader, AquaviarioSemIdentificacaoNaoLeMais)
{
    TMDFe m;
    LeIni(m, u"[ide]\nmodal=3\n[aquav]\ntpEmb=01\n[infTermCarreg1]\ncTermCarreg=T\n"_s);
    EXPECT_TRUE(m.aquav.tpEmb.isEmpty());
    EXPECT_EQ(m.aquav.infTermCarreg.Count(), 0);
}

TEST(TMDFeIniReader, DataComOuSemHora)
{
    TMDFe m;
    // Hyphens are accepted as separators and the seconds may be missing; 0 stands for no date
    // instead of being an invalid one.
    LeIni(m, u"[ide]\ndhEmi=05-03-2025 14:35\ndhIniViagem=0\n"_s);
    EXPECT_EQ(m.Ide.dhEmi, TDateTime::Encode(2025, 3, 5, 14, 35));
    EXPECT_TRUE(m.Ide.dhIniViagem.IsZero());
}

TEST(TMDFeIniReader, LeArquivoELeituraRepetidaAcrescentaItens)
{
    const QString caminho = PastaBaseTeste() + u"/mdfe.ini"_s;
    QFile arquivo(caminho);
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    // The file starts with a UTF-8 byte order mark, which must not become part of the first
    // section name, or [ide] would not be found. The two bytes at the end are é in UTF-8.
    arquivo.write("\xEF\xBB\xBF[ide]\r\nmodal=1\r\n[lacres001]\r\nnLacre=Lacre "
                  "\xC3\xA9\r\n");
    arquivo.close();
    TMDFe m;
    LeIni(m, caminho);
    // The second read adds its items to the same model, so a caller that wants a clean result has
    // to pass a new TMDFe.
    LeIni(m, caminho);
    ASSERT_EQ(m.lacres.Count(), 2);
    EXPECT_EQ(m.lacres[1].nLacre, u"Lacre é"_s);
}

struct CasoErroIni {
    const char *nome;
    QString ini;
    int tpEmis;
    QString mensagem;
};
class ErroIni : public ::testing::TestWithParam<CasoErroIni>
{
};

// Builds its own reader because LeIni expects success and would report the exception as a failure
// of its own.
TEST_P(ErroIni, LevantaAMensagem)
{
    TMDFe m;
    TMDFeIniReader leitor(&m);
    leitor.tpEmis = GetParam().tpEmis;
    EXPECT_EQ(mensagemDe([&] { leitor.LerIni(GetParam().ini); }), GetParam().mensagem);
}

// A text without any section is taken as a file path, so a=b fails as a missing file. An
// indCanalVerde that is present but empty is an error, while leaving the key out is accepted by
// the other tests.
INSTANTIATE_TEST_SUITE_P(
    Casos, ErroIni,
    ::testing::Values(CasoErroIni{"vazio", QString(), 1, u"String INI informada não é válida."_s},
                      CasoErroIni{"xml", u"<MDFe/>"_s, 1, u"String INI informada não é válida."_s},
                      CasoErroIni{"arquivo_inexistente", u"a=b"_s, 1, u"Arquivo: a=b não encontrado."_s},
                      CasoErroIni{"tpRod_desconhecido", u"[ide]\nmodal=1\n[veicTracao]\nplaca=A\ntpRod=7\n"_s, 1,
                                  u"Valor string inválido para TTipoRodado: 7"_s},
                      CasoErroIni{"indCanalVerde_vazio", u"[ide]\nindCanalVerde=\n"_s, 1,
                                  u"Valor string inválido para TIndicador: "_s},
                      CasoErroIni{"tpEmis_sem_padrao", u"[ide]\nmodal=2\n"_s, 0,
                                  u"Valor string inválido para TZORoTipoEmissao: 0"_s},
                      CasoErroIni{"data_invalida", u"[ide]\ndhEmi=32/13/2025\n"_s, 1,
                                  u"\"32/13/2025\" não é uma data e hora válida."_s}),
    [](const auto &info) { return std::string(info.param.nome); });

// Unlike tpRod, whose unknown code 7 raises an error, an unknown tpEmit falls back to its default.
TEST(TMDFeIniReader, TpEmitDesconhecidoNaoFalha)
{
    TMDFe m;
    LeIni(m, u"[ide]\ntpEmit=9\n"_s);
    EXPECT_EQ(m.Ide.tpEmit, TTpEmitenteMDFe::teTransportadora);
}

} // namespace
