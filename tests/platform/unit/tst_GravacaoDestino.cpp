#include "EscritaCortada.h"
#include "OutroUsuario.h"
#include "ProcessoFilho.h"
#include "TestSupport.h"
#include "util/GravacaoArquivo.h"
#include "util/GravacaoArquivoApoio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
    QString arquivo = u"pasta/copia.sql"_s; // the target, in the test's folder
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

// The test's folder of the target `alvo` (named as walked, not through a link on the way).
QString Raiz(const QString &alvo)
{
    return QDir::cleanPath(QFileInfo(alvo).absolutePath() + u"/.."_s);
}

// A folder beside the target's, of the other user or the user's own (holding the user's 0640 file
// of the target's name, the case's `outro`).
QString PastaDeOutro(const QString &alvo, QString &outro)
{
    const QString pasta = Raiz(alvo) + u"/outra"_s;
    EXPECT_TRUE(QDir().mkpath(pasta));
    DeOutroUsuario(pasta);
    outro = pasta + u"/"_s + QFileInfo(alvo).fileName();
    return pasta;
}

QString PastaPropria(const QString &alvo, QString &outro)
{
    const QString pasta = Raiz(alvo) + u"/propria"_s;
    EXPECT_TRUE(QDir().mkpath(pasta));
    outro = pasta + u"/"_s + QFileInfo(alvo).fileName();
    Planta(outro, "antigo", 0640);
    return pasta;
}

// The target's folder made a link to `destino`, of the other user when `deOutro`, in the test's
// folder opened to every user (`modoRaiz`: 0777, or 01777 with the sticky bit) as a shared folder is.
void PastaComoLink(const QString &alvo, const QString &destino, bool deOutro, mode_t modoRaiz = 0700)
{
    const QString pasta = QFileInfo(alvo).absolutePath();
    ASSERT_TRUE(QDir(pasta).removeRecursively());
    Link(destino, pasta, deOutro);
    ASSERT_EQ(::chmod(QFile::encodeName(Raiz(alvo)).constData(), modoRaiz), 0);
}

// The target's folder itself another user's (open to all, as one made to be shared), in the test's
// folder of mode `modoRaiz`; `outro` is the target, where nothing stands.
void PastaRealDeOutro(const QString &alvo, QString &outro, mode_t modoRaiz)
{
    const QString pasta = QFileInfo(alvo).absolutePath();
    ASSERT_EQ(::chmod(QFile::encodeName(pasta).constData(), 0777), 0);
    DeOutroUsuario(pasta);
    ASSERT_EQ(::chmod(QFile::encodeName(Raiz(alvo)).constData(), modoRaiz), 0);
    outro = alvo;
}

const QString kLinkDeOutro = u"há no lugar do arquivo um link simbólico de outro usuário"_s;
const QString kAlvoDeOutro = u"o link simbólico no lugar do arquivo aponta para um arquivo de outro usuário"_s;
const QString kSemDestino = u"o link simbólico no lugar do arquivo aponta para um arquivo que não existe"_s;
QString PastaLinkDeOutro(const QString &pasta)
{
    return u"a pasta \"%1\" do caminho é um link simbólico de outro usuário"_s.arg(pasta);
}
QString PastaDeOutroEmPastaAberta(const QString &pasta)
{
    return u"a pasta \"%1\" do caminho pertence a outro usuário e fica numa pasta que outros usuários podem alterar"_s
        .arg(pasta);
}
QString PastaLinkParaPastaDeOutro(const QString &pasta)
{
    return u"a pasta \"%1\" do caminho é um link simbólico para uma pasta de outro usuário"_s.arg(pasta);
}

// A name in a folder beside the target's where no file stands.
QString NomeQueNaoExiste(const QString &alvo)
{
    const QString pasta = QFileInfo(alvo).absolutePath() + u"/../outra"_s;
    EXPECT_TRUE(QDir().mkpath(pasta));
    return QFileInfo(pasta + u"/novo"_s).absoluteFilePath();
}

const QString kXml = u"XML/35240311222333000181580010000000011000000010-mdfe.xml"_s;
const QString kBackup = u"BACKUP/TRANSPORTES_05-03-2026_14-07-33.sql"_s;
const QString kExportacao = u"Exportados/manifestos.csv"_s;
// Below a folder of the test's folder, so that the folder around the target's may be another user's.
const QString kXmlNaBase = u"base/"_s + kXml;

std::vector<CasoDestino> Casos()
{
    std::vector<CasoDestino> casos{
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
        // A folder of the path that is a link, put where the program keeps its files (documents,
        // backups, exports) in a folder open to every user, with and without the sticky bit.
        {"xml_link_de_outro_para_pasta_de_outro_em_pasta_compartilhada", [](const QString &alvo, QString &outro) {
             PastaComoLink(alvo, PastaDeOutro(alvo, outro), true, 0777);
         }, Destino::Recusado, PastaLinkDeOutro(u"XML"_s), 0, "antigo", kXml},
        {"xml_link_de_outro_para_pasta_de_outro_em_pasta_com_sticky", [](const QString &alvo, QString &outro) {
             PastaComoLink(alvo, PastaDeOutro(alvo, outro), true, 01777);
         }, Destino::Recusado, PastaLinkDeOutro(u"XML"_s), 0, "antigo", kXml},
        {"backup_link_de_outro_para_pasta_de_outro_em_pasta_compartilhada", [](const QString &alvo, QString &outro) {
             PastaComoLink(alvo, PastaDeOutro(alvo, outro), true, 0777);
         }, Destino::Recusado, PastaLinkDeOutro(u"BACKUP"_s), 0, "antigo", kBackup},
        {"backup_link_de_outro_para_pasta_de_outro_em_pasta_com_sticky", [](const QString &alvo, QString &outro) {
             PastaComoLink(alvo, PastaDeOutro(alvo, outro), true, 01777);
         }, Destino::Recusado, PastaLinkDeOutro(u"BACKUP"_s), 0, "antigo", kBackup},
        // Pointing at a folder of the clerk's own elsewhere.
        {"exportacao_link_de_outro_para_pasta_propria_em_pasta_compartilhada", [](const QString &alvo, QString &outro) {
             PastaComoLink(alvo, PastaPropria(alvo, outro), true, 0777);
         }, Destino::Recusado, PastaLinkDeOutro(u"Exportados"_s), 0, "antigo", kExportacao},
        {"exportacao_link_de_outro_para_pasta_propria_em_pasta_com_sticky", [](const QString &alvo, QString &outro) {
             PastaComoLink(alvo, PastaPropria(alvo, outro), true, 01777);
         }, Destino::Recusado, PastaLinkDeOutro(u"Exportados"_s), 0, "antigo", kExportacao},
        // The folder itself another user's, no link on the way: below a folder others may write it
        // is not used (pastasDeOutro, below); below one only its owner writes (a user's home), it is.
        {"xml_de_outro_em_pasta_so_do_dono", [](const QString &alvo, QString &outro) {
             PastaRealDeOutro(alvo, outro, 0755);
         }, Destino::NoCaminho, {}, 0, "antigo", kXml},
        // The folder around it another user's, open to no one else (0755): its owner may change
        // what it holds as well as any user may a shared folder's.
        {"xml_de_outro_em_pasta_de_outro_usuario", [](const QString &alvo, QString &outro) {
             PastaRealDeOutro(alvo, outro, 0755);
             DeOutroUsuario(Raiz(alvo));
         }, Destino::Recusado, PastaDeOutroEmPastaAberta(u"XML"_s), 0, "antigo", kXmlNaBase},
        {"xml_proprio_em_pasta_de_outro_usuario", [](const QString &alvo, QString &outro) {
             ASSERT_EQ(::chmod(QFile::encodeName(Raiz(alvo)).constData(), 0755), 0);
             DeOutroUsuario(Raiz(alvo));
             outro = alvo;
         }, Destino::NoCaminho, {}, 0, "antigo", kXmlNaBase},
        {"xml_proprio_em_pasta_compartilhada", [](const QString &alvo, QString &outro) {
             ASSERT_EQ(::chmod(QFile::encodeName(Raiz(alvo)).constData(), 0777), 0);
             outro = alvo;
         }, Destino::NoCaminho, {}, 0, "antigo", kXml},
        {"xml_link_proprio_para_pasta_propria_em_pasta_compartilhada", [](const QString &alvo, QString &outro) {
             PastaComoLink(alvo, PastaPropria(alvo, outro), false, 0777);
         }, Destino::NoLinkProprio, {}, 0640, "antigo", kXml},
        {"xml_link_proprio_para_pasta_de_outro", [](const QString &alvo, QString &outro) {
             PastaComoLink(alvo, PastaDeOutro(alvo, outro), false);
         }, Destino::Recusado, PastaLinkParaPastaDeOutro(u"XML"_s), 0, "antigo", kXml},
        {"xml_link_proprio_em_cadeia_por_link_de_outro", [](const QString &alvo, QString &outro) {
             const QString meio = Raiz(alvo) + u"/meio"_s;
             Link(PastaPropria(alvo, outro), meio, true);
             PastaComoLink(alvo, meio, false);
         }, Destino::Recusado, PastaLinkDeOutro(u"meio"_s), 0, "antigo", kXml},
        {"xml_link_proprio_para_pasta_propria", [](const QString &alvo, QString &outro) {
             PastaComoLink(alvo, PastaPropria(alvo, outro), false);
         }, Destino::NoLinkProprio, {}, 0640, "antigo", kXml},
    };
    const struct {
        const char *nome;
        QString arquivo;
        mode_t modoRaiz;
    } pastasDeOutro[] = {
        {"xml_de_outro_em_pasta_compartilhada", kXml, 0777},
        {"xml_de_outro_em_pasta_com_sticky", kXml, 01777},
        {"backup_de_outro_em_pasta_compartilhada", kBackup, 0777},
        {"backup_de_outro_em_pasta_com_sticky", kBackup, 01777},
        {"exportacao_de_outro_em_pasta_compartilhada", kExportacao, 0777},
        {"exportacao_de_outro_em_pasta_com_sticky", kExportacao, 01777},
    };
    for (const auto &p : pastasDeOutro)
        casos.push_back({p.nome, [modo = p.modoRaiz](const QString &alvo, QString &outro) {
                             PastaRealDeOutro(alvo, outro, modo);
                         }, Destino::Recusado, PastaDeOutroEmPastaAberta(QFileInfo(p.arquivo).path()), 0, "antigo",
                         p.arquivo});
    return casos;
}

// A filler that writes `bytes` as another program would.
std::function<bool(const QString &, QString &)> Preenche(const QByteArray &bytes)
{
    return [bytes](const QString &temporario, QString &motivo) {
        SaidaArquivoDireta saida(temporario);
        saida.write(bytes);
        saida.close();
        motivo = saida.Motivo();
        return motivo.isEmpty();
    };
}

mode_t ModoDeArquivoNovo()
{
    const mode_t mascara = ::umask(022);
    ::umask(mascara);
    return 0666 & ~mascara;
}

} // namespace

// Another user's link or file at the path, or folder below one others may write, never gets the
// program's bytes, and a secret's file is the user's and 0600 whatever stood there; the user's own
// link is followed. For each case, a plain write, an owner-only write, and one filled by another
// program.
TEST(GravacaoDestino, OsBytesVaoSoParaOndeFoiNomeado)
{
    EXIGE_OUTRO_USUARIO();
    enum class Escrita { Comum, SoDoDono, PreenchidaSoDoDono };
    for (const CasoDestino &caso : Casos()) {
        for (const Escrita escrita : {Escrita::Comum, Escrita::SoDoDono, Escrita::PreenchidaSoDoDono}) {
            SCOPED_TRACE(std::string(caso.nome) + (escrita == Escrita::Comum ? " comum"
                                                   : escrita == Escrita::SoDoDono ? " só do dono" : " preenchida"));
            QTemporaryDir raiz;
            const QString alvo = raiz.filePath(caso.arquivo);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(alvo).absolutePath()));
            QString outro;
            ASSERT_NO_FATAL_FAILURE(caso.planta(alvo, outro));
            const ArquivoAberto outroAntes(outro);
            const RetratoArquivo retratoOutro = outroAntes.Agora();
            // The link of the case: at the target's name or its folder.
            QString link;
            struct stat linkAntes {};
            for (const QString &caminho : {alvo, QFileInfo(alvo).absolutePath()})
                if (link.isEmpty() && ::lstat(QFile::encodeName(caminho).constData(), &linkAntes) == 0
                    && S_ISLNK(linkAntes.st_mode))
                    link = caminho;
            const auto linkFicou = [&] {
                struct stat depois {};
                return ::lstat(QFile::encodeName(link).constData(), &depois) == 0 && S_ISLNK(depois.st_mode)
                       && depois.st_ino == linkAntes.st_ino;
            };

            const OpcoesGravacao opcoes = escrita == Escrita::Comum ? OpcoesGravacao{} : OpcoesSoDoDono();
            QString mensagem;
            try {
                if (escrita == Escrita::PreenchidaSoDoDono)
                    GravaArquivoPor(alvo, Preenche(kNovo), kNovo.size(), opcoes);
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
                if (!link.isEmpty()) {
                    EXPECT_TRUE(linkFicou()) << "the link stands as it stood";
                }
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
                EXPECT_TRUE(!link.isEmpty() && linkFicou()) << "the user's link stays";
                EXPECT_EQ(RetratoDoCaminho(outro), (RetratoArquivo{::geteuid(), modoEsperado, 1, kNovo}));
                break;
            }
            }
        }
    }
}

// The folders the program makes for its files are made only through the judged path: never
// through another user's link nor inside another user's folder below one others may write (their
// folder is left as it was), the refusal naming the folder; the user's own way, links included, is
// made to its end, a documents' folder as the umask gives it, never writable by others.
TEST(GravacaoDestino, PastasFeitasSoPeloCaminhoJulgado)
{
    EXIGE_OUTRO_USUARIO();
    struct CasoPasta
    {
        const char *nome;
        mode_t modoRaiz;
        // Makes what stands in the test's folder; returns the other user's folder, if any.
        std::function<QString(const QDir &raiz)> planta;
        QString motivo; // empty: made
        QString feita = u"XML/MDFe/2024"_s; // where the folder is made, when it is
    };
    const auto deOutro = [](const QDir &raiz, const QString &nome) {
        EXPECT_TRUE(raiz.mkpath(nome));
        ::chmod(QFile::encodeName(raiz.filePath(nome)).constData(), 0777);
        DeOutroUsuario(raiz.filePath(nome));
        return raiz.filePath(nome);
    };
    const auto linkDe = [](const QDir &raiz, const QString &destino, bool outro) {
        Link(raiz.filePath(destino), raiz.filePath(u"XML"_s), outro);
        return raiz.filePath(destino);
    };
    const CasoPasta casos[] = {
        {"nada_ainda_em_pasta_compartilhada", 0777, [](const QDir &) { return QString(); }, {}},
        {"xml_link_de_outro_em_pasta_compartilhada", 0777, [&](const QDir &raiz) {
             return linkDe(raiz, deOutro(raiz, u"outra"_s), true);
         }, PastaLinkDeOutro(u"XML"_s)},
        {"xml_link_de_outro_em_pasta_com_sticky", 01777, [&](const QDir &raiz) {
             return linkDe(raiz, deOutro(raiz, u"outra"_s), true);
         }, PastaLinkDeOutro(u"XML"_s)},
        {"xml_de_outro_em_pasta_compartilhada", 0777, [&](const QDir &raiz) { return deOutro(raiz, u"XML"_s); },
         PastaDeOutroEmPastaAberta(u"XML"_s)},
        {"xml_de_outro_em_pasta_com_sticky", 01777, [&](const QDir &raiz) { return deOutro(raiz, u"XML"_s); },
         PastaDeOutroEmPastaAberta(u"XML"_s)},
        {"mdfe_de_outro_em_xml_proprio_aberto", 0700, [&](const QDir &raiz) {
             EXPECT_TRUE(raiz.mkdir(u"XML"_s));
             ::chmod(QFile::encodeName(raiz.filePath(u"XML"_s)).constData(), 0777);
             return deOutro(raiz, u"XML/MDFe"_s);
         }, PastaDeOutroEmPastaAberta(u"MDFe"_s)},
        {"xml_link_proprio_para_pasta_propria", 0777, [&](const QDir &raiz) {
             EXPECT_TRUE(raiz.mkdir(u"propria"_s));
             linkDe(raiz, u"propria"_s, false);
             return QString();
         }, {}, u"propria/MDFe/2024"_s},
        {"xml_arquivo", 0777, [](const QDir &raiz) {
             PlantaArquivo(raiz.filePath(u"XML"_s), "x");
             return QString();
         }, u"parte do caminho não é uma pasta"_s},
    };
    const mode_t mascara = ::umask(0);
    ::umask(mascara);
    for (const CasoPasta &caso : casos) {
        SCOPED_TRACE(caso.nome);
        QTemporaryDir temporaria;
        const QDir raiz(temporaria.path());
        const QString deOutroAntes = caso.planta(raiz);
        ASSERT_EQ(::chmod(QFile::encodeName(raiz.path()).constData(), caso.modoRaiz), 0);
        const QString pasta = raiz.filePath(u"XML/MDFe/2024"_s);
        EXPECT_EQ(CriaPastaGravacao(pasta, PapelDaPasta::DeDocumentos), caso.motivo);
        if (!deOutroAntes.isEmpty()) {
            EXPECT_EQ(QDir(deOutroAntes).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                      QStringList()) << "nothing is made in the other user's folder";
        }
        struct stat st {};
        const bool feita = ::lstat(QFile::encodeName(raiz.filePath(caso.feita)).constData(), &st) == 0;
        EXPECT_EQ(feita, caso.motivo.isEmpty());
        if (feita) {
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_EQ(st.st_uid, ::geteuid());
            EXPECT_EQ(st.st_mode & 07777, 0775u & ~mascara);
        }
    }
    EXPECT_EQ(MensagemPastaNaoCriada(u"/base/XML/MDFe/"_s, PastaLinkDeOutro(u"XML"_s)),
              u"Não foi possível criar a pasta \"/base/XML/MDFe\": a pasta \"XML\" do caminho é um link simbólico de "
              "outro usuário."_s);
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

namespace {
// True when a descriptor of this process holds the file `arquivo` (by device and number), what
// keeps the system from giving its number to another file.
bool AbertoNoProcesso(const struct stat &arquivo)
{
    const QDir descritores(u"/proc/self/fd"_s);
    for (const QString &fd : descritores.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        struct stat st {};
        if (::stat(QFile::encodeName(descritores.filePath(fd)).constData(), &st) == 0
            && st.st_dev == arquivo.st_dev && st.st_ino == arquivo.st_ino)
            return true;
    }
    return false;
}
} // namespace

// In a folder others may write without the sticky bit, another user removes the temporary file
// and renames a link of theirs onto its name: right after its close, or after the routine's last
// look at it and before its rename. The written file is still open when they act, so its number is
// not free for their link to take, and the write is never reported done: a swap at the close is
// caught before the rename and the old file kept; one after the last look is caught after it
// (their link took the name). Their file keeps its bytes. For a write of bytes and a filled one.
TEST(GravacaoDestino, TrocaDoTemporarioDepoisDoFechamento)
{
    EXIGE_OUTRO_USUARIO();
    const QString kTrocado = u"o arquivo temporário foi trocado por outro durante a gravação"_s;
    for (const MomentoGravacao momento : {MomentoGravacao::Fechado, MomentoGravacao::AntesDeRenomear}) {
        for (const bool preenchida : {false, true}) {
            const bool noFechamento = momento == MomentoGravacao::Fechado;
            SCOPED_TRACE(std::string(noFechamento ? "no fechamento" : "antes de renomear")
                         + (preenchida ? ", preenchida" : ", comum"));
            QTemporaryDir raiz;
            ASSERT_TRUE(QDir(raiz.path()).mkdir(u"pasta"_s));
            const QString alvo = raiz.filePath(u"pasta/copia.sql"_s);
            const QString pasta = QFileInfo(alvo).absolutePath();
            ASSERT_EQ(::chmod(QFile::encodeName(pasta).constData(), 0777), 0);
            PlantaArquivo(alvo, "copia anterior");
            const QString outro = ArquivoDeOutro(alvo);
            int trocas = 0;
            bool abertoNaTroca = false;
            QString nomeTrocado;
            const GanchoGravacao anterior = DefineGanchoGravacao(momento, [&](const QString &temporario) {
                ++trocas;
                const QByteArray nome = QFile::encodeName(temporario);
                struct stat escrito {};
                ASSERT_EQ(::lstat(nome.constData(), &escrito), 0);
                ASSERT_EQ(::unlink(nome.constData()), 0);
                abertoNaTroca = AbertoNoProcesso(escrito);
                const QString link = temporario + u".link"_s;
                ASSERT_TRUE(QFile::link(outro, link));
                DeOutroUsuario(link);
                ASSERT_EQ(::rename(QFile::encodeName(link).constData(), nome.constData()), 0);
                nomeTrocado = QFileInfo(temporario).fileName();
            });
            const auto restaura = qScopeGuard([&] { DefineGanchoGravacao(momento, anterior); });
            const QString mensagem = mensagemDe<EArquivoNaoGravado>([&] {
                if (preenchida)
                    GravaArquivoPor(alvo, Preenche("dados secretos"), -1, OpcoesSoDoDono());
                else
                    GravaArquivo(alvo, "dados secretos", OpcoesSoDoDono());
            });
            EXPECT_EQ(trocas, 1);
            EXPECT_TRUE(abertoNaTroca) << "the written file was closed before the check after the rename";
            EXPECT_EQ(LeArquivo(outro), QByteArray("antigo"));
            if (noFechamento) {
                EXPECT_EQ(mensagem, MensagemArquivoNaoGravado(alvo, kTrocado));
                EXPECT_EQ(RetratoDoCaminho(alvo).bytes, QByteArray("copia anterior"));
                EXPECT_FALSE(QFileInfo(alvo).isSymLink());
                // Their link keeps the name they gave it: it is not the routine's to remove.
                EXPECT_EQ(TemporariosGravacao(pasta), QStringList{nomeTrocado});
                EXPECT_TRUE(QFileInfo(QDir(pasta).filePath(nomeTrocado)).isSymLink());
            } else {
                EXPECT_EQ(mensagem, MensagemArquivoNaoGravado(alvo, kTrocado + u", e o que está no lugar do arquivo "
                                                                                "não é o que foi gravado"_s));
                // Their link took the name; it is not the routine's to remove.
                EXPECT_TRUE(QFileInfo(alvo).isSymLink());
                EXPECT_EQ(TemporariosGravacao(pasta), QStringList());
            }
        }
    }
}

// For a user who is not root, a folder link of the system's (root's, as /var/run or a /tmp that is
// a link) leading to a folder of root's is followed; the same link of a third user is not. In that
// shared folder of root's, the user's own folder is used and one is made there; a third user's
// folder is not used, nor is one made inside it.
TEST(GravacaoDestino, LinkDoSistemaNoCaminhoSegue)
{
    EXIGE_OUTRO_USUARIO();
    QTemporaryDir raiz(u"/tmp/gravacao-sistema-XXXXXX"_s);
    ASSERT_EQ(::chmod(QFile::encodeName(raiz.path()).constData(), 0755), 0);
    const QString comum = raiz.filePath(u"comum"_s);
    ASSERT_TRUE(QDir().mkpath(comum));
    ASSERT_EQ(::chmod(QFile::encodeName(comum).constData(), 01777), 0);
    ASSERT_TRUE(QFile::link(comum, raiz.filePath(u"sistema"_s)));
    ASSERT_TRUE(QFile::link(comum, raiz.filePath(u"terceiro"_s)));
    ASSERT_EQ(::lchown(QFile::encodeName(raiz.filePath(u"terceiro"_s)).constData(), kOutroUsuario - 1, kOutroUsuario - 1), 0);
    for (const auto &[nome, dono] : {std::pair{u"do_usuario"_s, kOutroUsuario}, {u"de_terceiro"_s, kOutroUsuario - 1}}) {
        ASSERT_TRUE(QDir(comum).mkdir(nome));
        const QByteArray pasta = QFile::encodeName(comum + u'/' + nome);
        ASSERT_EQ(::chmod(pasta.constData(), 0777), 0);
        ASSERT_EQ(::chown(pasta.constData(), dono, dono), 0);
    }
    const QString peloSistema = raiz.filePath(u"sistema/a.xml"_s);
    const QString peloTerceiro = raiz.filePath(u"terceiro/b.xml"_s);
    const QString naPastaPropria = comum + u"/do_usuario/c.xml"_s;
    const QString naPastaDeTerceiro = comum + u"/de_terceiro/d.xml"_s;
    const SaidaDoFilho filho = NoProcessoFilho([&] {
        QStringList linhas;
        if (::setgroups(0, nullptr) != 0 || ::setgid(kOutroUsuario) != 0 || ::setuid(kOutroUsuario) != 0)
            return u"sem trocar de usuário"_s;
        for (const QString &alvo : {peloSistema, peloTerceiro, naPastaPropria, naPastaDeTerceiro}) {
            QString erro;
            linhas << (GravaArquivo(alvo, "<novo/>", erro) ? u"gravado"_s : erro);
        }
        for (const QString &pasta : {comum + u"/nova/MDFe"_s, comum + u"/de_terceiro/MDFe"_s})
            linhas << CriaPastaGravacao(pasta, PapelDaPasta::DeDocumentos);
        return linhas.join(u'\n');
    });
    ASSERT_TRUE(filho.TerminouBem());
    EXPECT_EQ(filho.texto.split(u'\n'),
              (QStringList{u"gravado"_s, MensagemArquivoNaoGravado(peloTerceiro, PastaLinkDeOutro(u"terceiro"_s)),
                           u"gravado"_s,
                           MensagemArquivoNaoGravado(naPastaDeTerceiro, PastaDeOutroEmPastaAberta(u"de_terceiro"_s)),
                           QString(), PastaDeOutroEmPastaAberta(u"de_terceiro"_s)}));
    EXPECT_EQ(RetratoDoCaminho(comum + u"/a.xml"_s), (RetratoArquivo{kOutroUsuario, ModoDeArquivoNovo(), 1, kNovo}));
    EXPECT_EQ(RetratoDoCaminho(naPastaPropria), (RetratoArquivo{kOutroUsuario, ModoDeArquivoNovo(), 1, kNovo}));
    EXPECT_FALSE(QFileInfo::exists(comum + u"/b.xml"_s));
    EXPECT_EQ(QDir(comum + u"/de_terceiro"_s).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
    struct stat feita {};
    ASSERT_EQ(::stat(QFile::encodeName(comum + u"/nova/MDFe"_s).constData(), &feita), 0);
    EXPECT_EQ(feita.st_uid, kOutroUsuario);
}

} // namespace gravacao_destino
