/*
 * Packs documents into distribution answers and checks what TRetDistDFeInt makes of them. The
 * builders work from the inside out: document text, compression with Base64, an entry with its NSU
 * and schema, then the answer around the entries. Two outcomes are kept apart throughout: an entry
 * that cannot be read is left out and named in Falhas while LerXml still returns true, whereas an
 * answer past a limit returns false with its reason in Recusa and no entries. The last tests
 * follow the resume point, where NSURetomada and NSUPendente of one read feed the next request.
 * Tests that look for saved files turn on Salvar and read the answer from a file.
 */
#include "documento/ROZaZEDo.Conversao.h"
#include "servicos/REZaVOvComum.RetDistDFeInt.h"
#include "servicos/ROZaZEDo.h"

#include "TestSupport.h"
#include "ZipTeste.h"
#include "util/LimitesEntrada.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

using namespace Qt::StringLiterals;

namespace {
// Stands both in the Id of the documents and in chMDFe, and is also the start of the file name
// expected for a processed manifest.
const QString kChaveDist = u"35240311222333000181580010000001231456789012"_s;

// gzip (or zlib) and Base64 of a document, as the authority packs it.
QString EmpacotaDocDist(const QString &xml, bool gzip = true)
{
    const QByteArray dados = xml.toUtf8();
    z_stream z{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer; MAX_WBITS alone
    // gives the zlib format. The reader has to accept both.
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, gzip ? 16 + MAX_WBITS : MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound needs the initialised stream, as its answer depends on the settings. It gives
    // the largest possible output, so the single deflate call below can finish without the buffer
    // growing.
    QByteArray saida(qsizetype(deflateBound(&z, uLong(dados.size()))) + 32, '\0');
    // The cast only satisfies the pointer type of the zlib structure; deflate reads the input and
    // does not write to it.
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(dados.constData()));
    z.avail_in = uInt(dados.size());
    z.next_out = reinterpret_cast<Bytef *>(saida.data());
    z.avail_out = uInt(saida.size());
    deflate(&z, Z_FINISH);
    // Cut to the bytes really written, otherwise the unused zeros at the end of the buffer would
    // be encoded as part of the document.
    saida.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return QString::fromLatin1(saida.toBase64());
}

QString ProcMDFeDist(const QString &id, bool comTpNF = false)
{
    // id fills only the Id attribute, while the protocol's chMDFe is always kChaveDist, so a test
    // can spoil the Id alone. Status 132 is what later reads as snEncerrado. Without comTpNF the
    // field is absent, not empty.
    return u"<mdfeProc xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"><MDFe><infMDFe Id=\""_s + id
        + u"\" versao=\"3.00\"><ide><dhEmi>2024-03-06T10:00:00-03:00</dhEmi>"_s
        + (comTpNF ? u"<tpNF>1</tpNF>"_s : QString())
        + u"</ide><emit><CNPJ>11222333000181</CNPJ><IE>123456789</IE><xNome>EMPRESA TESTE</xNome></emit></infMDFe>"
          "</MDFe><protMDFe versao=\"3.00\"><infProt><tpAmb>2</tpAmb><chMDFe>"_s
        + kChaveDist
        + u"</chMDFe><dhRecbto>2024-03-06T10:01:00-03:00</dhRecbto><nProt>935240000000001</nProt><digVal>abc=</digVal>"
          "<cStat>132</cStat></infProt></protMDFe></mdfeProc>"_s;
}

QString ProcEventoDist(const QString &id)
{
    // id is the whole attribute value, with its ID prefix. The request's nProt ends in 1 and the
    // result's in 2, so a test can tell which of the two was read.
    return u"<procEventoMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"><eventoMDFe versao=\"3.00\">"
           "<infEvento Id=\""_s
        + id + u"\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chMDFe>"_s + kChaveDist
        + u"</chMDFe><dhEvento>2024-03-06T10:00:00-03:00</dhEvento><tpEvento>110112</tpEvento><nSeqEvento>1"
          "</nSeqEvento><detEvento versaoEvento=\"3.00\"><evEncMDFe><descEvento>Encerramento</descEvento><nProt>"
          "935240000000001</nProt></evEncMDFe></detEvento></infEvento></eventoMDFe><retEventoMDFe versao=\"3.00\">"
          "<infEvento><tpAmb>2</tpAmb><verAplic>SP</verAplic><cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>ok"
          "</xMotivo><chMDFe>"_s
        + kChaveDist
        + u"</chMDFe><tpEvento>110112</tpEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>2024-03-06T10:02:00-03:00"
          "</dhRegEvento><nProt>935240000000002</nProt></infEvento></retEventoMDFe></procEventoMDFe>"_s;
}

QString DocZipDist(const QString &nsu, const QString &schema, const QString &conteudo)
{
    // Nothing is escaped or encoded here: conteudo must already be Base64, or deliberately broken
    // text.
    return u"<docZip NSU=\""_s + nsu + u"\" schema=\""_s + schema + u"\">"_s + conteudo + u"</docZip>"_s;
}

QString RespostaDist(const QString &docs, const QString &tpAmb = u"2"_s, const QString &ultNSU = u"000000000000002"_s)
{
    // Null docs leave the batch element out altogether, while an empty but non-null text would
    // give an empty batch. ultNSU is escaped because some cases pass markup characters in it: they
    // must arrive as the value of the field and not end the element early.
    return u"<retDistDFeInt xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"1.00\"><tpAmb>"_s + tpAmb
        + u"</tpAmb><verAplic>AN</verAplic><cStat>138</cStat><xMotivo>Documento localizado</xMotivo><dhResp>"
          "2024-03-06T10:05:00-03:00</dhResp><ultNSU>"_s
        + ultNSU.toHtmlEscaped() + u"</ultNSU><maxNSU>000000000000009</maxNSU>"_s
        + (docs.isNull() ? QString() : u"<loteDistDFeInt>"_s + docs + u"</loteDistDFeInt>"_s)
        + u"</retDistDFeInt>"_s;
}

// Gives each test its own component and save folder setting, so options such as Salvar that one
// test turns on do not carry over to the next.
class RetDistDFeIntTeste : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegistrarConversoesMDFe();
        comp = TREZaVOv::Novo<TROZaZEDo>();
        pasta = PastaBaseTeste() + u"/dist"_s;
        comp->Configuracoes().Arquivos().SetPathSalvar(pasta);
    }
    // The readers are built with a reference to this component. They are locals of the test body,
    // so they are gone before the fixture releases it.
    std::unique_ptr<TROZaZEDo> comp;
    // Save folder given to the component; tests search it with its subfolders for written files
    // and compare NomeArq with it.
    QString pasta;
};
} // namespace

TEST_F(RetDistDFeIntTeste, DocumentoEEventoEmGzipEZlib)
{
    TRetDistDFeInt r(*comp, u"MDFe"_s);
    // ID, type 110112, the key and sequence 01. File names use the same text without the first two
    // characters, hence mid(2) below.
    const QString idEvento = u"ID110112"_s + kChaveDist + u"01"_s;
    // The first entry is gzip and the second, packed with false, is zlib; nothing in the answer
    // says which, so the reader has to cope with either.
    r.XmlRetorno = RespostaDist(DocZipDist(u"000000000000001"_s, u"procMDFe_v3.00.xsd"_s,
                                           EmpacotaDocDist(ProcMDFeDist(u"MDFe"_s + kChaveDist)))
                                + DocZipDist(u"000000000000002"_s, u"procEventoMDFe_v3.00.xsd"_s,
                                             EmpacotaDocDist(ProcEventoDist(idEvento), false)));
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.cStat, 138);
    EXPECT_EQ(r.versao, u"1.00"_s);
    EXPECT_EQ(r.ultNSU, u"000000000000002"_s);
    EXPECT_EQ(r.maxNSU, u"000000000000009"_s);
    ASSERT_EQ(r.docZip.Count(), 2);
    const TdocZipCollectionItem &doc = r.docZip.GetItem(0);
    EXPECT_EQ(doc.schema, schprocMDFe);
    EXPECT_EQ(doc.resDFe.chDFe, kChaveDist);
    EXPECT_EQ(doc.resDFe.nProt, u"935240000000001"_s);
    EXPECT_EQ(doc.resDFe.cSitDFe, snEncerrado);
    // The document has no tpNF, and for a processed manifest that reads as tnEntrada. In a summary
    // a missing tpNF leaves the entry out instead.
    EXPECT_EQ(doc.resDFe.tpNF, tnEntrada);
    EXPECT_EQ(doc.resDFe.xNome, u"EMPRESA TESTE"_s);
    EXPECT_TRUE(doc.XML.startsWith(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><mdfeProc"_s));
    EXPECT_TRUE(doc.NomeArq.endsWith(u'/' + kChaveDist + u"-mdfe.xml"_s)) << doc.NomeArq.toStdString();
    const TdocZipCollectionItem &ev = r.docZip.GetItem(1);
    EXPECT_EQ(ev.procEvento.Id, idEvento);
    EXPECT_EQ(ev.procEvento.tpEvento, teEncerramento);
    // This is the number inside the event's detail, ending in 1; the one ending in 2 below belongs
    // to the registration result.
    EXPECT_EQ(ev.procEvento.detEvento.nProt, u"935240000000001"_s);
    EXPECT_EQ(ev.procEvento.RetinfEvento.cStat, 135);
    EXPECT_EQ(ev.procEvento.RetinfEvento.nProt, u"935240000000002"_s);
    EXPECT_TRUE(ev.NomeArq.endsWith(u'/' + idEvento.mid(2) + u"-procEventoMDFe.xml"_s));
    // The answer text holds the documents only in compressed form, so finding this tag shows that
    // XML carries inflated text.
    EXPECT_TRUE(r.XML.contains("<procEventoMDFe"));

    // A zip container is read too.
    const QString zip = ArquivoTeste(u"doc.zip"_s);
    // Same document and same schema name as before; only the container around the bytes differs.
    GravaZip(zip, {{u"doc.xml"_s, ProcMDFeDist(u"MDFe"_s + kChaveDist).toUtf8()}});
    QFile fz(zip);
    ASSERT_TRUE(fz.open(QIODevice::ReadOnly));
    TRetDistDFeInt rz(*comp, u"MDFe"_s);
    rz.XmlRetorno =
        RespostaDist(DocZipDist(u"1"_s, u"procMDFe_v3.00.xsd"_s, QString::fromLatin1(fz.readAll().toBase64())));
    ASSERT_TRUE(rz.LerXml());
    ASSERT_EQ(rz.docZip.Count(), 1);
    EXPECT_EQ(rz.docZip.GetItem(0).resDFe.chDFe, kChaveDist);

    // An answer without a batch keeps the entries read before.
    r.XmlRetorno = RespostaDist(QString());
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.docZip.Count(), 2);
}

// The detail was read empty when the event inside the entry was indented.
TEST_F(RetDistDFeIntTeste, DetalheDoEventoComQualquerRecuo)
{
    const struct
    {
        const char *nome;
        QString entre; // between every two tags of the event
    } casos[] = {
        {"junto", QString()},
        {"recuo com espaços", u"\n    "_s},
        {"tabulações e CR LF", u"\r\n\t\t"_s},
        {"comentários", u"<!-- x -->\n"_s},
    };
    // Taken once outside the loop, because the spacing changes only what lies between tags and the
    // Id must come out the same in each case.
    const QString idEvento = u"ID110111"_s + kChaveDist + u"01"_s;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        QString evento = ProcEventoDist(idEvento);
        // Has to come before the spacing is inserted: the text searched for has its tags side by
        // side and would no longer be found afterwards.
        evento.replace(u"<evEncMDFe><descEvento>Encerramento</descEvento><nProt>935240000000001</nProt></evEncMDFe>"_s,
                       u"<evCancMDFe><descEvento>Cancelamento</descEvento><nProt>935240000000001</nProt>"
                       "<xJust>Erro na digitacao da carga</xJust></evCancMDFe>"_s);
        // Puts the filler between any two tags that touch. An empty filler gives back the same
        // text, which is the plain case, and text inside elements is not altered.
        evento.replace(u"><"_s, u">"_s + c.entre + u"<"_s);
        TRetDistDFeInt r(*comp, u"MDFe"_s);
        r.XmlRetorno = RespostaDist(DocZipDist(u"1"_s, u"procEventoMDFe_v3.00.xsd"_s, EmpacotaDocDist(evento)));
        ASSERT_TRUE(r.LerXml());
        ASSERT_EQ(r.docZip.Count(), 1);
        const TprocEvento &p = r.docZip.GetItem(0).procEvento;
        EXPECT_EQ(p.Id, idEvento);
        EXPECT_EQ(p.detEvento.descEvento, u"Cancelamento"_s);
        EXPECT_EQ(p.detEvento.nProt, u"935240000000001"_s);
        EXPECT_EQ(p.detEvento.xJust, u"Erro na digitacao da carga"_s);
        EXPECT_EQ(p.RetinfEvento.nProt, u"935240000000002"_s);
    }
}

// Runs entries that cannot be read, or that give no file name, through one table. An entry without
// a name is still kept and counted; only an unreadable one is dropped and reported.
TEST_F(RetDistDFeIntTeste, EntradasRecusadasOuSemNome)
{
    struct Caso
    {
        const char *nome;
        QString docs;
        QStringList nomes; // per entry kept: NomeArq non-empty
        // Expected beginnings only, since the XML case is followed by the parser's own message,
        // which the table does not fix.
        QStringList falhas;
    };
    // NSU 1 comes before the bad entry and NSU 3 after it, so two kept entries prove that reading
    // went on past the failure.
    const QString bom = DocZipDist(u"1"_s, u"procMDFe_v3.00.xsd"_s, EmpacotaDocDist(ProcMDFeDist(u"MDFe"_s + kChaveDist)));
    const QString bom3 = DocZipDist(u"3"_s, u"procMDFe_v3.00.xsd"_s, EmpacotaDocDist(ProcMDFeDist(u"MDFe"_s + kChaveDist)));
    // The part of the schema name before the version, with sch in front, is what gets converted:
    // resXYZ_v1.00.xsd becomes schresXYZ, which matches no value. An Id that holds a path instead
    // of a key leaves NomeArq empty, so no file name is ever built from it.
    const Caso casos[] = {
        {"unknown schema: named and left out, the others stay",
         bom + DocZipDist(u"2"_s, u"resXYZ_v1.00.xsd"_s, EmpacotaDocDist(u"<x/>"_s)) + bom3, {u"sim"_s, u"sim"_s},
         {u"Documento NSU 2 (resXYZ_v1.00.xsd) não lido: \"schresXYZ\" não é um valor TSchemaDFe válido."_s}},
        {"a key with a path gives no name", DocZipDist(u"1"_s, u"procMDFe_v3.00.xsd"_s,
                                                       EmpacotaDocDist(ProcMDFeDist(u"MDFe../../../../../../../../../../../x"_s))),
         {u""_s}, {}},
        {"summary of another schema: no name", DocZipDist(u"1"_s, u"resMDFe_v1.00.xsd"_s, EmpacotaDocDist(u"<resumo/>"_s)),
         {u""_s}, {}},
        {"not compressed data", bom + DocZipDist(u"2"_s, u"procMDFe_v3.00.xsd"_s, u"bm9vbg=="_s) + bom3,
         {u"sim"_s, u"sim"_s}, {u"Documento NSU 2 (procMDFe_v3.00.xsd) não lido: Documento compactado inválido"_s}},
        {"not XML", bom + DocZipDist(u"2"_s, u"procMDFe_v3.00.xsd"_s, EmpacotaDocDist(u"<mdfeProc>"_s)),
         {u"sim"_s}, {u"Documento NSU 2 (procMDFe_v3.00.xsd) não lido: "_s}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        TRetDistDFeInt r(*comp, u"MDFe"_s);
        r.XmlRetorno = RespostaDist(c.docs);
        // True even for the cases with failures: callers must look at Falhas to learn that
        // something was left out.
        EXPECT_TRUE(r.LerXml());
        EXPECT_TRUE(r.Recusa.isEmpty());
        // Must stop the test when it differs, because the loop below indexes both lists by the
        // same position.
        ASSERT_EQ(r.docZip.Count(), c.nomes.size());
        for (int i = 0; i < c.nomes.size(); ++i)
            EXPECT_EQ(r.docZip.GetItem(i).NomeArq.isEmpty(), c.nomes[i].isEmpty()) << i;
        ASSERT_EQ(r.Falhas.size(), c.falhas.size());
        for (int i = 0; i < c.falhas.size(); ++i)
            EXPECT_TRUE(r.Falhas[i].startsWith(c.falhas[i])) << r.Falhas[i].toStdString();
    }
    TRetDistDFeInt r(*comp, u"MDFe"_s);
    // No text has been given yet, which is a failed read and not an empty answer.
    EXPECT_FALSE(r.LerXml());
    // An environment of 5 makes the whole answer fail, unlike a bad entry.
    r.XmlRetorno = RespostaDist({}, u"5"_s);
    EXPECT_FALSE(r.LerXml());
}

TEST_F(RetDistDFeIntTeste, LerDeArquivoSalvaOsNomeados)
{
    // Has to be set before the read, as the files are written while the answer is being read.
    comp->Configuracoes().Arquivos().Salvar = true;
    // Lies beside the save folder and not in it, so the search for written files does not find the
    // answer itself.
    const QString arquivo = PastaBaseTeste() + u"/resposta-dist.xml"_s;
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The first document is built with tpNF 1, which must read as tnSaida; the second is a summary
    // and gets no name.
    f.write(RespostaDist(DocZipDist(u"1"_s, u"procMDFe_v3.00.xsd"_s,
                                    EmpacotaDocDist(ProcMDFeDist(u"MDFe"_s + kChaveDist, true)))
                         + DocZipDist(u"2"_s, u"resMDFe_v1.00.xsd"_s, EmpacotaDocDist(u"<resumo/>"_s)))
                .toUtf8());
    // Flushes the text to disk before the reader opens the same path.
    f.close();
    // Built for NFe but asked to read as MDFe; the file name expected below ends in -mdfe.xml.
    TRetDistDFeInt r(*comp, u"NFe"_s);
    ASSERT_TRUE(r.LerXMLFromFile(arquivo, u"MDFe"_s));
    EXPECT_EQ(r.docZip.GetItem(0).resDFe.tpNF, tnSaida);
    QStringList gravados;
    QDirIterator it(pasta, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        gravados << QFileInfo(it.next()).fileName();
    // Compares the complete list: the unnamed summary must leave no file behind.
    EXPECT_EQ(gravados, QStringList{kChaveDist + u"-mdfe.xml"_s});
    // FAIL is reached only if nothing is thrown; without it a missing exception would go
    // unnoticed.
    try {
        r.CarregarArquivo(arquivo + u".nao"_s);
        FAIL();
    } catch (const EREZaVOvException &e) {
        EXPECT_EQ(e.Message(), u"Arquivo: "_s + arquivo + u".nao não encontrado."_s);
    }
}

// Summaries of a document and of an event: their fields, and the event summary's name and folder.
TEST_F(RetDistDFeIntTeste, ResumosDeDocumentoEDeEvento)
{
    // Set ahead of LerXml because NomeArq, folder included, is already filled when the read
    // returns.
    comp->Configuracoes().Arquivos().AdicionarLiteral = true;
    // Uses a CPF where the other documents have a CNPJ, as both end up in CNPJCPF, and the word
    // ISENTO as IE, which must stay text. Status 4 has to read as snEncerrado and tpNF 1 as
    // tnSaida.
    const QString resumo = u"<resMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"1.00\"><chMDFe>"_s
        + kChaveDist
        + u"</chMDFe><CPF>52998224725</CPF><xNome>FULANO</xNome><IE>ISENTO</IE><dhEmi>2024-03-06T10:00:00-03:00"
          "</dhEmi><tpNF>1</tpNF><vNF>10.50</vNF><digVal>abc=</digVal><dhRecbto>2024-03-06T10:01:00-03:00</dhRecbto>"
          "<nProt>935240000000001</nProt><cSitNFe>4</cSitNFe></resMDFe>"_s;
    // The sequence is 2 here, so that the two-digit form in the file name cannot be mistaken for a
    // fixed 01.
    const QString resEvento = u"<resEvento xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"1.00\"><cOrgao>35"
                              "</cOrgao><CNPJ>11222333000181</CNPJ><chMDFe>"_s
        + kChaveDist
        + u"</chMDFe><dhEvento>2024-03-06T10:00:00-03:00</dhEvento><tpEvento>110112</tpEvento><nSeqEvento>2"
          "</nSeqEvento><xEvento>Encerramento</xEvento><dhRecbto>2024-03-06T10:02:00-03:00</dhRecbto><nProt>"
          "935240000000002</nProt></resEvento>"_s;
    TRetDistDFeInt r(*comp, u"MDFe"_s);
    r.XmlRetorno = RespostaDist(DocZipDist(u"1"_s, u"resMDFe_v1.00.xsd"_s, EmpacotaDocDist(resumo))
                                + DocZipDist(u"2"_s, u"resEvento_v1.00.xsd"_s, EmpacotaDocDist(resEvento)));
    ASSERT_TRUE(r.LerXml());
    ASSERT_EQ(r.docZip.Count(), 2);
    const TdocZipCollectionItem &doc = r.docZip.GetItem(0);
    EXPECT_EQ(doc.schema, schresMDFe);
    EXPECT_EQ(doc.resDFe.chDFe, kChaveDist);
    EXPECT_EQ(doc.resDFe.CNPJCPF, u"52998224725"_s);
    EXPECT_EQ(doc.resDFe.xNome, u"FULANO"_s);
    EXPECT_EQ(doc.resDFe.IE, u"ISENTO"_s);
    EXPECT_FALSE(doc.resDFe.dhEmi.IsZero());
    EXPECT_EQ(doc.resDFe.tpNF, tnSaida);
    EXPECT_DOUBLE_EQ(doc.resDFe.vNF, 10.5);
    EXPECT_EQ(doc.resDFe.digVal, u"abc="_s);
    EXPECT_EQ(doc.resDFe.nProt, u"935240000000001"_s);
    EXPECT_EQ(doc.resDFe.cSitDFe, snEncerrado);
    EXPECT_TRUE(doc.XML.startsWith(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><resMDFe"_s));
    EXPECT_EQ(doc.NomeArq, QString()); // a summary of this family is never saved
    EXPECT_EQ(r.GerarPathDistribuicao(doc), QString());

    const TdocZipCollectionItem &ev = r.docZip.GetItem(1);
    EXPECT_EQ(ev.schema, schresEvento);
    EXPECT_EQ(ev.resEvento.cOrgao, 35);
    EXPECT_EQ(ev.resEvento.CNPJCPF, u"11222333000181"_s);
    EXPECT_EQ(ev.resEvento.chDFe, kChaveDist);
    EXPECT_FALSE(ev.resEvento.dhEvento.IsZero());
    EXPECT_EQ(ev.resEvento.tpEvento, teEncerramento);
    EXPECT_EQ(ev.resEvento.nSeqEvento, 2);
    EXPECT_EQ(ev.resEvento.xEvento, u"Encerramento"_s);
    EXPECT_EQ(ev.resEvento.nProt, u"935240000000002"_s);
    EXPECT_TRUE(ev.XML.contains(u"<resEvento"_s));
    // Type, key and the sequence padded to two digits: 110112, the key, 02. The ending says NFe
    // although the reader was built for MDFe.
    const QString nome = u"110112"_s + kChaveDist + u"02-resEventoNFe.xml"_s;
    EXPECT_EQ(r.GerarNomeArquivo(ev), nome);
    EXPECT_TRUE(ev.NomeArq.endsWith(u"/Encerramento/"_s + nome)) << ev.NomeArq.toStdString();
    EXPECT_TRUE(ev.NomeArq.startsWith(pasta)) << ev.NomeArq.toStdString();

    // The strict converters of a summary leave that entry out, named with the reason.
    for (const auto &[campo, errado, motivo] :
         {std::tuple{u"<tpNF>1</tpNF>"_s, u"<tpNF>2</tpNF>"_s, u"Valor string inválido para TTipoNFe: 2"_s},
          std::tuple{u"<cSitNFe>4</cSitNFe>"_s, u"<cSitNFe>5</cSitNFe>"_s,
                     u"Valor string inválido para TSituacaoDFe: 5"_s}}) {
        SCOPED_TRACE(errado.toStdString());
        TRetDistDFeInt e(*comp, u"MDFe"_s);
        // The readable event comes first, so the one entry left must be it.
        e.XmlRetorno = RespostaDist(DocZipDist(u"1"_s, u"resEvento_v1.00.xsd"_s, EmpacotaDocDist(resEvento))
                                    + DocZipDist(u"2"_s, u"resMDFe_v1.00.xsd"_s,
                                                 EmpacotaDocDist(QString(resumo).replace(campo, errado))));
        EXPECT_TRUE(e.LerXml());
        ASSERT_EQ(e.docZip.Count(), 1);
        // Tells the two entries apart: the event summary has a file name and the document summary
        // never gets one.
        EXPECT_FALSE(e.docZip.GetItem(0).NomeArq.isEmpty());
        EXPECT_EQ(e.Falhas, QStringList{u"Documento NSU 2 (resMDFe_v1.00.xsd) não lido: "_s + motivo});
    }
}

// A processed event of another family: the CT-e and issuer it names, the export items it
// registers; an unknown transport mode leaves that entry out.
TEST_F(RetDistDFeIntTeste, EventoComCTeEmitenteEItensAverbados)
{
    const QString chaveNFe = u"35240311222333000181550010000005551000005550"_s;
    // codigo goes into both the Id and tpEvento, detalhe unescaped into the detail. The key is
    // captured by reference, which holds because the lambda is used only inside this test.
    const auto evento = [&chaveNFe](const QString &codigo, const QString &detalhe) {
        return u"<procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><evento versao=\"1.00\">"
               "<infEvento Id=\"ID"_s
            + codigo + chaveNFe + u"01\"><cOrgao>91</cOrgao><tpAmb>1</tpAmb><CNPJ>11222333000181</CNPJ><chNFe>"_s
            + chaveNFe + u"</chNFe><dhEvento>2024-03-06T10:00:00-03:00</dhEvento><tpEvento>"_s + codigo
            + u"</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">"_s + detalhe
            + u"</detEvento></infEvento></evento><retEvento versao=\"1.00\"><infEvento><tpAmb>1</tpAmb><verAplic>AN"
              "</verAplic><cOrgao>91</cOrgao><cStat>135</cStat><xMotivo>ok</xMotivo><chNFe>"_s
            + chaveNFe + u"</chNFe><nProt>891240000000001</nProt></infEvento></retEvento></procEventoNFe>"_s;
    };
    // The %1 is the transport mode, filled in by each use: 04 must read as mdFerroviario, other
    // values are tried in the loop at the end. This nProt sits inside the CT-e group, apart from
    // the event's own.
    const QString cte = u"<descEvento>CT-e Autorizado</descEvento><tpAutor>5</tpAutor><verAplic>SVRS</verAplic><CTe>"
                        "<chCTe>35240311222333000181570010000000771000000770</chCTe><modal>%1</modal><dhEmi>"
                        "2024-03-05T09:00:00-03:00</dhEmi><nProt>135240000000007</nProt><dhRecbto>"
                        "2024-03-05T09:01:00-03:00</dhRecbto></CTe><emit><CNPJ>60701190000104</CNPJ><IE>ISENTO</IE>"
                        "<xNome>TRANSPORTADORA EXEMPLO</xNome></emit>"_s;
    // Two items in one event; the second leaves out both dates, to show that missing dates come
    // out as zero and do not drop the item.
    const QString averbacao =
        u"<descEvento>Averbação para Exportação</descEvento><tpAutor>1</tpAutor><verAplic>AN</verAplic>"
        "<itensAverbados><dhEmbarque>2024-03-01T08:00:00-03:00</dhEmbarque><dhAverbacao>2024-03-02T08:00:00-03:00"
        "</dhAverbacao><nDue>24BR0000000001</nDue><nItem>1</nItem><nItemDue>3</nItemDue><qItem>12.3456</qItem>"
        "<motAlteracao>2</motAlteracao></itensAverbados><itensAverbados><nDue>24BR0000000002</nDue><nItem>2</nItem>"
        "<nItemDue>4</nItemDue><qItem>1.0000</qItem><motAlteracao>1</motAlteracao></itensAverbados>"_s;
    TRetDistDFeInt r(*comp, u"NFe"_s);
    r.XmlRetorno = RespostaDist(
        DocZipDist(u"1"_s, u"procEventoNFe_v1.00.xsd"_s, EmpacotaDocDist(evento(u"610600"_s, cte.arg(u"04"_s))))
        + DocZipDist(u"2"_s, u"procEventoNFe_v1.00.xsd"_s, EmpacotaDocDist(evento(u"790700"_s, averbacao))));
    ASSERT_TRUE(r.LerXml());
    ASSERT_EQ(r.docZip.Count(), 2);
    const TprocEvento_DetEvento &d = r.docZip.GetItem(0).procEvento.detEvento;
    EXPECT_EQ(d.descEvento, u"CT-e Autorizado"_s);
    EXPECT_EQ(d.tpAutor, 5);
    EXPECT_EQ(d.nProt, QString()); // the CT-e's protocol is the CT-e's
    EXPECT_EQ(d.CTe.chCTe, u"35240311222333000181570010000000771000000770"_s);
    EXPECT_EQ(d.CTe.modal, mdFerroviario);
    EXPECT_FALSE(d.CTe.dhEmi.IsZero());
    EXPECT_EQ(d.CTe.nProt, u"135240000000007"_s);
    EXPECT_FALSE(d.CTe.dhRecbto.IsZero());
    EXPECT_EQ(d.emit_.CNPJ, u"60701190000104"_s);
    EXPECT_EQ(d.emit_.IE, u"ISENTO"_s);
    EXPECT_EQ(d.emit_.xNome, u"TRANSPORTADORA EXEMPLO"_s);
    // The CT-e event registers no export items, and the export event below names no CT-e, so the
    // two kinds of detail do not leak into each other.
    EXPECT_EQ(d.itensAverbados.Count(), 0);
    EXPECT_TRUE(r.docZip.GetItem(0).NomeArq.endsWith(u"/610600"_s + chaveNFe + u"01-procEventoNFe.xml"_s));

    const TprocEvento_DetEvento &a = r.docZip.GetItem(1).procEvento.detEvento;
    EXPECT_EQ(a.CTe.chCTe, QString());
    ASSERT_EQ(a.itensAverbados.Count(), 2);
    const TitensAverbadosCollectionItem &i0 = a.itensAverbados.GetItem(0);
    EXPECT_FALSE(i0.dhEmbarque.IsZero());
    EXPECT_FALSE(i0.dhAverbacao.IsZero());
    EXPECT_EQ(i0.nDue, u"24BR0000000001"_s);
    EXPECT_EQ(i0.nItem, 1);
    EXPECT_EQ(i0.nItemDue, 3);
    // The quantity keeps its four decimals, 12.3456.
    EXPECT_DOUBLE_EQ(i0.qItem, 12.3456);
    EXPECT_EQ(i0.motAlteracao, 2);
    EXPECT_EQ(a.itensAverbados.GetItem(1).nDue, u"24BR0000000002"_s);
    EXPECT_TRUE(a.itensAverbados.GetItem(1).dhEmbarque.IsZero());

    // Transport modes "01" to "06" only.
    for (const QString &modal : {u"07"_s, u"1"_s, u""_s}) {
        SCOPED_TRACE(modal.toStdString());
        TRetDistDFeInt e(*comp, u"NFe"_s);
        // The export event goes first and is readable; the count of 2 items below confirms that it
        // is the entry that stayed.
        e.XmlRetorno = RespostaDist(
            DocZipDist(u"1"_s, u"procEventoNFe_v1.00.xsd"_s, EmpacotaDocDist(evento(u"790700"_s, averbacao)))
            + DocZipDist(u"2"_s, u"procEventoNFe_v1.00.xsd"_s, EmpacotaDocDist(evento(u"610600"_s, cte.arg(modal)))));
        EXPECT_TRUE(e.LerXml());
        ASSERT_EQ(e.docZip.Count(), 1);
        EXPECT_EQ(e.docZip.GetItem(0).procEvento.detEvento.itensAverbados.Count(), 2);
        // The rejected text closes the message, so for the empty mode it ends right after the
        // colon and space.
        EXPECT_EQ(e.Falhas, QStringList{u"Documento NSU 2 (procEventoNFe_v1.00.xsd) não lido: Valor string inválido "
                                        u"para TModal: "_s + modal});
    }
}

// An answer holding a document that inflates past the limits is refused whole, with the reason,
// and none of its documents is kept, not even those before the refused one.
TEST_F(RetDistDFeIntTeste, DocumentoAcimaDoLimiteRecusaARespostaComOMotivo)
{
    TRetDistDFeInt r(*comp, u"MDFe"_s);
    // The readable document is put first on purpose: it has been reached by the time the second
    // one is refused, and must still be gone afterwards.
    r.XmlRetorno = RespostaDist(DocZipDist(u"1"_s, u"procMDFe_v3.00.xsd"_s,
                                           EmpacotaDocDist(ProcMDFeDist(u"MDFe"_s + kChaveDist)))
                                + DocZipDist(u"2"_s, u"procMDFe_v3.00.xsd"_s,
                                             QString::fromLatin1(GzipDeZeros(1024).toBase64())));
    EXPECT_FALSE(r.LerXml());
    EXPECT_TRUE(r.Recusa.contains(u"50 MB"_s)) << r.Recusa.toStdString();
    EXPECT_EQ(r.docZip.Count(), 0);

    // Same reader again: the reason of the refused answer must not survive a good read.
    r.XmlRetorno = RespostaDist(DocZipDist(u"1"_s, u"procMDFe_v3.00.xsd"_s,
                                           EmpacotaDocDist(ProcMDFeDist(u"MDFe"_s + kChaveDist))));
    EXPECT_TRUE(r.LerXml());
    EXPECT_TRUE(r.Recusa.isEmpty());
    EXPECT_EQ(r.docZip.Count(), 1);
}

namespace {
// A processed manifest of exactly `tamanho` bytes, padded by comments of at most 1 MB (the parser
// takes no longer text in one piece) that deflate about 70 times, within the limit of one document.
QString ProcMDFeComTamanho(qint64 tamanho)
{
    // This text is plain ASCII and so is the padding, so characters and UTF-8 bytes are the same
    // count and the size can be worked out from size().
    const QString base = ProcMDFeDist(u"MDFe"_s + kChaveDist);
    // The padding is whatever is missing to reach tamanho. Each piece needs at least the 7
    // characters of the comment marks, so tamanho has to exceed the base by that much.
    QByteArray enchimento(tamanho - base.size(), 'a');
    // The fixed seed gives the same letters each run, so the compressed size does not vary from
    // one run to the next.
    QRandomGenerator gerador(7);
    static const char letras[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    char *p = enchimento.data();
    // Pieces of 1048576 bytes, the last one shorter; each becomes one complete comment.
    for (qsizetype inicio = 0; inicio < enchimento.size(); inicio += 1 << 20) {
        const qsizetype fim = std::min<qsizetype>(enchimento.size(), inicio + (1 << 20));
        // The lengths 4 and 3 copy the marks without their terminating zero, which would be an
        // illegal character in the XML.
        memcpy(p + inicio, "<!--", 4);
        memcpy(p + fim - 3, "-->", 3);
        // 64 random letters at each 8064 bytes among repeated a's keep the ratio from growing too
        // high. The bound stops before the closing mark, and the alphabet has no hyphen, so the
        // comment cannot be ended early.
        for (qsizetype i = inicio + 4; i + 64 < fim - 3; i += 8064)
            for (qsizetype j = 0; j < 64; ++j)
                p[i + j] = letras[gerador.bounded(62)];
    }
    QString doc = base;
    // Inserted just before the closing root tag, so the comments lie inside the document and not
    // after it.
    doc.insert(doc.size() - int(qstrlen("</mdfeProc>")), QString::fromLatin1(enchimento));
    return doc;
}
} // namespace

// The documents of one answer together stay within 50 MB inflated: past it the answer is refused
// whole with the reason and none of its documents is kept.
TEST_F(RetDistDFeIntTeste, SomaDosDocumentosNoLimite)
{
    // A small first document, so that the refused answers end before anything large is read.
    constexpr qint64 limite = LimitesEntrada::TamanhoMaximo;
    constexpr qint64 primeiro = 4000;
    // The second size is derived from the first: 4000 plus limit minus 4000 is exactly the limit
    // and is accepted, one byte more is refused. The limit itself therefore still counts as
    // within.
    const struct
    {
        const char *nome;
        qint64 primeiro, segundo;
        bool aceito;
    } casos[] = {
        {"no limite", primeiro, limite - primeiro, true},
        {"um byte acima", primeiro, limite - primeiro + 1, false},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        // From here on in the loop primeiro is the document text, hiding the constant of the same
        // name.
        const QString primeiro = ProcMDFeComTamanho(caso.primeiro);
        const QString segundo = ProcMDFeComTamanho(caso.segundo);
        // Checks the builder before the reader: if the two texts missed the intended total, the
        // result at the boundary would prove nothing.
        ASSERT_EQ(primeiro.size() + segundo.size(), caso.primeiro + caso.segundo);
        TRetDistDFeInt r(*comp, u"MDFe"_s);
        r.XmlRetorno = RespostaDist(DocZipDist(u"1"_s, u"procMDFe_v3.00.xsd"_s, EmpacotaDocDist(primeiro))
                                    + DocZipDist(u"2"_s, u"procMDFe_v3.00.xsd"_s, EmpacotaDocDist(segundo)));
        EXPECT_EQ(r.LerXml(), caso.aceito);
        if (caso.aceito) {
            EXPECT_TRUE(r.Recusa.isEmpty()) << r.Recusa.toStdString();
            ASSERT_EQ(r.docZip.Count(), 2);
            // The key stands in the protocol ahead of the padding, so this shows that the large
            // second document was really parsed and not just counted.
            EXPECT_EQ(r.docZip[1].resDFe.chDFe, kChaveDist);
        } else {
            // Each document alone is below the limit here, so the reason must speak of the sum.
            EXPECT_EQ(r.Recusa, u"A soma dos documentos descompactados da resposta passa de 50 MB, o tamanho máximo "
                                "aceito."_s);
            EXPECT_EQ(r.docZip.Count(), 0);
        }
    }
}

// One summary without tpNF in the middle of a batch: it is named with its reason, and the
// documents before and after it are read, named and saved.
TEST_F(RetDistDFeIntTeste, LoteComDocumentoIlegivelMantemOsOutros)
{
    // The read below also has to write the good documents, so saving is turned on first.
    comp->Configuracoes().Arquivos().Salvar = true;
    // With tpNF missing, the strict converter receives an empty text, which is why the expected
    // reason ends right after its colon.
    const QString resumoSemTpNF = u"<resMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"1.00\"><chMDFe>"_s
        + kChaveDist + u"</chMDFe><CNPJ>11222333000181</CNPJ><xNome>EMPRESA</xNome><cSitNFe>1</cSitNFe></resMDFe>"_s;
    const QString idEvento = u"ID110112"_s + kChaveDist + u"01"_s;
    const QString arquivo = PastaBaseTeste() + u"/resposta-dist-lote.xml"_s;
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(RespostaDist(DocZipDist(u"000000000000001"_s, u"procMDFe_v3.00.xsd"_s,
                                    EmpacotaDocDist(ProcMDFeDist(u"MDFe"_s + kChaveDist)))
                         + DocZipDist(u"000000000000002"_s, u"resMDFe_v1.00.xsd"_s, EmpacotaDocDist(resumoSemTpNF))
                         + DocZipDist(u"000000000000003"_s, u"procEventoMDFe_v3.00.xsd"_s,
                                      EmpacotaDocDist(ProcEventoDist(idEvento))))
                .toUtf8());
    f.close();
    TRetDistDFeInt r(*comp, u"MDFe"_s);
    ASSERT_TRUE(r.LerXMLFromFile(arquivo, u"MDFe"_s));
    EXPECT_TRUE(r.Recusa.isEmpty());
    EXPECT_EQ(r.Falhas, QStringList{u"Documento NSU 000000000000002 (resMDFe_v1.00.xsd) não lido: Valor string "
                                    u"inválido para TTipoNFe: "_s});
    ASSERT_EQ(r.docZip.Count(), 2);
    // The entry of NSU 2 leaves no gap in the list: position 1 is NSU 3, so a position says
    // nothing about the NSU.
    EXPECT_EQ(r.docZip[0].NSU, u"000000000000001"_s);
    EXPECT_EQ(r.docZip[0].resDFe.chDFe, kChaveDist);
    EXPECT_EQ(r.docZip[1].NSU, u"000000000000003"_s);
    EXPECT_EQ(r.docZip[1].procEvento.Id, idEvento);
    // Asked again from here, the summary comes back.
    EXPECT_EQ(r.NSURetomada, u"000000000000001"_s);
    QStringList gravados;
    QDirIterator it(pasta, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        gravados << QFileInfo(it.next()).fileName();
    // Directory iteration has no promised order. Once sorted, the event's name, which starts with
    // 110112, comes before the key, which starts with 35.
    gravados.sort();
    EXPECT_EQ(gravados, (QStringList{idEvento.mid(2) + u"-procEventoMDFe.xml"_s, kChaveDist + u"-mdfe.xml"_s}));

    // A later read without failures leaves none from before.
    r.XmlRetorno = RespostaDist(DocZipDist(u"4"_s, u"procMDFe_v3.00.xsd"_s,
                                           EmpacotaDocDist(ProcMDFeDist(u"MDFe"_s + kChaveDist))));
    EXPECT_TRUE(r.LerXml());
    EXPECT_TRUE(r.Falhas.isEmpty());
    EXPECT_EQ(r.docZip.Count(), 1);
    // With nothing failed the resume point is simply the answer's ultNSU; the NSU 4 of the
    // document itself plays no part.
    EXPECT_EQ(r.NSURetomada, r.ultNSU);
    // Keeps the comparison above from passing merely because both texts are empty.
    EXPECT_FALSE(r.ultNSU.isEmpty());
}

// An answer holds at most the 50 documents of the service's batch: one more and it is refused
// whole with the reason, before any document is inflated.
TEST_F(RetDistDFeIntTeste, MaisDocumentosQueOLoteRecusaAResposta)
{
    const QString doc = DocZipDist(u"1"_s, u"procMDFe_v3.00.xsd"_s, EmpacotaDocDist(ProcMDFeDist(u"MDFe"_s + kChaveDist)));
    // Cannot be inflated, so trying to read it would leave a line in Falhas. The empty Falhas
    // further down shows that the count was checked first.
    const QString quebrado = DocZipDist(u"9"_s, u"procMDFe_v3.00.xsd"_s, u"bm9vbg=="_s);
    TRetDistDFeInt r(*comp, u"MDFe"_s);
    // The same entry 50 times, with the same NSU and key: entries are counted and kept one by one,
    // with no merging of duplicates.
    r.XmlRetorno = RespostaDist(doc.repeated(TRetDistDFeInt::MaximoDocumentos));
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.docZip.Count(), 50);
    EXPECT_TRUE(r.XML.startsWith("<mdfeProc")) << r.XML.left(40).toStdString();

    r.XmlRetorno = RespostaDist(doc.repeated(TRetDistDFeInt::MaximoDocumentos) + quebrado);
    EXPECT_FALSE(r.LerXml());
    EXPECT_EQ(r.Recusa, u"A resposta da distribuição traz 51 documentos; o serviço envia no máximo 50 por consulta e "
                        u"nada dela foi lido."_s);
    EXPECT_EQ(r.docZip.Count(), 0);
    EXPECT_TRUE(r.Falhas.isEmpty());
    // A refused answer gives no resume point, so a caller must keep the one it had and not store
    // this.
    EXPECT_TRUE(r.NSURetomada.isEmpty());
    EXPECT_TRUE(r.XML.isEmpty());

    // An answer without documents keeps its own text.
    r.XmlRetorno = RespostaDist({});
    ASSERT_TRUE(r.LerXml());
    // With no document to show, XML holds the answer itself in UTF-8.
    EXPECT_EQ(r.XML, r.XmlRetorno.toUtf8());
}

namespace {
// An answer whose documents (NSU, whether it reads) come in the order given, and its ultNSU.
QString RespostaComDocumentos(const QList<std::pair<QString, bool>> &documentos, const QString &ultNSU)
{
    QString docs;
    // A pair with false gets content that cannot be inflated, so that entry fails with a known
    // reason; one with true gets a normal document. The order of the list is kept, which lets a
    // case put its NSUs out of sequence.
    for (const auto &[nsu, le] : documentos)
        docs += DocZipDist(nsu, u"procMDFe_v3.00.xsd"_s,
                           le ? EmpacotaDocDist(ProcMDFeDist(u"MDFe"_s + kChaveDist)) : u"bm9vbg=="_s);
    return RespostaDist(docs, u"2"_s, ultNSU);
}

// Marks the message of a document that failed while it was the one waited for; used both to filter
// Falhas and to build whole expected messages.
const QString kNaoLidoOutraVez = u"não lido outra vez; a consulta segue sem ele"_s;
} // namespace

// The resume point is the NSU before the lowest document that did not read, never past the
// answer's ultNSU; the document it waits for, failing again, is named and passed. It is 15 digits
// or empty: an ultNSU or a failed document's NSU that is no number of at most 15 digits leaves it
// empty, whether a document failed or none did.
TEST_F(RetDistDFeIntTeste, RetomadaAntesDoMenorNaoLidoEDepoisDoQueFalhaDeNovo)
{
    // One read per case: documentos, ultNSU and pendenteAnterior go in, retomada and pendente are
    // expected out.
    struct Caso
    {
        std::string nome;
        QList<std::pair<QString, bool>> documentos;
        QString ultNSU, pendenteAnterior, retomada, pendente;
        // deNovo is the part of falhas whose message says the document failed again, so it is
        // never the larger of the two.
        int falhas, deNovo;
    };
    // Failures 5 and 2 out of order: the lowest is 2, so resume at 1 and wait for 2. A failure at
    // 999999999999999 with ultNSU 10 resumes at 10, not beyond. NSU 0 has nothing before it and
    // stays at 0. A pending 2 matches 000000000000002 by value; once passed, the next failure
    // counts, so 4 gives 3. One failed NSU that is no number empties both results, even beside a
    // valid 3.
    std::vector<Caso> casos{
        {"tudo_lido", {{u"1"_s, true}}, u"000000000000001"_s, {}, u"000000000000001"_s, {}, 0, 0},
        {"fora_de_ordem", {{u"000000000000005"_s, false}, {u"000000000000002"_s, false}, {u"000000000000003"_s, true}},
         u"000000000000005"_s, {}, u"000000000000001"_s, u"000000000000002"_s, 2, 0},
        {"nsu_alem_do_ultimo", {{u"999999999999999"_s, false}}, u"000000000000010"_s, {}, u"000000000000010"_s,
         u"999999999999999"_s, 1, 0},
        {"nsu_zero", {{u"0"_s, false}}, u"000000000000003"_s, {}, u"000000000000000"_s, u"000000000000000"_s, 1, 0},
        {"falha_de_novo", {{u"000000000000002"_s, false}, {u"000000000000003"_s, true}}, u"000000000000003"_s,
         u"2"_s, u"000000000000003"_s, {}, 1, 1},
        {"falha_de_novo_e_outra", {{u"2"_s, false}, {u"3"_s, true}, {u"4"_s, false}, {u"5"_s, true}},
         u"000000000000005"_s, u"000000000000002"_s, u"000000000000003"_s, u"000000000000004"_s, 2, 1},
        {"nsu_que_nao_e_numero", {{u"x1"_s, false}, {u"3"_s, false}}, u"000000000000005"_s, {}, {}, {}, 2, 0},
        {"nsu_de_16_digitos", {{u"1000000000000000"_s, false}}, u"000000000000005"_s, {}, {}, {}, 1, 0},
        {"ultimo_com_brancos_e_sem_zeros", {{u"1"_s, true}}, u" 7 "_s, {}, u"000000000000007"_s, {}, 0, 0},
        {"ultimo_de_15_digitos", {{u"1"_s, true}}, u"999999999999999"_s, {}, u"999999999999999"_s, {}, 0, 0},
    };
    // Each must leave the resume point empty: letters, a sign, 16 digits or far more, markup, a
    // space between digits, and nothing. Blanks around a number are different: the case with 7
    // between spaces above is accepted.
    const QString kNaoNumeros[] = {u"abc"_s, u"-1"_s, u"1000000000000000"_s, QString(25, u'9'), QString(3000, u'1'),
                                   u"1</ultNSU><x>"_s, u"1 2"_s, {}};
    // Each bad value runs twice, with all documents read and with one failing, since the two take
    // their resume point from different numbers. The label is cut to 20 characters because one
    // value has 3000.
    for (const QString &ultimo : kNaoNumeros) {
        const std::string nome = "ultimo_" + ultimo.left(20).toStdString();
        casos.push_back({nome + "_tudo_lido", {{u"1"_s, true}}, ultimo, {}, {}, {}, 0, 0});
        casos.push_back({nome + "_com_falha", {{u"1"_s, true}, {u"2"_s, false}}, ultimo, {}, {}, {}, 1, 0});
    }
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        TRetDistDFeInt r(*comp, u"MDFe"_s);
        r.XmlRetorno = RespostaComDocumentos(caso.documentos, caso.ultNSU);
        // Has to be set before LerXml, which compares it with the documents that fail.
        r.NSUPendenteAnterior = caso.pendenteAnterior;
        // Even an unusable ultNSU does not fail the read; only the resume point is lost, and the
        // documents are still there.
        ASSERT_TRUE(r.LerXml());
        EXPECT_EQ(r.NSURetomada, caso.retomada);
        EXPECT_EQ(r.NSUPendente, caso.pendente);
        EXPECT_EQ(r.Falhas.size(), caso.falhas) << r.Falhas.join(u'\n').toStdString();
        EXPECT_EQ(r.Falhas.filter(kNaoLidoOutraVez).size(), caso.deNovo);
    }
}

// Two documents that never read, readable ones between: asked again from each resume point
// with its pending document, the reading reaches the end; each is passed once it fails again as
// the document waited for.
TEST_F(RetDistDFeIntTeste, DoisIlegiveisComLegiveisEntreEles)
{
    // The service is played by this list: the same two documents, 2 and 4, fail on each request
    // that includes them.
    const QList<std::pair<QString, bool>> todos{
        {u"000000000000001"_s, true}, {u"000000000000002"_s, false}, {u"000000000000003"_s, true},
        {u"000000000000004"_s, false}, {u"000000000000005"_s, true}};
    QString ultimo = u"000000000000000"_s, pendente;
    QStringList retomadas, falhas;
    // Three requests are enough; the bound of 6 ends the loop if the resume point ever stops
    // advancing, and the list comparison then fails.
    for (int pedido = 0; pedido < 6 && ultimo != u"000000000000005"_s; ++pedido) {
        QList<std::pair<QString, bool>> depois;
        // Compares texts, which gives numeric order only because both sides have 15 digits with
        // leading zeros.
        for (const auto &doc : todos)
            if (doc.first > ultimo)
                depois << doc;
        // A new reader for each request: only the resume point and the pending NSU cross from one
        // to the next, as they would for a caller that stores them.
        TRetDistDFeInt r(*comp, u"MDFe"_s);
        r.XmlRetorno = RespostaComDocumentos(depois, u"000000000000005"_s);
        r.NSUPendenteAnterior = pendente;
        ASSERT_TRUE(r.LerXml());
        ultimo = r.NSURetomada;
        pendente = r.NSUPendente;
        retomadas << ultimo;
        falhas << r.Falhas;
    }
    // First request: 2 and 4 fail, resume at 1 and wait for 2. Second, from 2 on: 2 fails again
    // and is passed, 4 is now the lowest, resume at 3. Third, with 4 and 5: 4 fails again and is
    // passed, and the end is reached at 5.
    EXPECT_EQ(retomadas, (QStringList{u"000000000000001"_s, u"000000000000003"_s, u"000000000000005"_s}));
    EXPECT_TRUE(pendente.isEmpty());
    const QString nsu2 = u"Documento NSU 000000000000002 (procMDFe_v3.00.xsd) "_s;
    const QString nsu4 = u"Documento NSU 000000000000004 (procMDFe_v3.00.xsd) "_s;
    const QString naoLido = u"não lido: Documento compactado inválido"_s;
    const QString deNovo = kNaoLidoOutraVez + u": Documento compactado inválido"_s;
    // Document 4 is reported as a plain failure twice, since in the second request the one waited
    // for was 2; only in the third does it count as failing again.
    EXPECT_EQ(falhas, (QStringList{nsu2 + naoLido, nsu4 + naoLido, nsu2 + deNovo, nsu4 + naoLido, nsu4 + deNovo}));
}
