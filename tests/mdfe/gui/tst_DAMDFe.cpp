/*
 * Loads an authorised electronic manifest, prints it through the report component and checks the
 * result in one of two forms: the display list kept by the in-memory output, or the text,
 * properties, pictures and codes read back from a written PDF. Most tests share a fixture that
 * links the print component to the loaded manifest. Each of them changes the manifest or the print
 * options first, prints, and then looks items up by name in the newest output. The clock, the
 * output folder and the saved outputs outlive a single test, so the fixture sets them before it
 * and undoes them after. The last tests need no manifest: they call the text fitting helpers and
 * the base print class directly.
 */
#include "TestSupport.h"
#include "TestePdf.h"
#include "UCarregando.h"

#include "impressao/REZaVOvReportFortes.h"
#include "impressao/ROZaZEDoDAMDFeRLClass.h"
#include "impressao/ROZaZEDoDAMDFeRLRetrato.h"
#include "report/FontesRelatorio.h"
#include "report/SaidaRelatorio.h"
#include "servicos/ROZaZEDo.Manifestos.h"
#include "util/Relogio.h"
#include "util/uLogErro.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>

#include <algorithm>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Access key of rodo-autorizado.xml. It names the default PDF, is the content of the bar code and
// is printed in groups of four digits, so a change in the data file must be repeated here. The
// issuer's CNPJ, 11222333000181, sits inside it, followed by model 58, series 001 and number
// 000000123.
const QString ChaveRodoDAMDFe = u"35250311222333000181580010000001231123456780"_s;

QString ArquivoDadosDAMDFe(const QString &nome)
{
    return PastaTestes() + u"/mdfe/data/damdfe/"_s + nome;
}

// A component holding the authorised road manifest, its print linked, the clock fixed.
class DAMDFeTeste : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // 09:10:11 in São Paulo, whatever the machine's zone.
        DefineRelogio([] { return QDateTime(QDate(2025, 3, 6), QTime(12, 10, 11), Qt::UTC); });
        // Outputs left by an earlier test would satisfy the non-empty check in Imprime(), so the
        // store starts empty.
        LimpaSaidasGuardadas();
        DefinePastaSaidaRelatorio(PastaBaseTeste() + u"/saidas"_s);
        componente = TREZaVOv::Novo<TROZaZEDo>();
        componente->Configuracoes().Arquivos().SetPathSchemas(PastaSchemasMDFe());
        // The link comes before the load: manifests added to the component later, here or inside a
        // test, are seen by the print without linking again.
        damdfe.SetROZaZEDo(componente.get());
        // Without the preview, a print reaches the output as a printer job; a test that wants the
        // preview turns it on itself.
        damdfe.MostraPreview = false;
        Carrega(u"rodo-autorizado.xml"_s);
    }
    void TearDown() override
    {
        // Both settings hold for the whole process; empty values drop them so that later tests do
        // not inherit this clock or folder.
        DefineRelogio({});
        DefinePastaSaidaRelatorio({});
        LimpaSaidasGuardadas();
    }
    // Adds the file's manifests to those already loaded and returns the last one. SetUp() has
    // loaded one, so a test's first call returns index 1 while index 0 stays as it was.
    TMDFe &Carrega(const QString &arquivo)
    {
        // A non-fatal check, because the ASSERT macros return without a value and cannot be used
        // in a function that returns one.
        EXPECT_TRUE(componente->Manifestos().LoadFromFile(ArquivoDadosDAMDFe(arquivo)));
        return Manifesto(componente->Manifestos().Count() - 1);
    }
    // Gives the component's own object, not a copy, so an assignment through it shows up in the
    // next print.
    TMDFe &Manifesto(int i = 0) { return componente->Manifestos().Items(i).MDFe(); }
    // Prints the component's manifests through the default output and returns its display list.
    const TListaExibicao &Imprime()
    {
        damdfe.ImprimirDAMDFe();
        EXPECT_FALSE(SaidasGuardadas().empty());
        // The newest output, since a test may print several times. The reference points into the
        // saved outputs and must not be used after they are cleared.
        return SaidasGuardadas().back().lista;
    }

    // Declared before damdfe and therefore destroyed after it, so the print component does not
    // outlive the object whose raw pointer it was given.
    std::unique_ptr<TROZaZEDo> componente;
    TROZaZEDoDAMDFeRL damdfe;
};

// Gathers the texts of the items with this name, page by page. Pages count from 0 and a negative
// number takes them all; a name that was not printed gives an empty list, which tests use to prove
// absence.
QStringList TextosItem(const TListaExibicao &lista, const QString &nome, int pagina = -1)
{
    QStringList textos;
    for (int p = 0; p < int(lista.paginas.size()); ++p)
        if (pagina < 0 || p == pagina)
            for (const TItemExibicao *item : lista.paginas[p].Itens(nome))
                textos << item->texto;
    return textos;
}

// For items that must appear exactly once in the job. Otherwise it returns a marker such as "<0
// itens>" or "<2 itens>", so the comparison fails with the count in its message instead of quietly
// using the first text.
QString TextoUnico(const TListaExibicao &lista, const QString &nome)
{
    const QStringList textos = TextosItem(lista, nome);
    return textos.size() == 1 ? textos.front() : u"<%1 itens>"_s.arg(textos.size());
}

// Picks one value out of "Name:   value" lines: from "Pages:   1" the name "Pages" gives "1". The
// colon is part of the match, so a name that is just the start of a longer one does not hit it.
// The first match wins and a missing name gives an empty text.
QString CampoInfoDAMDFe(const QString &info, const QString &nome)
{
    for (const QString &linha : info.split(u'\n'))
        if (linha.startsWith(nome + u':'))
            return linha.mid(nome.size() + 1).trimmed();
    return {};
}

// Collapses runs of blanks, so layout columns compare as words.
QString Simplifica(const QString &texto)
{
    // Line breaks and tabs count as blanks too and the ends are trimmed, so a sentence split over
    // two lines of the PDF text still matches.
    return texto.simplified();
}

// Follows one manifest through the whole PDF path: file name, page text, document properties and
// the codes read from the page.
TEST_F(DAMDFeTeste, ManifestoAutorizadoEmPdfLegivel)
{
    damdfe.ImprimirDAMDFePDF();
    // No folder or name was set, so the file goes to "pdf" under the test's base folder and is
    // named after the access key.
    const QString esperado = QDir(PastaBaseTeste()).filePath(u"pdf/"_s + ChaveRodoDAMDFe + u"-mdfe.pdf"_s);
    EXPECT_EQ(damdfe.ArquivoPDF, esperado);
    // Fatal, as everything below reads this file.
    ASSERT_TRUE(QFile::exists(esperado));

    const QString texto = Simplifica(TextoPdf(esperado));
    // These are the printed forms, not the raw values: the number 123 becomes "000.000.123", the
    // key is split into fours, and weights use a point for thousands and a comma for decimals.
    const QStringList esperados = {u"DAMDFE"_s,
                                   u"Documento Auxiliar de Manifesto Eletrônico de Documentos Fiscais"_s,
                                   u"Transportes Ribeirão & Filhos Ltda"_s,
                                   u"Rua das Acácias, Centro, 120"_s,
                                   u"São Paulo - SP CEP: 01001-000"_s,
                                   u"CNPJ: 11.222.333/0001-81 IE: 111222333444"_s,
                                   u"TEL.: (11)3333-4444"_s,
                                   u"MODELO"_s,
                                   u"SÉRIE"_s,
                                   u"NÚMERO"_s,
                                   u"FOLHA"_s,
                                   u"000.000.123"_s,
                                   u"1/1"_s,
                                   u"05/03/2025 14:35:20"_s,
                                   u"MODAL RODOVIÁRIO DE CARGA"_s,
                                   u"QTDE CT-e"_s,
                                   u"PESO TOTAL (Kg)"_s,
                                   u"12.500,5000"_s,
                                   u"Protocolo de autorização de uso"_s,
                                   u"935250000012345 05/03/2025 14:36:02"_s,
                                   u"Controle do Fisco"_s,
                                   u"Chave de acesso"_s,
                                   u"3525 0311 2223 3300 0181 5800 1000 0001 2311 2345 6780"_s,
                                   u"ABC-1234 - SP"_s,
                                   u"12345678"_s,
                                   u"111.444.777-35"_s,
                                   u"Maria Motorista"_s,
                                   u"Vale Pedágio"_s,
                                   u"11.222.333/0001-81"_s,
                                   u"22.333.444/0001-81"_s,
                                   u"778899"_s,
                                   u"Responsável pelo Seguro - EMITENTE"_s,
                                   u"Seguradora Confiança"_s,
                                   u"AP-778"_s,
                                   u"Relação dos Documentos Fiscais Eletrônicos"_s,
                                   u"CT-e 3525 0311 2223 3300 0181 5700 1000 0000 0110 0000 0019"_s,
                                   u"Observação"_s,
                                   u"DATA / HORA DA IMPRESSÃO: 06/03/2025 09:10:11"_s};
    for (const QString &e : esperados)
        EXPECT_TRUE(texto.contains(e)) << e.toStdString();
    // An authorised production manifest must carry no status mark; the parameterised test further
    // down covers when each one appears.
    for (const QString &marca : {u"NÃO ENVIADO"_s, u"HOMOLOGAÇÃO"_s, u"CANCELADO"_s, u"ENCERRADO"_s})
        EXPECT_FALSE(texto.contains(marca)) << marca.toStdString();

    const QString info = InfoPdf(esperado);
    EXPECT_EQ(CampoInfoDAMDFe(info, u"Title"_s), u"DAMDFe - MDFe nº 000.000.123"_s);
    EXPECT_EQ(CampoInfoDAMDFe(info, u"Pages"_s), u"1"_s);
    EXPECT_TRUE(
        InfoPdf(esperado, true).contains(u"Número:000.000.123; Data de emissão: 05/03/2025; CNPJ: 11222333000181"_s));

    const QStringList codigos = CodigosPdf(esperado);
    // Exactly two codes, the QR code and the bar code of the key. The count catches an extra or
    // repeated one that the two lookups below would miss.
    EXPECT_EQ(codigos.size(), 2) << codigos.join(u'|').toStdString();
    EXPECT_TRUE(codigos.contains(Manifesto().infMDFeSupl.qrCodMDFe)) << codigos.join(u'|').toStdString();
    EXPECT_TRUE(codigos.contains(ChaveRodoDAMDFe)) << codigos.join(u'|').toStdString();
}

// A person issuer's document reads "CPF" on the page and in the file's keywords.
TEST_F(DAMDFeTeste, EmitentePessoaComRotuloCPF)
{
    // Eleven digits in place of the CNPJ's fourteen. The page must show them with the CPF
    // punctuation, while the keywords carry the bare digits.
    Manifesto().emit_.CNPJCPF = u"52998224725"_s;
    damdfe.ImprimirDAMDFePDF();
    const QString texto = Simplifica(TextoPdf(damdfe.ArquivoPDF));
    EXPECT_TRUE(texto.contains(u"CPF: 529.982.247-25 IE: 111222333444"_s)) << texto.toStdString();
    EXPECT_TRUE(InfoPdf(damdfe.ArquivoPDF, true).contains(u"; CPF: 52998224725"_s))
        << InfoPdf(damdfe.ArquivoPDF, true).toStdString();
}

// The print time came out in the machine's zone (UTC here) beside the issuer's state times.
TEST_F(DAMDFeTeste, HoraDaImpressaoNoFusoDaUFDoEmitente)
{
    // Holds the process in UTC for this test, so a result that used the machine's zone would read
    // 12:10:11 and fail both cases.
    const ZonaDoProcesso utc("UTC");
    // The fixed instant is 12:10:11 UTC. São Paulo is three hours behind, giving 09:10:11, and
    // Amazonas four, giving 08:10:11.
    const QList<std::pair<QString, QString>> casos{{u"SP"_s, u"06/03/2025 09:10:11"_s},
                                                   {u"AM"_s, u"06/03/2025 08:10:11"_s}};
    for (const auto &[uf, hora] : casos) {
        SCOPED_TRACE(uf.toStdString());
        Manifesto().emit_.enderEmit.UF = uf;
        damdfe.ImprimirDAMDFePDF();
        const QString texto = Simplifica(TextoPdf(damdfe.ArquivoPDF));
        EXPECT_TRUE(texto.contains(u"DATA / HORA DA IMPRESSÃO: "_s + hora)) << texto.toStdString();
        // The emission and protocol times beside it, as the document carries them.
        EXPECT_TRUE(texto.contains(u"05/03/2025 14:35:20"_s));
        EXPECT_TRUE(texto.contains(u"935250000012345 05/03/2025 14:36:02"_s));
    }
}

TEST_F(DAMDFeTeste, ObservacaoQuebraLinhasNasMarcas)
{
    // The reader turns "&lt;br&gt;" of the file into "<br>"; an escaped one stays escaped.
    Manifesto().infAdic.infCpl += u"&lt;BR&gt;Fim"_s;
    const TListaExibicao &lista = Imprime();
    // The fourth line comes from the piece appended above: an upper-case tag that is still escaped
    // must break the line just like the plain ones from the file.
    EXPECT_EQ(TextoUnico(lista, u"rlmObservacao"_s), u"Entrega pela manhã\nPortão 2\nDoca 5\nFim"_s);
    const auto qr = lista.paginas[0].Itens(u"imgQRCode"_s);
    const auto moldura = lista.paginas[0].Itens(u"QRCodeFrame"_s);
    ASSERT_EQ(qr.size(), 1u);
    ASSERT_EQ(moldura.size(), 1u);
    // The QR code must lie wholly within its frame and be centred across it to within one unit;
    // its vertical place inside the frame is left free.
    EXPECT_TRUE(moldura[0]->ret.contains(qr[0]->ret));
    EXPECT_NEAR(qr[0]->ret.center().x(), moldura[0]->ret.center().x(), 1.0);
    EXPECT_EQ(TextoUnico(lista, u"rlBarraChave"_s), ChaveRodoDAMDFe);
}

// One combination of status, environment and flags, with the two marks it must produce.
struct CasoMarcaDAMDFe
{
    // Becomes the last part of the test's name, where the test library accepts only letters,
    // digits and underscores.
    const char *nome;
    int cStat;
    bool homologacao;
    bool cancelada;
    bool encerrado;
    // Expected texts of rllMarca1 over all pages, joined with "|". Empty means the mark must not
    // be printed; a null and an empty QString compare equal.
    QString primeira;
    QString segunda;
};

// Adds the parameter to the shared fixture, so each case gets its own freshly loaded manifest and
// print component.
class MarcasDAMDFe : public DAMDFeTeste, public ::testing::WithParamInterface<CasoMarcaDAMDFe>
{ };

TEST_P(MarcasDAMDFe, ConformeSituacao)
{
    const CasoMarcaDAMDFe &c = GetParam();
    Manifesto().procMDFe.cStat = c.cStat;
    // Set in every case although only the one with status 135 prints it; the others prove that a
    // known status does not fall back to this text.
    Manifesto().procMDFe.xMotivo = u"Evento registrado e vinculado a MDF-e"_s;
    Manifesto().Ide.tpAmb = c.homologacao ? taHomologacao : taProducao;
    damdfe.Cancelada = c.cancelada;
    damdfe.Encerrado = c.encerrado;
    const TListaExibicao &lista = Imprime();
    EXPECT_EQ(TextosItem(lista, u"rllMarca1"_s).join(u'|'), c.primeira);
    EXPECT_EQ(TextosItem(lista, u"rllMarca2"_s).join(u'|'), c.segunda);
    // The marks lie below the observation's lines, inside its box, and above the footer line.
    const auto observacao = lista.paginas[0].Itens(u"rlmObservacao"_s);
    const auto caixa = lista.paginas[0].Itens(u"rlsObservacao"_s);
    const auto impressao = lista.paginas[0].Itens(u"rllDataHoraImpressao"_s);
    ASSERT_EQ(observacao.size(), 1u);
    ASSERT_EQ(caixa.size(), 1u);
    ASSERT_EQ(impressao.size(), 1u);
    // A case without marks simply skips the inner loop, so these position checks bind only what
    // was printed.
    for (const QString &nome : {u"rllMarca1"_s, u"rllMarca2"_s})
        for (const TItemExibicao *item : lista.paginas[0].Itens(nome)) {
            EXPECT_EQ(item->alinhamento, TAlinhamento::Centro);
            EXPECT_FALSE(item->ret.intersects(observacao[0]->ret)) << nome.toStdString();
            EXPECT_TRUE(caixa[0]->ret.contains(item->ret)) << nome.toStdString();
        }
    // Vertical positions grow downwards, so bottom at or before top means the box ends above the
    // print time line, and that line must still fit on the page.
    EXPECT_LE(caixa[0]->ret.bottom(), impressao[0]->ret.top());
    EXPECT_LE(impressao[0]->ret.bottom(), lista.paginas[0].tamanho.height());
}

// The combined rows settle precedence. With status 0 all three flags are on and only the not-sent
// mark appears. With both flags on, closed wins over cancelled. Status 101 gives the cancelled
// mark with no flag set, while status 135 prints its own reason even though the cancelled flag is
// on.
INSTANTIATE_TEST_SUITE_P(
    Casos, MarcasDAMDFe,
    ::testing::Values(CasoMarcaDAMDFe{"nunca_enviado", 0, true, true, true, u"MDF-E NÃO ENVIADO PARA SEFAZ"_s,
                                      QString()},
                      CasoMarcaDAMDFe{"autorizado", 100, false, false, false, QString(), QString()},
                      CasoMarcaDAMDFe{"homologacao", 100, true, false, false,
                                      u"AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"_s, QString()},
                      CasoMarcaDAMDFe{"encerrado", 100, false, false, true, QString(), u"MDF-e ENCERRADO"_s},
                      CasoMarcaDAMDFe{"cancelada", 100, false, true, false, QString(), u"MDF-e CANCELADO"_s},
                      CasoMarcaDAMDFe{"cancelada_e_encerrado", 100, false, true, true, QString(), u"MDF-e ENCERRADO"_s},
                      CasoMarcaDAMDFe{"status_cancelado", 101, false, false, false, QString(), u"MDF-e CANCELADO"_s},
                      CasoMarcaDAMDFe{"denegado", 110, false, false, false, QString(), u"MDF-e DENEGADO"_s},
                      CasoMarcaDAMDFe{"outro_status", 135, false, true, false, QString(),
                                      u"Evento registrado e vinculado a MDF-e"_s}),
    [](const auto &info) { return std::string(info.param.nome); });

// Covers both sides of contingency: without a protocol the deadline notice takes its place, and
// once there is one the ordinary protocol line returns.
TEST_F(DAMDFeTeste, ContingenciaSemProtocoloMostraPrazo)
{
    Manifesto().Ide.tpEmis = teContingencia;
    // The emission type alone is not enough; the notice needs the protocol to be missing as well.
    Manifesto().procMDFe.nProt.clear();
    EXPECT_EQ(
        TextoUnico(Imprime(), u"rlmProtocolo"_s).replace(u'\n', u' '),
        u"EMISSÃO EM CONTINGÊNCIA. Obrigatória a autorização em 168 horas após esta Emissão (05/03/2025 14:35)"_s);
    // Looks at the output of the print just made, where the contingency box must accompany the
    // notice.
    EXPECT_EQ(TextosItem(SaidasGuardadas().back().lista, u"rlsContingencia"_s).size(), 1);

    // The emission type is still contingency here, so the change in the result comes from the
    // protocol alone. The text given in Protocolo must not replace the manifest's own number and
    // time.
    Manifesto().procMDFe.nProt = u"935250000012345"_s;
    damdfe.Protocolo = u"ignorado em contingência"_s;
    EXPECT_EQ(TextoUnico(Imprime(), u"rlmProtocolo"_s), u"935250000012345   05/03/2025 14:36:02"_s);
    EXPECT_TRUE(TextosItem(SaidasGuardadas().back().lista, u"rlsContingencia"_s).isEmpty());
}

TEST_F(DAMDFeTeste, DocumentosEmDuasColunasPelaOrdemDoNumero)
{
    // The file already brings one CT-e; with the one added next and three NF-e the list holds five
    // documents.
    TinfMunDescargaCollectionItem &mun = Manifesto().infDoc.infMunDescarga.GetItem(0);
    mun.infCTe.New().chCTe = u"35250311222333000181570010000000021000000024"_s;
    for (const QString &chave :
         {u"35250311222333000181550010000000011000000010"_s, u"35250311222333000181550010000000021000000025"_s,
          u"35250311222333000181550010000000031000000030"_s})
        mun.infNFe.New().chNFe = chave;
    const QString cte1 = u"CT-e          3525 0311 2223 3300 0181 5700 1000 0000 0110 0000 0019"_s;
    const QString cte2 = u"CT-e          3525 0311 2223 3300 0181 5700 1000 0000 0210 0000 0024"_s;
    const QString nfe1 = u"NF-e          3525 0311 2223 3300 0181 5500 1000 0000 0110 0000 0010"_s;
    const QString nfe2 = u"NF-e          3525 0311 2223 3300 0181 5500 1000 0000 0210 0000 0025"_s;
    const QString nfe3 = u"NF-e          3525 0311 2223 3300 0181 5500 1000 0000 0310 0000 0030"_s;
    const QString espaco = u"         "_s;
    // The two CT-e share the first row and the three NF-e take the next two. The odd last entry
    // keeps the gap that would precede its neighbour, and a row with a single blank closes the
    // list.
    const QStringList esperado{cte1 + espaco + cte2, nfe1 + espaco + nfe2, nfe3 + espaco, u" "_s};
    EXPECT_EQ(LinhasDocumentosDAMDFe(Manifesto(), 0), esperado);
    // The memo keeps each row on one line of the page.
    EXPECT_EQ(TextoUnico(Imprime(), u"rlmDocumentos"_s),
              u"%1\n%2\n%3\n"_s.arg(esperado[0], esperado[1], esperado[2].trimmed()));

    // The option puts the unloading town's name on a line of its own ahead of its documents.
    damdfe.ExibirMunicipioDescarregamento = true;
    EXPECT_TRUE(
        TextoUnico(Imprime(), u"rlmDocumentos"_s).startsWith(u"Município de Descarregamento: Belo Horizonte\n"_s));
}

TEST_F(DAMDFeTeste, ListaLongaContinuaEmOutrasPaginas)
{
    TinfMunDescargaCollectionItem &mun = Manifesto().infDoc.infMunDescarga.GetItem(0);
    // Each key is a 25-digit start plus the counter padded with zeros to 19 digits, which makes
    // the full 44 and keeps the keys distinct and rising.
    for (int i = 0; i < 300; ++i)
        mun.infNFe.New().chNFe = u"3525031122233300018155001%1"_s.arg(i, 19, 10, QChar(u'0'));
    const TListaExibicao &lista = Imprime();
    const int paginas = int(lista.paginas.size());
    // The number of pages depends on the layout, so only a minimum is demanded: enough for a
    // first, a middle and a last page.
    ASSERT_GE(paginas, 3);
    QStringList folhas;
    for (int p = 0; p < paginas; ++p) {
        folhas << TextosItem(lista, u"rllPageNumber"_s, p);
        // The issuer's heading and the list title repeat on every page, whereas the plate and the
        // observation belong to the first page only.
        EXPECT_EQ(TextosItem(lista, u"rlmEmitente"_s, p).size(), 1) << p;
        EXPECT_EQ(TextosItem(lista, u"rllTituloDocumentos"_s, p).size(), 1) << p;
        EXPECT_EQ(TextosItem(lista, u"rlmPlaca"_s, p).size(), p == 0 ? 1 : 0) << p;
        EXPECT_EQ(TextosItem(lista, u"rlmObservacao"_s, p).size(), p == 0 ? 1 : 0) << p;
    }
    QStringList esperadas;
    for (int p = 1; p <= paginas; ++p)
        esperadas << u"%1/%2"_s.arg(p).arg(paginas);
    // Compares order and total together: with three pages the labels must be 1/3, 2/3 and 3/3, so
    // the total has to be known when the first page is labelled.
    EXPECT_EQ(folhas, esperadas);
    // Every entry printed once: 150 rows of two.
    EXPECT_EQ(TextosItem(lista, u"rlmDocumentos"_s).join(u'\n').count(u"NF-e"_s), 300);
}

TEST_F(DAMDFeTeste, BlocoAquaviarioEmTodasAsPaginas)
{
    TMDFe &m = Manifesto();
    // Turns the loaded road manifest into a waterway one. Its vehicle data is still there, so the
    // missing plate below proves that the layout follows the modal.
    m.Ide.modal = TModalMDFe::moAquaviario;
    m.aquav.cEmbar = u"EMB01"_s;
    m.aquav.xEmbar = u"Balsa Rio Grande"_s;
    auto &carreg = m.aquav.infTermCarreg.New();
    carreg.cTermCarreg = u"T001"_s;
    carreg.xTermCarreg = u"Terminal Norte"_s;
    for (int i = 0; i < 300; ++i)
        m.infDoc.infMunDescarga.GetItem(0).infNFe.New().chNFe =
            u"3525031122233300018155001%1"_s.arg(i, 19, 10, QChar(u'0'));
    const TListaExibicao &lista = Imprime();
    // At least two pages are needed, otherwise the repetition of the block would go untested.
    ASSERT_GE(lista.paginas.size(), 2u);
    for (int p = 0; p < int(lista.paginas.size()); ++p) {
        EXPECT_EQ(TextosItem(lista, u"rllNomeEmbar"_s, p), QStringList{u"Balsa Rio Grande"_s}) << p;
        EXPECT_EQ(TextosItem(lista, u"rlmNomeCarreg"_s, p), QStringList{u"Terminal Norte"_s}) << p;
        EXPECT_TRUE(TextosItem(lista, u"rlmPlaca"_s, p).isEmpty()) << p;
    }
    // Unlike the vessel and terminal items, the modal's title appears once in the whole job.
    EXPECT_EQ(TextosItem(lista, u"rllModal"_s), QStringList{u"MODAL AQUAVIÁRIO DE CARGA"_s});
}

TEST_F(DAMDFeTeste, DoisManifestosNumJobNumeramCadaUmDesdeUm)
{
    // A second copy of the same file, at index 1. Only this one gets the long list, so the two
    // manifests differ in length.
    Carrega(u"rodo-autorizado.xml"_s);
    for (int i = 0; i < 200; ++i)
        Manifesto(1).infDoc.infMunDescarga.GetItem(0).infNFe.New().chNFe =
            u"3525031122233300018155001%1"_s.arg(i, 19, 10, QChar(u'0'));
    const TListaExibicao &lista = Imprime();
    ASSERT_GE(lista.paginas.size(), 3u);
    // Both manifests share one display list, and relatorio tells which of them a page belongs to,
    // counting from 0.
    EXPECT_EQ(lista.paginas[0].relatorio, 0);
    EXPECT_EQ(TextosItem(lista, u"rllPageNumber"_s, 0), QStringList{u"1/1"_s});
    // The first manifest takes one page, so the index of the last page is also the number of pages
    // of the second: with four pages in all, it runs from 1/3 to 3/3.
    const int segundo = int(lista.paginas.size()) - 1;
    for (int p = 1; p <= segundo; ++p) {
        EXPECT_EQ(lista.paginas[p].relatorio, 1);
        EXPECT_EQ(TextosItem(lista, u"rllPageNumber"_s, p), QStringList{u"%1/%2"_s.arg(p).arg(segundo)});
    }
    EXPECT_FALSE(SaidasGuardadas().back().impressao == false);
}

TEST_F(DAMDFeTeste, SemRelacaoDFeNaoHaLista)
{
    // Replaces the whole set of extras with one that lacks the document list. The default set
    // includes it, as the other tests show.
    damdfe.ImprimeDadosExtras = TDadosExtrasMDFe(deValorTotal);
    const TListaExibicao &lista = Imprime();
    EXPECT_TRUE(TextosItem(lista, u"rllTituloDocumentos"_s).isEmpty());
    EXPECT_TRUE(TextosItem(lista, u"rlmDocumentos"_s).isEmpty());
    // Guards against an empty page passing the two checks above: the rest of the manifest must
    // still be printed.
    EXPECT_EQ(TextosItem(lista, u"rllModal"_s).size(), 1);
}

// Checks what the print options hand to the output: printer name, copies, title, and whether it is
// a printer job or a preview.
TEST_F(DAMDFeTeste, ImpressoraCopiasEPreview)
{
    damdfe.Impressora = u"Laser do Financeiro"_s;
    damdfe.SetNumCopias(3);
    Imprime();
    EXPECT_TRUE(SaidasGuardadas().back().impressao);
    EXPECT_EQ(SaidasGuardadas().back().opcoes.impressora, u"Laser do Financeiro"_s);
    EXPECT_EQ(SaidasGuardadas().back().opcoes.copias, 3);
    EXPECT_EQ(SaidasGuardadas().back().lista.titulo, u"Manifesto Eletrônico de Documentos Fiscais - MDF-e"_s);

    damdfe.SetNumCopias(0);
    Imprime();
    // Impressora was filled only before the first print; this second one must reach the output
    // with no printer name and with the copy count exactly as set, 0.
    EXPECT_TRUE(SaidasGuardadas().back().opcoes.impressora.isEmpty());
    EXPECT_EQ(SaidasGuardadas().back().opcoes.copias, 0);

    damdfe.MostraPreview = true;
    Imprime();
    // The preview is kept as an output too, but not marked as a printer job.
    EXPECT_FALSE(SaidasGuardadas().back().impressao);
}

TEST_F(DAMDFeTeste, NomesDePdf)
{
    damdfe.SetPathPDF(PastaBaseTeste() + u"/saida/manifesto"_s);
    damdfe.SetNomeDocumento(u"meu-damdfe"_s);
    // A name given without an extension gains ".pdf" as soon as it is read back, not only when the
    // file is written.
    EXPECT_EQ(damdfe.NomeDocumento(), u"meu-damdfe.pdf"_s);
    damdfe.ImprimirDAMDFePDF();
    EXPECT_EQ(damdfe.ArquivoPDF, PastaBaseTeste() + u"/saida/manifesto/meu-damdfe.pdf"_s);
    EXPECT_TRUE(QFile::exists(damdfe.ArquivoPDF));

    // A separate component, because a path that ends in a file name sets both parts: it is split
    // into the folder with its closing slash and the name, and blanks around it are dropped.
    TROZaZEDoDAMDFeRL outro;
    outro.SetPathPDF(u"  "_s + PastaBaseTeste() + u"/docs/final.pdf "_s);
    EXPECT_EQ(outro.PathPDF(), PastaBaseTeste() + u"/docs/"_s);
    EXPECT_EQ(outro.NomeDocumento(), u"final.pdf"_s);

    // An ordinary file named "arquivo" makes it impossible to create a folder beneath it, which
    // forces the error without depending on permissions.
    QFile bloqueio(PastaBaseTeste() + u"/arquivo"_s);
    ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
    bloqueio.close();
    damdfe.SetPathPDF(PastaBaseTeste() + u"/arquivo/sub/"_s);
    // The message must carry both the print's own context and the reason from the folder creation,
    // each naming the folder without its final slash.
    EXPECT_EQ(mensagemDe<Exception>([&] { damdfe.ImprimirDAMDFePDF(); }),
              u"Erro ao gerar PDF. Diretório: %1/arquivo/sub não pode ser criado\nNão foi possível criar a pasta "
              "\"%1/arquivo/sub\": parte do caminho não é uma pasta."_s.arg(PastaBaseTeste()));
}

TEST_F(DAMDFeTeste, SeparadorPoeOPdfNasPastasConfiguradas)
{
    auto &arquivos = componente->Configuracoes().Arquivos();
    arquivos.SepararPorCNPJ = true;
    arquivos.AdicionarLiteral = true;
    damdfe.UsaSeparadorPathPDF = true;
    damdfe.SetPathPDF(PastaBaseTeste() + u"/pdfs"_s);
    // The CNPJ level comes from SepararPorCNPJ and the "MDFe" level from AdicionarLiteral;
    // UsaSeparadorPathPDF makes the PDF folder follow them.
    const QString pasta = PastaBaseTeste() + u"/pdfs/11222333000181/MDFe/"_s;
    EXPECT_EQ(damdfe.PathPDF(), pasta);
    damdfe.ImprimirDAMDFePDF();
    EXPECT_EQ(damdfe.ArquivoPDF, pasta + ChaveRodoDAMDFe + u"-mdfe.pdf"_s);
    EXPECT_TRUE(QFile::exists(damdfe.ArquivoPDF));

    // Without manifests the folder stays as given.
    componente->Manifestos().Clear();
    // The CNPJ level needs a loaded issuer. The path is worked out on each reading, so it changes
    // here although no setting did, keeping just the added closing slash.
    EXPECT_EQ(damdfe.PathPDF(), PastaBaseTeste() + u"/pdfs/"_s);
}

TEST_F(DAMDFeTeste, StreamGuardaOUltimoManifesto)
{
    // Both manifests come from the same file, so the second gets another number to tell them apart
    // in the title.
    Carrega(u"rodo-autorizado.xml"_s).Ide.nMDF = 124;
    QBuffer stream;
    ASSERT_TRUE(stream.open(QIODevice::ReadWrite));
    // Earlier content must be replaced, not followed: the data has to begin with the PDF signature
    // afterwards.
    stream.write("lixo anterior");
    damdfe.ImprimirDAMDFePDF(stream);
    // The property reader works on a file, so the buffer's bytes are written to one first.
    const QString arquivo = PastaBaseTeste() + u"/stream.pdf"_s;
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(stream.data());
    f.close();
    EXPECT_TRUE(stream.data().startsWith("%PDF-"));
    EXPECT_EQ(CampoInfoDAMDFe(InfoPdf(arquivo), u"Title"_s), u"DAMDFe - MDFe nº 000.000.124"_s);
    // A single page shows that the first manifest is not in the stream as well.
    EXPECT_EQ(CampoInfoDAMDFe(InfoPdf(arquivo), u"Pages"_s), u"1"_s);
}

// A 240 x 120 picture, as PNG bytes.
QByteArray LogoPngDAMDFe()
{
    // LogosPdfDAMDFe() recognises the logo by exactly this size, so the two must change together.
    // The two-to-one shape also lets the scale test tell stretching from proportional sizing.
    QImage imagem(240, 120, QImage::Format_RGB32);
    imagem.fill(QColor(0x20, 0x60, 0xA0));
    QByteArray png;
    // The buffer writes straight into png, so the bytes are there to return once save() is done.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    imagem.save(&buffer, "PNG");
    return png;
}

// A log that does not exist reads as empty, the same as nothing recorded, so tests can delete it
// and then look for new entries.
QString LeLogDAMDFe()
{
    QFile log(CaminhoLogErro());
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

// The logos of the first page.
std::vector<ImagemPdf> LogosPdfDAMDFe(const QString &arquivo)
{
    std::vector<ImagemPdf> logos;
    // Filters by the picture's own pixel size. Scaling on the page alters the pixels per inch but
    // not this size, so the logo is found at any scale and other pictures are left out.
    for (const ImagemPdf &i : ImagensPdf(arquivo))
        if (i.pagina == 1 && i.largura == 240 && i.altura == 120)
            logos.push_back(i);
    return logos;
}

TEST_F(DAMDFeTeste, LogoCarregadoOuRegistradoNoLog)
{
    const QByteArray png = LogoPngDAMDFe();
    const QString arquivoLogo = PastaBaseTeste() + u"/logo.png"_s;
    const QString arquivoRuim = PastaBaseTeste() + u"/logo-ruim.png"_s;
    for (const auto &[nome, dados] : {std::pair{arquivoLogo, png}, std::pair{arquivoRuim, QByteArray("não é PNG")}}) {
        // The file closes at the end of each round, so its bytes are on disk before the prints
        // below open it.
        QFile f(nome);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dados);
    }
    struct Caso
    {
        const char *nome;
        QString logo;
        bool imprime;
        QString motivo; // in the log when the logo does not load
    };
    // The logo may be a file name, the picture's bytes or their base64 text. In the second case
    // fromLatin1 maps each byte to the character of the same value, so the binary data survives in
    // a string. A blank text means no logo and is not an error.
    const Caso casos[] = {
        {"arquivo", arquivoLogo, true, {}},
        {"dados", QString::fromLatin1(png), true, {}},
        {"base64", QString::fromLatin1(png.toBase64()), true, {}},
        {"vazio", u"  "_s, false, {}},
        {"arquivo ilegível", arquivoRuim, false, u"o arquivo não contém uma imagem legível"_s},
        {"arquivo inexistente", PastaBaseTeste() + u"/sumiu.png"_s, false,
         u"não há arquivo com esse nome e o texto não é uma imagem legível"_s},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Starts each case with no log, so an earlier failure cannot pass for this one's.
        QFile::remove(CaminhoLogErro());
        damdfe.Logo = c.logo;
        damdfe.ImprimirDAMDFePDF();
        EXPECT_EQ(LogosPdfDAMDFe(damdfe.ArquivoPDF).size(), c.imprime ? 1u : 0u);
        // The issuer prints beside the logo or without it.
        EXPECT_TRUE(Simplifica(TextoPdf(damdfe.ArquivoPDF)).contains(u"Transportes Ribeirão & Filhos Ltda"_s));
        const QString log = LeLogDAMDFe();
        // Success and a blank logo must both leave the log untouched; a failure must still produce
        // the PDF and name its reason.
        if (c.motivo.isEmpty())
            EXPECT_TRUE(log.isEmpty()) << log.toStdString();
        else
            EXPECT_TRUE(log.contains(c.motivo)) << log.toStdString();
    }
}

TEST_F(DAMDFeTeste, LogoExpandidoEEscalaNoPdf)
{
    damdfe.Logo = QString::fromLatin1(LogoPngDAMDFe());
    // Prints with the given scale settings and returns the logo found on the page. Its pixel count
    // is constant, so the pixels per inch measure how large it was drawn: the higher the value,
    // the smaller the logo.
    const auto resolucao = [&](bool alterar, int escala) {
        damdfe.AlterarEscalaPadrao = alterar;
        damdfe.NovaEscala = escala;
        damdfe.ImprimirDAMDFePDF();
        EXPECT_TRUE(Simplifica(TextoPdf(damdfe.ArquivoPDF)).contains(u"DAMDFE"_s));
        const std::vector<ImagemPdf> logos = LogosPdfDAMDFe(damdfe.ArquivoPDF);
        EXPECT_EQ(logos.size(), 1u);
        // The check above does not stop the run, so an empty list returns a blank record instead
        // of reading a first element that is not there.
        return logos.empty() ? ImagemPdf{} : logos.front();
    };
    // Scaled into 121 x 87 pixels at 96 per inch: 121 wide.
    const ImagemPdf normal = resolucao(false, 72);
    // 240 pixels over 121/96 of an inch give about 190.4 per inch. The width is the limit and the
    // proportion is kept, so both directions agree. The scale of 72 passed here has no effect
    // while AlterarEscalaPadrao is off.
    EXPECT_NEAR(normal.ppiX, 240 * 96 / 121.0, 2);
    EXPECT_NEAR(normal.ppiY, normal.ppiX, 1);
    // Three quarters of the scale draw the logo three quarters as large.
    const ImagemPdf reduzida = resolucao(true, 72);
    const ImagemPdf inteira = resolucao(true, 96);
    // Scale 96 is full size, so at 72 the same pixels cover three quarters of the length and their
    // density rises by 96/72, about 1.33.
    EXPECT_NEAR(reduzida.ppiX / inteira.ppiX, 96 / 72.0, 0.03);
    EXPECT_NEAR(reduzida.ppiY / inteira.ppiY, 96 / 72.0, 0.03);

    damdfe.AlterarEscalaPadrao = false;
    damdfe.ExpandeLogoMarca = true;
    struct Caso
    {
        const char *nome;
        TExpandeLogoMarcaConfig config;
        double ppiX;
        double ppiY;
    };
    // With the first four values at zero the logo gets the full 317 x 163 area. Stretched, it has
    // about 72.7 pixels per inch across and 70.7 down; sized in proportion, 72.7 both ways. In the
    // last case 80 is the height and 100 the width, giving 230.4 and 144.
    const Caso casos[] = {
        {"esticado em 317 x 163", {0, 0, 0, 0, false, true}, 240 * 96 / 317.0, 120 * 96 / 163.0},
        {"dimensionado em 317 x 163", {0, 0, 0, 0, true, true}, 240 * 96 / 317.0, 240 * 96 / 317.0},
        {"esticado em 100 x 80", {80, 10, 5, 100, false, true}, 240 * 96 / 100.0, 120 * 96 / 80.0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        damdfe.ExpandeLogoMarcaConfig = c.config;
        const ImagemPdf logo = resolucao(false, 96);
        EXPECT_NEAR(logo.ppiX, c.ppiX, 2);
        EXPECT_NEAR(logo.ppiY, c.ppiY, 2);
        // The logo takes the issuer's place.
        EXPECT_FALSE(Simplifica(TextoPdf(damdfe.ArquivoPDF)).contains(u"Transportes Ribeirão"_s));
    }
}

// Counts the showings of the waiting window.
class OuveJanelaStatus : public QObject
{
public:
    // A filter on the application sees the events of every widget, so it catches a window that is
    // created and closed inside the print call, without a pointer to it.
    OuveJanelaStatus() { qApp->installEventFilter(this); }
    ~OuveJanelaStatus() override { qApp->removeEventFilter(this); }
    int mostradas = 0;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        // Matches by object name; renaming the window would leave the count at zero.
        if (evento->type() == QEvent::Show && objeto->objectName() == u"FCarregando"_s)
            ++mostradas;
        // Lets the event go on to its target, since returning true would stop the window from
        // handling it.
        return false;
    }
};

// Runs each way of printing with the status window on or off and checks how often it showed,
// whether it was up when the output took over, and that it is gone afterwards.
TEST_F(DAMDFeTeste, StatusMostraAJanelaDeProgressoEFecha)
{
    struct Caso
    {
        const char *nome;
        bool status, preview;
        std::function<void(TROZaZEDoDAMDFeRL &)> chama;
        int mostradas;
        bool abertaNaSaida;   // when the preview or the printer got the pages
    };
    // Handed to the print without being opened; the check after the loop proves that it was filled
    // all the same.
    QBuffer stream;
    // For a printer job the window stays up until the pages are delivered, but for a preview it
    // closes first. The PDF cases do not pass through the callbacks, so their last value stays
    // false.
    const Caso casos[] = {
        {"impressao", true, false, [](TROZaZEDoDAMDFeRL &d) { d.ImprimirDAMDFe(); }, 1, true},
        {"preview_modal_sem_janela", true, true, [](TROZaZEDoDAMDFeRL &d) { d.ImprimirDAMDFe(); }, 1, false},
        {"pdf_arquivo", true, false, [](TROZaZEDoDAMDFeRL &d) { d.ImprimirDAMDFePDF(); }, 1, false},
        {"pdf_stream", true, false, [&stream](TROZaZEDoDAMDFeRL &d) { d.ImprimirDAMDFePDF(stream); }, 1, false},
        {"desligado", false, false, [](TROZaZEDoDAMDFeRL &d) { d.ImprimirDAMDFe(); }, 0, false},
        {"desligado_pdf", false, false, [](TROZaZEDoDAMDFeRL &d) { d.ImprimirDAMDFePDF(); }, 0, false},
    };
    bool aberta = false;
    int saidas = 0;
    // Samples the window at the moment the pages arrive, the only time its state during the print
    // can be seen from here.
    const auto saida = [&] {
        aberta = JanelaCarregando() && JanelaCarregando()->isVisible();
        ++saidas;
    };
    RegistraPoliticaSaidaRelatorio({[&](const TListaExibicao &) { saida(); },
                                    [&](const TListaExibicao &, const TOpcoesImpressao &) { saida(); }});
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        damdfe.MostraStatus = c.status;
        damdfe.MostraPreview = c.preview;
        // Cleared for each case, because a print that skips the callbacks would otherwise show the
        // previous case's answer.
        aberta = false;
        // Created anew in each round, so its count starts at zero and it stops listening before
        // the next one.
        OuveJanelaStatus ouvinte;
        c.chama(damdfe);
        EXPECT_EQ(ouvinte.mostradas, c.mostradas);
        EXPECT_EQ(aberta, c.abertaNaSaida);
        EXPECT_EQ(JanelaCarregando(), nullptr);
    }
    // The printer job, the preview and the print with the status off reach the callbacks; the
    // three PDF cases do not.
    EXPECT_EQ(saidas, 3);
    EXPECT_TRUE(stream.data().startsWith("%PDF-"));

    // A waiting window the caller opened stays open, with its text.
    Carregando(TTipoCarregando::TCInicio);
    AtualizaTextoCarregando(u"Imprimindo o lote"_s);
    damdfe.MostraStatus = true;
    damdfe.MostraPreview = false;
    damdfe.ImprimirDAMDFe();
    // The loop ended with this flag false, so it can only have been set by the print just made.
    EXPECT_TRUE(aberta);
    ASSERT_NE(JanelaCarregando(), nullptr);
    EXPECT_EQ(JanelaCarregando()->Label1()->text(), u"Imprimindo o lote"_s);
    // Closes the window that the test itself opened; the print left that to its caller.
    Carregando(TTipoCarregando::TCFim);
    // The callbacks refer to local variables of this test, so they must be removed before it
    // returns.
    RegistraPoliticaSaidaRelatorio({});
}

TEST(DAMDFeReportFortes, EspacejaNosSeparadoresAteALargura)
{
    TFonteRelatorio fonte;
    fonte.emPixels = true;
    fonte.tamanho = 12;
    // Uses the report's own font and measuring device, so that widths computed here agree with
    // those the helper works with.
    const QFontMetricsF medida(FonteQtRelatorio(fonte), DispositivoMedidaRelatorio());
    const auto largura = [&medida](const QString &texto) { return medida.horizontalAdvance(texto); };
    struct Caso
    {
        const char *nome;
        QString texto;
        double alvo;
    };
    const Caso casos[] = {
        {"tres_partes", u"Placa|Modelo|UF"_s, 300},
        {"duas_partes", u"Total|R$1.234,56"_s, 180.5},
        {"sem_separador", u"Somente"_s, 120},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const QString espacado = TDFeReportFortes::EspacejarTextoGrafico(c.texto, c.alvo, fonte);
        // The widest spacing still short of the width: one blank more reaches it.
        EXPECT_LT(largura(espacado), c.alvo);
        // The small margin absorbs rounding in the summed widths.
        EXPECT_GE(largura(espacado + u' '), c.alvo - 0.01);
        // The parts in order, the blanks only where the separators were, shared evenly.
        static const QRegularExpression brancos(u" +"_s);
        // A text with no separator is still widened, with blanks at an end instead of between
        // parts, so the ends are trimmed before splitting.
        const QStringList pedacos = espacado.trimmed().split(brancos);
        EXPECT_EQ(pedacos.join(u'|'), c.texto);
        QList<qsizetype> vaos;
        for (const QRegularExpressionMatch &m : brancos.globalMatch(espacado.trimmed()))
            vaos << m.capturedLength();
        if (vaos.size() > 1) {
            // Blanks that do not divide evenly may leave one gap larger by one: seven over two
            // gaps become four and three.
            EXPECT_LE(*std::max_element(vaos.begin(), vaos.end()) - *std::min_element(vaos.begin(), vaos.end()), 1);
        }
    }
    // Already as wide: one blank a separator.
    EXPECT_EQ(TDFeReportFortes::EspacejarTextoGrafico(u"A|B|C"_s, 1, fonte), u"A B C"_s);
}

TEST(DAMDFeReportFortes, DiminuiFonteAteCaberOuAoMinimo)
{
    struct Caso
    {
        const char *nome;
        double largura;
        int minimo;
        // Whether the text fits before the minimum size is reached; it selects which of the two
        // outcomes is checked.
        bool cabe;
    };
    const Caso casos[] = {
        {"já cabe", 2000, 6, true},
        {"diminui até caber", 150, 4, true},
        {"para no mínimo", 20, 8, false},
        {"mínimo abaixo de 1", 1, -3, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        TControle memo;
        memo.tipo = TTipoControle::Memo;
        memo.texto = u"Transportes Ribeirão & Filhos Ltda"_s;
        memo.fonte.emPixels = true;
        memo.fonte.tamanho = 16;
        memo.ret = QRectF(0, 0, c.largura, 20);
        TDFeReportFortes::DiminuirFonteSeNecessario(memo, c.minimo);
        // Measures on a copy of the font, so trying another size does not change the memo under
        // test.
        const auto largura = [&memo](double tamanho) {
            TFonteRelatorio fonte = memo.fonte;
            fonte.tamanho = tamanho;
            return QFontMetricsF(FonteQtRelatorio(fonte), DispositivoMedidaRelatorio()).horizontalAdvance(memo.texto);
        };
        if (c.cabe) {
            EXPECT_LE(largura(memo.fonte.tamanho), c.largura);
            // If the font was reduced, one size larger must be too wide, which proves that the
            // reduction stopped at the first size that fits. A text that fitted from the start
            // keeps its 16.
            if (memo.fonte.tamanho < 16)
                EXPECT_GT(largura(memo.fonte.tamanho + 1), c.largura);
            else
                EXPECT_EQ(memo.fonte.tamanho, 16);
        } else {
            // The text is still too wide here, and the size rests on the minimum. A minimum under
            // 1 counts as 1, so -3 ends at size 1.
            EXPECT_EQ(memo.fonte.tamanho, std::max(1, c.minimo));
        }
    }
}

// The base class has no layout, so each print operation raises an exception whose message is just
// the method's name. The file and stream forms share a name and therefore a message.
TEST(DAMDFeClasse, OperacoesSemLayoutLevantamONome)
{
    TROZaZEDoDAMDFeClass base;
    QBuffer stream;
    EXPECT_EQ(mensagemDe<Exception>([&] { base.ImprimirDAMDFe(); }), u"ImprimirDAMDFe"_s);
    EXPECT_EQ(mensagemDe<Exception>([&] { base.ImprimirDAMDFePDF(); }), u"ImprimirDAMDFePDF"_s);
    EXPECT_EQ(mensagemDe<Exception>([&] { base.ImprimirDAMDFePDF(stream); }), u"ImprimirDAMDFePDF"_s);
    EXPECT_EQ(mensagemDe<Exception>([&] { base.ImprimirEVENTO(); }), u"ImprimirEVENTO"_s);
    EXPECT_EQ(mensagemDe<Exception>([&] { base.ImprimirEVENTOPDF(); }), u"ImprimirEVENTOPDF"_s);
    EXPECT_EQ(mensagemDe<Exception>([&] { base.ImprimirEVENTOPDF(stream); }), u"ImprimirEVENTOPDF"_s);
    // Default mark for a line break, in place before any layout or setting is involved.
    EXPECT_EQ(base.CaractereQuebraDeLinha(), u"|"_s);
}

} // namespace
