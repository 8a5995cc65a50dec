#include "EscritaCortada.h"
#include "OutroUsuario.h"
#include "TestSupport.h"
#include "util/GravacaoArquivo.h"
#include "util/GravacaoArquivoApoio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace gravacao_destino {
namespace {

// Where the bytes of a write go in a case.
enum class Destino {
    Recusado,     // nowhere: the write is refused
    NoCaminho,    // a new file of the user's own at the path named
    NoLinkProprio // the user's own file that the user's own link names
};

struct CasoDestino
{
    const char *nome;
    // Makes what stands at `alvo` (in a folder of its own) and the file the case is about,
    // `outro` (in another folder; it may be `alvo` itself).
    std::function<void(const QString &alvo, QString &outro)> planta;
    Destino destino;
    QString motivo;       // part of a refusal's reason
    mode_t modoComum = 0; // the file's mode after a plain write; 0: the new file's default
    QByteArray antigo = "antigo";
};

const QByteArray kNovo = "<novo/>";

void Planta(const QString &caminho, const QByteArray &bytes, mode_t modo)
{
    PlantaArquivo(caminho, bytes);
    ASSERT_EQ(::chmod(QFile::encodeName(caminho).constData(), modo), 0);
}

void Link(const QString &destino, const QString &link, bool deOutro)
{
    ASSERT_TRUE(QFile::link(destino, link));
    if (deOutro)
        DeOutroUsuario(link);
}

// The other user's 0666 file in a folder of its own beside the target's.
QString ArquivoDeOutro(const QString &alvo, const QByteArray &bytes = "antigo")
{
    const QString outro = QFileInfo(alvo).absolutePath() + u"/../outra/arquivo"_s;
    Planta(outro, bytes, 0666);
    DeOutroUsuario(outro);
    return QFileInfo(outro).absoluteFilePath();
}

// The clerk's own file elsewhere (the start-up file of the desktop, say).
QString ArquivoProprio(const QString &alvo)
{
    const QString outro = QFileInfo(alvo).absolutePath() + u"/../outra/.profile"_s;
    Planta(outro, "antigo", 0640);
    return QFileInfo(outro).absoluteFilePath();
}

void PastaAbertaATodos(const QString &alvo)
{
    const QString pasta = QFileInfo(alvo).absolutePath();
    ASSERT_EQ(::chmod(QFile::encodeName(pasta).constData(), 01777), 0);
    DeOutroUsuario(pasta);
}

const QString kLinkDeOutro = u"há no lugar do arquivo um link simbólico de outro usuário"_s;
const QString kAlvoDeOutro = u"o link simbólico no lugar do arquivo aponta para um arquivo de outro usuário"_s;
const QString kSemDestino = u"o link simbólico no lugar do arquivo aponta para um arquivo que não existe"_s;

// A name in a folder beside the target's where no file stands.
QString NomeQueNaoExiste(const QString &alvo)
{
    const QString pasta = QFileInfo(alvo).absolutePath() + u"/../outra"_s;
    EXPECT_TRUE(QDir().mkpath(pasta));
    return QFileInfo(pasta + u"/novo"_s).absoluteFilePath();
}

std::vector<CasoDestino> Casos()
{
    return {
        {"link_de_outro_para_arquivo_de_outro", [](const QString &alvo, QString &outro) {
             outro = ArquivoDeOutro(alvo);
             Link(outro, alvo, true);
         }, Destino::Recusado, kLinkDeOutro},
        {"link_proprio_para_arquivo_de_outro", [](const QString &alvo, QString &outro) {
             outro = ArquivoDeOutro(alvo);
             Link(outro, alvo, false);
         }, Destino::Recusado, kAlvoDeOutro},
        {"link_proprio_em_cadeia_por_link_de_outro", [](const QString &alvo, QString &outro) {
             outro = ArquivoProprio(alvo);
             const QString meio = QFileInfo(outro).absolutePath() + u"/meio"_s;
             Link(outro, meio, true);
             Link(meio, alvo, false);
         }, Destino::Recusado, kLinkDeOutro},
        {"link_proprio_para_nome_que_nao_existe", [](const QString &alvo, QString &outro) {
             outro = NomeQueNaoExiste(alvo);
             Link(outro, alvo, false);
         }, Destino::Recusado, kSemDestino},
        {"link_de_outro_para_nome_que_nao_existe", [](const QString &alvo, QString &outro) {
             outro = NomeQueNaoExiste(alvo);
             Link(outro, alvo, true);
         }, Destino::Recusado, kLinkDeOutro},
        {"link_de_outro_para_arquivo_proprio_em_outra_pasta", [](const QString &alvo, QString &outro) {
             outro = ArquivoProprio(alvo);
             Link(outro, alvo, true);
         }, Destino::Recusado, kLinkDeOutro},
        {"link_proprio_para_arquivo_proprio_em_outra_pasta", [](const QString &alvo, QString &outro) {
             outro = ArquivoProprio(alvo);
             Link(outro, alvo, false);
         }, Destino::NoLinkProprio, {}, 0640},
        {"vinculo_fisico_com_arquivo_0666_de_outro", [](const QString &alvo, QString &outro) {
             outro = ArquivoDeOutro(alvo);
             ASSERT_EQ(::link(QFile::encodeName(outro).constData(), QFile::encodeName(alvo).constData()), 0);
         }, Destino::NoCaminho, {}},
        {"vinculo_fisico_com_arquivo_proprio", [](const QString &alvo, QString &outro) {
             outro = ArquivoProprio(alvo);
             ASSERT_EQ(::link(QFile::encodeName(outro).constData(), QFile::encodeName(alvo).constData()), 0);
         }, Destino::NoCaminho, {}, 0640},
        {"arquivo_0666_de_outro_no_caminho", [](const QString &alvo, QString &outro) {
             outro = alvo;
             Planta(alvo, "antigo", 0666);
             DeOutroUsuario(alvo);
         }, Destino::NoCaminho, {}},
        // Equal bytes are no reason to leave another user's file in the secret's place.
        {"arquivo_0666_de_outro_com_os_mesmos_bytes", [](const QString &alvo, QString &outro) {
             outro = alvo;
             Planta(alvo, kNovo, 0666);
             DeOutroUsuario(alvo);
         }, Destino::NoCaminho, {}, 0, kNovo},
        {"pasta_aberta_a_todos_com_link_de_outro", [](const QString &alvo, QString &outro) {
             PastaAbertaATodos(alvo);
             outro = ArquivoDeOutro(alvo);
             Link(outro, alvo, true);
         }, Destino::Recusado, kLinkDeOutro},
        {"pasta_aberta_a_todos_com_arquivo_de_outro", [](const QString &alvo, QString &outro) {
             PastaAbertaATodos(alvo);
             outro = alvo;
             Planta(alvo, "antigo", 0666);
             DeOutroUsuario(alvo);
         }, Destino::NoCaminho, {}},
    };
}

mode_t ModoDeArquivoNovo()
{
    const mode_t mascara = ::umask(022);
    ::umask(mascara);
    return 0666 & ~mascara;
}

} // namespace

// Another user's link or file at the path never gets the program's bytes, and a secret's file
// is the user's and 0600 whatever stood there; the user's own link is followed. For each case,
// a plain write, an owner-only write, and one filled by another program.
TEST(GravacaoDestino, OsBytesVaoSoParaOndeFoiNomeado)
{
    EXIGE_OUTRO_USUARIO();
    enum class Escrita { Comum, SoDoDono, PreenchidaSoDoDono };
    for (const CasoDestino &caso : Casos()) {
        for (const Escrita escrita : {Escrita::Comum, Escrita::SoDoDono, Escrita::PreenchidaSoDoDono}) {
            SCOPED_TRACE(std::string(caso.nome) + (escrita == Escrita::Comum ? " comum"
                                                   : escrita == Escrita::SoDoDono ? " só do dono" : " preenchida"));
            QTemporaryDir raiz;
            ASSERT_TRUE(QDir(raiz.path()).mkdir(u"pasta"_s));
            const QString alvo = raiz.filePath(u"pasta/copia.sql"_s);
            QString outro;
            ASSERT_NO_FATAL_FAILURE(caso.planta(alvo, outro));
            const ArquivoAberto outroAntes(outro);
            const RetratoArquivo retratoOutro = outroAntes.Agora();
            struct stat linkAntes {};
            const bool haviaLink =
                ::lstat(QFile::encodeName(alvo).constData(), &linkAntes) == 0 && S_ISLNK(linkAntes.st_mode);

            const OpcoesGravacao opcoes = escrita == Escrita::Comum ? OpcoesGravacao{} : OpcoesSoDoDono();
            QString mensagem;
            try {
                if (escrita == Escrita::PreenchidaSoDoDono)
                    GravaArquivoPor(alvo, [](const QString &temporario, QString &motivo) {
                        SaidaArquivoDireta saida(temporario);
                        saida.write(kNovo);
                        saida.close();
                        motivo = saida.Motivo();
                        return motivo.isEmpty();
                    }, kNovo.size(), opcoes);
                else
                    GravaArquivo(alvo, kNovo, opcoes);
            } catch (const EArquivoNaoGravado &e) {
                mensagem = e.Message();
            }

            // Whatever happened, the other file itself keeps its bytes unless it is the user's
            // own file the user's own link names.
            if (caso.destino != Destino::NoLinkProprio && outroAntes.Aberto()) {
                EXPECT_EQ(outroAntes.Agora().bytes, retratoOutro.bytes);
                EXPECT_EQ(outroAntes.Agora().modo, retratoOutro.modo);
            }
            EXPECT_EQ(TemporariosGravacao(QFileInfo(alvo).absolutePath()), QStringList());
            if (!outro.isEmpty()) {
                EXPECT_EQ(TemporariosGravacao(QFileInfo(outro).absolutePath()), QStringList());
            }
            const mode_t modoEsperado = escrita != Escrita::Comum ? 0600
                                        : caso.modoComum ? caso.modoComum : ModoDeArquivoNovo();
            switch (caso.destino) {
            case Destino::Recusado: {
                EXPECT_TRUE(mensagem.startsWith(u"Não foi possível gravar o arquivo \"%1\": "_s.arg(alvo)))
                    << mensagem.toStdString();
                EXPECT_TRUE(mensagem.contains(caso.motivo)) << mensagem.toStdString();
                struct stat linkDepois {};
                ASSERT_EQ(::lstat(QFile::encodeName(alvo).constData(), &linkDepois), 0);
                EXPECT_EQ(linkDepois.st_ino, linkAntes.st_ino) << "the link stands as it stood";
                if (!outroAntes.Aberto()) {
                    EXPECT_FALSE(QFileInfo::exists(outro)) << "nothing is made where the link points";
                }
                break;
            }
            case Destino::NoCaminho: {
                EXPECT_TRUE(mensagem.isEmpty()) << mensagem.toStdString();
                const RetratoArquivo novo = RetratoDoCaminho(alvo);
                EXPECT_EQ(novo, (RetratoArquivo{::geteuid(), modoEsperado, 1, kNovo}));
                break;
            }
            case Destino::NoLinkProprio: {
                EXPECT_TRUE(mensagem.isEmpty()) << mensagem.toStdString();
                EXPECT_TRUE(haviaLink && QFileInfo(alvo).isSymLink()) << "the user's link stays";
                EXPECT_EQ(RetratoDoCaminho(outro), (RetratoArquivo{::geteuid(), modoEsperado, 1, kNovo}));
                break;
            }
            }
        }
    }
}

} // namespace gravacao_destino

namespace gravacao_destino {

// A file another program fills is reached through the descriptor the routine made: another
// user who swaps the temporary file's name for a link to a file of theirs while it is filled
// gets none of the bytes, and the write is refused, the kept file left as it was.
TEST(GravacaoDestino, TrocaDoTemporarioDuranteOPreenchimento)
{
    EXIGE_OUTRO_USUARIO();
    QTemporaryDir raiz;
    ASSERT_TRUE(QDir(raiz.path()).mkdir(u"pasta"_s));
    const QString alvo = raiz.filePath(u"pasta/copia.sql"_s);
    PlantaArquivo(alvo, "copia anterior");
    const QString outro = ArquivoDeOutro(alvo);
    const QString pasta = QFileInfo(alvo).absolutePath();
    QString trocado;
    const QString mensagem = mensagemDe<EArquivoNaoGravado>([&] {
        GravaArquivoPor(alvo, [&](const QString &temporario, QString &motivo) {
            const QStringList nomes = TemporariosGravacao(pasta);
            if (nomes.size() != 1)
                return false;
            trocado = QDir(pasta).filePath(nomes.first());
            QFile::remove(trocado);
            QFile::link(outro, trocado);
            DeOutroUsuario(trocado);
            SaidaArquivoDireta saida(temporario);
            saida.write("dados secretos");
            saida.close();
            motivo = saida.Motivo();
            return motivo.isEmpty();
        }, -1, OpcoesSoDoDono());
    });
    ASSERT_FALSE(trocado.isEmpty());
    EXPECT_TRUE(mensagem.contains(u"o arquivo temporário foi trocado por outro durante a gravação"_s))
        << mensagem.toStdString();
    EXPECT_EQ(LeArquivo(outro), QByteArray("antigo"));
    EXPECT_EQ(LeArquivo(alvo), QByteArray("copia anterior"));
    // The other user's link is not the routine's to remove.
    EXPECT_TRUE(QFileInfo(trocado).isSymLink());
}

} // namespace gravacao_destino
