/*
 * Checks the small pieces the CIOT service rests on: turning route text into TCiotRota, clearing
 * the data records, making the log and XML folders, and choosing the route from a configuration.
 * The route and clearing tests work on values in memory, while the folder tests touch the disk and
 * compare each path with PastaBaseTeste(). The folder tests rely on PastaCiotLog and PastaCiotXml
 * doing two things in one call: they return the path and make the folder.
 */
#include "TestSupport.h"
#include "service/qxCiot.h"
#include "service/qxCiotPaths.h"
#include "service/qxCiotTipos.h"

#include "DTO.CiotConfiguracao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {
// One row of the route table. The name becomes the end of the test's name, so it must be unique
// and hold only letters, digits and underscores, which is why it says "com_brancos" and not the
// text itself.
struct CasoRota
{
    const char *nome;
    QString texto;
    TCiotRota rota;
};
class CiotRota : public ::testing::TestWithParam<CasoRota>
{ };

TEST_P(CiotRota, StrToCiotRota)
{
    EXPECT_EQ(StrToCiotRota(GetParam().texto), GetParam().rota);
}

// Case and outer blanks are ignored, but the word must match whole: " ANTT " gives crANTT, while
// "ANT" and "ANTT1" do not. Whatever is not recognised, empty text included, falls to crIPEF and
// raises no error.
INSTANTIATE_TEST_SUITE_P(Casos, CiotRota,
                         ::testing::Values(CasoRota{"minusculas", u"antt"_s, TCiotRota::crANTT},
                                           CasoRota{"com_brancos", u" ANTT "_s, TCiotRota::crANTT},
                                           CasoRota{"misto", u"Antt"_s, TCiotRota::crANTT},
                                           CasoRota{"vazio", QString(), TCiotRota::crIPEF},
                                           CasoRota{"ipef", u"IPEF"_s, TCiotRota::crIPEF},
                                           CasoRota{"prefixo", u"ANT"_s, TCiotRota::crIPEF},
                                           CasoRota{"sufixo", u"ANTT1"_s, TCiotRota::crIPEF}),
                         [](const auto &info) { return std::string(info.param.nome); });

TEST(CiotTipos, LimparDadosViagemDeixaSoOsTresPadroes)
{
    // The fields checked as emptied are first given a value unlike their cleared one, so a field
    // the function skipped would show.
    TCiotDadosViagem dados;
    dados.TpDocumento = u"MDFe"_s;
    dados.CodDocumento = 7;
    dados.CodCiotReenvio = 3;
    dados.DadosConfirmados = true;
    dados.Placa = u"ABC1D23"_s;
    TCiotOrigemDestinoItem trecho;
    trecho.CodCidadeOrigem = 1;
    dados.OrigensDestinos.append(trecho);
    dados.PesoCargaKg = 12.5;
    dados.LatDestino = -23.5;
    dados.TipoPagamento = 1;
    LimparDadosViagem(dados);

    TCiotDadosViagem esperado;
    esperado.TipoOperacao = 1;
    esperado.NumeroEixos = 2;
    esperado.CodTipoCarga = 5;
    EXPECT_TRUE(dados.TpDocumento.isEmpty() && dados.Placa.isEmpty() && dados.OrigensDestinos.isEmpty());
    EXPECT_EQ(dados.CodDocumento, 0);
    EXPECT_EQ(dados.CodCiotReenvio, 0);
    EXPECT_FALSE(dados.DadosConfirmados);
    EXPECT_EQ(dados.PesoCargaKg, 0.0);
    EXPECT_EQ(dados.LatDestino, 0.0);
    EXPECT_EQ(dados.TipoPagamento, 0);
    // These three do not go back to zero: a cleared record starts with operation type 1, two axles
    // and cargo type 5.
    EXPECT_EQ(dados.TipoOperacao, 1);
    EXPECT_EQ(dados.NumeroEixos, 2);
    EXPECT_EQ(dados.CodTipoCarga, 5);
}

TEST(CiotTipos, LimparResultadoETrechoZeramTudo)
{
    // The values go in by position, so reordering the fields of TCiotResultado changes what this
    // line fills.
    TCiotResultado r{true, u"1"_s, u"p"_s, u"c"_s, u"m"_s, 110, u"{}"_s, u"{}"_s};
    LimparResultado(r);
    EXPECT_FALSE(r.Sucesso);
    EXPECT_EQ(r.CodigoRetorno, 0);
    EXPECT_TRUE(r.Numero.isEmpty() && r.Protocolo.isEmpty() && r.CnpjCpfResp.isEmpty() && r.Mensagem.isEmpty()
                && r.RawRequest.isEmpty() && r.RawResponse.isEmpty());

    TCiotOrigemDestinoItem t{1, 2, u"01001000"_s, 1.5, 2.5, 3, 4, u"20000000"_s, 3.5, 4.5, 99};
    LimparTrecho(t);
    // The whole numbers set above are all positive (1, 2, 3, 4 and 99), so a leftover cannot be
    // cancelled by another and would push the sum above zero. The coordinates in the next check
    // work the same way.
    EXPECT_EQ(t.CodCidadeOrigem + t.CodMunOrigem + t.CodCidadeDestino + t.CodMunDestino + t.DistanciaKm, 0);
    EXPECT_EQ(t.LatOrigem + t.LonOrigem + t.LatDestino + t.LonDestino, 0.0);
    EXPECT_TRUE(t.CepOrigem.isEmpty() && t.CepDestino.isEmpty());
}

TEST(CiotPastas, PastasNaBaseComBarraFinalCriadasUmaVez)
{
    const QString base = QDir::cleanPath(PastaBaseTeste());
    // cleanPath drops a trailing slash from the base, so adding one here demands exactly one at
    // the end.
    EXPECT_EQ(PastaAplicacao(), base + u'/');
    const QString log = PastaCiotLog();
    EXPECT_EQ(log, base + u"/CIOT_LOG/"_s);
    ASSERT_TRUE(QFileInfo(log).isDir());
    QFile marca(log + u"marca"_s);
    ASSERT_TRUE(marca.open(QIODevice::WriteOnly));
    marca.close();
    EXPECT_EQ(PastaCiotLog(), log);
    EXPECT_TRUE(marca.exists()); // the second call left the folder as it was
    EXPECT_EQ(PastaCiotXml(), base + u"/CIOT_XML/"_s);
    EXPECT_TRUE(QFileInfo(base + u"/CIOT_XML"_s).isDir());
}

// The provider's requests and answers and the agency's files are the clerk's data alone: their
// folders are the user's, 0700, whatever the umask and however open the base folder; one an older
// version left open to others is closed.
TEST(CiotPastas, PastasSoDoUsuarioQualquerQueSejaOUmask)
{
    // The umask belongs to the whole process. With 022 a folder made with default permissions
    // would come out 0755, so 0700 has to be the function's own doing. The guard puts the old mask
    // back even when an ASSERT leaves the test early.
    const mode_t mascara = ::umask(022);
    const auto restaura = qScopeGuard([mascara] { ::umask(mascara); });
    const QByteArray base = QFile::encodeName(QDir::cleanPath(PastaBaseTeste()));
    ASSERT_EQ(::chmod(base.constData(), 0755), 0);
    // Keeps the permission bits and drops the file type. A path that cannot be read gives 0, which
    // can never pass for 0700.
    const auto modo = [](const QString &pasta) {
        struct stat st
        { };
        return ::stat(QFile::encodeName(pasta).constData(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
    };
    // Each function is called twice: first to make the folder, then after the folder is opened to
    // 0755, to show that an existing one is closed again.
    for (const auto &pasta : {&PastaCiotXml, &PastaCiotLog}) {
        const QString caminho = pasta();
        EXPECT_EQ(modo(caminho), 0700u) << caminho.toStdString();
        ASSERT_EQ(::chmod(QFile::encodeName(caminho).constData(), 0755), 0);
        EXPECT_EQ(pasta(), caminho);
        EXPECT_EQ(modo(caminho), 0700u) << caminho.toStdString();
    }
}

TEST(CiotPastas, PastaQueNaoPodeSerCriadaDevolveOCaminhoMesmoAssim)
{
    // A file where the folder should be: nothing can be made there, and nothing is thrown.
    QFile bloqueio(PastaAplicacao() + u"CIOT_LOG"_s);
    // Opening fails if CIOT_LOG is already a folder, so this test needs a base where PastaCiotLog
    // has not yet run.
    ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
    bloqueio.close();
    // The path comes back even though no folder is there, so a caller cannot take it as proof that
    // the folder exists.
    EXPECT_EQ(PastaCiotLog(), PastaAplicacao() + u"CIOT_LOG/"_s);
    EXPECT_FALSE(QFileInfo(PastaCiotLog()).isDir());
}

TEST(CiotFachada, RotaDaConfiguracaoEmMemoria)
{
    TCiotConfiguracao c;
    c.Rota = u" antt "_s;
    EXPECT_EQ(EscolherRotaCiot(&c), TCiotRota::crANTT);
    c.Rota = u"   "_s;
    EXPECT_EQ(EscolherRotaCiot(&c), TCiotRota::crIPEF);
    c.Rota = u"IPEF"_s;
    EXPECT_EQ(EscolherRotaCiot(&c), TCiotRota::crIPEF);
    // A null configuration is accepted and gives the same route as a blank one.
    EXPECT_EQ(EscolherRotaCiot(nullptr), TCiotRota::crIPEF);
}
} // namespace
