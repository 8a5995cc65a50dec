/*
 * Checks that the question of "Liberar documentos" does not block another workstation, and that
 * the answer is not acted on once the manifest has changed. The test answers the question from a
 * callback that first runs this same executable as a child process, which transmits the manifest.
 * The two sides share the database and the child's printed lines, which the parent searches for
 * exact texts.
 */
#include "../../mdfe/net/MotorMDFeFixture.h"
#include "ListaMDFeAberta.h"

#include "UListaMDFe.h"
#include "cFuncoesModuloMDFe.h"
#include "dbDMMDFe.h"
#include "motor/qxMDFe.h"

#include "RespondedorTeste.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QProcess>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Tells the child process from a normal run, in which the child's test skips itself.
const char *const kModoFilhoLiberar = "PANDRIVEL_LIBERAR_FILHO";

// "Liberar documentos" of the list while another workstation (another process) transmits the
// manifest: the yes/no question holds nothing, the action checks again under the lock.
class LiberarDocumentosMDFe : public MotorMDFeTeste
{
protected:
    void TearDown() override
    {
        m_tela.reset();
        cFuncoesModuloMDFe::LiberaDM();
        MotorMDFeTeste::TearDown();
    }
    TFListaMDFe &Lista()
    {
        return AbreListaMDFe(m_tela, k.codmodeloserie, k.codmdfe, QDate(2024, 1, 1), QDate(2024, 12, 31));
    }
    int Documentos()
    {
        return Valor(u"SELECT (SELECT count(*) FROM nfemdfe WHERE codmdfe = %1) + (SELECT count(*) FROM ctemdfe WHERE"
                     " codmdfe = %1)"_s.arg(k.codmdfe))
            .toInt();
    }

    std::unique_ptr<TFListaMDFe> m_tela;
};

} // namespace

TEST_F(LiberarDocumentosMDFe, PerguntaAbertaNaoSeguraOutraEstacao)
{
    TFListaMDFe &tela = Lista();
    const int documentos = Documentos();
    // With no documents at the start, the equal count at the end would prove nothing.
    ASSERT_GT(documentos, 0);
    RespondedorTeste respondedor;
    QProcess filho;
    QByteArray saida;
    respondedor.AoPerguntar([&](const PerguntaAlerta &p) {
        if (!p.texto.startsWith(u"Liberar documentos do MDF-e nº "_s))
            return false;
        // While the question is open, the other workstation transmits the draft.
        PreparaFilho(filho, "LIBERAR", kModoFilhoLiberar, u"1"_s);
        filho.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=LiberarDocumentosMDFeFilho.Transmite"_s});
        // The wait happens inside the callback, so the question stays open until the child ends or
        // 120000 ms, two minutes, have passed.
        EXPECT_TRUE(EsperaProcesso(filho, 120000));
        saida = filho.readAll();
        return true;
    });
    tela.LiberarDocumentos1->trigger();
    EXPECT_EQ(filho.exitStatus(), QProcess::NormalExit) << saida.toStdString();
    // The child prints this stage if it has to wait for the manifest, so its absence shows that
    // the open question held no lock.
    EXPECT_FALSE(saida.contains("ETAPA aguardando outra estação")) << saida.toStdString();
    EXPECT_TRUE(saida.contains("RESULTADO 1 Autorizado o uso do MDF-e\n")) << saida.toStdString();
    // Authorised meanwhile: checked again under the lock, nothing freed.
    EXPECT_EQ(respondedor.Textos().last(), u"Só é possível liberar documentos de MDF-e em rascunho ou cancelado."_s);
    EXPECT_EQ(Documentos(), documentos);
    EXPECT_EQ(Valor(u"SELECT status FROM xmlmdfe WHERE codmdfe = %1"_s.arg(k.codmdfe)), u"Autorizado"_s);
}

// The second workstation of LiberarDocumentosMDFe; nothing in a normal run.
TEST(LiberarDocumentosMDFeFilho, Transmite)
{
    if (qEnvironmentVariable(kModoFilhoLiberar).isEmpty())
        GTEST_SKIP() << "só roda como processo filho";
    FilhoMotorMDFe filho("LIBERAR");
    ASSERT_NO_FATAL_FAILURE(filho.Conecta());
    TqxMDFe &motor = *filho.motor;
    motor.EsperaTravaMs = 1000;
    motor.AoPassarEtapa = [](const QString &etapa) {
        std::printf("ETAPA %s\n", etapa.toUtf8().constData());
        // Output to a pipe is buffered; flushing each line keeps the stages already passed if the
        // process ends abruptly.
        std::fflush(stdout);
    };
    QString msg;
    const bool autorizado = motor.Transmitir(filho.Variavel("CODMDFE").toInt(), msg);
    // The parent looks for this exact form, "RESULTADO 1 " plus the message and a line break, so
    // both must change together.
    std::printf("RESULTADO %d %s\n", autorizado ? 1 : 0, msg.toUtf8().constData());
    std::fflush(stdout);
}
