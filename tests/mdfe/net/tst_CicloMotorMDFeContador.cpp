#include "MotorMDFeFixture.h"

#include "motor/qxMDFe.EventoProcessado.h"
#include "motor/qxMDFe.h"

#include "BancoTeste.h"
#include "SefazMDFeFalsa.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

const QString kNfeContador = u"35240311222333000181550010000005551000005550"_s;
const QString kNfesContador[] = {kNfeContador, u"35240311222333000181550010000005561000005565"_s,
                                 u"35240311222333000181550010000005571000005570"_s};
const QString kCpfsContador[] = {u"52998224725"_s, u"11144477735"_s, u"39813614668"_s};
const char *const kModoFilhoContador = "PANDRIVEL_CONTADOR_FILHO";
const QString kRegistrado = u"Evento registrado e vinculado a MDF-e"_s;
const QString kCondutorContador = u"110114"_s;
// The driver included after the table's inclusions 1 and 2.
const QString kCpfNovoContador = u"71428793860"_s;

// What closes a refusal of a driver's inclusion after the situation query of the key (its place
// held by "<chave>" where the key is not known yet).
QString SoAConsulta(const QString &chave, const QString &nome = u"condutor"_s)
{
    return u"Só a consulta da situação da chave %1 foi enviada à SEFAZ; o pedido de inclusão de %2 não foi enviado."_s
        .arg(chave, nome);
}

QString JaIncluido(const char *cpf)
{
    return u"O condutor MARIA (CPF %1) já está incluído neste MDF-e. "_s.arg(QString::fromLatin1(cpf))
        + SoAConsulta(u"<chave>"_s);
}

QString NaChave(const QString &texto, const QString &chave)
{
    return QString(texto).replace(u"<chave>"_s, chave);
}

// What the clerk reads when the counter of that type (110114 a driver, 110115 a DF-e) holds an
// inclusion the authority's answer does not show (it shows up to `mostrada`) and no file backs:
// none there, or the one there does not read as its registration (`motivo`).
QString NaoMostrada(const QString &codigo, const QString &chave, int contador, int mostrada, const QString &arquivo,
                    const QString &motivo = {})
{
    const QString nome = codigo == u"110115"_s ? u"DF-e"_s : u"condutor"_s;
    const QString mostra = mostrada > 0 ? u"a última que ela mostra é a nº %1"_s.arg(mostrada)
                                        : u"ela não mostra nenhuma inclusão de %1"_s.arg(nome);
    const QString xml = motivo.isEmpty()
        ? u"o XML dela não está neste computador"_s
        : u"o arquivo \"%1\" não vale como o XML dela: %2"_s.arg(arquivo, motivo);
    const QString copia = motivo.isEmpty() ? u"\"%1\" neste computador"_s.arg(arquivo)
                                           : u"\"%1\" neste computador, no lugar desse arquivo"_s.arg(arquivo);
    return u"O contador de inclusões de %1 deste MDF-e está em %2, mas a SEFAZ ainda não mostra a inclusão de %1 nº "
           "%2 (%3), e %4. %6\r\nPara resolver: consulte a situação do MDF-e (Consultar); quando a "
           "SEFAZ mostrar a inclusão nº %2, repita a inclusão. O XML da inclusão nº %2 está na estação que a enviou: "
           "copiado para %5, a inclusão segue. Se nenhuma estação tiver esse XML, procure o suporte."_s.arg(
               nome, QString::number(contador), mostra, xml, copia, SoAConsulta(chave, nome));
}

// What is in the place of the processed file of the counter's driver inclusion (nº 2, registered,
// the authority's answer still showing only nº 1), made from the real files.
struct TArquivosDaInclusao
{
    QByteArray um, dois;        // this manifest's inclusions 1 and 2, as the engine stored them
    QByteArray doisDeOutro;     // another manifest's inclusion 2, naming the driver included next
    QByteArray recusado;        // the signed request of an inclusion 2 the authority refused (631)
    QByteArray eventoDois;      // inclusion 2's event and its answer, as the authority keeps them
    QByteArray respostaUm, respostaDois, respostaDoisDeOutro;
    QString chave, chaveDeOutro;
    QString pasta;              // a folder outside the XML folder
};

struct TCasoArquivoDaInclusao
{
    const char *nome;
    // Writes the case's file at `caminho`.
    std::function<void(const TArquivosDaInclusao &, const QString &caminho)> grava;
    // Why it does not back the counter; empty for a file that does.
    std::function<QString(const TArquivosDaInclusao &)> motivo;
    // A file that backs it but is not the authority's registration: Consultar replaces it.
    bool substituido = false;
};

bool GravaBytesContador(const QString &caminho, const QByteArray &bytes)
{
    QFile f(caminho);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The text without the first element of that name (and what it holds).
QByteArray SemElementoContador(QByteArray xml, const QByteArray &nome)
{
    const qsizetype de = xml.indexOf("<" + nome);
    const QByteArray fim = "</" + nome + ">";
    const qsizetype ate = xml.indexOf(fim, de);
    EXPECT_TRUE(de >= 0 && ate > de) << nome.constData();
    return de >= 0 && ate > de ? xml.remove(de, ate + fim.size() - de) : xml;
}

// The first element of that name, with its tags.
QByteArray ElementoContador(const QByteArray &xml, const QByteArray &nome)
{
    const qsizetype de = xml.indexOf("<" + nome);
    const QByteArray fim = "</" + nome + ">";
    const qsizetype ate = xml.indexOf(fim, de);
    EXPECT_TRUE(de >= 0 && ate > de) << nome.constData();
    return de >= 0 && ate > de ? xml.mid(de, ate + fim.size() - de) : QByteArray();
}

// A processed event of that event (eventoMDFe) and answer (retEventoMDFe).
QByteArray ProcessadoContador(const QByteArray &evento, const QByteArray &resposta)
{
    return "<procEventoMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\">" + evento + resposta
        + "</procEventoMDFe>";
}

// The event signed again, by the certificate of that PKCS#12.
QByteArray ReassinadoContador(const QByteArray &evento, const QByteArray &pfx)
{
    const auto certificado = TCertificado::DePfx(pfx, TPkiTeste::kSenha);
    return AssinarXml(SemElementoContador(evento, "Signature"), *certificado, u"eventoMDFe"_s, u"infEvento"_s);
}

// The authority's answer (retEventoMDFe inside a processed event, the namespace inherited) signed
// again, in the namespace it has there, by the certificate of that PKCS#12.
QByteArray RespostaReassinadaContador(const QByteArray &resposta, const QByteArray &pfx)
{
    const QByteArray ns = " xmlns=\"http://www.portalfiscal.inf.br/mdfe\"";
    QByteArray xml = SemElementoContador(resposta, "Signature");
    xml.insert(xml.indexOf(' '), ns);
    xml = AssinarXml(xml, *TCertificado::DePfx(pfx, TPkiTeste::kSenha), {}, u"infEvento"_s);
    return xml.remove(xml.indexOf(ns), ns.size());
}

// The driver inclusion counter of manifests written before its default became 0, read as the
// upgrade recorded it, against the fake authority.
class CicloContadorMDFe : public MotorMDFeTeste
{
protected:
    CicloContadorMDFe() : MotorMDFeTeste(false) {}

    QString Coluna(const QString &coluna)
    {
        return Valor(u"SELECT %1 FROM mdfe WHERE codmdfe = %2"_s.arg(coluna).arg(k.codmdfe));
    }
    // Driver counter / DF-e counter / old-default mark.
    QString Contadores()
    {
        return Coluna(u"nsequenciaenvento || '/' || nsequenciainclusaodfe || '/' || nsequenciaenventopadraoantigo"_s);
    }
    QList<TRequisicaoSefaz> Eventos() const { return Pedidos(u"MDFeRecepcaoEvento"_s); }

    // A new number, authorised, no event yet; its key.
    QString NovoAutorizado()
    {
        Executa(u"UPDATE mdfe SET numerodfe = numerodfe + 1, nsequenciaenvento = DEFAULT, nsequenciainclusaodfe ="
                " DEFAULT, indcarregaposterior = 1; UPDATE xmlmdfe SET status = '', idmdfe = '', numeroprotocolo = '',"
                " codigoretornoerro = NULL"_s);
        QString msg;
        EXPECT_TRUE(Motor()->Transmitir(k.codmdfe, msg)) << msg.toStdString();
        return Valor(u"SELECT idmdfe FROM xmlmdfe WHERE codmdfe = %1"_s.arg(k.codmdfe));
    }

    // The schema as the scripts before the counter's default became 0 left it; `antigo` runs on
    // it (the rows the older program wrote), then the upgrade runs.
    void AtualizaDoEsquemaAntigo(const QString &antigo)
    {
        Executa(u"ALTER TABLE mdfe DROP COLUMN nsequenciaenventopadraoantigo; ALTER TABLE mdfe ALTER COLUMN"
                " nsequenciaenvento SET DEFAULT 1; DELETE FROM atualizacaobancomdfe WHERE numero >= 18"_s);
        Executa(antigo);
        ASSERT_NO_THROW(AtualizaDesde(Db(), 18));
    }

    bool Condutor(const QString &cpf, QString &msg) { return Motor()->IncluirCondutor(k.codmdfe, u"MARIA"_s, cpf, msg); }
    bool DFe(const QString &nfe, QString &msg)
    {
        return Motor()->IncluirDFe(k.codmdfe, 3550308, 3304557, u"SAO PAULO"_s, u"RIO DE JANEIRO"_s, {nfe}, msg);
    }
    // The i-th driver or DF-e inclusion of a test.
    bool Inclui(bool condutor, int i, QString &msg)
    {
        return condutor ? Condutor(kCpfsContador[i], msg) : DFe(kNfesContador[i], msg);
    }
    // The i-th inclusion made by another workstation: this program again, as a second process.
    void IncluiNaOutraEstacao(bool condutor, int i)
    {
        QProcess filho;
        PreparaFilho(filho, "CONTADOR", kModoFilhoContador,
                     (condutor ? u"condutor "_s + kCpfsContador[i] : u"dfe "_s + kNfesContador[i]));
        filho.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=CicloContadorMDFeFilho.Inclui"_s});
        ASSERT_TRUE(EsperaProcesso(filho, 120000));
        const QByteArray saida = filho.readAll();
        ASSERT_EQ(filho.exitStatus(), QProcess::NormalExit) << saida.toStdString();
        ASSERT_TRUE(saida.contains("RESULTADO 1 " + kRegistrado.toUtf8())) << saida.toStdString();
    }
    // Each inclusion of that type the peer holds for the key has its processed file here, the
    // peer's own (its digest and protocol).
    void ConfereInclusoesComOPeer(const QString &chave, const QString &codigo)
    {
        const auto noPeer = sefaz->Manifesto(chave);
        ASSERT_TRUE(noPeer);
        for (const TEventoSefaz &e : noPeer->Eventos) {
            if (e.tpEvento != codigo)
                continue;
            SCOPED_TRACE(e.nSeqEvento);
            const QByteArray proc = LerArquivoMotor(ArquivoEvento(codigo, chave, e.nSeqEvento));
            EXPECT_EQ(DigestMotor(proc), DigestMotor(e.ProcEvento));
            EXPECT_TRUE(proc.contains("<nProt>" + e.nProt.toUtf8() + "</nProt>"));
        }
    }

    // The table of what is at the counter's inclusion path: another manifest's inclusion 2 first.
    void PreparaArquivosDaInclusao(TArquivosDaInclusao &a)
    {
        a.pasta = PastaBaseTeste() + u"/fora"_s;
        ASSERT_TRUE(QDir().mkpath(a.pasta));
        QString msg;
        a.chaveDeOutro = NovoAutorizado();
        ASSERT_TRUE(Condutor(kCpfsContador[0], msg)) << msg.toStdString();
        ASSERT_TRUE(Condutor(kCpfNovoContador, msg)) << msg.toStdString();
        a.doisDeOutro = LerArquivoMotor(ArquivoEvento(kCondutorContador, a.chaveDeOutro, 2));
        ASSERT_FALSE(a.doisDeOutro.isEmpty());
        const auto doOutro = sefaz->Manifesto(a.chaveDeOutro);
        ASSERT_TRUE(doOutro && doOutro->Eventos.size() == 2);
        a.respostaDoisDeOutro = ElementoContador(doOutro->Eventos[1].ProcEvento, "retEventoMDFe");
    }

    // One row of the table: a new manifest with inclusions 1 and 2 (with `recusada`, an inclusion
    // 2 the authority refused before), the row's file in place of inclusion 2's, the answer not
    // showing it; then the next inclusion, Consultar, and the next inclusion again.
    void ConfereArquivoDaInclusao(TArquivosDaInclusao &a, const TCasoArquivoDaInclusao &c, bool recusada)
    {
        SCOPED_TRACE(c.nome);
        const QString codigo = kCondutorContador;
        QString msg;
        a.chave = NovoAutorizado();
        ASSERT_TRUE(Condutor(kCpfsContador[0], msg)) << msg.toStdString();
        if (recusada) {
            sefaz->Rejeitar(631, u"Rejeição: Duplicidade de evento"_s, u"MDFeRecepcaoEvento"_s);
            ASSERT_FALSE(Condutor(u"86288366757"_s, msg));
            ASSERT_EQ(Eventos().last().cStat, 631);
            a.recusado = Eventos().last().Xml;
        }
        ASSERT_TRUE(Condutor(kCpfsContador[1], msg)) << msg.toStdString();
        const QString arquivo = ArquivoEvento(codigo, a.chave, 2);
        a.um = LerArquivoMotor(ArquivoEvento(codigo, a.chave, 1));
        a.dois = LerArquivoMotor(arquivo);
        const auto noPeer = sefaz->Manifesto(a.chave);
        ASSERT_TRUE(noPeer && noPeer->Eventos.size() == 2);
        a.eventoDois = noPeer->Eventos[1].ProcEvento;
        a.respostaUm = ElementoContador(noPeer->Eventos[0].ProcEvento, "retEventoMDFe");
        a.respostaDois = ElementoContador(a.eventoDois, "retEventoMDFe");
        ASSERT_TRUE(QFile::remove(arquivo));
        QFile::remove(a.pasta + u"/alvo.xml"_s);
        ASSERT_NO_FATAL_FAILURE(c.grava(a, arquivo));
        const QFileInfo antes(arquivo);
        const QByteArray gravado = LerArquivoMotor(arquivo);
        const qsizetype pedidos = Eventos().size();
        const QString motivo = c.motivo(a);

        EnfileiraSituacaoSemAMaisNova(a.chave, codigo);
        EXPECT_EQ(Condutor(kCpfNovoContador, msg), motivo.isEmpty());
        if (motivo.isEmpty()) {
            EXPECT_EQ(msg, kRegistrado);
            ASSERT_EQ(Eventos().size(), pedidos + 1);
            EXPECT_TRUE(Eventos().last().Xml.contains("<nSeqEvento>3</nSeqEvento>"));
            EXPECT_EQ(Contadores(), u"3/0/false"_s);
            // Once the authority's answer shows it, its registration takes the place of a file
            // that differs from it; the one that holds it stays as it is.
            ASSERT_TRUE(Motor()->Consultar(k.codmdfe, QString(), msg)) << msg.toStdString();
            ConfereInclusoesComOPeer(a.chave, codigo);
            EXPECT_EQ(LerArquivoMotor(arquivo) != gravado, c.substituido);
            return;
        }
        EXPECT_EQ(msg, NaoMostrada(codigo, a.chave, 2, 1, arquivo, motivo));
        EXPECT_EQ(Eventos().size(), pedidos);
        EXPECT_EQ(Contadores(), u"2/0/false"_s);
        EXPECT_EQ(QFileInfo(arquivo).isSymLink(), antes.isSymLink());
        EXPECT_EQ(LerArquivoMotor(arquivo), gravado);

        // Consultar stores the registration in its place; then the next inclusion goes as 3.
        ASSERT_TRUE(Motor()->Consultar(k.codmdfe, QString(), msg)) << msg.toStdString();
        EXPECT_FALSE(QFileInfo(arquivo).isSymLink());
        ConfereInclusoesComOPeer(a.chave, codigo);
        if (antes.isSymLink()) {
            EXPECT_EQ(LerArquivoMotor(a.pasta + u"/alvo.xml"_s), a.dois);
        }
        EnfileiraSituacaoSemAMaisNova(a.chave, codigo);
        EXPECT_TRUE(Condutor(kCpfNovoContador, msg)) << msg.toStdString();
        EXPECT_EQ(msg, kRegistrado);
        ASSERT_EQ(Eventos().size(), pedidos + 1);
        EXPECT_TRUE(Eventos().last().Xml.contains("<nSeqEvento>3</nSeqEvento>"));
        EXPECT_EQ(Contadores(), u"3/0/false"_s);
    }
};

} // namespace

// The upgrade marks every counter that holds the old default, and only those; run again it
// changes nothing, and a row written after it is not marked.
TEST_F(CicloContadorMDFe, AtualizacaoMarcaOPadraoAntigoUmaVez)
{
    AtualizaDoEsquemaAntigo(u"INSERT INTO mdfe (codmodeloserie, numerodfe) VALUES (%1, 9001);"
                            " INSERT INTO mdfe (codmodeloserie, numerodfe, nsequenciaenvento) VALUES (%1, 9002, 0),"
                            " (%1, 9003, 2), (%1, 9004, NULL), (%1, 9005, 1)"_s.arg(k.codmodeloserie));
    const auto marcas = [&] {
        return Valor(u"SELECT string_agg(numerodfe || ':' || coalesce(nsequenciaenvento::text, '-') || ':' ||"
                     " nsequenciaenventopadraoantigo, ' ' ORDER BY numerodfe) FROM mdfe WHERE numerodfe > 9000"_s);
    };
    EXPECT_EQ(marcas(), u"9001:1:true 9002:0:false 9003:2:false 9004:-:false 9005:1:true"_s);
    EXPECT_EQ(Valor(u"SELECT count(*) FROM atualizacaobancomdfe WHERE numero = 20"_s), u"1"_s);

    Executa(u"UPDATE mdfe SET nsequenciaenventopadraoantigo = false WHERE numerodfe = 9005;"
            " INSERT INTO mdfe (codmodeloserie, numerodfe, nsequenciaenvento) VALUES (%1, 9006, 1)"_s.arg(
                k.codmodeloserie));
    Executa(u"DELETE FROM atualizacaobancomdfe WHERE numero >= 20"_s);
    ASSERT_NO_THROW(AtualizaDesde(Db(), 20));
    EXPECT_EQ(marcas(), u"9001:1:true 9002:0:false 9003:2:false 9004:-:false 9005:1:false 9006:1:false"_s);
}

struct TCasoContador
{
    const char *nome;
    bool dfeAntes;        // a DF-e inclusion registered before the upgrade
    int condutores;       // driver inclusions registered after it, CPFs in kCpfs order
    bool semArquivo;      // the newest one's processed file is on another workstation's disk
    bool atrasada;        // the situation answer lacks the newest one
    const char *cpf;      // the driver included next
    int enviada;          // the sequence sent; 0 when nothing is sent
    QString mensagem;     // what the clerk reads; empty: the newest inclusion not shown (NaoMostrada)
    const char *depois;   // driver counter / DF-e counter / mark
};

void PrintTo(const TCasoContador &c, std::ostream *os)
{
    *os << c.nome;
}

const char *const kCpfs[] = {"52998224725", "11144477735", "39813614668"};
// The fixture's own driver, in the authorised document.
const char *const kCpfDoDocumento = "12345678909";

class ContadorDoCondutor : public CicloContadorMDFe, public ::testing::WithParamInterface<TCasoContador>
{
};

// A manifest written with the old default (1, no inclusion behind it), upgraded; then the
// inclusions of the case, the newest one's file and the answer as the case says, and one more
// driver through the engine.
TEST_P(ContadorDoCondutor, UmaInclusaoPorSequencia)
{
    const TCasoContador &c = GetParam();
    const QString chave = NovoAutorizado();
    QString msg;
    if (c.dfeAntes) {
        ASSERT_TRUE(Motor()->IncluirDFe(k.codmdfe, 3550308, 3304557, u"SAO PAULO"_s, u"RIO DE JANEIRO"_s,
                                        {kNfeContador}, msg))
            << msg.toStdString();
    }
    AtualizaDoEsquemaAntigo(u"UPDATE mdfe SET nsequenciaenvento = DEFAULT"_s);
    ASSERT_EQ(Contadores(), u"1/%1/true"_s.arg(c.dfeAntes ? 1 : 0));

    for (int i = 0; i < c.condutores; ++i)
        ASSERT_TRUE(Condutor(QString::fromLatin1(kCpfs[i]), msg)) << msg.toStdString();
    if (c.semArquivo) {
        ASSERT_TRUE(QFile::remove(ArquivoEvento(u"110114"_s, chave, c.condutores)));
    }
    if (c.atrasada)
        EnfileiraSituacaoSemAMaisNova(chave, u"110114"_s);
    const qsizetype antes = Eventos().size();

    EXPECT_EQ(Condutor(QString::fromLatin1(c.cpf), msg), c.enviada > 0);
    EXPECT_EQ(msg,
              !c.mensagem.isEmpty() ? NaChave(c.mensagem, chave)
                                    : NaoMostrada(u"110114"_s, chave, c.condutores, c.condutores - 1,
                                                  ArquivoEvento(u"110114"_s, chave, c.condutores)));
    ASSERT_EQ(Eventos().size(), antes + (c.enviada > 0 ? 1 : 0));
    if (c.enviada > 0) {
        EXPECT_TRUE(Eventos().last().Xml.contains("<nSeqEvento>" + QByteArray::number(c.enviada) + "</nSeqEvento>"));
        EXPECT_EQ(Eventos().last().cStat, 135);
    }
    EXPECT_EQ(Contadores(), QString::fromLatin1(c.depois));
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ContadorDoCondutor,
    ::testing::Values(
        TCasoContador{"padrao_sem_inclusao", false, 0, false, false, kCpfs[0], 1, kRegistrado, "1/0/false"},
        TCasoContador{"padrao_com_dfe_antes", true, 0, false, false, kCpfs[0], 1, kRegistrado, "1/1/false"},
        TCasoContador{"condutor_do_documento", false, 0, false, false, kCpfDoDocumento, 0,
                      JaIncluido(kCpfDoDocumento), "1/0/true"},
        TCasoContador{"um_sem_arquivo_resposta_atrasada_novo", false, 1, true, true, kCpfs[1], 0, QString(),
                      "1/0/false"},
        TCasoContador{"um_sem_arquivo_resposta_atrasada_mesmo", false, 1, true, true, kCpfs[0], 0, QString(),
                      "1/0/false"},
        TCasoContador{"dois_sem_arquivo_resposta_atrasada_novo", false, 2, true, true, kCpfs[2], 0, QString(),
                      "2/0/false"},
        TCasoContador{"dois_sem_arquivo_resposta_atrasada_mesmo", false, 2, true, true, kCpfs[1], 0, QString(),
                      "2/0/false"},
        TCasoContador{"dois_com_arquivo_resposta_atrasada_novo", false, 2, false, true, kCpfs[2], 3, kRegistrado,
                      "3/0/false"},
        TCasoContador{"dois_com_arquivo_resposta_atrasada_mesmo", false, 2, false, true, kCpfs[1], 0,
                      JaIncluido(kCpfs[1]), "2/0/false"},
        TCasoContador{"dois_com_arquivo_resposta_atrasada_do_documento", false, 2, false, true, kCpfDoDocumento, 0,
                      JaIncluido(kCpfDoDocumento), "2/0/false"},
        TCasoContador{"dois_sem_arquivo_resposta_em_dia_novo", false, 2, true, false, kCpfs[2], 3, kRegistrado,
                      "3/0/false"}),
    [](const auto &info) { return std::string(info.param.nome); });

// An inclusion registered from another workstation: the authority's answer shows it and the
// counter holds it, its XML only on that workstation's disk. The next inclusion of that type here
// goes with the next sequence, and the other one's processed file is stored from the answer.
TEST_F(CicloContadorMDFe, InclusaoDeOutraEstacao)
{
    for (const bool condutor : {true, false}) {
        SCOPED_TRACE(condutor ? "condutor" : "dfe");
        const QString codigo = condutor ? u"110114"_s : u"110115"_s;
        const QString chave = NovoAutorizado();
        QString msg;
        ASSERT_TRUE(Inclui(condutor, 0, msg)) << msg.toStdString();
        ASSERT_NO_FATAL_FAILURE(IncluiNaOutraEstacao(condutor, 1));
        ASSERT_TRUE(QFile::remove(ArquivoEvento(codigo, chave, 2)));
        ASSERT_EQ(Contadores(), condutor ? u"2/0/false"_s : u"0/2/false"_s);
        const qsizetype antes = Eventos().size();

        EXPECT_TRUE(Inclui(condutor, 2, msg)) << msg.toStdString();
        EXPECT_EQ(msg, kRegistrado);
        ASSERT_EQ(Eventos().size(), antes + 1);
        EXPECT_TRUE(Eventos().last().Xml.contains("<nSeqEvento>3</nSeqEvento>"));
        EXPECT_EQ(Eventos().last().cStat, 135);
        EXPECT_EQ(Contadores(), condutor ? u"3/0/false"_s : u"0/3/false"_s);
        EXPECT_EQ(sefaz->Manifesto(chave)->UltimaSequencia.value(codigo), 3);
        ConfereInclusoesComOPeer(chave, codigo);
    }
}

struct TCasoSemLastro
{
    const char *nome;
    bool condutor;
    int inclusoes; // registered before; the newest one is what the answer lacks
    bool nenhuma;  // the answer lacks every inclusion, not only the newest
    bool copia;    // its XML copied to where the message says; otherwise Consultar once the answer shows it
};

void PrintTo(const TCasoSemLastro &c, std::ostream *os)
{
    *os << c.nome;
}

class ContadorSemLastro : public CicloContadorMDFe, public ::testing::WithParamInterface<TCasoSemLastro>
{
};

// A counter above the newest inclusion the authority's answer shows, its XML not on this disk:
// nothing is sent, and the clerk reads the counter, what the authority shows and what settles it.
// Each way out the message names then lets the next inclusion go, the answer still lagging.
TEST_P(ContadorSemLastro, DizOQueResolve)
{
    const TCasoSemLastro &c = GetParam();
    const QString codigo = c.condutor ? u"110114"_s : u"110115"_s;
    const QString chave = NovoAutorizado();
    QString msg;
    for (int i = 0; i < c.inclusoes; ++i)
        ASSERT_TRUE(Inclui(c.condutor, i, msg)) << msg.toStdString();
    const QString arquivo = ArquivoEvento(codigo, chave, c.inclusoes);
    const QByteArray daOutraEstacao = LerArquivoMotor(arquivo);
    ASSERT_TRUE(QFile::remove(arquivo));
    const QString contadores = Contadores();
    const qsizetype antes = Eventos().size();
    const auto respostaAtrasada = [&] {
        if (c.nenhuma)
            EnfileiraSituacao(chave, {});
        else
            EnfileiraSituacaoSemAMaisNova(chave, codigo);
    };

    for (int vez = 0; vez < 2; ++vez) {
        respostaAtrasada();
        EXPECT_FALSE(Inclui(c.condutor, c.inclusoes, msg));
        EXPECT_EQ(msg, NaoMostrada(codigo, chave, c.inclusoes, c.nenhuma ? 0 : c.inclusoes - 1, arquivo));
    }
    EXPECT_EQ(Eventos().size(), antes);
    EXPECT_EQ(Contadores(), contadores);

    if (c.copia) {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(daOutraEstacao), daOutraEstacao.size());
    } else {
        ASSERT_TRUE(Motor()->Consultar(k.codmdfe, QString(), msg)) << msg.toStdString();
        EXPECT_TRUE(QFile::exists(arquivo));
    }
    respostaAtrasada();
    EXPECT_TRUE(Inclui(c.condutor, c.inclusoes, msg)) << msg.toStdString();
    EXPECT_EQ(msg, kRegistrado);
    ASSERT_EQ(Eventos().size(), antes + 1);
    EXPECT_TRUE(Eventos().last().Xml.contains("<nSeqEvento>" + QByteArray::number(c.inclusoes + 1) + "</nSeqEvento>"));
    EXPECT_EQ(Eventos().last().cStat, 135);
    ConfereInclusoesComOPeer(chave, codigo);
}

INSTANTIATE_TEST_SUITE_P(Casos, ContadorSemLastro,
                         ::testing::Values(TCasoSemLastro{"condutor_1_consulta", true, 1, false, false},
                                           TCasoSemLastro{"condutor_2_nenhuma_copia", true, 2, true, true},
                                           TCasoSemLastro{"dfe_1_copia", false, 1, false, true},
                                           TCasoSemLastro{"dfe_2_consulta", false, 2, false, false}),
                         [](const auto &info) { return std::string(info.param.nome); });

// The counter at 2, the authority holding inclusion 2 and its answer not showing it yet, and in
// the place of inclusion 2's file each of the case's files: only the authority's registration of
// this key, type and sequence (event and answer, the event's signature verified) backs the
// counter. Any other file sends nothing, keeps the counter, and the clerk reads the file and why;
// it is never taken as a record: Consultar puts the registration in its place (a link is
// replaced, its target left alone), and the next inclusion then goes as 3.
TEST_F(CicloContadorMDFe, SoORegistroDaSefazSustentaOContador)
{
    const QString codigo = kCondutorContador;
    TArquivosDaInclusao a;
    ASSERT_NO_FATAL_FAILURE(PreparaArquivosDaInclusao(a));
    QString msg;

    const auto outroEvento = [](const QString &chave, int seq) {
        return u"ele é o registro de outro evento (ID110114%1%2)"_s.arg(chave).arg(seq, 2, 10, QChar(u'0'));
    };
    const QString semResposta =
        u"ele não traz o evento com a resposta da SEFAZ que o registrou (código 135 ou 136)"_s;
    const TCasoArquivoDaInclusao casos[] = {
        {"processado_real", [](const auto &a, const QString &c) { ASSERT_TRUE(GravaBytesContador(c, a.dois)); },
         [](const auto &) { return QString(); }},
        {"outro_mdfe_com_o_condutor",
         [](const auto &a, const QString &c) { ASSERT_TRUE(GravaBytesContador(c, a.doisDeOutro)); },
         [&](const auto &a) { return outroEvento(a.chaveDeOutro, 2); }},
        {"pedido_sem_resposta",
         [](const auto &a, const QString &c) {
             ASSERT_TRUE(GravaBytesContador(c, SemElementoContador(a.dois, "retEventoMDFe")));
         },
         [&](const auto &) { return semResposta; }},
        {"recusado_631",
         [](const auto &a, const QString &c) {
             QByteArray recusado = a.dois;
             recusado.replace("<cStat>135</cStat>", "<cStat>631</cStat>");
             ASSERT_TRUE(GravaBytesContador(c, recusado));
         },
         [](const auto &) {
             return u"a resposta da SEFAZ nele tem o código 631, não o de evento registrado (135 ou 136)"_s;
         }},
        {"inclusao_1_como_2", [](const auto &a, const QString &c) { ASSERT_TRUE(GravaBytesContador(c, a.um)); },
         [&](const auto &a) { return outroEvento(a.chave, 1); }},
        {"vazio", [](const auto &, const QString &c) { ASSERT_TRUE(GravaBytesContador(c, {})); },
         [&](const auto &) { return semResposta; }},
        {"x", [](const auto &, const QString &c) { ASSERT_TRUE(GravaBytesContador(c, "<x/>")); },
         [&](const auto &) { return semResposta; }},
        {"sem_assinatura",
         [](const auto &a, const QString &c) {
             ASSERT_TRUE(GravaBytesContador(c, SemElementoContador(a.dois, "Signature")));
         },
         [](const auto &) { return u"o evento nele não está assinado"_s; }},
        {"assinado_e_alterado",
         [](const auto &a, const QString &c) {
             QByteArray alterado = a.dois;
             alterado.replace("<xNome>MARIA</xNome>", "<xNome>JOANA</xNome>");
             ASSERT_NE(alterado, a.dois);
             ASSERT_TRUE(GravaBytesContador(c, alterado));
         },
         [](const auto &) {
             return u"a assinatura do evento nele não confere (Assinatura inválida: o resumo ou o valor da "
                    "assinatura não confere)"_s;
         }},
        {"link_simbolico",
         [](const auto &a, const QString &c) {
             const QString alvo = a.pasta + u"/alvo.xml"_s;
             ASSERT_TRUE(GravaBytesContador(alvo, a.dois));
             ASSERT_TRUE(QFile::link(alvo, c));
         },
         [](const auto &) { return u"ele é um link simbólico, não um arquivo"_s; }},
        {"64_MB",
         [](const auto &a, const QString &c) {
             ASSERT_TRUE(GravaBytesContador(c, a.dois + QByteArray(64 * 1024 * 1024, ' ')));
         },
         [](const auto &) { return u"ele passa de 50 MB, o tamanho máximo aceito"_s; }},
    };
    for (const TCasoArquivoDaInclusao &c : casos)
        ConfereArquivoDaInclusao(a, c, false);

    // Below the counter, where the answer shows nothing, a file tells a driver is already included
    // only when it reads as that inclusion's registration: another manifest's does not.
    a.chave = NovoAutorizado();
    ASSERT_TRUE(Condutor(kCpfsContador[0], msg)) << msg.toStdString();
    ASSERT_TRUE(Condutor(kCpfsContador[1], msg)) << msg.toStdString();
    ASSERT_TRUE(GravaBytesContador(ArquivoEvento(codigo, a.chave, 1), a.doisDeOutro));
    EnfileiraSituacao(a.chave, {});
    EXPECT_TRUE(Condutor(kCpfNovoContador, msg)) << msg.toStdString();
    EXPECT_EQ(msg, kRegistrado);
    EXPECT_TRUE(Eventos().last().Xml.contains("<nSeqEvento>3</nSeqEvento>"));
    // Its own inclusion 2, read from the file, still answers for its driver.
    EnfileiraSituacao(a.chave, {});
    EXPECT_FALSE(Condutor(kCpfsContador[1], msg));
    EXPECT_EQ(msg, NaChave(JaIncluido(kCpfsContador[1].toLatin1().constData()), a.chave));
}

// The same table, with files made of real events and answers that do not belong together: a file
// backs the counter only as this issuer's event (signed by a certificate of the key's issuer, the
// signature covering the event read) with the answer that belongs to it (135 or 136, naming the
// event's key, type and sequence; the authority's signature verified where it signed, with a
// certificate of the authority's CA). An inclusion the authority refused (631), wrapped with
// another event's answer or signed again by another company, backs nothing. A file that backs it
// and is not the registration the authority shows (a made-up protocol in an answer the authority
// left unsigned, the event signed again) is replaced by it on Consultar; the real one, and one made
// of the event and the authority's signed answer, are left as they are.
TEST_F(CicloContadorMDFe, SoOEventoDoEmitenteComASuaRespostaSustentaOContador)
{
    TArquivosDaInclusao a;
    ASSERT_NO_FATAL_FAILURE(PreparaArquivosDaInclusao(a));
    const auto outraResposta = [](const QString &detalhe) {
        return u"a resposta nele é de outro evento (%1)"_s.arg(detalhe);
    };
    const TCasoArquivoDaInclusao casos[] = {
        {"recusado_com_a_resposta_da_1",
         [](const auto &a, const QString &c) {
             ASSERT_TRUE(GravaBytesContador(c, ProcessadoContador(a.recusado, a.respostaUm)));
         },
         [&](const auto &) { return outraResposta(u"sequência 1, não 2"_s); }},
        {"recusado_com_a_resposta_de_outra_chave",
         [](const auto &a, const QString &c) {
             ASSERT_TRUE(GravaBytesContador(c, ProcessadoContador(a.recusado, a.respostaDoisDeOutro)));
         },
         [&](const auto &a) { return outraResposta(u"chave %1, não %2"_s.arg(a.chaveDeOutro, a.chave)); }},
        {"recusado_com_resposta_de_inclusao_de_dfe",
         [](const auto &a, const QString &c) {
             QByteArray resposta = a.respostaDois;
             resposta.replace("<tpEvento>110114</tpEvento>", "<tpEvento>110115</tpEvento>")
                 .replace("<xEvento>Inclusao Condutor</xEvento>", "<xEvento>Inclusao DF-e</xEvento>");
             ASSERT_NE(resposta, a.respostaDois);
             ASSERT_TRUE(GravaBytesContador(c, ProcessadoContador(a.recusado, resposta)));
         },
         [&](const auto &) { return outraResposta(u"tipo 110115, não 110114"_s); }},
        {"recusado_assinado_por_outra_empresa",
         [](const auto &a, const QString &c) {
             ASSERT_TRUE(GravaBytesContador(
                 c, ProcessadoContador(ReassinadoContador(a.recusado, TPkiTeste::Instancia().OutraEmpresaPfx),
                                       a.respostaDois)));
         },
         [](const auto &a) {
             return u"o evento nele foi assinado por um certificado de outro CNPJ (%1; o emitente do MDF-e é o "
                    "CNPJ %2)"_s.arg(QString::fromLatin1(TPkiTeste::kCnpjOutraEmpresa), a.chave.mid(6, 14));
         }},
        {"evento_1_com_o_id_da_2",
         [](const auto &a, const QString &c) {
             QByteArray evento = ElementoContador(a.um, "eventoMDFe");
             const qsizetype dentro = evento.indexOf('>') + 1;
             evento.insert(dentro, "<infEventoCopia Id=\"ID110114" + a.chave.toLatin1() + "02\"/>");
             ASSERT_TRUE(GravaBytesContador(c, ProcessadoContador(evento, a.respostaDois)));
         },
         // Read as parsed: inclusion 1 with inclusion 2's answer.
         [&](const auto &) { return outraResposta(u"sequência 2, não 1"_s); }},
        {"resposta_assinada_e_alterada",
         [](const auto &a, const QString &c) {
             QByteArray resposta = a.respostaDois;
             resposta.replace(ElementoContador(resposta, "nProt"), "<nProt>935240000009999</nProt>");
             ASSERT_NE(resposta, a.respostaDois);
             ASSERT_TRUE(GravaBytesContador(c, ProcessadoContador(ElementoContador(a.eventoDois, "eventoMDFe"),
                                                                  resposta)));
         },
         [](const auto &) {
             return u"a assinatura da SEFAZ na resposta nele não confere (Assinatura inválida: o resumo ou o valor "
                    "da assinatura não confere)"_s;
         }},
        {"resposta_assinada_fora_da_ca_da_sefaz",
         [](const auto &a, const QString &c) {
             ASSERT_TRUE(
                 GravaBytesContador(c,
                                    ProcessadoContador(ElementoContador(a.eventoDois, "eventoMDFe"),
                                                       RespostaReassinadaContador(
                                                           a.respostaDois, TPkiTeste::Instancia().OutraEmpresaPfx))));
         },
         [](const auto &) {
             return u"a assinatura da SEFAZ na resposta nele não confere (O certificado que assinou (CN=OUTRA EMPRESA "
                    "LTDA:44555666000181,O=Teste,C=BR) não serve: o certificado não é de uma autoridade certificadora "
                    "confiável (emitido por \"AC Teste Pandrivel\"))"_s;
         }},
        {"resposta_assinada",
         [](const auto &a, const QString &c) {
             ASSERT_TRUE(GravaBytesContador(
                 c, ProcessadoContador(ElementoContador(a.eventoDois, "eventoMDFe"), a.respostaDois)));
         },
         // The event with the authority's own signed answer is its registration: left as it is.
         [](const auto &) { return QString(); }},
        {"protocolo_inventado_sem_assinatura_da_sefaz",
         [](const auto &a, const QString &c) {
             QByteArray resposta = SemElementoContador(ElementoContador(a.dois, "retEventoMDFe"), "Signature");
             resposta.replace(ElementoContador(resposta, "nProt"), "<nProt>935240000009999</nProt>");
             ASSERT_TRUE(GravaBytesContador(c, ProcessadoContador(ElementoContador(a.dois, "eventoMDFe"), resposta)));
         },
         [](const auto &) { return QString(); }, true},
        {"reassinado_pela_empresa",
         [](const auto &a, const QString &c) {
             QByteArray evento = ElementoContador(a.eventoDois, "eventoMDFe");
             evento.replace("<xNome>MARIA</xNome>", "<xNome>JOANA</xNome>");
             ASSERT_TRUE(GravaBytesContador(
                 c, ProcessadoContador(ReassinadoContador(evento, TPkiTeste::Instancia().ClientePfx), a.respostaDois)));
         },
         [](const auto &) { return QString(); }, true},
    };
    for (const TCasoArquivoDaInclusao &c : casos)
        ConfereArquivoDaInclusao(a, c, true);
}

// The situation answer is read as the files are: an event shown with another event's answer (of
// inclusion 1, of another key, of another event type) is not shown registered. The counter's
// inclusion 2, its file not on this disk, is then not shown: nothing is sent and no file is
// written from that answer.
TEST_F(CicloContadorMDFe, ASituacaoSoMostraOEventoComASuaResposta)
{
    const QString codigo = kCondutorContador;
    // Answers the authority left unsigned: each event is paired with its answer by what they say.
    sefaz->AssinarRespostas = false;
    TArquivosDaInclusao a;
    ASSERT_NO_FATAL_FAILURE(PreparaArquivosDaInclusao(a));
    QString msg;
    a.chave = NovoAutorizado();
    ASSERT_TRUE(Condutor(kCpfsContador[0], msg)) << msg.toStdString();
    ASSERT_TRUE(Condutor(kCpfsContador[1], msg)) << msg.toStdString();
    const auto noPeer = sefaz->Manifesto(a.chave);
    ASSERT_TRUE(noPeer && noPeer->Eventos.size() == 2);
    const QByteArray um = noPeer->Eventos[0].ProcEvento;
    const QByteArray evento = ElementoContador(noPeer->Eventos[1].ProcEvento, "eventoMDFe");
    QByteArray deDfe = ElementoContador(noPeer->Eventos[1].ProcEvento, "retEventoMDFe");
    deDfe.replace("<tpEvento>110114</tpEvento>", "<tpEvento>110115</tpEvento>");
    const QString arquivo = ArquivoEvento(codigo, a.chave, 2);
    ASSERT_TRUE(QFile::remove(arquivo));
    const qsizetype pedidos = Eventos().size();
    for (const QByteArray &resposta : {ElementoContador(um, "retEventoMDFe"), a.respostaDoisDeOutro, deDfe}) {
        EnfileiraSituacao(a.chave, um + ProcessadoContador(evento, resposta));
        EXPECT_FALSE(Condutor(kCpfNovoContador, msg));
        EXPECT_EQ(msg, NaoMostrada(codigo, a.chave, 2, 1, arquivo));
        EXPECT_FALSE(QFileInfo::exists(arquivo));
    }
    EXPECT_EQ(Eventos().size(), pedidos);
    EXPECT_EQ(Contadores(), u"2/0/false"_s);
}

// The file of inclusion 1, the answer showing none, with its event signed again by each signer: it
// backs the counter only when the certificate signs for the key's issuer, a company's by its CNPJ
// root (another establishment counts), a person's by its whole CPF (not by its first eight digits,
// as a CNPJ root). Otherwise nothing is sent and the
// clerk reads whose certificate signed, a CPF named as a CPF.
TEST_F(CicloContadorMDFe, SoOCertificadoDoEmitenteSustentaOContador)
{
    const QString codigo = kCondutorContador;
    const TPkiTeste &pki = TPkiTeste::Instancia();
    const QString empresa = u"o emitente do MDF-e é o CNPJ 11222333000181"_s;
    const QString pessoa = u"o emitente do MDF-e é o CPF %1"_s.arg(QString::fromLatin1(TPkiTeste::kCpfPessoa));
    const struct
    {
        const char *nome;
        bool emitentePessoa; // the rows of a person issuer come last
        QByteArray pfx;
        QString motivo; // empty: it backs the counter
    } casos[] = {
        {"certificado_do_emitente", false, pki.ClientePfx, {}},
        {"outro_estabelecimento", false, pki.FilialPfx, {}},
        {"outra_empresa", false, pki.OutraEmpresaPfx,
         u"um certificado de outro CNPJ (%1; %2)"_s.arg(QString::fromLatin1(TPkiTeste::kCnpjOutraEmpresa), empresa)},
        {"ecpf_para_empresa", false, pki.PessoaPfx,
         u"um certificado do CPF %1 (%2)"_s.arg(QString::fromLatin1(TPkiTeste::kCpfPessoa), empresa)},
        {"empresa_para_pessoa", true, pki.ClientePfx,
         u"um certificado do CNPJ %1 (%2)"_s.arg(QString::fromLatin1(TPkiTeste::kCnpjCliente), pessoa)},
        {"ecpf_do_emitente", true, pki.PessoaPfx, {}},
        {"ecpf_de_outra_pessoa", true, pki.OutraPessoaPfx,
         u"um certificado de outro CPF (%1; %2)"_s.arg(QString::fromLatin1(TPkiTeste::kCpfOutraPessoa), pessoa)},
        {"ecpf_com_os_mesmos_oito_digitos", true, pki.PessoaMesmoPrefixoPfx,
         u"um certificado de outro CPF (%1; %2)"_s.arg(QString::fromLatin1(TPkiTeste::kCpfMesmoPrefixo), pessoa)},
    };
    bool emitentePessoa = false;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.emitentePessoa && !emitentePessoa) {
            ASSERT_NO_FATAL_FAILURE(EmitentePessoa());
            emitentePessoa = true;
        }
        QString msg;
        const QString chave = NovoAutorizado();
        ASSERT_TRUE(Condutor(kCpfsContador[0], msg)) << msg.toStdString();
        const QByteArray registro = sefaz->Manifesto(chave)->Eventos.value(0).ProcEvento;
        const QString arquivo = ArquivoEvento(codigo, chave, 1);
        ASSERT_TRUE(
            GravaBytesContador(arquivo,
                               ProcessadoContador(ReassinadoContador(ElementoContador(registro, "eventoMDFe"), c.pfx),
                                                  ElementoContador(registro, "retEventoMDFe"))));
        EnfileiraSituacao(chave, {});
        const qsizetype pedidos = Eventos().size();
        EXPECT_EQ(Condutor(kCpfsContador[1], msg), c.motivo.isEmpty());
        if (c.motivo.isEmpty()) {
            EXPECT_EQ(msg, kRegistrado);
            ASSERT_EQ(Eventos().size(), pedidos + 1);
            EXPECT_TRUE(Eventos().last().Xml.contains("<nSeqEvento>2</nSeqEvento>"));
            continue;
        }
        EXPECT_EQ(msg, NaoMostrada(codigo, chave, 1, 0, arquivo, u"o evento nele foi assinado por "_s + c.motivo));
        EXPECT_EQ(Eventos().size(), pedidos);
    }
}

// A comment inside the signed event of inclusion 2 (the signature leaves it out) that names a
// driver: whether the answer shows that inclusion or not yet, the driver is not taken as included
// and goes as inclusion 3, and the file is replaced by the authority's registration once the
// answer shows it.
TEST_F(CicloContadorMDFe, ComentarioNoEventoNaoIncluiOCondutor)
{
    const QString codigo = kCondutorContador;
    const QString maria = u"11144477735"_s;
    for (const bool mostrada : {false, true}) {
        SCOPED_TRACE(mostrada ? "mostrada" : "ainda_nao_mostrada");
        QString msg;
        const QString chave = NovoAutorizado();
        ASSERT_TRUE(Condutor(kCpfsContador[0], msg)) << msg.toStdString();
        ASSERT_TRUE(Condutor(kCpfsContador[2], msg)) << msg.toStdString();
        const QString arquivo = ArquivoEvento(codigo, chave, 2);
        QByteArray comentado = LerArquivoMotor(arquivo);
        comentado.replace("<evIncCondutorMDFe>",
                          "<evIncCondutorMDFe><!--<condutor><xNome>MARIA</xNome><CPF>" + maria.toLatin1()
                              + "</CPF></condutor>-->");
        ASSERT_TRUE(comentado.contains("<!--")) << comentado.toStdString();
        ASSERT_EQ(AssinaturaMotor(comentado, "infEvento"), QString());
        ASSERT_TRUE(GravaBytesContador(arquivo, comentado));
        if (!mostrada)
            EnfileiraSituacaoSemAMaisNova(chave, codigo);
        const qsizetype pedidos = Eventos().size();

        EXPECT_TRUE(Condutor(maria, msg)) << msg.toStdString();
        EXPECT_EQ(msg, kRegistrado);
        ASSERT_EQ(Eventos().size(), pedidos + 1);
        EXPECT_TRUE(Eventos().last().Xml.contains("<nSeqEvento>3</nSeqEvento>"));
        EXPECT_EQ(LerArquivoMotor(arquivo) == comentado, !mostrada);
        ASSERT_TRUE(Motor()->Consultar(k.codmdfe, QString(), msg)) << msg.toStdString();
        EXPECT_FALSE(LerArquivoMotor(arquivo).contains("<!--"));
        ConfereInclusoesComOPeer(chave, codigo);
    }
}

// Comments inside the fields of inclusion 2's file, which both signatures leave out: the answer's
// code and the driver's CPF read as the values signed, so the file backs the counter while the
// answer does not show that inclusion yet, and the driver is taken as included.
TEST_F(CicloContadorMDFe, ComentarioNosCamposLeOValorAssinado)
{
    const QString codigo = kCondutorContador;
    const QString maria = kCpfsContador[1];
    QString msg;
    const QString chave = NovoAutorizado();
    ASSERT_TRUE(Condutor(kCpfsContador[0], msg)) << msg.toStdString();
    ASSERT_TRUE(Condutor(maria, msg)) << msg.toStdString();
    const QString arquivo = ArquivoEvento(codigo, chave, 2);
    QByteArray comentado = LerArquivoMotor(arquivo);
    comentado.replace("<cStat>135</cStat>", "<cStat>135<!-- x --></cStat>")
        .replace("<CPF>" + maria.toLatin1() + "</CPF>", "<CPF>" + maria.toLatin1() + "<!-- 0 --></CPF>");
    ASSERT_EQ(comentado.count("<!--"), 2) << comentado.toStdString();
    ASSERT_EQ(AssinaturaMotor(comentado, "infEvento"), QString());
    ASSERT_EQ(VerificaAssinaturaSefaz(comentado, "retEventoMDFe"), QString());
    ASSERT_TRUE(GravaBytesContador(arquivo, comentado));

    const QList<EventoProcessado::TLido> lidos = EventoProcessado::Lidos(QString::fromUtf8(comentado));
    ASSERT_EQ(lidos.size(), 1);
    EXPECT_EQ(lidos[0].Registro.cStat, 135);
    EXPECT_EQ(lidos[0].Registro.CpfCondutor, maria);
    EXPECT_EQ(lidos[0].Motivo, QString());
    EnfileiraSituacaoSemAMaisNova(chave, codigo);
    const qsizetype pedidos = Eventos().size();
    EXPECT_FALSE(Condutor(maria, msg));
    EXPECT_EQ(msg, NaChave(JaIncluido("11144477735"), chave));
    EXPECT_EQ(Eventos().size(), pedidos);
    EXPECT_EQ(Contadores(), u"2/0/false"_s);
}

// An inclusion the authority registered with 136 (registered, not linked) counts as registered like
// 135: shown so in the situation answer (inclusion 1), and backing the counter from its file
// (inclusion 2, the answer not showing it yet).
TEST_F(CicloContadorMDFe, Registro136ValeComo135)
{
    const QString codigo = kCondutorContador;
    sefaz->EventoNaoVinculado = true;
    QString msg;
    const QString chave = NovoAutorizado();
    ASSERT_TRUE(Condutor(kCpfsContador[0], msg)) << msg.toStdString();
    ASSERT_TRUE(Condutor(kCpfsContador[1], msg)) << msg.toStdString();
    ASSERT_TRUE(LerArquivoMotor(ArquivoEvento(codigo, chave, 2)).contains("<cStat>136</cStat>"));
    EnfileiraSituacaoSemAMaisNova(chave, codigo);
    const qsizetype pedidos = Eventos().size();
    EXPECT_TRUE(Condutor(kCpfsContador[2], msg)) << msg.toStdString();
    EXPECT_EQ(msg, u"Evento registrado, mas não vinculado a MDF-e"_s);
    ASSERT_EQ(Eventos().size(), pedidos + 1);
    EXPECT_TRUE(Eventos().last().Xml.contains("<nSeqEvento>3</nSeqEvento>"));
    EXPECT_EQ(Contadores(), u"3/0/false"_s);
}

// The other workstation of CicloContadorMDFe.InclusaoDeOutraEstacao; nothing in a normal run.
TEST(CicloContadorMDFeFilho, Inclui)
{
    const QString modo = qEnvironmentVariable(kModoFilhoContador);
    if (modo.isEmpty())
        GTEST_SKIP() << "só roda como processo filho";
    FilhoMotorMDFe filho("CONTADOR");
    ASSERT_NO_FATAL_FAILURE(filho.Conecta());
    const int codmdfe = filho.Variavel("CODMDFE").toInt();
    const QString tipo = modo.section(u' ', 0, 0);
    const QString qual = modo.section(u' ', 1, 1);
    QString msg;
    const bool feito = tipo == u"dfe"_s ? filho.motor->IncluirDFe(codmdfe, 3550308, 3304557, u"SAO PAULO"_s,
                                                                  u"RIO DE JANEIRO"_s, {qual}, msg)
                                        : filho.motor->IncluirCondutor(codmdfe, u"MARIA"_s, qual, msg);
    std::printf("RESULTADO %d %s\n", feito ? 1 : 0, msg.toUtf8().constData());
    std::fflush(stdout);
}
