#include "qxCiotIdGen.h"

#include "qxCiotPaths.h"

#include "proc/Processo.h"
#include "util/TextoArquivo.h"
#include "util/FiltroTexto.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
constexpr int kLimitePadraoMs = 30000;
int g_limiteMs = kLimitePadraoMs;
std::function<bool(const QString &)> g_falhaLeituraLink;
} // namespace

const QStringList &DependenciasGeradorCiot()
{
    static const QStringList nomes{u"Microsoft.Bcl.AsyncInterfaces.dll"_s,
                                   u"System.Buffers.dll"_s,
                                   u"System.Memory.dll"_s,
                                   u"System.Net.Http.Json.dll"_s,
                                   u"System.Numerics.Vectors.dll"_s,
                                   u"System.Runtime.CompilerServices.Unsafe.dll"_s,
                                   u"System.Text.Encodings.Web.dll"_s,
                                   u"System.Text.Json.dll"_s,
                                   u"System.Threading.Tasks.Extensions.dll"_s};
    return nomes;
}

namespace {
const QString kBridge = u"/GeradorCIOTBridge.exe"_s;

// A file or folder others could replace with their own code: one of another user (root
// aside), or that the group or others may write.
QString MotivoAlheio(const QFileInfo &info, bool pasta)
{
    const QString caminho = info.absoluteFilePath();
    if (info.ownerId() != getuid() && info.ownerId() != 0)
        return pasta ? u"A pasta %1 pertence a outro usuário."_s.arg(caminho)
                     : u"%1 pertence a outro usuário."_s.arg(caminho);
    if ((info.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther)) != 0)
        return pasta
            ? u"A pasta %1 pode ser alterada por outros usuários (permissão de escrita para o grupo ou "
              u"outros)."_s.arg(caminho)
            : u"%1 pode ser alterado por outros usuários (permissão de escrita para o grupo ou outros)."_s.arg(caminho);
    return {};
}

// Refused: anything but a regular file, and a file others could replace: see MotivoAlheio,
// for the file and its folder.
QString MotivoRecusa(const QString &programa)
{
    const QFileInfo info(programa);
    if (!info.isFile())
        return u"%1 não é um arquivo comum."_s.arg(programa);
    if (QString motivo = MotivoAlheio(info, false); !motivo.isEmpty())
        return motivo;
    return MotivoAlheio(QFileInfo(info.absolutePath()), true);
}

// Whether the folder lets others put something else in place of the name looked up in it. A
// folder with the sticky bit (such as /tmp) lets nobody move what is not theirs: there the
// entry itself must be this user's or root's.
QString MotivoPasta(const QString &pasta, const QString &nome)
{
    struct stat st;
    if (::stat(QFile::encodeName(pasta).constData(), &st) != 0 || (st.st_mode & S_ISVTX) == 0)
        return MotivoAlheio(QFileInfo(pasta), true);
    const QString entrada = QDir(pasta).filePath(nome);
    if (::lstat(QFile::encodeName(entrada).constData(), &st) == 0 && st.st_uid != getuid() && st.st_uid != 0)
        return S_ISLNK(st.st_mode)  ? u"O link %1 pertence a outro usuário."_s.arg(entrada)
            : S_ISDIR(st.st_mode) ? u"A pasta %1 pertence a outro usuário."_s.arg(entrada)
                                  : u"%1 pertence a outro usuário."_s.arg(entrada);
    return {};
}

// Where a link leads, as written in it; empty when it cannot be read.
QString DestinoLink(const QString &link)
{
    if (g_falhaLeituraLink && g_falhaLeituraLink(link))
        return {};
    QByteArray destino(4096, Qt::Uninitialized);
    const ssize_t n = ::readlink(QFile::encodeName(link).constData(), destino.data(), size_t(destino.size()));
    return n > 0 && n < destino.size() ? QFile::decodeName(destino.first(n)) : QString();
}

// The way to a file or folder as the system walks it: each name of the path looked up in
// turn, and every link on the way (the path's own, a link's target, any folder of either)
// followed hop by hop, its target read from the folder it lies in. No folder a name is looked
// up in may let others move it, or a folder on its way, away and put their own in its place:
// the folders above the bridge's folder, and those of every hop of a chain of links. With
// donos false only the chain itself is judged (past the system's limit, or a link not read).
QString MotivoCaminho(const QString &caminho, bool donos = true)
{
    constexpr int kMaximoLinks = 40; // as the system allows
    QStringList nomes = QFileInfo(caminho).absoluteFilePath().split(u'/', Qt::SkipEmptyParts);
    QString pasta = u"/"_s;
    int links = 0;
    while (!nomes.isEmpty()) {
        const QString nome = nomes.takeFirst();
        if (nome == u"."_s)
            continue;
        if (nome == u".."_s) { // the folder walked so far holds no link: its parent is its own
            pasta = QFileInfo(pasta).path();
            continue;
        }
        if (QString motivo = donos ? MotivoPasta(pasta, nome) : QString(); !motivo.isEmpty())
            return motivo;
        const QString proximo = QDir(pasta).filePath(nome);
        struct stat st;
        if (::lstat(QFile::encodeName(proximo).constData(), &st) != 0)
            return {}; // nothing there: nothing is loaded from it
        if (!S_ISLNK(st.st_mode)) {
            pasta = proximo;
            continue;
        }
        const QString destino = DestinoLink(proximo);
        if (++links > kMaximoLinks || destino.isEmpty())
            return u"O caminho %1 passa por links simbólicos demais ou por um link que não se lê."_s.arg(caminho);
        nomes = destino.split(u'/', Qt::SkipEmptyParts) + nomes;
        if (destino.startsWith(u'/'))
            pasta = u"/"_s;
    }
    return {};
}

// Everything the bridge may load: every file and folder of the bridge's folder, at any depth
// (the chosen environment's library and what lies beside it, every file of the deps folder,
// whether one of the nine or not), the other environment's folder aside. A link counts as what
// it leads to, and every folder on the way to that (each link of a chain) as those above the
// bridge's folder; a linked folder is gone through like the others.
QString MotivoArvore(const QString &pastaBase, const QString &outroAmbiente)
{
    if (QString motivo = MotivoAlheio(QFileInfo(pastaBase), true); !motivo.isEmpty())
        return motivo;
    QDirIterator it(pastaBase, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    const QString pular = pastaBase + u'/' + outroAmbiente;
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString caminho = info.absoluteFilePath();
        if (caminho == pular || caminho.startsWith(pular + u'/'))
            continue;
        if (info.isSymLink()) {
            const QFileInfo alvo(info.canonicalFilePath());
            if (!alvo.exists())
                continue; // leads nowhere: loads nothing
            if (QString motivo = MotivoAlheio(alvo, alvo.isDir()); !motivo.isEmpty())
                return motivo;
            // The way to the target, link by link, is held as the way to the bridge's folder.
            if (QString motivo = MotivoCaminho(caminho); !motivo.isEmpty())
                return motivo;
            continue;
        }
        if (QString motivo = MotivoAlheio(info, info.isDir()); !motivo.isEmpty())
            return motivo;
    }
    return {};
}

// The first of the files and folders one run needs whose way passes more links than the system
// follows, or a link that cannot be read; empty when none does.
QString MotivoCadeia(const QString &pastaBase, bool producao)
{
    QStringList caminhos{pastaBase, pastaBase + kBridge,
                         pastaBase + (producao ? u"/prod"_s : u"/hml"_s) + u"/GeradorCIOTShared.dll"_s,
                         pastaBase + u"/deps"_s};
    for (const QString &nome : DependenciasGeradorCiot())
        caminhos << pastaBase + u"/deps/"_s + nome;
    for (const QString &caminho : std::as_const(caminhos))
        if (QString motivo = MotivoCaminho(caminho, false); !motivo.isEmpty())
            return motivo;
    return {};
}
} // namespace

QString PastaGeradorCiot()
{
    return PastaAplicacao() + u"GeradorCIOT"_s;
}

TCiotIdGenStatus VerificarIdGen()
{
    TCiotIdGenStatus s;
    s.PastaBase = PastaGeradorCiot();
    s.BridgeOk = QFileInfo::exists(s.PastaBase + kBridge);
    s.DllHmlOk = QFileInfo::exists(s.PastaBase + u"/hml/GeradorCIOTShared.dll"_s);
    s.DllProdOk = QFileInfo::exists(s.PastaBase + u"/prod/GeradorCIOTShared.dll"_s);

    QStringList linhas;
    const QString item = u"- "_s + s.PastaBase;
    if (!s.BridgeOk)
        linhas << item + kBridge;
    if (!s.DllHmlOk)
        linhas << item + u"/hml/GeradorCIOTShared.dll  (homologacao)"_s;
    if (!s.DllProdOk)
        linhas << item + u"/prod/GeradorCIOTShared.dll  (producao)"_s;
    s.DepsOk = true;
    const QString deps = s.PastaBase + u"/deps"_s;
    if (QFileInfo(deps).isDir()) {
        for (const QString &nome : DependenciasGeradorCiot()) {
            if (!QFileInfo::exists(deps + u'/' + nome)) {
                s.DepsOk = false;
                linhas << item + u"/deps/"_s + nome;
            }
        }
    } else {
        s.DepsOk = false;
        linhas << item + u"/deps/  (pasta inteira: 9 DLLs auxiliares)"_s;
    }
    s.Faltando = linhas.join(u"\r\n"_s).trimmed();
    return s;
}

bool ExecutarCapturando(const QString &programa, const QString &argumento1, const QString &argumento2, QString &saida,
                        QString &erros, int &codigoSaida, QString *sinal)
{
    saida.clear();
    erros.clear();
    codigoSaida = 0;
    if (sinal)
        sinal->clear();
    const QString recusa = MotivoRecusa(programa);
    if (!recusa.isEmpty()) {
        erros = recusa;
        return false;
    }
    TOpcoesProcesso opcoes;
    opcoes.pastaTrabalho = QFileInfo(programa).absolutePath() + u'/';
    opcoes.tempoLimiteMs = g_limiteMs;
    const TResultadoProcesso r = ExecutaProcesso(programa, {argumento1, argumento2}, opcoes);
    if (!r.iniciou) {
        erros = u"Falha ao iniciar GeradorCIOTBridge.exe: "_s + r.erro;
        return false;
    }
    saida = DecodificaTextoArquivo(r.saida);
    erros = DecodificaTextoArquivo(r.erros);
    codigoSaida = r.codigoSaida;
    if (r.sinal > 0 && sinal)
        *sinal = NomeSinal(r.sinal);
    if (r.esgotouTempo) {
        codigoSaida = 1;
        erros += u"\r\n[timeout %1s]"_s.arg((g_limiteMs + 999) / 1000);
    }
    return true;
}

bool GerarIdOperacaoTransporte(const QString &Ambiente, const QString &CpfCnpj, QString &Id, QString &Erro)
{
    Id.clear();
    Erro.clear();
    const TCiotIdGenStatus s = VerificarIdGen();
    const bool producao = Ambiente.compare(u"Producao"_s, Qt::CaseInsensitive) == 0;
    if (!s.BridgeOk || !s.DepsOk || !(producao ? s.DllProdOk : s.DllHmlOk)) {
        // A name the system cannot follow is not missing: the chain of links is what to fix.
        if (const QString cadeia = MotivoCadeia(s.PastaBase, producao); !cadeia.isEmpty()) {
            Erro = u"Não foi possível executar o bridge: "_s + cadeia;
            return false;
        }
        Erro = u"Faltam arquivos para gerar o IdOperacaoTransporte via DLL oficial da ANTT:\r\n\r\n"_s + s.Faltando
            + u"\r\n\r\nUse o instalador / atualizador do sistema para baixar os componentes do CIOT, ou contate o suporte."_s;
        return false;
    }
    const QString digitos = SomenteNumeros(CpfCnpj);
    if (digitos.size() != 11 && digitos.size() != 14) {
        Erro =
            u"CPF/CNPJ inválido para gerar IdOperacaoTransporte: \"%1\" (precisa de 11 ou 14 digitos)."_s.arg(digitos);
        return false;
    }
    // What the bridge loads is code it runs: held to the same test as the bridge.
    QString recusa = MotivoCaminho(s.PastaBase);
    if (recusa.isEmpty())
        recusa = MotivoArvore(s.PastaBase, producao ? u"hml"_s : u"prod"_s);
    if (!recusa.isEmpty()) {
        Erro = u"Não foi possível executar o bridge: "_s + recusa;
        return false;
    }
    QString saida, erros, sinal;
    int codigo = 0;
    if (!ExecutarCapturando(s.PastaBase + kBridge, producao ? u"PROD"_s : u"HML"_s, digitos, saida, erros, codigo,
                            &sinal)) {
        Erro = u"Não foi possível executar o bridge: "_s + erros;
        return false;
    }
    // Whatever it printed before, a bridge ended by a signal gave no identifier.
    if (!sinal.isEmpty()) {
        Erro = u"GeradorCIOTBridge.exe terminou pelo sinal %1.\r\nStderr: %2\r\nStdout: %3"_s.arg(
            sinal, erros.trimmed(), saida.trimmed());
        return false;
    }
    if (codigo != 0) {
        Erro = u"GeradorCIOTBridge.exe retornou exit %1.\r\nStderr: %2\r\nStdout: %3"_s.arg(codigo).arg(
            erros.trimmed(), saida.trimmed());
        return false;
    }
    QString id = saida.trimmed();
    id.remove(u'\r');
    id.remove(u'\n');
    id = id.trimmed();
    if (id.size() < 8) {
        Erro = u"Resposta inesperada do bridge: \"%1\". Stderr: %2"_s.arg(id, erros.trimmed());
        return false;
    }
    Id = id;
    return true;
}

void DefineTempoLimiteBridge(int ms)
{
    g_limiteMs = ms > 0 ? ms : kLimitePadraoMs;
}

void DefineFalhaLeituraLinkBridge(std::function<bool(const QString &link)> falha)
{
    g_falhaLeituraLink = std::move(falha);
}
