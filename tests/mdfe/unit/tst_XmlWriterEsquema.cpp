// The writer against the official schemas: texts that stay well-formed, values and groups the
// schemas refuse alerted once on their element, and outputs that read back the same.
#include "documento/ROZaZEDo.RegrasEsquema.h"
#include "documento/ROZaZEDo.XmlReader.h"
#include "tst_XmlWriterDados.h"

#include "REZaVOvException.h"
#include "TestSupport.h"
#include "EsperaProcesso.h"
#include "ValidacaoXsd.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <functional>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

QString SchemaXmlWriterEsquema(const QString &arquivo)
{
    return PastaSchemasMDFe() + u"/"_s + arquivo;
}

// Schema errors of the manifest and of its modal group.
QString ErrosDoManifesto(const QByteArray &xml, const char *modal, const char *schemaModal)
{
    // The modal group is checked apart, against its own schema, and both results are joined. An
    // empty string therefore means that both schemas accepted their part.
    return ErrosXsd(xml, SchemaXmlWriterEsquema(u"mdfe_v3.00.xsd"_s))
        + ErrosXsdDoElemento(xml, QString::fromUtf8(modal), SchemaXmlWriterEsquema(QString::fromUtf8(schemaModal)));
}

// ---- values and groups the schemas refuse ----

struct CasoRecusa
{
    const char *nome;
    // Comes with modal and schemaModal from one of the macros below; the three must speak of the
    // same modal, or the group would be looked for under the wrong name or schema.
    void (*preenche)(TMDFe &);
    const char *modal;
    const char *schemaModal;
    // The one change that makes the filled model unacceptable. It runs after preenche, since many
    // cases index into lists that the fill has to create first, such as vag[0] or infCIOT[0].
    std::function<void(TMDFe &)> altera;
    const char *tag;          // the element the alert must name
};

class RecusaDoEsquemaTest : public XmlWriterTest, public ::testing::WithParamInterface<CasoRecusa> {};

TEST_P(RecusaDoEsquemaTest, UmAlertaNoElementoEDocumentoInteiro)
{
    const CasoRecusa &c = GetParam();
    c.preenche(m_mdfe);
    c.altera(m_mdfe);
    TMDFeXmlWriter writer(m_mdfe);
    const QByteArray xml = Gera(writer);
    // Proves that the schema itself refuses the case. Without this check, a writer that alerted on
    // a perfectly valid value would still pass.
    EXPECT_NE(ErrosDoManifesto(xml, c.modal, c.schemaModal), QString());
    // Alerts carry the tag between a slash and an opening parenthesis, as in "ID:#26/IE(". Keeping
    // both marks in the search makes the name match whole: "/mod(" does not also find an alert on
    // modal.
    const QString tag = u"/"_s + QString::fromUtf8(c.tag) + u"("_s;
    EXPECT_EQ(AlertasCom(writer, tag).size(), 1) << writer.ListaDeAlertas().join(u'\n').toStdString();
    // The document is still built whole.
    EXPECT_EQ(Filhos(xml, u"/m:MDFe/m:infMDFe"_s).mid(0, 4),
              (QStringList{u"ide"_s, u"emit"_s, u"infModal"_s, u"infDoc"_s}));
}

// Each macro stands for three neighbouring fields: the fill function, the modal element and its
// schema file. CasoRecusa and CasoIdaVoltaExata both rely on this, so the order of those fields
// must stay the same in the two structs.
#define RODO PreencheRodoviario, "rodo", "mdfeModalRodoviario_v3.00.xsd"
#define AEREO PreencheAereo, "aereo", "mdfeModalAereo_v3.00.xsd"
#define AQUAV PreencheAquaviario, "aquav", "mdfeModalAquaviario_v3.00.xsd"
#define FERROV PreencheFerroviario, "ferrov", "mdfeModalFerroviario_v3.00.xsd"

// Most cases sit just past a limit: 1000 where three integer digits fit, 0 where counting starts
// at 1, a year of 2100 where 2099 is the last. Others empty a required list, and the alert must
// then name the missing element. The last argument is the XML tag, not the model field: modelo is
// alerted as mod, and CNPJCPF as CNPJ.
INSTANTIATE_TEST_SUITE_P(
    Casos, RecusaDoEsquemaTest,
    ::testing::Values(
        CasoRecusa{"placa_minuscula", RODO, [](TMDFe &m) { m.rodo.veicTracao.placa = u"abc1d23"_s; }, "placa"},
        CasoRecusa{"nMDF_zero", RODO, [](TMDFe &m) { m.Ide.nMDF = 0; }, "nMDF"},
        CasoRecusa{"capM3_quatro_digitos", RODO, [](TMDFe &m) { m.rodo.veicTracao.capM3 = 1000; }, "capM3"},
        CasoRecusa{"vCarga_negativo", AEREO, [](TMDFe &m) { m.tot.vCarga = -5; }, "vCarga"},
        CasoRecusa{"latitude_inteiros_demais", AEREO,
                   [](TMDFe &m) { m.prodPred.infLocalDescarrega.latitude = 123.456789; }, "latitude"},
        CasoRecusa{"pesoBC_quatro_digitos", FERROV, [](TMDFe &m) { m.ferrov.vag[0].pesoBC = 1000; }, "pesoBC"},
        CasoRecusa{"qVag_zero", FERROV, [](TMDFe &m) { m.ferrov.qVag = 0; }, "qVag"},
        CasoRecusa{"procEmi_fora_da_lista", AEREO, [](TMDFe &m) { m.Ide.procEmi = peAvulsaFisco; }, "procEmi"},
        CasoRecusa{"tpEmis_fora_da_lista", AEREO, [](TMDFe &m) { m.Ide.tpEmis = teOffLine; }, "tpEmis"},
        CasoRecusa{"mod_57", AEREO, [](TMDFe &m) { m.Ide.modelo = u"57"_s; }, "mod"},
        CasoRecusa{"UFPer_invalida", AEREO, [](TMDFe &m) { m.Ide.infPercurso[0].UFPer = u"XX"_s; }, "UFPer"},
        CasoRecusa{"um_caractere_sob_minimo_dois", AEREO, [](TMDFe &m) { m.emit_.xNome = u"A"_s; }, "xNome"},
        CasoRecusa{"email_curto", AEREO, [](TMDFe &m) { m.emit_.enderEmit.email = u"a@b.c"_s; }, "email"},
        CasoRecusa{"email_sem_arroba", AEREO, [](TMDFe &m) { m.emit_.enderEmit.email = u"contato.teste"_s; },
                   "email"},
        CasoRecusa{"dhEmi_depois_de_2099", AEREO,
                   [](TMDFe &m) { m.Ide.dhEmi = TDateTime::Encode(2100, 1, 1, 10); }, "dhEmi"},
        CasoRecusa{"dhEmi_zero", AEREO, [](TMDFe &m) { m.Ide.dhEmi = TDateTime(); }, "dhEmi"},
        CasoRecusa{"cEAN_com_letras", AEREO, [](TMDFe &m) { m.prodPred.cEAN = u"ABC"_s; }, "cEAN"},
        CasoRecusa{"NCM_com_letras", AEREO, [](TMDFe &m) { m.prodPred.NCM = u"8421AB"_s; }, "NCM"},
        CasoRecusa{"indReentrega_2", RODO, [](TMDFe &m) { m.infDoc.infMunDescarga[0].infNFe[0].indReentrega = u"2"_s; },
                   "indReentrega"},
        CasoRecusa{"nONU_com_letras", RODO,
                   [](TMDFe &m) { m.infDoc.infMunDescarga[0].infNFe[0].peri[0].nONU = u"12A3"_s; }, "nONU"},
        CasoRecusa{"idUnidTransp_minusculas", RODO,
                   [](TMDFe &m) { m.infDoc.infMunDescarga[0].infNFe[0].infUnidTransp[0].idUnidTransp = u"abc-1"_s; },
                   "idUnidTransp"},
        CasoRecusa{"CIOT_curto", RODO, [](TMDFe &m) { m.rodo.infANTT.infCIOT[0].CIOT = u"123"_s; }, "CIOT"},
        CasoRecusa{"MMSI_curto", AQUAV, [](TMDFe &m) { m.aquav.MMSI = u"12"_s; }, "MMSI"},
        CasoRecusa{"cUF_91", AEREO, [](TMDFe &m) { m.Ide.cUF = 91; }, "cUF"},
        CasoRecusa{"sem_infMunCarrega", AEREO, [](TMDFe &m) { m.Ide.infMunCarrega.Clear(); }, "infMunCarrega"},
        CasoRecusa{"sem_infMunDescarga", AEREO, [](TMDFe &m) { m.infDoc.infMunDescarga.Clear(); },
                   "infMunDescarga"},
        CasoRecusa{"sem_condutor", RODO, [](TMDFe &m) { m.rodo.veicTracao.condutor.Clear(); }, "condutor"},
        CasoRecusa{"sem_vag", FERROV, [](TMDFe &m) { m.ferrov.vag.Clear(); }, "vag"},
        CasoRecusa{"CNPJ_do_emitente_minusculo", AEREO, [](TMDFe &m) { m.emit_.CNPJCPF = u"12abc678000195"_s; },
                   "CNPJ"}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST_F(XmlWriterTest, VersaoQueOWriterNaoSabeEscreverFalha)
{
    PreencheBase(m_mdfe, TModalMDFe::moRodoviario);
    TMDFeXmlWriter writer(m_mdfe);
    // Kept as the reference for the failures below: there must be a good document in place to show
    // that a refused version leaves it alone.
    const QByteArray anterior = Gera(writer);
    // 3.004 would pass as 3.00 if the version were compared after rounding to two places, and 0.0
    // is what an unset version could look like; both must be refused just like 3.1.
    for (const double versao : {3.004, 3.1, 0.0}) {
        m_mdfe.infMDFe.versao = versao;
        // Calls GerarXml directly because the exception is the expected result. The number is
        // formatted in its shortest form, so 0.0 is quoted in the message as "0".
        EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { writer.GerarXml(); }),
                  u"Versão do MDF-e não suportada: \"%1\""_s.arg(versao));
        // The previous document survives the exception byte for byte, so the version has to be
        // refused before anything of the old output is discarded.
        EXPECT_EQ(writer.Document().Xml(), anterior);
    }
}

TEST_F(XmlWriterTest, CodigoNumericoForaDeOitoDigitosAlertadoESorteado)
{
    // One value on each side of what eight digits can hold: a negative one, and 100000000, the
    // first with nine digits.
    for (const int codigo : {-5, 100000000}) {
        // A new model for each code, because generation stores the drawn code back into Ide.cMDF;
        // a shared model would carry the earlier result along.
        TMDFe mdfe;
        PreencheAereo(mdfe);
        mdfe.Ide.cMDF = codigo;
        TMDFeXmlWriter writer(mdfe);
        const QByteArray xml = Gera(writer);
        EXPECT_EQ(AlertasCom(writer, u"ID:#10/cMDF(Código do Documento Fiscal) - Conteúdo inválido ["_s
                                     + QString::number(codigo) + u"], novo código gerado"_s).size(), 1);
        // The draw is random, so no exact value can be expected: the test asks for a positive code
        // here and for agreement between tag and key next.
        EXPECT_GT(mdfe.Ide.cMDF, 0);
        // In the 44-character key the code takes the eight characters from offset 35, right before
        // the check digit. A tag that differs from this slice would mean that the key was built
        // with another code.
        EXPECT_EQ(Texto(xml, u"//m:ide/m:cMDF"_s), writer.ChaveMDFe().mid(35, 8));
        // The code written is kept: the next generation gives the same key, without the alert.
        TMDFeXmlWriter outro(mdfe);
        // Works on the same model, which by now holds the drawn code. Were it not stored, this run
        // would draw again and the key would change between two generations of one document.
        Gera(outro);
        EXPECT_EQ(outro.ChaveMDFe(), writer.ChaveMDFe());
        EXPECT_EQ(outro.ListaDeAlertas(), QStringList());
    }
}

// ---- texts ----

TEST_F(XmlWriterTest, CaracteresProibidosRemovidosComAlerta)
{
    PreencheAereo(m_mdfe);
    // Puts forbidden characters in the middle, before a space and at the very end. The QChar(0)
    // also shows that the text is handled by its length and not cut at the first null.
    m_mdfe.emit_.xNome = u"TRANSP"_s + QChar(1) + u"ORTES"_s + QChar(0) + u" TESTE"_s + QChar(0xFFFF);
    TMDFeXmlWriter writer(m_mdfe);
    const QByteArray xml = Gera(writer);
    EXPECT_EQ(ErrosDoManifesto(xml, "aereo", "mdfeModalAereo_v3.00.xsd"), QString());
    EXPECT_EQ(Texto(xml, u"//m:emit/m:xNome"_s), u"TRANSPORTES TESTE"_s);
    // Compares the whole list, so three characters removed from one field must give a single
    // alert, and no other field may complain.
    EXPECT_EQ(writer.ListaDeAlertas(),
              QStringList{u"TAG:%TAGNIVEL% ID:#22/xNome(Razão social ou Nome) - Caracteres não permitidos em XML removidos."_s});
}

struct CasoTexto
{
    const char *nome;
    // The value as the model holds it, before the writer converts characters; the length limit
    // applies to the converted text, not to this one.
    QString valor;
    QString escrito;   // the text of xFant in the document
    // Total of alerts in the whole document, not only those on xFant, so the base model must
    // produce none by itself.
    int alertas;
};

class TextoDoCampoTest : public XmlWriterTest, public ::testing::WithParamInterface<CasoTexto> {};

TEST_P(TextoDoCampoTest, EscritoComoTextoEConferidoDepoisDaConversao)
{
    PreencheAereo(m_mdfe);
    m_mdfe.emit_.xFant = GetParam().valor;
    TMDFeXmlWriter writer(m_mdfe);
    const QByteArray xml = Gera(writer);
    EXPECT_EQ(Texto(xml, u"//m:emit/m:xFant"_s), GetParam().escrito);
    // The value must be one text node. A writer that broke it up around the CDATA marks could
    // still give the right joined text above, but would fail here.
    EXPECT_EQ(Conta(xml, u"//m:emit/m:xFant/text()"_s), 1);
    EXPECT_EQ(writer.ListaDeAlertas().size(), GetParam().alertas) << writer.ListaDeAlertas().join(u'\n').toStdString();
    // Only cases without alerts are expected to satisfy the schema; the one with an alert exceeds
    // the 60 characters on purpose and is still written in full.
    if (GetParam().alertas == 0) {
        EXPECT_EQ(ErrosDoManifesto(xml, "aereo", "mdfeModalAereo_v3.00.xsd"), QString());
    }
}

// Each ellipsis character becomes three dots, so 20 of them fill exactly 60 places and pass, while
// 21 give 63 and are alerted, though the model's text has only 21 characters. The euro sign turns
// into EUR because the schema's text pattern stops short of that character, as the rules tests
// below show.
INSTANTIATE_TEST_SUITE_P(
    Casos, TextoDoCampoTest,
    ::testing::Values(
        CasoTexto{"tabulacao_vira_espaco", u"A\tB"_s, u"A B"_s, 0},
        CasoTexto{"marca_de_cdata_fica_texto", u"<![CDATA[x]]> & <y>"_s, u"<![CDATA[x]]> & <y>"_s, 0},
        CasoTexto{"reticencias_cabem_em_60", QString(20, QChar(0x2026)), QString(60, u'.'), 0},
        CasoTexto{"reticencias_passam_de_60", QString(21, QChar(0x2026)), QString(63, u'.'), 1},
        CasoTexto{"aspas_tipograficas", u"“LOJA” – €"_s, u"\"LOJA\" - EUR"_s, 0}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST_F(XmlWriterTest, QRCodeComFimDeCDATADivididoELidoIgual)
{
    PreencheAereo(m_mdfe);
    // The address contains "]]>", the one sequence that cannot appear inside a CDATA section
    // because it closes it.
    m_mdfe.infMDFeSupl.qrCodMDFe =
        u"https://qr.exemplo/a]]>b?chMDFe="_s + kChaveBase + u"&tpAmb=2"_s;
    TMDFeXmlWriter writer(m_mdfe);
    const QByteArray xml = Gera(writer);
    // Looks at the raw bytes, as the split cannot be seen once the text is parsed. The first
    // section ends after "]]" and the next one begins with ">", so neither holds the full closing
    // mark and a parser joins them back into the original text.
    EXPECT_TRUE(xml.contains("<qrCodMDFe><![CDATA[https://qr.exemplo/a]]]]><![CDATA[>b?chMDFe="));
    EXPECT_EQ(ErrosDoManifesto(xml, "aereo", "mdfeModalAereo_v3.00.xsd"), QString());
    EXPECT_EQ(Texto(xml, u"//m:qrCodMDFe"_s), m_mdfe.infMDFeSupl.qrCodMDFe);
}

// ---- reading back and writing again ----

// Writes, reads the output back, writes again: the same bytes.
QByteArray IdaEVolta(TMDFe &mdfe, QByteArray &segunda)
{
    // Generation may write into the model, for instance a newly drawn cMDF, which is why the
    // parameter is not const and why callers see the model as the writer left it.
    TMDFeXmlWriter writer(mdfe);
    writer.GerarXml();
    const QByteArray xml = writer.Document().Xml();
    TMDFe lido;
    TMDFeXmlReader leitor(&lido);
    // SetArquivo receives the XML text itself here, not a file name.
    leitor.SetArquivo(QString::fromUtf8(xml));
    // ASSERT cannot be used in a function that returns a value, so a failed read is recorded and
    // the second generation still runs on whatever was read into lido.
    EXPECT_TRUE(leitor.LerXml());
    TMDFeXmlWriter outro(lido);
    outro.GerarXml();
    segunda = outro.Document().Xml();
    // Returns the first output and leaves the second in segunda, without comparing them: each
    // caller decides what has to match.
    return xml;
}

TEST_F(XmlWriterTest, DecimalOpcionalQueArredondaAZeroFicaDeFora)
{
    PreencheRodoviario(m_mdfe);
    // Not zero in the model but 0.00 at two decimals. If the tag were decided on the unrounded
    // value, the first output would carry a 0.00 that the reader takes as zero, the second would
    // drop it, and the bytes would differ.
    m_mdfe.rodo.infANTT.infPag[0].vAdiant = 0.004;
    QByteArray segunda;
    const QByteArray xml = IdaEVolta(m_mdfe, segunda);
    EXPECT_EQ(Conta(xml, u"//m:infPag/m:vAdiant"_s), 0);
    EXPECT_EQ(segunda, xml);
    // A required one is written as a plain zero, never "-0.00".
    m_mdfe.tot.vCarga = -0.004;
    // Negative zero comes from rounding -0.004 while keeping its sign; the required tag must show
    // 0.00 without it.
    TMDFeXmlWriter writer(m_mdfe);
    EXPECT_EQ(Texto(Gera(writer), u"//m:tot/m:vCarga"_s), u"0.00"_s);
}

TEST_F(XmlWriterTest, SeguradoraPorCPFIdaEVoltaIgual)
{
    PreencheAereo(m_mdfe);
    // Eleven digits make this a CPF, in a place where only a CNPJ may go.
    m_mdfe.seg[0].CNPJ = u"12345678909"_s;
    TMDFeXmlWriter writer(m_mdfe);
    const QByteArray xml = Gera(writer);
    EXPECT_EQ(AlertasCom(writer, u"CPF não permitido, informe o CNPJ"_s).size(), 1);
    // The count shows that the tag is there, and the empty text after it shows that the CPF digits
    // were not placed in it. The schema accepts the empty CNPJ, so the document stays valid while
    // the alert reports the value left out.
    EXPECT_EQ(Conta(xml, u"//m:infSeg/m:CNPJ"_s), 1);
    EXPECT_EQ(Texto(xml, u"//m:infSeg/m:CNPJ"_s), QString());
    EXPECT_EQ(ErrosDoManifesto(xml, "aereo", "mdfeModalAereo_v3.00.xsd"), QString());
    QByteArray segunda;
    // The same model is generated again by another writer and must give the bytes of the first, so
    // refusing the CPF leaves no trace that changes later output.
    EXPECT_EQ(IdaEVolta(m_mdfe, segunda), xml);
    EXPECT_EQ(segunda, xml);
}

// Cases the property test found: a blank foreign id left the CPF/CNPJ choice empty; a blank
// CNPJIPEF took the bank's place and read back as the bank; values that round to zero wrote a
// partial delivery or a place that read back as nothing. Each output is valid, alerted on the
// field the model got wrong, and reads back into the same bytes.
struct CasoIdaVoltaExata
{
    const char *nome;
    void (*preenche)(TMDFe &);
    const char *modal;
    const char *schemaModal;
    // Unlike in CasoRecusa, the change here must leave the document valid; what is tested is
    // whether it comes back the same.
    std::function<void(TMDFe &)> altera;
    const char *alertado; // the tag of the one alert; nullptr for none
};

class IdaVoltaExataTest : public XmlWriterTest, public ::testing::WithParamInterface<CasoIdaVoltaExata>
{ };

TEST_P(IdaVoltaExataTest, ValidoAlertadoNoCampoELidoIgual)
{
    const CasoIdaVoltaExata &c = GetParam();
    c.preenche(m_mdfe);
    c.altera(m_mdfe);
    QByteArray segunda;
    // Keeps the output for the schema check and the second one for the final comparison. Its
    // writers are local to the helper, so their alerts are gone when it returns.
    const QByteArray xml = IdaEVolta(m_mdfe, segunda);
    EXPECT_EQ(ErrosDoManifesto(xml, c.modal, c.schemaModal), QString());
    // Generates once more just to obtain the alerts of the altered model, not those of the model
    // read back.
    TMDFeXmlWriter writer(m_mdfe);
    Gera(writer);
    if (c.alertado) {
        const QString tag = u"/"_s + QString::fromUtf8(c.alertado) + u"("_s;
        // Two checks together: one alert on the expected tag, and one in the whole list. The
        // second rules out a side complaint, such as one about a CPF/CNPJ choice left empty by the
        // same blank value.
        EXPECT_EQ(AlertasCom(writer, tag).size(), 1) << writer.ListaDeAlertas().join(u'\n').toStdString();
        EXPECT_EQ(writer.ListaDeAlertas().size(), 1) << writer.ListaDeAlertas().join(u'\n').toStdString();
    } else {
        EXPECT_EQ(writer.ListaDeAlertas(), QStringList());
    }
    EXPECT_EQ(segunda, xml);
}

// Blank and zero are judged as they will be written, not as they are stored. A space, a tab or a
// lone forbidden character is not an empty string, and 1e-9 is not zero, yet none of them leaves
// anything in the XML. A decision taken on the raw value would therefore not survive the reading
// back.
INSTANTIATE_TEST_SUITE_P(
    Casos, IdaVoltaExataTest,
    ::testing::Values(
        CasoIdaVoltaExata{"contratante_estrangeiro_em_branco", RODO,
                          [](TMDFe &m) { m.rodo.infANTT.infContratante[0].idEstrangeiro = u"  "_s; }, "idEstrangeiro"},
        CasoIdaVoltaExata{"pagamento_estrangeiro_so_tabulacao", RODO,
                          [](TMDFe &m) { m.rodo.infANTT.infPag[0].idEstrangeiro = u"\t"_s; }, "idEstrangeiro"},
        // Property test seed 20360786: a blank CNPJIPEF beside the bank.
        CasoIdaVoltaExata{"CNPJIPEF_em_branco_e_banco", RODO,
                          [](TMDFe &m) { m.rodo.infANTT.infPag[0].infBanc.CNPJIPEF = u" "_s; }, nullptr},
        CasoIdaVoltaExata{"CNPJIPEF_e_banco", RODO,
                          [](TMDFe &m) { m.rodo.infANTT.infPag[0].infBanc.CNPJIPEF = u"11222333000181"_s; }, nullptr},
        CasoIdaVoltaExata{"PIX_so_caractere_proibido", RODO,
                          [](TMDFe &m) { m.rodo.infANTT.infPag[0].infBanc.PIX = QString(QChar(1)); }, nullptr},
        CasoIdaVoltaExata{"entrega_parcial_que_arredonda_a_zero", AEREO,
                          [](TMDFe &m) {
                              // 1e-9 disappears in rounding, so both values amount to zero and the
                              // partial delivery counts as not informed, which needs no alert.
                              m.infDoc.infMunDescarga[0].infCTe[0].infEntregaParcial = {0, 1e-9};
                          },
                          nullptr},
        CasoIdaVoltaExata{"entrega_parcial_so_total", AEREO,
                          [](TMDFe &m) {
                              // Here 0.5 remains after rounding while the second value goes to
                              // zero: one real value is enough for the document to be valid, free
                              // of alerts and stable.
                              m.infDoc.infMunDescarga[0].infCTe[0].infEntregaParcial = {0.5, 1e-9};
                          },
                          nullptr},
        CasoIdaVoltaExata{"local_de_carga_que_arredonda_a_zero", AEREO,
                          [](TMDFe &m) {
                              // The same tiny value as in the partial delivery, but a place that
                              // rounds to nothing is reported on its group.
                              m.prodPred.infLocalCarrega = {0, 1e-9, 0};
                          },
                          "infLocalCarrega"},
        CasoIdaVoltaExata{"local_de_carga_so_latitude", AEREO,
                          [](TMDFe &m) {
                              // One coordinate that is not zero settles it: no alert, in contrast
                              // with the case above.
                              m.prodPred.infLocalCarrega = {0, -22.5, 0};
                          },
                          nullptr},
        // No number at all is written as 0: the group is decided on that 0.
        CasoIdaVoltaExata{"entrega_parcial_nan", AEREO,
                          [](TMDFe &m) {
                              // NaN is unequal to everything, zero included, so a plain "different
                              // from zero" test on the model's value would take this group as
                              // filled.
                              m.infDoc.infMunDescarga[0].infCTe[0].infEntregaParcial = {
                                  std::numeric_limits<double>::quiet_NaN(), 0};
                          },
                          nullptr},
        CasoIdaVoltaExata{"local_de_descarga_longitude_infinita", AEREO,
                          [](TMDFe &m) {
                              // Infinity also counts as no number: with the other two at zero, the
                              // place is as empty as {0, 1e-9, 0} and gets the same kind of alert.
                              m.prodPred.infLocalDescarrega = {0, 0, -std::numeric_limits<double>::infinity()};
                          },
                          "infLocalDescarrega"},
        CasoIdaVoltaExata{"contrato_de_valor_nan", RODO,
                          [](TMDFe &m) {
                              // The contract still has its number, "123", so a value that becomes
                              // zero is accepted without an alert, as is the 0.004 of the next
                              // case.
                              m.rodo.infANTT.infContratante[0].infContrato = {
                                  u"123"_s, std::numeric_limits<double>::quiet_NaN()};
                          },
                          nullptr},
        CasoIdaVoltaExata{"contrato_de_valor_que_arredonda_a_zero", RODO,
                          [](TMDFe &m) { m.rodo.infANTT.infContratante[0].infContrato = {u"123"_s, 0.004}; },
                          nullptr}),
    [](const auto &info) { return std::string(info.param.nome); });

// ---- the rules table ----

// The children's order: the first child out of place, or of a second branch of a choice, is
// named; counts and missing children are left to their own checks.
TEST(RegrasEsquemaMDFe, OrdemDosFilhos)
{
    // A complete ide in schema order, ending with infMunCarrega twice: a repeated element must not
    // be taken for one out of place.
    const QStringList ide = {u"cUF"_s,     u"tpAmb"_s, u"tpEmit"_s, u"mod"_s,           u"serie"_s,        u"nMDF"_s,
                             u"cMDF"_s,    u"cDV"_s,   u"modal"_s,  u"dhEmi"_s,         u"tpEmis"_s,       u"procEmi"_s,
                             u"verProc"_s, u"UFIni"_s, u"UFFim"_s,  u"infMunCarrega"_s, u"infMunCarrega"_s};
    QStringList ideTrocado = ide;
    // Swaps modal and dhEmi. The position reported is 9, not 8: dhEmi at 8 only skips ahead, which
    // could be a missing child, and it is modal, coming after it, that is out of order.
    ideTrocado.swapItemsAt(8, 9);
    const struct
    {
        const char *nome;
        const char *caminho;
        QStringList filhos;
        // Index in filhos of the first child that breaks the order, or -1. With codBanco,
        // codAgencia and CNPJIPEF it is 2: each name is allowed there, but CNPJIPEF belongs to the
        // other branch of a choice already made by the bank.
        qsizetype foraDeOrdem;
    } casos[] = {
        {"ide em ordem", "MDFe/infMDFe/ide", ide, -1},
        {"dhEmi antes de modal", "MDFe/infMDFe/ide", ideTrocado, 9},
        {"faltando e repetido não é ordem", "MDFe/infMDFe/ide", {u"cUF"_s, u"dhEmi"_s, u"infMunCarrega"_s}, -1},
        {"banco e agência", "rodo/infANTT/infPag/infBanc", {u"codBanco"_s, u"codAgencia"_s}, -1},
        {"agência antes do banco", "rodo/infANTT/infPag/infBanc", {u"codAgencia"_s, u"codBanco"_s}, 1},
        {"banco e CNPJIPEF", "rodo/infANTT/infPag/infBanc", {u"codBanco"_s, u"codAgencia"_s, u"CNPJIPEF"_s}, 2},
        {"assinatura antes do suplemento", "MDFe", {u"infMDFe"_s, u"Signature"_s, u"infMDFeSupl"_s}, 2},
        {"vazio", "MDFe/infMDFe/emit", {}, -1},
        {"CT-e com prestação parcial",
         "MDFe/infMDFe/infDoc/infMunDescarga/infCTe",
         {u"chCTe"_s, u"infUnidTransp"_s, u"indPrestacaoParcial"_s, u"infNFePrestParcial"_s, u"infNFePrestParcial"_s},
         -1},
        {"CT-e só com as NF-e da prestação",
         "MDFe/infMDFe/infDoc/infMunDescarga/infCTe",
         {u"chCTe"_s, u"infNFePrestParcial"_s},
         -1},
        {"NF-e da prestação antes do indicador",
         "MDFe/infMDFe/infDoc/infMunDescarga/infCTe",
         {u"chCTe"_s, u"infNFePrestParcial"_s, u"indPrestacaoParcial"_s},
         2},
        {"unidade depois da prestação",
         "MDFe/infMDFe/infDoc/infMunDescarga/infCTe",
         {u"chCTe"_s, u"indPrestacaoParcial"_s, u"infUnidTransp"_s},
         2},
    };
    for (const auto &c : casos) {
        // Paths start at MDFe or at the modal's own element, such as rodo, and not at infModal, as
        // the modal groups have schemas of their own.
        const TRegraEsquemaMDFe *regra = RegraEsquemaMDFe(QString::fromUtf8(c.caminho));
        // Stops the test on an unknown path, since the next line dereferences the rule.
        ASSERT_NE(regra, nullptr) << c.nome;
        EXPECT_EQ(ForaDeOrdemEsquemaMDFe(*regra, c.filhos), c.foraDeOrdem) << c.nome;
    }
}

// The text and digit patterns, checked without the regular expression, and the rules found
// one step at a time from the root.
TEST(RegrasEsquemaMDFe, PadroesDeTextoEDigitosEFilhos)
{
    const struct
    {
        const char16_t *caminho;
        QString valor;
        bool aceito;
    } casos[] = {
        {u"MDFe/infMDFe/emit/xFant", u"A"_s, true},
        {u"MDFe/infMDFe/emit/xFant", u"A B"_s, true},
        {u"MDFe/infMDFe/emit/xFant", u"\u00C1\u00FF\u00A0x"_s, true},
        {u"MDFe/infMDFe/emit/xFant", u" A"_s, false},
        {u"MDFe/infMDFe/emit/xFant", u"A "_s, false},
        {u"MDFe/infMDFe/emit/xFant", u" "_s, false},
        {u"MDFe/infMDFe/emit/xFant", u"A\tB"_s, false},
        {u"MDFe/infMDFe/emit/xFant", u"A\u20ACB"_s, false},
        {u"MDFe/infMDFe/ide/cMDF", u"01234567"_s, true},
        {u"MDFe/infMDFe/ide/cMDF", u"1234567"_s, false},
        {u"MDFe/infMDFe/ide/cMDF", u"123456789"_s, false},
        {u"MDFe/infMDFe/ide/cMDF", u"1234567a"_s, false},
        {u"MDFe/infMDFe/ide/cMDF", u"1234567\u0661"_s, false},
        {u"MDFe/infMDFe/emit/enderEmit/fone", u"1234567"_s, true},
        {u"MDFe/infMDFe/emit/enderEmit/fone", u"123456789012"_s, true},
        {u"MDFe/infMDFe/emit/enderEmit/fone", u"123456"_s, false},
        {u"MDFe/infMDFe/emit/enderEmit/fone", u"1234567890123"_s, false},
        {u"MDFe/infMDFe/infDoc/infMunDescarga/infCTe/infUnidTransp/qtdRat", u"1"_s, true},
        {u"MDFe/infMDFe/infDoc/infMunDescarga/infCTe/infUnidTransp/qtdRat", u"1.00"_s, true},
        {u"MDFe/infMDFe/infDoc/infMunDescarga/infCTe/infUnidTransp/qtdRat", u"123.456"_s, true},
        {u"MDFe/infMDFe/infDoc/infMunDescarga/infCTe/infUnidTransp/qtdRat", u"1234"_s, false},
        {u"MDFe/infMDFe/infDoc/infMunDescarga/infCTe/infUnidTransp/qtdRat", u"1."_s, false},
        {u"MDFe/infMDFe/infDoc/infMunDescarga/infCTe/infUnidTransp/qtdRat", u".50"_s, false},
        {u"MDFe/infMDFe/infDoc/infMunDescarga/infCTe/infUnidTransp/qtdRat", u"1.5"_s, false},
        {u"MDFe/infMDFe/infDoc/infMunDescarga/infCTe/infUnidTransp/qtdRat", u"1.2345"_s, false},
        {u"MDFe/infMDFe/infDoc/infMunDescarga/infCTe/infUnidTransp/qtdRat", u"1.0.0"_s, false},
        {u"MDFe/infMDFe/infDoc/infMunDescarga/infCTe/infUnidTransp/qtdRat", u"-1.00"_s, false},
        {u"MDFe/infMDFe/infDoc/infMunDescarga/infCTe/infUnidTransp/qtdRat", u"1,00"_s, false},
        {u"MDFe/infMDFe/infDoc/infMunDescarga/infCTe/chCTe", u"35240312345678000195570010000001231000456781"_s, true},
        {u"MDFe/infMDFe/infDoc/infMunDescarga/infCTe/chCTe", u"352403ABCDEFGHIJKL57570010000001231000456781"_s, true},
        {u"MDFe/infMDFe/infDoc/infMunDescarga/infCTe/chCTe", u"352403abcdefghijkl57570010000001231000456781"_s, false},
        {u"MDFe/infMDFe/infDoc/infMunDescarga/infCTe/chCTe", u"3524A312345678000195570010000001231000456781"_s, false},
        {u"MDFe/infMDFe/infDoc/infMunDescarga/infCTe/chCTe", u"352403123456780001955700100000012310004567A1"_s, false},
        {u"MDFe/infMDFe/infDoc/infMunDescarga/infCTe/chCTe", u"3524031234567800019557001000000123100045678"_s, false},
        {u"MDFe/infMDFe/infDoc/infMunDescarga/infCTe/infUnidTransp/idUnidTransp", u"ABC123"_s, true},
        {u"MDFe/infMDFe/infDoc/infMunDescarga/infCTe/infUnidTransp/idUnidTransp", u"abc123"_s, false},
        {u"MDFe/infMDFe/infDoc/infMunDescarga/infCTe/infUnidTransp/idUnidTransp", u"A-1"_s, false},
        {u"MDFe/infMDFe/infDoc/infMunDescarga/infCTe/infUnidTransp/idUnidTransp", u""_s, false},
        {u"ferrov/trem/qVag", u"1"_s, true},
        {u"ferrov/trem/qVag", u"999"_s, true},
        {u"ferrov/trem/qVag", u"0"_s, false},
        {u"ferrov/trem/qVag", u"099"_s, false},
        {u"ferrov/trem/qVag", u"1000"_s, false},
    };
    for (const auto &c : casos) {
        const QString caminho = QString::fromUtf16(c.caminho);
        const TRegraEsquemaMDFe *regra = RegraEsquemaMDFe(caminho);
        ASSERT_NE(regra, nullptr) << caminho.toStdString();
        // An empty message means that the value was accepted; its wording is left to the next
        // test.
        EXPECT_EQ(ConferirValorEsquemaMDFe(*regra, c.valor).isEmpty(), c.aceito)
            << caminho.toStdString() << " [" << c.valor.toStdString() << "]";
        // The same rule step by step.
        const TRegraEsquemaMDFe *passo = nullptr;
        // Starts from a null rule, which stands for the level above the roots, so the first name
        // finds MDFe or ferrov and each later one is looked up below the rule just found.
        for (const QString &nome : caminho.split(u'/'))
            passo = RegraFilhaEsquemaMDFe(passo, nome.toUtf8());
        // Compares addresses, not contents: both ways of searching must arrive at the very same
        // table entry.
        EXPECT_EQ(passo, regra) << caminho.toStdString();
    }
    // Attributes are searched like children, with "@" as part of the name.
    EXPECT_EQ(RegraFilhaEsquemaMDFe(RegraEsquemaMDFe(u"MDFe/infMDFe"_s), "@versao"),
              RegraEsquemaMDFe(u"MDFe/infMDFe/@versao"_s));
    // infMDFe exists only below MDFe, so asking for it from the top must find nothing.
    EXPECT_EQ(RegraFilhaEsquemaMDFe(nullptr, "infMDFe"), nullptr);
}

TEST(RegrasEsquemaMDFe, TabelaTiradaDosSchemas)
{
    const TRegraEsquemaMDFe *placa = RegraEsquemaMDFe(u"rodo/veicTracao/placa"_s);
    ASSERT_NE(placa, nullptr);
    EXPECT_EQ(ConferirValorEsquemaMDFe(*placa, u"ABC1D23"_s), QString());
    // The same lower-case plate that the writer test above expects to see alerted.
    EXPECT_EQ(ConferirValorEsquemaMDFe(*placa, u"abc1d23"_s), u"Conteúdo inválido"_s);
    const TRegraEsquemaMDFe *email = RegraEsquemaMDFe(u"MDFe/infMDFe/emit/enderEmit/email"_s);
    ASSERT_NE(email, nullptr);
    EXPECT_EQ(email->minTamanho, 6);
    EXPECT_EQ(email->maxTamanho, 60);
    const TRegraEsquemaMDFe *ide = RegraEsquemaMDFe(u"MDFe/infMDFe/ide"_s);
    ASSERT_NE(ide, nullptr);
    // Each requirement is itself a list of names, so infMunCarrega is looked for as a list of one.
    EXPECT_TRUE(FilhosObrigatoriosMDFe(*ide).contains(QStringList{u"infMunCarrega"_s}));
    EXPECT_EQ(RegraEsquemaMDFe(u"MDFe/infMDFe/ide/naoExiste"_s), nullptr);

    // The table is what the generator makes of the schemas in use.
    const QString python = QStandardPaths::findExecutable(u"python3"_s);
    // Skipping leaves the test here: the checks above have already run, and only the comparison
    // with the generated table is lost.
    if (python.isEmpty())
        GTEST_SKIP() << "python3 ausente";
    QProcess gerador;
    gerador.start(python, {PastaTestes() + u"/../scripts/gerar-regras-esquema-mdfe.py"_s, PastaSchemasMDFe()});
    ASSERT_TRUE(EsperaProcesso(gerador, 60000));
    // Checked before the output is compared, so that a script that failed shows its own error text
    // instead of a long difference between tables.
    ASSERT_EQ(gerador.exitCode(), 0) << gerador.readAllStandardError().toStdString();
    QFile tabela(PastaTestes() + u"/../src/mdfe/documento/ROZaZEDo.RegrasEsquema.inc"_s);
    // Opened without text mode, so line endings are not translated and the comparison stays exact.
    ASSERT_TRUE(tabela.open(QIODevice::ReadOnly));
    // Byte for byte: a table edited by hand, or a schema or script changed without generating the
    // table again, fails here.
    EXPECT_EQ(gerador.readAllStandardOutput(), tabela.readAll());
}

} // namespace
