/*
 * Tests that a save cut short by a file size limit fails with a message and leaves the older file
 * untouched, for blobs, compressed results and the entity's JSON. Each case plants an old file,
 * holds a LimiteTamanhoArquivo only around the save, keeps the error text from mensagemDe and then
 * compares file and message.
 */
#include "EscritaCortada.h"
#include "ZLibFramework.h"
#include "qxBlob.h"
#include "tst_JsonBrEntidades.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <functional>

using namespace Qt::StringLiterals;

namespace gravacao_cortada_orm {

// In bytes. What each test writes must be larger than this, or the save would succeed and prove
// nothing.
constexpr rlim_t kLimite = 4096;

// The data layer's files under a disk that cuts the write: the old file stays, the call fails
// naming it and the reason.
TEST(GravacaoCortadaOrm, BlobEResultadoCompactado)
{
    struct Caso
    {
        const char *nome;
        std::function<void(const QString &)> grava;
    };
    const Caso casos[] = {
        {"blob", [](const QString &arquivo) {
             TBlob blob;
             blob.SetBytes(BytesSemPadrao(8000));
             blob.SaveToFile(arquivo);
         }},
        {"resultado_zlib", [](const QString &arquivo) {
             // The limit applies to the compressed text and not to the 8000 input bytes, so data
             // that shrinks well would slip under 4096.
             QBuffer entrada;
             entrada.setData(BytesSemPadrao(8000));
             entrada.open(QIODevice::ReadOnly);
             NewZLibBase64()->Compress()->GZip()->FromStream(entrada)->SaveToFile(arquivo);
         }},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        const QString arquivo = QDir(PastaBaseTeste()).filePath(QString::fromLatin1(caso.nome) + u".bin"_s);
        const QByteArray antigo = "conteúdo antigo";
        PlantaArquivo(arquivo, antigo);
        QString mensagem;
        {
            // The inner block ends the limit before the checks below run.
            LimiteTamanhoArquivo limite(kLimite);
            mensagem = mensagemDe([&] { caso.grava(arquivo); });
        }
        ConfereEscritaCortada(arquivo, antigo, mensagem);
    }
}

// The entity's JSON file, named by the minute: whichever minute the write falls in, the file
// of that name keeps its old bytes.
TEST(GravacaoCortadaOrm, JsonDaEntidade)
{
    const QDateTime agora = QDateTime::currentDateTime();
    QStringList candidatos;
    for (const QDateTime &quando : {agora, agora.addSecs(60)})
        candidatos << QDir(PastaBaseTeste()).filePath(u"Item_%1.json"_s.arg(quando.toString(u"dd_MM_yyyy-HH_mm"_s)));
    const QByteArray antigo = "{\"codigo\":1}";
    for (const QString &c : candidatos)
        PlantaArquivo(c, antigo);
    TJsItem item;
    item.Codigo = 2;
    // 6000 letters take the JSON past the 4096 bytes.
    item.Descricao = QString(6000, u'd');
    QString mensagem;
    {
        LimiteTamanhoArquivo limite(kLimite);
        mensagem = mensagemDe([&] { item.SaveToFile(u"Item"_s); });
    }
    // The message itself tells which of the two minutes the save used. The pointer stays null if
    // it names neither file, hence the ASSERT before it is dereferenced.
    const QString *nomeado = nullptr;
    for (const QString &c : candidatos)
        if (mensagem.contains(c))
            nomeado = &c;
    ASSERT_TRUE(nomeado) << mensagem.toStdString();
    ConfereEscritaCortada(*nomeado, antigo, mensagem);
    // The file that was not the target must keep its bytes too.
    for (const QString &c : candidatos)
        EXPECT_EQ(LeArquivo(c), antigo);
}

} // namespace gravacao_cortada_orm
