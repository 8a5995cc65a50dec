#include "MotorMDFeFixture.h"

#include "motor/qxMDFe.h"

#include "BancoTeste.h"
#include "SefazMDFeFalsa.h"
#include "TestSupport.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

const QString kNfeContador = u"35240311222333000181550010000005551000005550"_s;
const QString kRegistrado = u"Evento registrado e vinculado a MDF-e"_s;

QString JaIncluido(const char *cpf)
{
    return u"O condutor MARIA (CPF %1) já está incluído neste MDF-e. Nada foi enviado."_s.arg(QString::fromLatin1(cpf));
}

QString NaoMostrada(int sequencia)
{
    return u"A SEFAZ ainda não mostra a inclusão de condutor nº %1 deste MDF-e, e o XML dela não está neste "
           "computador. Nada foi enviado. Tente novamente em instantes."_s.arg(sequencia);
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
    Executa(u"DELETE FROM atualizacaobancomdfe WHERE numero = 20"_s);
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
    QString mensagem;     // what the clerk reads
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
    EXPECT_EQ(msg, c.mensagem);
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
        TCasoContador{"um_sem_arquivo_resposta_atrasada_novo", false, 1, true, true, kCpfs[1], 0, NaoMostrada(1),
                      "1/0/false"},
        TCasoContador{"um_sem_arquivo_resposta_atrasada_mesmo", false, 1, true, true, kCpfs[0], 0, NaoMostrada(1),
                      "1/0/false"},
        TCasoContador{"dois_sem_arquivo_resposta_atrasada_novo", false, 2, true, true, kCpfs[2], 0, NaoMostrada(2),
                      "2/0/false"},
        TCasoContador{"dois_sem_arquivo_resposta_atrasada_mesmo", false, 2, true, true, kCpfs[1], 0, NaoMostrada(2),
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
