// Reading a hostile distribution answer (TRetDistDFeInt::LerXml): 150,000 tiny gzip documents,
// and 100,000 one-entry zips (answers of 17.5 and 25 MB, within the 50 MB of one answer). Its floor,
// measured in the same run, is parsing the same text into the XML document, which the reader
// must do before it can count the documents; past the batch's 50 documents it inflates none, makes
// nothing per document and keeps no copy of the answer.
// Then the peak resident memory of each read above that of a one-document answer, each read in
// a child process of its own, against the parse alone.
#include "ZORoXmlDocument.h"
#include "documento/ROZaZEDo.Conversao.h"
#include "servicos/REZaVOvComum.RetDistDFeInt.h"
#include "servicos/ROZaZEDo.h"

#include "BenchRelator.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <QtEndian>

#include <cstdio>
#include <map>

using namespace Qt::StringLiterals;

namespace {
const QByteArray kDocumentoMinimo = "<resMDFe><chMDFe>1</chMDFe></resMDFe>";

QByteArray GzipBench(const QByteArray &dados)
{
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray saida(qsizetype(deflateBound(&z, uLong(dados.size()))) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(dados.constData()));
    z.avail_in = uInt(dados.size());
    z.next_out = reinterpret_cast<Bytef *>(saida.data());
    z.avail_out = uInt(saida.size());
    deflate(&z, Z_FINISH);
    saida.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return saida;
}

void Poe16(QByteArray &b, quint16 v)
{
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}

void Poe32(QByteArray &b, quint32 v)
{
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}

// A zip container of one stored entry "d.xml".
QByteArray ZipDeUmaEntrada(const QByteArray &dados)
{
    const QByteArray nome = "d.xml";
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(dados.constData()), uInt(dados.size())));
    QByteArray z;
    const auto cabecalho = [&](bool central) {
        Poe32(z, central ? 0x02014b50 : 0x04034b50);
        if (central)
            Poe16(z, 20);
        Poe16(z, 20);
        Poe16(z, 0);
        Poe16(z, 0);
        Poe16(z, 0);
        Poe16(z, 0x21);
        Poe32(z, crc);
        Poe32(z, quint32(dados.size()));
        Poe32(z, quint32(dados.size()));
        Poe16(z, quint16(nome.size()));
        Poe16(z, 0);
        if (central) {
            Poe16(z, 0);
            Poe16(z, 0);
            Poe16(z, 0);
            Poe32(z, 0);
            Poe32(z, 0);
        }
        z += nome;
    };
    cabecalho(false);
    z += dados;
    const quint32 inicioCentral = quint32(z.size());
    cabecalho(true);
    const quint32 tamanhoCentral = quint32(z.size()) - inicioCentral;
    Poe32(z, 0x06054b50);
    Poe16(z, 0);
    Poe16(z, 0);
    Poe16(z, 1);
    Poe16(z, 1);
    Poe32(z, tamanhoCentral);
    Poe32(z, inicioCentral);
    Poe16(z, 0);
    return z;
}

// An answer of `documentos` copies of one packed document.
QString Resposta(int documentos, bool zip)
{
    const QByteArray pacote = (zip ? ZipDeUmaEntrada(kDocumentoMinimo) : GzipBench(kDocumentoMinimo)).toBase64();
    QByteArray texto = "<retDistDFeInt xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"1.00\"><tpAmb>2</tpAmb>"
                       "<verAplic>AN</verAplic><cStat>138</cStat><xMotivo>Documento localizado</xMotivo>"
                       "<dhResp>2024-03-06T10:05:00-03:00</dhResp><ultNSU>000000000000002</ultNSU>"
                       "<maxNSU>000000000000009</maxNSU><loteDistDFeInt>";
    for (int i = 0; i < documentos; ++i)
        texto += "<docZip NSU=\"" + QByteArray::number(i + 1).rightJustified(15, '0')
            + "\" schema=\"resMDFe_v1.00.xsd\">" + pacote + "</docZip>";
    texto += "</loteDistDFeInt></retDistDFeInt>";
    return QString::fromUtf8(texto);
}

enum Caso { kGzip, kZip, kUm };
std::map<int, QString> g_respostas;

const QString &RespostaDoCaso(int caso)
{
    QString &r = g_respostas[caso];
    if (r.isEmpty())
        r = caso == kGzip ? Resposta(150000, false) : caso == kZip ? Resposta(100000, true) : Resposta(1, false);
    return r;
}

bool Le(const QString &resposta)
{
    static std::unique_ptr<TROZaZEDo> componente = TREZaVOv::Novo<TROZaZEDo>();
    TRetDistDFeInt r(*componente, u"MDFe"_s);
    r.XmlRetorno = resposta;
    return r.LerXml() || !r.Recusa.isEmpty();
}

bool Analisa(const QString &resposta)
{
    TZORoXmlDocument doc;
    doc.LoadFromXml(resposta);
    return doc.Root() != nullptr;
}

void Piso(benchmark::State &state)
{
    const QString &resposta = RespostaDoCaso(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Analisa(resposta));
}

void LerXml(benchmark::State &state)
{
    const QString &resposta = RespostaDoCaso(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Le(resposta));
}

// Peak resident memory (KB) of a child process that reads the answer, or (piso) only parses it.
long Pico(int caso, bool piso)
{
    const QString &resposta = RespostaDoCaso(caso);
    malloc_trim(0);
    const pid_t filho = fork();
    if (filho == 0)
        _exit((piso ? Analisa(resposta) : Le(resposta)) ? 0 : 1);
    int status = 0;
    rusage uso{};
    if (filho < 0 || wait4(filho, &status, 0, &uso) != filho || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return uso.ru_maxrss;
}
} // namespace

BENCHMARK(Piso)->Arg(kGzip)->Arg(kZip)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(LerXml)->Arg(kGzip)->Arg(kZip)->Unit(benchmark::kMillisecond)->Repetitions(5);

int main(int argc, char **argv)
{
    RegistrarConversoesMDFe();
    for (int caso : {kGzip, kZip, kUm})
        RespostaDoCaso(caso);
    std::printf("respostas de %.1f MB (150.000 gzip) e %.1f MB (100.000 zip)\n",
                double(RespostaDoCaso(kGzip).toUtf8().size()) / 1048576.0,
                double(RespostaDoCaso(kZip).toUtf8().size()) / 1048576.0);
    // The memory first, before the timed runs leave their pages in the heap.
    const long base = Pico(kUm, false);
    const long pisoBase = Pico(kUm, true);
    const long gzip = Pico(kGzip, false);
    const long pisoGzip = Pico(kGzip, true);

    benchmark::Initialize(&argc, argv);
    Relator relator;
    benchmark::RunSpecifiedBenchmarks(&relator);
    benchmark::Shutdown();
    relator.ImprimeRazaoCpu("resposta de 150.000 documentos gzip / análise do texto", "LerXml/0/", "Piso/0/", "1.3");
    relator.ImprimeRazaoCpu("resposta de 100.000 zips de uma entrada / análise do texto", "LerXml/1/", "Piso/1/",
                            "1.3");
    if (base > 0 && pisoBase > 0 && gzip > 0 && pisoGzip > 0) {
        const double nosso = double(gzip - base) / 1024.0;
        const double piso = double(pisoGzip - pisoBase) / 1024.0;
        std::printf("memória da resposta de 150.000 documentos: %.1f MB; análise do texto: %.1f MB\n", nosso, piso);
        ImprimeAlvo("memória da resposta de 150.000 documentos / análise do texto", nosso / piso, "1.3");
    } else {
        std::printf("memória da resposta de 150.000 documentos: falha ao ler no processo filho\n");
    }
    return 0;
}
