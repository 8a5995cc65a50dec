/*
 * Checks the text codes that stand for enumerated values, in both directions, and what the
 * converters do with text they don't know. The plain tables go through one shared template, while
 * schemas, events, the generic list lookups and the older converters have tests of their own. Two
 * tables for the same enumeration may disagree, and those differences are pinned here as expected
 * results. The event test leaves its converter registered under a group name of its own, so other
 * tests should not reuse that name.
 */
#include "REZaVOv.Conversao.h"
#include "REZaVOvException.h"
#include "zcnConversao.h"

#include "TestSupport.h"

using namespace Qt::StringLiterals;

namespace {
// Every value goes to its code and back, through both the try and the strict converter.
template<typename E>
void IdaEVolta(int quantidade, QString (*paraTexto)(E), bool (*tenta)(const QString &, E &),
               E (*estrito)(const QString &), const QStringList &codigos)
{
    // The codes are gathered in ordinal order and compared as one list at the end, so a swapped
    // pair, a missing code or a wrong quantidade shows up even when each single round trip
    // succeeds.
    QStringList obtidos;
    for (int i = 0; i < quantidade; ++i) {
        const E valor = static_cast<E>(i);
        const QString codigo = paraTexto(valor);
        obtidos.append(codigo);
        // Starts from the mirrored ordinal, so that a converter which returns true without writing
        // is noticed. With 9 values, ordinal 0 starts as 8 and ordinal 1 as 7; just the middle one
        // of an odd count starts out equal to valor.
        E lido = static_cast<E>(quantidade - 1 - i);
        EXPECT_TRUE(tenta(codigo, lido)) << codigo.toStdString();
        EXPECT_EQ(lido, valor);
        EXPECT_EQ(estrito(codigo), valor);
    }
    EXPECT_EQ(obtidos, codigos);
}

TEST(Conversao, TabelasIdaEVolta)
{
    IdaEVolta(9, TipoEmissaoToStr, TryStrToTipoEmissao, StrToTipoEmissao,
              {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s});
    IdaEVolta(2, TipoAmbienteToStr, TryStrToTipoAmbiente, StrToTipoAmbiente, {u"1"_s, u"2"_s});
    IdaEVolta(5, ProcessoEmissaoToStr, TryStrToProcessoEmissao, StrToProcessoEmissao,
              {u"0"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s});
    IdaEVolta(6, ModalToStr, TryStrToModal, StrToModal, {u"01"_s, u"02"_s, u"03"_s, u"04"_s, u"05"_s, u"06"_s});
    // The order of the codes follows the enumerators, not the digits: here ordinal 0 is written
    // "1" and ordinal 1 is written "0". Reordering the enumerators would therefore change the text
    // produced.
    IdaEVolta(2, IndicadorToStr, TryStrToIndicador, StrToIndicador, {u"1"_s, u"0"_s});
    IdaEVolta(3, IndicadorExToStr, TryStrToIndicadorEx, StrToIndicadorEx, {u""_s, u"1"_s, u"0"_s});
    IdaEVolta(4, SituacaoDFeToStr, TryStrToSituacaoDFe, StrToSituacaoDFe, {u"1"_s, u"2"_s, u"3"_s, u"4"_s});
    IdaEVolta(2, TipoNFeToStr, TryStrToTipoNFe, StrToTipoNFe, {u"0"_s, u"1"_s});
    // The two-digit codes of this table start at "00", while those of ToStrModal's counterpart
    // above start at "01", so an ordinal can't be turned into a code by one common formula.
    IdaEVolta(7, TipoRodadoToStr, TryStrToTipoRodado, StrToTipoRodado,
              {u"00"_s, u"01"_s, u"02"_s, u"03"_s, u"04"_s, u"05"_s, u"06"_s});
    IdaEVolta(6, TipoCarroceriaToStr, TryStrToTipoCarroceria, StrToTipoCarroceria,
              {u"00"_s, u"01"_s, u"02"_s, u"03"_s, u"04"_s, u"05"_s});
    IdaEVolta(7, UnidTranspToStr, TryStrToUnidTransp, StrToUnidTransp,
              {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s});
    IdaEVolta(4, UnidCargaToStr, TryStrToUnidCarga, StrToUnidCarga, {u"1"_s, u"2"_s, u"3"_s, u"4"_s});
    IdaEVolta(3, TpPropToStr, TryStrToTpProp, StrToTpProp, {u"0"_s, u"1"_s, u"2"_s});
    IdaEVolta(6, UnidMedToStr, TryStrToUnidMed, StrToUnidMed, {u"00"_s, u"01"_s, u"02"_s, u"03"_s, u"04"_s, u"05"_s});
    IdaEVolta(2, TipoNavegacaoToStr, TryStrToTipoNavegacao, StrToTipoNavegacao, {u"0"_s, u"1"_s});
}

TEST(Conversao, CodigoDesconhecido)
{
    // The text is matched exactly, with no trimming and no numeric reading: " 1" and "01" both
    // fail although "1" is a code. The rejected text is repeated unchanged in the message, hence
    // the two spaces before the 1.
    EXPECT_EQ(mensagemDe<EZORoException>([] { StrToTipoEmissao(u" 1"_s); }),
              u"Valor string inválido para TZORoTipoEmissao:  1"_s);
    EXPECT_EQ(mensagemDe<EZORoException>([] { StrToTipoEmissao(u"01"_s); }),
              u"Valor string inválido para TZORoTipoEmissao: 01"_s);
    EXPECT_EQ(mensagemDe<EZORoException>([] { StrToModal(u"1"_s); }), u"Valor string inválido para TModal: 1"_s);
    EXPECT_EQ(mensagemDe<EZORoException>([] { StrToUnidMed(u"6"_s); }), u"Valor string inválido para TUnidMed: 6"_s);
    // The output starts at a known value because a failed try must leave it as it was; callers may
    // preset a default and ignore the result.
    TZORoTipoAmbiente ambiente = taHomologacao;
    EXPECT_FALSE(TryStrToTipoAmbiente(u"3"_s, ambiente));
    EXPECT_EQ(ambiente, taHomologacao);
}

TEST(Conversao, StrToEnumerado)
{
    // "B" and "b" differ only in case, so the list holds two matches for "b" and shows which one
    // each lookup picks: the first gives 20, the last gives 30.
    const QStringList textos{u"A"_s, u"B"_s, u"b"_s};
    const QList<int> valores{10, 20, 30};
    bool ok = false;
    EXPECT_EQ(StrToEnumerado(ok, u"b"_s, textos, valores), 20);
    EXPECT_TRUE(ok);
    // A miss returns the first value of the list, 10, which is also a legitimate answer for "A".
    // Only ok tells the two apart.
    EXPECT_EQ(StrToEnumerado(ok, u"C"_s, textos, valores), 10);
    EXPECT_FALSE(ok);
    // The older pair takes the last matching text.
    EXPECT_EQ(StrToEnumeradoZcn(ok, u"b"_s, textos, valores), 30);
    EXPECT_TRUE(ok);
    EXPECT_EQ(StrToEnumeradoZcn(ok, u"C"_s, textos, valores), 10);
    EXPECT_FALSE(ok);
    // With a repeated value the last position wins: 20 stands at 0 and 2, so the text is "z" and
    // not "x". A value absent from the list gives an empty text instead of an error.
    EXPECT_EQ(EnumeradoToStr(20, {u"x"_s, u"y"_s, u"z"_s}, QList<int>{20, 30, 20}), u"z"_s);
    EXPECT_EQ(EnumeradoToStr(40, textos, valores), QString());
}

TEST(Conversao, StrToSchemaDFe)
{
    // A schema file name is accepted because the part from the underscore on is dropped, leaving
    // "resMDFe". The "sch" prefix may be present or absent, and letter case does not matter.
    EXPECT_EQ(StrToSchemaDFe(u"resMDFe_v1.01.xsd"_s), schresMDFe);
    EXPECT_EQ(StrToSchemaDFe(u"procEventoMDFe"_s), schprocEventoMDFe);
    EXPECT_EQ(StrToSchemaDFe(u"schPROCCTEOS"_s), schprocCTeOS);
    EXPECT_EQ(SchemaDFeToStr(schprocCTeSimp), u"procCTeSimp"_s);
    // The message shows the name as it was looked up, after the version was cut and "sch" was put
    // in front, not the text the caller passed.
    EXPECT_EQ(mensagemDe<EZORoException>([] { StrToSchemaDFe(u"consSitMDFe_v3.00.xsd"_s); }),
              u"\"schconsSitMDFe\" não é um valor TSchemaDFe válido."_s);
}

TEST(Conversao, TabelaDeEventos)
{
    EXPECT_EQ(TipoEventoToStr(teNaoMapeado), u"-99999"_s);
    // Two events share 110112, so the code alone does not identify an event. The lookup from code
    // to event in the next test takes a group for that reason too.
    EXPECT_EQ(TipoEventoToStr(teEncerramento), u"110112"_s);
    EXPECT_EQ(TipoEventoToStr(teCancSubst), u"110112"_s);
    EXPECT_EQ(TipoEventoToStr(teCancVinculoPgto), u"110301"_s);
    EXPECT_EQ(TipoEventoToNome(teautorizadoRedespIntermed), u"AutorizadoRedespIntermed"_s);
    EXPECT_EQ(TipoEventoToNome(teCancSubst), u"CancelamentoPorSubstituicao"_s);
    EXPECT_EQ(TipoEventoToNome(teVinculoPgto), u"VinculoPagamento"_s);
    EXPECT_EQ(TipoEventoToNome(teInclusaoDFe), u"InclusaoDFe"_s);
    // The older name table has no entry for this event and answers with an empty text, where the
    // current one gives a name.
    EXPECT_EQ(TipoEventoToNomeZcn(teInclusaoDFe), QString());
    EXPECT_EQ(TipoEventoToNomeZcn(teEncerramento), u"Encerramento"_s);
    // Runs over the ordinals up to teCancVinculoPgto, so an event declared after that one is not
    // covered until the bound is moved.
    for (int i = 1; i <= int(teCancVinculoPgto); ++i)
        EXPECT_EQ(TipoEventoToStr(static_cast<TZORoTipoEvento>(i)).size(), 6) << i;
}

TEST(Conversao, RegistroDeConversoresPorGrupo)
{
    int chamadas = 0;
    RegistrarConversorTipoEvento([&chamadas](bool &ok, const QString &codigo) {
        ++chamadas;
        ok = codigo == u"110112"_s;
        return ok ? teEncerramento : teNaoMapeado;
    }, u"GrupoTeste"_s);
    // A later registration of the same group is ignored.
    RegistrarConversorTipoEvento([](bool &ok, const QString &) { ok = true; return teCCe; }, u"GRUPOTESTE"_s);

    bool ok = false;
    EXPECT_EQ(StrToTipoEvento(ok, u"110112"_s, u"grupoteste"_s), teEncerramento);
    EXPECT_TRUE(ok);
    EXPECT_EQ(StrToTipoEvento(ok, u"999999"_s, u"GrupoTeste"_s), teNaoMapeado);
    EXPECT_FALSE(ok);
    // One call for the hit and one for the miss: the group was found under different letter case,
    // and the second registration never replaced the counting converter.
    EXPECT_EQ(chamadas, 2);
    // Set to true beforehand because a group without a converter reports no failure through ok.
    // Only teNaoMapeado in the result reveals it.
    ok = true;
    EXPECT_EQ(StrToTipoEvento(ok, u"110112"_s, u"NinguemRegistrou"_s), teNaoMapeado);
    EXPECT_TRUE(ok);
}

TEST(zcnConversao, Tabelas)
{
    EXPECT_EQ(SiglaUFToCodigoIBGE(u"SP"_s), 35);
    // This lookup is case-sensitive and uses -1 for "not found". "EX" has no code here, though
    // SiglaUFValida accepts it as a sigla.
    EXPECT_EQ(SiglaUFToCodigoIBGE(u"sp"_s), -1);
    EXPECT_EQ(SiglaUFToCodigoIBGE(u"EX"_s), -1);
    EXPECT_EQ(CodigoIBGEToSiglaUF(53), u"DF"_s);
    // These older functions take the ordinal, which is one less than the code: 0 gives "1" and 8
    // gives "9". The first ordinal past the table gives an empty text.
    EXPECT_EQ(TipoEmissaoToStrZcn(0), u"1"_s);
    EXPECT_EQ(TipoEmissaoToStrZcn(8), u"9"_s);
    EXPECT_EQ(TipoEmissaoToStrZcn(9), QString());
    EXPECT_EQ(TipoAmbienteToStrZcn(1), u"2"_s);
    EXPECT_EQ(TipoAmbienteToStrZcn(2), QString());
}
} // namespace
