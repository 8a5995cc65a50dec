/*
 * Checks the printed sheet for MDF-e events (closing, cancellation, driver or invoice inclusion
 * and others) through the display lists kept for each output and through the PDFs written to files
 * or to a stream. The fixture fills a component with events and, when a test needs it, a manifest;
 * the print object then reads that component, so events and manifest go in before printing.
 * Display lists are searched by item name, while PDFs are read back as text, word boxes, barcodes
 * and document information. The clock, the output folder and the kept outputs are global state,
 * set before a test and undone after it.
 */
#include "TestSupport.h"
#include "TestePdf.h"

#include "impressao/ROZaZEDoDAEventoRLRetrato.h"
#include "impressao/ROZaZEDoDAMDFeRLClass.h"
#include "report/SaidaRelatorio.h"
#include "servicos/ROZaZEDo.EventoMDFe.h"
#include "servicos/ROZaZEDo.Manifestos.h"
#include "util/Relogio.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace {

// Forty-four digits. The first two are the state code (35) and digits 26 to 34 hold the manifest
// number, 000000123, which the page prints as 000.000.123. It matches the key of the manifest in
// rodo-autorizado.xml, which is how an event and its manifest find each other.
const QString ChaveEventoTeste = u"35250311222333000181580010000001231123456780"_s;

// Holds one component and one print object per test. Events pile up in the component across calls
// to Evento, so a test that wants a fresh set within its own body has to clear the collection
// itself.
class DAEventoTeste : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // 11:00 UTC is 08:00 in São Paulo or Minas Gerais and 07:00 in Amazonas, so the printed
        // time reveals which zone was applied.
        DefineRelogio([] { return QDateTime(QDate(2025, 3, 7), QTime(11, 0, 0), Qt::UTC); });
        LimpaSaidasGuardadas();
        DefinePastaSaidaRelatorio(PastaBaseTeste() + u"/saidas"_s);
        componente = TREZaVOv::Novo<TROZaZEDo>();
        damdfe.SetROZaZEDo(componente.get());
        // With the preview off an output is kept with impressao true; EscalaEVisualizacao checks
        // both settings.
        damdfe.MostraPreview = false;
    }
    void TearDown() override
    {
        // An empty function takes the fixed clock away again; left in place it would leak into the
        // tests that run later in the same process.
        DefineRelogio({});
        DefinePastaSaidaRelatorio({});
        LimpaSaidasGuardadas();
    }
    // Adds one more event, already registered, to the component and returns it so the test can
    // fill in the details of its type. Some tests keep the reference to a first event while adding
    // a second, so New must not move the items already there.
    TInfEventoCollectionItem &Evento(TZORoTipoEvento tipo, int sequencia = 1, const QString &chave = ChaveEventoTeste)
    {
        TInfEventoCollectionItem &e = componente->EventoMDFe().Evento().New();
        e.InfEvento.tpEvento = tipo;
        e.InfEvento.chMDFe = chave;
        e.InfEvento.CNPJCPF = u"11222333000181"_s;
        e.InfEvento.nSeqEvento = sequencia;
        e.InfEvento.dhEvento = TDateTime::Encode(2025, 3, 6, 17, 45, 10);
        // "ID", the type code, the key and the sequence in two digits: a closing with sequence 1
        // gives ID110112, the key, then 01. The name of the event's PDF repeats these parts
        // without the "ID".
        e.InfEvento.Id = u"ID%1%2%3"_s.arg(e.InfEvento.TipoEvento(), chave).arg(sequencia, 2, 10, QChar(u'0'));
        e.InfEvento.detEvento.nProt = u"935250000012345"_s;
        e.RetInfEvento.cStat = 135;
        e.RetInfEvento.xMotivo = u"Evento registrado e vinculado a MDF-e"_s;
        e.RetInfEvento.nProt = u"935250000099999"_s;
        e.RetInfEvento.chMDFe = chave;
        e.RetInfEvento.nSeqEvento = sequencia;
        // Twenty seconds after the event's own time, so a test can tell which of the two times was
        // printed.
        e.RetInfEvento.dhRegEvento = TDateTime::Encode(2025, 3, 6, 17, 45, 30);
        return e;
    }
    // Loads the sample manifest into the component and returns it by reference, so changes a test
    // makes to it reach the next print. The load is checked with EXPECT because ASSERT can't be
    // used in a function that returns a value.
    TMDFe &Manifesto()
    {
        EXPECT_TRUE(componente->Manifestos().LoadFromFile(PastaTestes() + u"/mdfe/data/damdfe/rodo-autorizado.xml"_s));
        return componente->Manifestos().Items(0).MDFe();
    }
    // Prints all events of the component and returns the list of the last output. The reference
    // points into the kept outputs, which the next call clears: finish with one list, or copy it,
    // before printing again. Without an argument the print routine has to find the manifest in the
    // component by itself.
    const TListaExibicao &Imprime(TMDFe *mdfe = nullptr)
    {
        LimpaSaidasGuardadas();
        damdfe.ImprimirEVENTO(mdfe);
        EXPECT_FALSE(SaidasGuardadas().empty());
        return SaidasGuardadas().back().lista;
    }

    // The print object keeps a plain pointer to this component. Members are destroyed in reverse
    // order, so declaring the component first keeps it alive until the print object is gone.
    std::unique_ptr<TROZaZEDo> componente;
    TROZaZEDoDAMDFeRL damdfe;
};

// Collects the texts of the items with this name, page by page. Comparing the result with a
// one-element list therefore also proves that the item was printed exactly once, and an empty
// result that it was not printed at all.
QStringList TextosEvento(const TListaExibicao &lista, const QString &nome)
{
    QStringList textos;
    for (const TPaginaExibicao &p : lista.paginas)
        for (const TItemExibicao *item : p.Itens(nome))
            textos << item->texto;
    return textos;
}

TEST_F(DAEventoTeste, EncerramentoComESemManifesto)
{
    TInfEventoCollectionItem &e = Evento(teEncerramento);
    e.InfEvento.detEvento.dtEnc = TDateTime::Encode(2025, 3, 6);
    e.InfEvento.detEvento.cUF = 31;
    e.InfEvento.detEvento.cMun = 3106200;

    const TListaExibicao &sem = Imprime();
    // The number in the title is the event's sequence (1), not the manifest's number, which is 123
    // for this key.
    EXPECT_EQ(sem.titulo, u"Evento: 000.000.001"_s);
    EXPECT_EQ(TextosEvento(sem, u"rllLinha1"_s), QStringList{u"ENCERRAMENTO"_s});
    EXPECT_EQ(TextosEvento(sem, u"TituloEvento"_s), QStringList{u"ENCERRAMENTO"_s});
    EXPECT_TRUE(TextosEvento(sem, u"rllRazaoSocial"_s).isEmpty());
    EXPECT_TRUE(TextosEvento(sem, u"rllChave"_s).isEmpty());
    // Labels are padded to the 27 characters of the longest one so the colons line up, and the
    // closing date prints without a time.
    EXPECT_EQ(TextosEvento(sem, u"rlmDescricao"_s),
              QStringList{u"Protocolo do MDFe Encerrado: 935250000012345\nData do Encerramento       : 06/03/2025\n"
                          u"Código da UF               : 31\nCódigo do Município        : 3106200"_s});
    EXPECT_EQ(TextosEvento(sem, u"rllStatus"_s), QStringList{u"135 - Evento registrado e vinculado a MDF-e"_s});
    // Protocol and time come from the registration reply (…99999 at 17:45:30), not from the
    // protocol being closed or the event's own time of 17:45:10.
    EXPECT_EQ(TextosEvento(sem, u"rllProtocolo"_s), QStringList{u"935250000099999 06/03/2025 17:45:30"_s});
    EXPECT_EQ(TextosEvento(sem, u"rllTipoEvento"_s), QStringList{u"110112"_s});
    EXPECT_EQ(TextosEvento(sem, u"rllAmbiente"_s), QStringList{u"PRODUÇÃO"_s});
    EXPECT_TRUE(TextosEvento(sem, u"rllHomologacao"_s).isEmpty());

    TMDFe &mdfe = Manifesto();
    // The same event prints again, now with a manifest of its key in the component: the issuer's
    // data and the key's barcode appear without the manifest being passed. From here on the list
    // in sem is no longer valid.
    const TListaExibicao &com = Imprime();
    EXPECT_EQ(TextosEvento(com, u"rllRazaoSocial"_s), QStringList{mdfe.emit_.xNome});
    EXPECT_EQ(TextosEvento(com, u"rllCNPJ"_s), QStringList{u"11.222.333/0001-81"_s});
    EXPECT_EQ(TextosEvento(com, u"rllCEP"_s), QStringList{u"01001-000"_s});
    EXPECT_EQ(TextosEvento(com, u"rllFone"_s), QStringList{u"(11)3333-4444"_s});
    EXPECT_EQ(TextosEvento(com, u"rllNumero"_s), QStringList{u"000.000.123"_s});
    EXPECT_EQ(TextosEvento(com, u"rlBarraChave"_s), QStringList{ChaveEventoTeste});
}

// Only the environment differs from a production event in what marks the page: it adds the large
// mark and changes the environment line. The cancellation's description carries the protocol and
// the reason, with its own label width.
TEST_F(DAEventoTeste, CancelamentoEmHomologacao)
{
    TInfEventoCollectionItem &e = Evento(teCancelamento);
    e.InfEvento.tpAmb = taHomologacao;
    e.InfEvento.detEvento.xJust = u"Erro na digitação do peso"_s;
    const TListaExibicao &lista = Imprime();
    EXPECT_EQ(TextosEvento(lista, u"rlmDescricao"_s),
              QStringList{u"Protocolo do MDFe Cancelado: 935250000012345\n"
                          u"Motivo do Cancelamento     : Erro na digitação do peso"_s});
    EXPECT_EQ(TextosEvento(lista, u"rllHomologacao"_s), QStringList{u"AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"_s});
    EXPECT_EQ(TextosEvento(lista, u"rllAmbiente"_s), QStringList{u"HOMOLOGAÇÃO - SEM VALOR FISCAL"_s});
}

// The homologation mark lay over the description: the driver's name and the municipality code
// could not be read on the printed page.
TEST_F(DAEventoTeste, MarcaDeHomologacaoDeixaADescricaoLegivel)
{
    Manifesto();
    TInfEventoCollectionItem &encerramento = Evento(teEncerramento, 1);
    encerramento.InfEvento.detEvento.dtEnc = TDateTime::Encode(2025, 3, 6);
    encerramento.InfEvento.detEvento.cUF = 31;
    encerramento.InfEvento.detEvento.cMun = 3106200;
    TInfEventoCollectionItem &inclusao = Evento(teInclusaoCondutor, 2);
    inclusao.InfEvento.detEvento.CPF = u"12345678909"_s;
    inclusao.InfEvento.detEvento.xNome = u"José Aparecido Conceição"_s;
    for (TInfEventoCollectionItem *e : {&encerramento, &inclusao})
        e->InfEvento.tpAmb = taHomologacao;

    damdfe.ImprimirEVENTOPDF();
    // One file per event, in the order the events were added, with the paths joined by CR LF.
    const QStringList arquivos = damdfe.ArquivoPDF.split(u"\r\n"_s);
    ASSERT_EQ(arquivos.size(), 2);
    // simplified() squeezes each run of blanks into one, so the padded label "Código do Município
    // :" has to be looked for with a single space before the colon.
    const QString fechamento = TextoPdf(arquivos[0]).simplified();
    EXPECT_TRUE(fechamento.contains(u"Código do Município : 3106200"_s)) << fechamento.toStdString();
    EXPECT_TRUE(fechamento.contains(u"Código da UF : 31"_s)) << fechamento.toStdString();
    EXPECT_TRUE(fechamento.contains(u"AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"_s)) << fechamento.toStdString();
    const QString condutor = TextoPdf(arquivos[1]).simplified();
    EXPECT_TRUE(condutor.contains(u"Nome: José Aparecido Conceição"_s)) << condutor.toStdString();
    EXPECT_TRUE(condutor.contains(u"CPF : 12345678909"_s)) << condutor.toStdString();
    EXPECT_TRUE(condutor.contains(u"AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"_s)) << condutor.toStdString();

    // On the printed page no word of the description lies under a word of the mark.
    for (const QString &arquivo : arquivos) {
        const std::vector<PalavraPdf> palavras = PalavrasPdf(arquivo);
        std::vector<QRectF> marca;
        // Word height tells the mark from the rest of the page. The mark has seven words, counting
        // the dash, so any other word this tall would break the count below instead of slipping in
        // as part of the mark.
        for (const PalavraPdf &p : palavras)
            if (p.caixa.height() > 15)
                marca.push_back(p.caixa);
        EXPECT_EQ(marca.size(), 7u) << "AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL";
        for (const PalavraPdf &p : palavras) {
            // Words of the mark are left out here, as each would intersect itself.
            if (p.caixa.height() > 15)
                continue;
            for (const QRectF &m : marca)
                EXPECT_FALSE(p.caixa.intersects(m)) << p.texto.toStdString() << " sob a marca";
        }
    }

    // On the page the mark lies below the description, inside its box.
    LimpaSaidasGuardadas();
    // Called directly and not through Imprime, which returns only the last output: both events
    // have to be looked at.
    damdfe.ImprimirEVENTO();
    ASSERT_EQ(SaidasGuardadas().size(), 2u);
    for (const auto &saida : SaidasGuardadas()) {
        ASSERT_FALSE(saida.lista.paginas.empty());
        const TPaginaExibicao &pagina = saida.lista.paginas.front();
        const auto descricao = pagina.Itens(u"rlmDescricao"_s);
        const auto marca = pagina.Itens(u"rllHomologacao"_s);
        const auto caixa = pagina.Itens(u"CaixaDescricao"_s);
        ASSERT_EQ(descricao.size(), 1u);
        ASSERT_EQ(marca.size(), 1u);
        ASSERT_EQ(caixa.size(), 1u);
        EXPECT_FALSE(descricao[0]->ret.intersects(marca[0]->ret)) << descricao[0]->texto.toStdString();
        EXPECT_TRUE(caixa[0]->ret.contains(marca[0]->ret)) << descricao[0]->texto.toStdString();
    }
}

// A description that runs to many lines (an inclusion of thirty invoices, some municipality
// names wrapping) pushes the homologation mark down: it stays wholly inside the description's
// box, below its text and above the band that follows.
TEST_F(DAEventoTeste, MarcaDeHomologacaoAbaixoDeDescricaoLonga)
{
    TInfEventoCollectionItem &inclusao = Evento(teInclusaoDFe, 1);
    inclusao.InfEvento.tpAmb = taHomologacao;
    inclusao.InfEvento.detEvento.xMunCarrega = u"São Paulo"_s;
    // Documents 7, 14, 21 and 28 get the long municipality name, so four entries wrap and the
    // description needs more than thirty lines.
    for (int i = 1; i <= 30; ++i) {
        auto &doc = inclusao.InfEvento.detEvento.infDoc.New();
        doc.chNFe = u"352503112223330001815500100000%1100000001"_s.arg(i, 4, 10, QChar(u'0'));
        doc.xMunDescarga = i % 7 == 0 ? u"Município de descarga com um nome longo que não cabe numa só linha da "
                                        u"descrição do evento e quebra em mais de uma linha impressa"_s
                                      : u"Belo Horizonte"_s;
    }
    const TListaExibicao &lista = Imprime(&Manifesto());

    // Pages without the mark are passed over, so the total is compared after the loop; otherwise a
    // mark that was never printed would leave every check below unrun and the test green.
    int marcas = 0;
    for (const TPaginaExibicao &pagina : lista.paginas) {
        const auto marca = pagina.Itens(u"rllHomologacao"_s);
        if (marca.empty())
            continue;
        marcas += int(marca.size());
        const auto descricao = pagina.Itens(u"rlmDescricao"_s);
        const auto caixa = pagina.Itens(u"CaixaDescricao"_s);
        ASSERT_EQ(descricao.size(), 1u);
        ASSERT_EQ(caixa.size(), 1u);
        const QRectF m = marca[0]->ret;
        // Thirty lines at a modest 10 units each make 300. A description cut short would leave
        // room for the mark and pass the position checks without proving anything.
        EXPECT_GT(descricao[0]->ret.height(), 30 * 10.0) << "the description's lines all print";
        EXPECT_TRUE(caixa[0]->ret.contains(m)) << m.top() << " - " << m.bottom() << " in " << caixa[0]->ret.top()
                                               << " - " << caixa[0]->ret.bottom();
        EXPECT_LE(descricao[0]->ret.bottom(), m.top()) << "below the description's last line";
        for (const TItemExibicao &item : pagina.itens) {
            // Items of other bands that end above the description's box are ignored; whatever
            // reaches past its top must start at or below the mark's lower edge.
            if (item.banda != marca[0]->banda && item.ret.bottom() > caixa[0]->ret.top()) {
                EXPECT_GE(item.ret.top(), m.bottom()) << item.nome.toStdString() << " of " << item.banda.toStdString()
                                                      << " over the mark";
            }
        }
        EXPECT_LE(m.bottom(), pagina.tamanho.height());
    }
    EXPECT_EQ(marcas, 1);
}

// A type with no texts of its own keeps those drawn on the form, which speak of a cancellation,
// and prints neither the description nor its title.
TEST_F(DAEventoTeste, TipoDesconhecidoUsaOsTextosDoFormulario)
{
    Evento(teEncerramentoFisco);
    const TListaExibicao &lista = Imprime();
    EXPECT_EQ(TextosEvento(lista, u"rllLinha1"_s), QStringList{u"CANCELAMENTO"_s});
    EXPECT_EQ(TextosEvento(lista, u"rllLinha2"_s),
              QStringList{u"Não possui valor fiscal, simples representação do Cancelamento indicada abaixo."_s});
    EXPECT_TRUE(TextosEvento(lista, u"TituloDescricao"_s).isEmpty());
    EXPECT_TRUE(TextosEvento(lista, u"rlmDescricao"_s).isEmpty());
}

// With no manifest loaded, the state code comes from the first two digits of the key, 31 here. The
// system name is followed by " - " even when nothing comes after it.
TEST_F(DAEventoTeste, OrgaoDaChaveELinhaDoSistema)
{
    Evento(teInclusaoCondutor, 2, u"31250311222333000181580010000001231123456780"_s);
    damdfe.Sistema = u"Pandrivel"_s;
    const TListaExibicao &lista = Imprime();
    EXPECT_EQ(TextosEvento(lista, u"rllOrgao"_s), QStringList{u"31"_s});
    EXPECT_EQ(TextosEvento(lista, u"rllSistema"_s), QStringList{u"Pandrivel - "_s});
    EXPECT_EQ(TextosEvento(lista, u"rllDataHoraImpressao"_s),
              QStringList{u"DATA E HORA DA IMPRESSÃO: 07/03/2025 08:00:00"_s});
}

TEST_F(DAEventoTeste, HoraDaImpressaoNoFusoDaUFDoEmitente)
{
    // Whatever the machine's zone: the state of the key, or of the issuer printed with it.
    const ZonaDoProcesso utc("UTC");
    // State 13 is Amazonas, four hours behind UTC: 11:00 becomes 07:00. Had the process zone been
    // used, the page would read 11:00.
    Evento(teInclusaoCondutor, 2, u"13250311222333000181580010000001231123456780"_s);
    EXPECT_EQ(TextosEvento(Imprime(), u"rllDataHoraImpressao"_s),
              QStringList{u"DATA E HORA DA IMPRESSÃO: 07/03/2025 07:00:00"_s});
    TMDFe &mdfe = Manifesto();
    // The issuer's state wins over the key's: the event still carries a key of state 13, yet the
    // time is now that of São Paulo, 08:00.
    mdfe.emit_.enderEmit.UF = u"SP"_s;
    EXPECT_EQ(TextosEvento(Imprime(&mdfe), u"rllDataHoraImpressao"_s),
              QStringList{u"DATA E HORA DA IMPRESSÃO: 07/03/2025 08:00:00"_s});
}

TEST_F(DAEventoTeste, EscalaEVisualizacao)
{
    Evento(teEncerramento);
    Manifesto();
    const auto imprime = [&](int escala) {
        damdfe.AlterarEscalaPadrao = true;
        damdfe.NovaEscala = escala;
        // A copy, not a reference, because the list is read after a second print. The item is
        // returned by value for the same reason: the pointers found below lead into this local
        // copy.
        const TListaExibicao lista = Imprime();
        damdfe.ImprimirEVENTOPDF();
        EXPECT_TRUE(TextoPdf(damdfe.ArquivoPDF).contains(u"ENCERRAMENTO"_s));
        const std::vector<const TItemExibicao *> itens = lista.paginas.front().Itens(u"rllLinha1"_s);
        EXPECT_EQ(itens.size(), 1u);
        return itens.empty() ? TItemExibicao{} : *itens.front();
    };
    const TItemExibicao metade = imprime(48);
    const TItemExibicao inteira = imprime(96);
    // Going from 48 to 96 doubles the scale, so font size and item width must double as well, not
    // just one of them.
    EXPECT_NEAR(inteira.fonte.tamanho / metade.fonte.tamanho, 2.0, 1e-9);
    EXPECT_NEAR(inteira.ret.width() / metade.ret.width(), 2.0, 1e-9);

    damdfe.MostraPreview = true;
    Imprime();
    // A preview is kept as an output that was not sent to print.
    EXPECT_FALSE(SaidasGuardadas().back().impressao);
    damdfe.MostraPreview = false;
    Imprime();
    EXPECT_TRUE(SaidasGuardadas().back().impressao);
}

// The two driver inclusions share type and key and differ only in sequence, so the two digits at
// the end of the name are what keeps one file from overwriting the other.
TEST_F(DAEventoTeste, TresEventosTresArquivos)
{
    Evento(teEncerramento, 1);
    Evento(teInclusaoCondutor, 2);
    Evento(teInclusaoCondutor, 3);
    damdfe.ImprimirEVENTOPDF();
    const QStringList arquivos = damdfe.ArquivoPDF.split(u"\r\n"_s);
    ASSERT_EQ(arquivos.size(), 3);
    // The line break only separates paths; a trailing one would make split yield an extra empty
    // entry.
    EXPECT_FALSE(damdfe.ArquivoPDF.endsWith(u'\n'));
    EXPECT_EQ(arquivos[0], PastaBaseTeste() + u"/pdf/110112"_s + ChaveEventoTeste + u"01-procEventoMDFe.pdf"_s);
    EXPECT_EQ(arquivos[2], PastaBaseTeste() + u"/pdf/110114"_s + ChaveEventoTeste + u"03-procEventoMDFe.pdf"_s);
    for (const QString &a : arquivos)
        EXPECT_TRUE(QFile::exists(a)) << a.toStdString();
    const QString texto = TextoPdf(arquivos[1]).simplified();
    EXPECT_TRUE(texto.contains(u"INCLUSÃO DE CONDUTOR"_s));
    const QString info = InfoPdf(arquivos[1]);
    EXPECT_TRUE(info.contains(u"DAMDFe EVENTO - MDFe "_s + ChaveEventoTeste)) << info.toStdString();
    EXPECT_TRUE(InfoPdf(arquivos[1], true)
                    .contains(u"Número: 000.000.002; Data de emissão: 06/03/2025; CNPJ: 11222333000181"_s));
}

// The issuer's document is labelled by its kind on the page and in the file's keywords: "CPF"
// for a person (it read "CNPJ 529.982.247-25"), "CNPJ" for a company.
TEST_F(DAEventoTeste, DocumentoDoEmitenteComORotuloDoTipo)
{
    struct Caso
    {
        // The order matters, since the cases below fill the fields by position: bare digits, the
        // form printed on the page, the label that must not appear, and the label expected.
        QString documento, impresso, outroRotulo, rotulo;
    };
    const Caso casos[] = {{u"52998224725"_s, u"529.982.247-25"_s, u"CNPJ"_s, u"CPF"_s},
                          {u"11222333000181"_s, u"11.222.333/0001-81"_s, u"CPF"_s, u"CNPJ"_s}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.rotulo.toStdString());
        // Drops the event of the previous case, whose document has the other kind of label and
        // would fail the check for outroRotulo.
        componente->EventoMDFe().Evento().Clear();
        TMDFe &mdfe = Manifesto();
        mdfe.emit_.CNPJCPF = c.documento;
        Evento(teEncerramento).InfEvento.CNPJCPF = c.documento;
        // Handed over unopened, so ImprimirEVENTOPDF has to open it for writing. Its bytes then go
        // to a file because the PDF readers take a path.
        QBuffer stream;
        damdfe.ImprimirEVENTOPDF(stream, &mdfe);
        const QString arquivo = PastaBaseTeste() + u"/evento-"_s + c.rotulo + u".pdf"_s;
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(stream.data());
        f.close();
        const QStringList linhas = TextoPdf(arquivo).split(u'\n');
        // The caption stands above its value, in the same column, a blank line between.
        const qsizetype valor =
            linhas.indexOf(QRegularExpression(u".*\\b"_s + QRegularExpression::escape(c.impresso) + u"\\s*$"_s));
        // -1 means the value was not found at the end of a line, and 0 would leave no line above
        // it to hold the caption.
        ASSERT_GT(valor, 0) << TextoPdf(arquivo).toStdString();
        qsizetype legenda = valor - 1;
        while (legenda > 0 && linhas[legenda].trimmed().isEmpty())
            --legenda;
        // Cuts the caption line at the column where the value starts. As the value closes its
        // line, what is left on the caption line should be its label alone: "CPF" above
        // 529.982.247-25.
        EXPECT_EQ(linhas[legenda].mid(linhas[valor].indexOf(c.impresso)).trimmed(), c.rotulo)
            << TextoPdf(arquivo).toStdString();
        EXPECT_FALSE(TextoPdf(arquivo).contains(c.outroRotulo));
        // The file's information holds the document as bare digits, as in "; CPF: 52998224725",
        // unlike the page.
        EXPECT_TRUE(InfoPdf(arquivo, true).contains(u"; "_s + c.rotulo + u": "_s + c.documento))
            << InfoPdf(arquivo, true).toStdString();
    }
}

TEST_F(DAEventoTeste, DoisEventosNumStreamFazemUmPdf)
{
    Manifesto();
    Evento(teEncerramento, 1);
    Evento(teInclusaoCondutor, 2);
    QBuffer stream;
    damdfe.ImprimirEVENTOPDF(stream);
    const QString arquivo = PastaBaseTeste() + u"/eventos.pdf"_s;
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(stream.data());
    f.close();
    // A single header shows that the two events were written as one document and not as two PDFs
    // one after the other in the stream.
    EXPECT_EQ(stream.data().count("%PDF-"), 1);
    EXPECT_TRUE(InfoPdf(arquivo).contains(u"Pages:           2"_s)) << InfoPdf(arquivo).toStdString();
    const QString texto = TextoPdf(arquivo);
    EXPECT_TRUE(texto.contains(u"ENCERRAMENTO"_s));
    EXPECT_TRUE(texto.contains(u"INCLUSÃO DE CONDUTOR"_s));
    // Both with the manifest of their key.
    EXPECT_EQ(texto.count(u"Transportes Ribeirão & Filhos Ltda"_s), 2);
    EXPECT_EQ(CodigosPdf(arquivo).count(ChaveEventoTeste), 2);
}

// The event that belongs to the given manifest is added second, after a cancellation with another
// key, so printing merely the first event of the component would not pass.
TEST_F(DAEventoTeste, StreamComManifestoDadoImprimeOEventoDaChave)
{
    TMDFe &mdfe = Manifesto();
    Evento(teCancelamento, 1, u"35250311222333000181580010000009991123456781"_s);
    Evento(teEncerramento, 1);
    QBuffer stream;
    damdfe.ImprimirEVENTOPDF(stream, &mdfe);
    const QString arquivo = PastaBaseTeste() + u"/evento.pdf"_s;
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(stream.data());
    f.close();
    const QString texto = TextoPdf(arquivo);
    EXPECT_TRUE(texto.contains(u"ENCERRAMENTO"_s));
    EXPECT_TRUE(texto.contains(u"Transportes Ribeirão & Filhos Ltda"_s));
}

// DescricaoEvento needs nothing but the event item, so there is no component, manifest or printing
// here. An inclusion yields a heading with the loading municipality, then one line per document
// with its key and unloading municipality.
TEST(DAEventoDescricao, LinhasPorTipo)
{
    TInfEventoCollectionItem e;
    e.InfEvento.tpEvento = teInclusaoDFe;
    e.InfEvento.detEvento.xMunCarrega = u"São Paulo"_s;
    auto &doc = e.InfEvento.detEvento.infDoc.New();
    doc.chNFe = u"35250311222333000181550010000000011000000010"_s;
    doc.xMunDescarga = u"Belo Horizonte"_s;
    EXPECT_EQ(DescricaoEvento(e),
              (QStringList{u"Chaves das NF-e - Local de Carregamento: São Paulo"_s,
                           u"35250311222333000181550010000000011000000010 - Belo Horizonte"_s}));
    // The same protocol serves the next three types, which differ only in the label. The document
    // added above stays in the item but must no longer show up in the lines.
    e.InfEvento.detEvento.nProt = u"9"_s;
    e.InfEvento.tpEvento = tePagamentoOperacao;
    EXPECT_EQ(DescricaoEvento(e), QStringList{u"Protocolo do MDFe Pago: 9"_s});
    e.InfEvento.tpEvento = teConfirmaServMDFe;
    EXPECT_EQ(DescricaoEvento(e), QStringList{u"Protocolo de Confirmação do Serviço: 9"_s});
    e.InfEvento.tpEvento = teAlteracaoPagtoServMDFe;
    EXPECT_EQ(DescricaoEvento(e), QStringList{u"Protocolo de Alteração do MDFe Pago: 9"_s});
    // A type without a description gives an empty list, not a blank line.
    e.InfEvento.tpEvento = teRegistroPassagemBRId;
    EXPECT_TRUE(DescricaoEvento(e).isEmpty());
}

} // namespace
