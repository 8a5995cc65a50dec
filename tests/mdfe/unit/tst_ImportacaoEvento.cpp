/*
 * Checks how MDF-e events enter TEventoMDFe from XML and from INI text, and how a closing event is
 * cut out of a larger response. Both kinds of read fill the same list behind Evento(), but an XML
 * read adds to it while an INI read starts it anew. The INI tests build their input from the key
 * and the detail sections declared near the top, so many expected values trace back to those
 * strings. The locale test changes process-wide settings and sets them again before it ends.
 */
#include "TestSupport.h"

#include "ini/IniFile.h"
#include "servicos/ROZaZEDo.EventoMDFe.h"

#include <QFile>
#include <QLocale>

#include <clocale>

using namespace Qt::Literals::StringLiterals;

namespace {

// The XML fixture carries this same key, so a change here also needs a change in the file that
// EncerramentoLidoDoArquivo reads.
const QString ChaveImportacao = u"35250311222333000181580010000001231123456780"_s;

QString ArquivoImportacao(const QString &nome)
{
    return PastaTestes() + u"/mdfe/data/damdfe/"_s + nome;
}

// One file fills three parts of the item: the event (InfEvento), its signature and the answer to
// it (RetInfEvento). nProt therefore appears twice with different values, ending in 12345 in the
// event detail and in 99999 in the answer.
TEST(ImportacaoEventoMDFe, EncerramentoLidoDoArquivo)
{
    TEventoMDFe eventos;
    ASSERT_TRUE(eventos.LerXML(ArquivoImportacao(u"encerramento-procEventoMDFe.xml"_s)));
    ASSERT_EQ(eventos.Evento().Count(), 1);
    const TInfEventoCollectionItem &e = eventos.Evento().GetItem(0);
    EXPECT_EQ(e.InfEvento.tpEvento, teEncerramento);
    EXPECT_EQ(e.InfEvento.chMDFe, ChaveImportacao);
    EXPECT_EQ(e.InfEvento.cOrgao(), 35);
    EXPECT_EQ(e.InfEvento.nSeqEvento, 1);
    EXPECT_EQ(e.InfEvento.detEvento.dtEnc.Date(), QDate(2025, 3, 6));
    EXPECT_EQ(e.InfEvento.detEvento.cUF, 31);
    EXPECT_EQ(e.InfEvento.detEvento.cMun, 3106200);
    EXPECT_EQ(e.InfEvento.detEvento.nProt, u"935250000012345"_s);
    EXPECT_EQ(e.signature.DigestValue, u"q4XbnU0a2k1oVm3H7LqP2b0rZ8E="_s);
    EXPECT_EQ(e.signature.X509Certificate, u"TUlJQ0VydGlmaWNhZG8="_s);
    EXPECT_EQ(e.RetInfEvento.nProt, u"935250000099999"_s);
    EXPECT_EQ(e.RetInfEvento.cStat, 135);
    EXPECT_EQ(e.RetInfEvento.dhRegEvento.Time(), QTime(17, 45, 30));
    // The item keeps its source text, CRLF breaks included, and that text alone is enough for the
    // second read below.
    EXPECT_TRUE(e.XML.contains(u"\r\n"_s));

    // A second read appends.
    ASSERT_TRUE(eventos.LerXMLFromString(e.XML));
    EXPECT_EQ(eventos.Evento().Count(), 2);
}

TEST(ImportacaoEventoMDFe, TextoInvalidoAcrescentaEventoVazio)
{
    TEventoMDFe eventos;
    // The false return reports the failure, yet one item with default fields has been added, so
    // the count does not tell how many events were really read.
    EXPECT_FALSE(eventos.LerXMLFromString(u"isto não é XML <"_s));
    ASSERT_EQ(eventos.Evento().Count(), 1);
    EXPECT_TRUE(eventos.Evento().GetItem(0).InfEvento.chMDFe.isEmpty());
    EXPECT_EQ(eventos.Evento().GetItem(0).RetInfEvento.cStat, 0);
    // A missing file is reported by an exception instead of a false return, and the message holds
    // the full path.
    EXPECT_EQ(mensagemDe<Exception>([&] { eventos.LerXML(PastaBaseTeste() + u"/nao-existe.xml"_s); }),
              u"Arquivo: %1/nao-existe.xml não encontrado."_s.arg(PastaBaseTeste()));
}

// Detail sections whose names carry no event number. Their digits count the payment and then the
// child: [Comp001001] is the first component of [infPag001]. Decimals come with a comma and with a
// dot (3200,50 and 500.25), and PIX is present but empty, which must not stop codBanco from being
// read.
const QString DetalhesImportacao = u"[infDoc0001]\ncMunDescarga=3106200\nxMunDescarga=Belo Horizonte\nchNFe=3525\n"
                                   u"[infViagens]\nqtdViagens=3\nnroViagem=1\n"
                                   u"[infPag001]\nxNome=Contratante\nCNPJCPF=33444555000181\nvContrato=3200,50\n"
                                   u"indPag=1\nvAdiant=500.25\nindAntecipaAdiant=1\ntpAntecip=2\n"
                                   u"[Comp001001]\ntpComp=99\nvComp=20,5\nxComp=Chapa\n"
                                   u"[infPrazo001001]\nnParcela=1\ndVenc=05.04.2025\nvParcela=1350\n"
                                   u"[infBanc001]\nPIX=\nCNPJIPEF=\ncodBanco=001\ncodAgencia=1234\n"_s;

TEST(ImportacaoEventoMDFe, IniComDoisEventos)
{
    const QString ini = u"[EVENTO]\nidLote=42\n"
                        u"[EVENTO001]\nchMDFe=%1\ncOrgao=35\nCNPJCPF=11222333000181\ndhEvento=06/03/2025 17:45:10\n"
                        u"tpEvento=110115\nnSeqEvento=2\ncMunCarrega=3550308\nxMunCarrega=São Paulo\n"
                        u"[EVENTO002]\nchMDFe=%1\ntpEvento=110112\ndtEnc=06-03-2025\ncUF=31\ncMun=3106200\n"
                        u"indEncPorTerceiro=1\n"_s.arg(ChaveImportacao);
    TEventoMDFe eventos;
    // An event already in the list. The count of 2 below shows that the INI read replaced it; had
    // the read appended, the count would be 3.
    eventos.Evento().New();
    ASSERT_TRUE(eventos.LerFromIni(ini));
    EXPECT_EQ(eventos.idLote, 42);
    ASSERT_EQ(eventos.Evento().Count(), 2);
    const TInfEvento &a = eventos.Evento().GetItem(0).InfEvento;
    const TInfEvento &b = eventos.Evento().GetItem(1).InfEvento;
    EXPECT_EQ(a.tpEvento, teInclusaoDFe);
    EXPECT_EQ(a.nSeqEvento, 2);
    EXPECT_EQ(a.dhEvento.ToDateTime(), QDateTime(QDate(2025, 3, 6), QTime(17, 45, 10)));
    EXPECT_EQ(a.detEvento.xMunCarrega, u"São Paulo"_s);
    EXPECT_EQ(b.tpEvento, teEncerramento);
    // [EVENTO002] has no nSeqEvento, so this 1 is the default.
    EXPECT_EQ(b.nSeqEvento, 1);
    EXPECT_EQ(b.detEvento.dtEnc.Date(), QDate(2025, 3, 6));
    EXPECT_EQ(b.detEvento.indEncPorTerceiro, tiSim);
    EXPECT_EQ(b.detEvento.infDoc.Count(), 0);
    EXPECT_EQ(b.detEvento.infPag.Count(), 0);
}

TEST(ImportacaoEventoMDFe, IniDeUmEventoComDetalhes)
{
    TEventoMDFe eventos;
    // With a single event the detail sections have one possible owner, so they are accepted and
    // filled into it.
    ASSERT_TRUE(eventos.LerFromIni(u"[EVENTO001]\nchMDFe=%1\ntpEvento=110116\n"_s.arg(ChaveImportacao) +
                                   DetalhesImportacao));
    ASSERT_EQ(eventos.Evento().Count(), 1);
    const TDetEvento &det = eventos.Evento().GetItem(0).InfEvento.detEvento;
    ASSERT_EQ(det.infDoc.Count(), 1);
    EXPECT_EQ(det.infDoc.GetItem(0).xMunDescarga, u"Belo Horizonte"_s);
    EXPECT_EQ(det.infViagens.qtdViagens, 3);
    ASSERT_EQ(det.infPag.Count(), 1);
    const TinfPagCollectionItem &pag = det.infPag.GetItem(0);
    EXPECT_DOUBLE_EQ(pag.vContrato, 3200.5);
    EXPECT_DOUBLE_EQ(pag.vAdiant, 500.25);
    // Codes become enum values: indPag=1 gives ipPrazo, tpAntecip=2 gives the value on the next
    // line, and tpComp=99 gives tcOutros.
    EXPECT_EQ(pag.indPag, TIndPag::ipPrazo);
    EXPECT_EQ(pag.tpAntecip, TtpAntecip::taPermiteAnteciparComConfirmacao);
    ASSERT_EQ(pag.Comp.Count(), 1);
    EXPECT_EQ(pag.Comp.GetItem(0).tpComp, TComp::tcOutros);
    EXPECT_DOUBLE_EQ(pag.Comp.GetItem(0).vComp, 20.5);
    ASSERT_EQ(pag.infPrazo.Count(), 1);
    // 05.04.2025 is read day first, as 5 April.
    EXPECT_EQ(pag.infPrazo.GetItem(0).dVenc.Date(), QDate(2025, 4, 5));
    EXPECT_EQ(pag.infBanc.codBanco, u"001"_s);
}

// Detail sections name no event: with two events they would be copied into both.
TEST(ImportacaoEventoMDFe, DetalhesComMaisDeUmEventoRecusados)
{
    const QString eventosIni = u"[EVENTO001]\nchMDFe=%1\n[EVENTO002]\nchMDFe=%1\n"_s.arg(ChaveImportacao);
    // secao is the name the message must show. The second text writes [INFVIAGENS], so the look-up
    // ignores case while the message keeps its own spelling. The last text has all three kinds of
    // section, and the documents are the ones named.
    const struct
    {
        QString secao, texto;
    } casos[] = {
        {u"infDoc0001"_s, u"[infDoc0001]\nchNFe=3525\n"_s},
        {u"infViagens"_s, u"[INFVIAGENS]\nqtdViagens=3\n"_s},
        {u"infPag001"_s, u"[infPag001]\nCNPJCPF=1\n"_s},
        {u"infDoc0001"_s, DetalhesImportacao},
    };
    for (const auto &caso : casos) {
        TEventoMDFe eventos;
        // The refusal must come before the list is cleared: this earlier event has to survive the
        // exception.
        eventos.Evento().New().InfEvento.chMDFe = u"anterior"_s;
        EXPECT_EQ(mensagemDe<Exception>([&] { eventos.LerFromIni(eventosIni + caso.texto); }),
                  u"O texto INI tem mais de um evento e a seção [%1], que não indica a qual evento pertence. "
                  u"Informe os documentos, viagens e pagamentos em um texto INI por evento."_s.arg(caso.secao));
        ASSERT_EQ(eventos.Evento().Count(), 1);
        EXPECT_EQ(eventos.Evento().GetItem(0).InfEvento.chMDFe, u"anterior"_s);
    }
}

// 300 events and 1,000 documents: reading is linear in the text, one section look-up compares
// one section whatever the text holds.
TEST(ImportacaoEventoMDFe, IniGrandeLidoEmTempoLinear)
{
    QString eventosIni, documentos;
    for (int n = 1; n <= 300; ++n)
        eventosIni += u"[EVENTO%1]\nchMDFe=%2\ntpEvento=110115\n"_s.arg(n, 3, 10, QChar(u'0')).arg(ChaveImportacao);
    for (int n = 1; n <= 1000; ++n)
        documentos += u"[infDoc%1]\ncMunDescarga=3106200\nchNFe=%2\n"_s.arg(n, 4, 10, QChar(u'0')).arg(n);
    const QString umEvento = u"[EVENTO001]\nchMDFe=%1\n"_s.arg(ChaveImportacao);

    TEventoMDFe eventos;
    // The counter keeps running across calls, so each check subtracts the value taken just before
    // its own read.
    quint64 antes = IniFile::SecoesComparadas();
    EXPECT_FALSE(mensagemDe<Exception>([&] { eventos.LerFromIni(eventosIni + documentos); }).isEmpty());
    // Fewer than 20 comparisons for 300 events means the refusal cannot depend on walking through
    // the events first.
    EXPECT_LT(IniFile::SecoesComparadas() - antes, 20u);

    antes = IniFile::SecoesComparadas();
    ASSERT_TRUE(eventos.LerFromIni(eventosIni));
    EXPECT_EQ(eventos.Evento().Count(), 300);
    // The limit is 9,000, or 30 per event. A look-up that scanned the sections would pass about
    // 150 of the 300 on average, some 45,000 for just one look-up per event.
    EXPECT_LT(IniFile::SecoesComparadas() - antes, 300u * 30);

    antes = IniFile::SecoesComparadas();
    // Ten repetitions give 10,000 sections but 1,000 distinct names. The repeated ones add no
    // documents, and the limit of 5,000 comparisons is lower than the number of sections.
    ASSERT_TRUE(eventos.LerFromIni(umEvento + documentos.repeated(10)));
    ASSERT_EQ(eventos.Evento().Count(), 1);
    const auto &docs = eventos.Evento().GetItem(0).InfEvento.detEvento.infDoc;
    ASSERT_EQ(docs.Count(), 1000);
    EXPECT_EQ(docs.GetItem(999).chNFe, u"1000"_s);
    EXPECT_LT(IniFile::SecoesComparadas() - antes, 1000u * 5);
}

TEST(ImportacaoEventoMDFe, FimDaListaESemChave)
{
    TEventoMDFe eventos;
    // A section without chMDFe ends the list. That is no failure: the read returns true with zero
    // events.
    ASSERT_TRUE(eventos.LerFromIni(u"[EVENTO001]\ntpEvento=110112\n"_s));
    EXPECT_EQ(eventos.Evento().Count(), 0);
    // FIM as the key also ends the list, so [EVENTO003] is not reached although its key is filled.
    // The event that was read has no tpEvento and stays teNaoMapeado.
    ASSERT_TRUE(eventos.LerFromIni(
        u"[EVENTO001]\nchMDFe=%1\n[EVENTO002]\nchMDFe=FIM\n[EVENTO003]\nchMDFe=%1\n"_s.arg(ChaveImportacao)));
    EXPECT_EQ(eventos.Evento().Count(), 1);
    EXPECT_EQ(eventos.Evento().GetItem(0).InfEvento.tpEvento, teNaoMapeado);
}

TEST(ImportacaoEventoMDFe, FalhasDoIni)
{
    TEventoMDFe eventos;
    // The value 2 matches no TIndicador. The exception comes while the second event is being
    // filled, and both items stay in the list, unlike the refusal of detail sections, which leaves
    // the earlier list as it was.
    EXPECT_EQ(mensagemDe<Exception>([&] {
                  eventos.LerFromIni(
                      u"[EVENTO001]\nchMDFe=%1\n[EVENTO002]\nchMDFe=%1\nindEncPorTerceiro=2\n"_s.arg(ChaveImportacao));
              }),
              u"Valor string inválido para TIndicador: 2"_s);
    EXPECT_EQ(eventos.Evento().Count(), 2);
    EXPECT_EQ(mensagemDe<Exception>([&] { eventos.LerFromIni(u"<evento/>"_s); }),
              u"String INI informada não é válida."_s);
    const QString ausente = PastaBaseTeste() + u"/eventos.ini"_s;
    EXPECT_EQ(mensagemDe<Exception>([&] { eventos.LerFromIni(ausente); }),
              u"Arquivo: %1 não encontrado."_s.arg(ausente));
    EXPECT_FALSE(mensagemDe<Exception>([&] {
                     eventos.LerFromIni(u"[EVENTO001]\nchMDFe=%1\ndtEnc=31/31/2025\n"_s.arg(ChaveImportacao));
                 }).isEmpty());

    QFile arquivo(ausente);
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    // In Latin-1 the letters ç and ã are single bytes that do not form valid UTF-8 here, so the
    // reader has to recognise the encoding to return the same text.
    arquivo.write(u"[EVENTO001]\nchMDFe=%1\nxJust=Cancelado por erro de digitação\n"_s.arg(ChaveImportacao).toLatin1());
    arquivo.close();
    ASSERT_TRUE(eventos.LerFromIni(ausente));
    EXPECT_EQ(eventos.Evento().GetItem(0).InfEvento.detEvento.xJust, u"Cancelado por erro de digitação"_s);
}

TEST(ImportacaoEventoMDFe, DecimaisNaoDependemDoLocale)
{
    const QString ini = u"[EVENTO001]\nchMDFe=%1\n[infPag001]\nCNPJCPF=1\nvContrato=%2\n"_s;
    const QLocale anterior;
    for (const char *locale : {"C", "pt_BR.UTF-8"}) {
        std::setlocale(LC_ALL, locale);
        // The C library and Qt keep separate locales, so both are switched. Under the decimal
        // comma of pt_BR, a conversion bound to the C locale would stop 1234.75 at the dot and
        // give 1234.
        QLocale::setDefault(QLocale(QString::fromLatin1(locale) == u"C"_s ? QLocale::c() : QLocale(u"pt_BR"_s)));
        for (const QString &valor : {u"1234,75"_s, u"1234.75"_s}) {
            TEventoMDFe eventos;
            ASSERT_TRUE(eventos.LerFromIni(ini.arg(ChaveImportacao, valor)));
            EXPECT_DOUBLE_EQ(eventos.Evento().GetItem(0).InfEvento.detEvento.infPag.GetItem(0).vContrato, 1234.75)
                << locale << " " << valor.toStdString();
        }
    }
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(anterior);
}

} // namespace

#include "motor/qxMDFe.h"

namespace {

// The type code is padded with spaces, so an extraction that compares it must tolerate them. The
// prefix is %1 and goes before each element name, although it is the second parameter.
QString BlocoEventoImpressao(const QString &tpEvento, const QString &prefixo = {})
{
    return u"<%1procEventoMDFe versao=\"3.00\"><%1eventoMDFe><%1infEvento><%1tpEvento> %2 </%1tpEvento>"
           u"</%1infEvento></%1eventoMDFe></%1procEventoMDFe>"_s.arg(prefixo, tpEvento);
}

TEST(ExtrairProcEventoEncerramento, PrimeiroEncerramentoDaResposta)
{
    // A block of another type comes first, so code that simply took the first event would fail
    // here.
    const QString resposta = u"<retConsSitMDFe>"_s + BlocoEventoImpressao(u"110111"_s)
        + BlocoEventoImpressao(u"110112"_s) + u"</retConsSitMDFe>"_s;
    // The outer element is rebuilt with the given version and the namespace, while the inner text
    // stays as it was, spaces around the code included.
    EXPECT_EQ(TqxMDFe::ExtrairProcEventoEncerramento(resposta, u"3.00"_s),
              u"<procEventoMDFe versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><eventoMDFe><infEvento>"
              u"<tpEvento> 110112 </tpEvento></infEvento></eventoMDFe></procEventoMDFe>"_s);
    // No 110112 event, a block that is never closed and a null text each give an empty string
    // instead of an exception.
    EXPECT_TRUE(TqxMDFe::ExtrairProcEventoEncerramento(BlocoEventoImpressao(u"110111"_s), u"3.00"_s).isEmpty());
    EXPECT_TRUE(
        TqxMDFe::ExtrairProcEventoEncerramento(u"<procEventoMDFe><tpEvento>110112</tpEvento>"_s, u"3.00"_s).isEmpty());
    EXPECT_TRUE(TqxMDFe::ExtrairProcEventoEncerramento(QString(), u"3.00"_s).isEmpty());
}

} // namespace
