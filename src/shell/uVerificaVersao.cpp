/*
 * Asks a version service about the running program and about the separate updater, and keeps that
 * updater current. IniciaAtualizador looks for the updater in the base folder and either starts it
 * or begins a download. The download's events feed the status window and end in
 * InstalaAtualizadorBaixado, which swaps the files and calls IniciaAtualizador again. The globals
 * carry the state between these steps, and g_baixouNestaExecucao keeps the cycle from downloading
 * a second time.
 */
#include "uVerificaVersao.h"

#include "dbDMListaBancos.h"
#include "http/HttpCliente.h"
#include "ini/IniFile.h"
#include "proc/Processo.h"
#include "uCDownload.h"
#include "uStatusAtualizacao.h"
#include "util/GravacaoArquivo.h"
#include "util/PastaBase.h"
#include "util/uLogErro.h"
#include "zip/ZipArquivo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {
// Serves three purposes: the product name that identifies an updater file, the preferred file
// name, and the project name sent to the service.
const QString kAtualizador = u"PandrivelAtualizacao"_s;
constexpr int kVersaoMinimaAtualizador = 20;

// Both flags hold until ReiniciaAtualizador: the first is set when a replacement is attempted, the
// second when a download begins.
bool g_atualizadorForcado = false;
bool g_baixouNestaExecucao = false;
// QPointer turns null when its object is deleted, so the handlers can test whether the download or
// the window still exists.
QPointer<TCDownload> g_download;
QPointer<TFStatusAtualizacaoAPI> g_janelaStatus;
// Kept apart from the window, so StatusAtualizador has an answer even when there is no window.
QString g_status = u"..."_s;

struct TConfigServico
{
    QString servico, usuario, senha, arquivoCA;
};

TConfigServico LeConfigServico()
{
    const IniFile ini(CaminhoArquivoConfiguracao());
    const QString s = u"Atualizacao"_s;
    return {ini.ReadString(s, u"Servico"_s, u"https://versao.pandrivel.com.br:8084/getversao"_s),
            ini.ReadString(s, u"Usuario"_s, u"tarvemo"_s),
            ini.ReadString(s, u"Senha"_s, u"@QVentira58391046218839@q"_s),
            ini.ReadString(s, u"ArquivoCA"_s)};
}

// Values of a JSON object by key, without regard to case.
QJsonValue Valor(const QJsonObject &objeto, const QString &chave)
{
    // The first match in the object's key order wins. A missing key gives a null value, which the
    // caller reads as 0 or as empty text.
    for (auto it = objeto.begin(); it != objeto.end(); ++it)
        if (it.key().compare(chave, Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}

bool DoFabricante(const TArquivoInfo &info)
{
    return info.CompanyName().toUpper().contains(u"TARVEMO"_s)
           || info.ProductName().toUpper().startsWith(u"PANDRIVEL"_s);
}

QList<QString> Atualizadores()
{
    // The product name inside the file decides, not the file name, so a listed updater counts
    // under whatever name it has.
    QList<QString> achados;
    const QDir pasta(PastaBase());
    for (const QString &nome : ArquivosDaPasta(pasta.path()))
        if (TArquivoInfo(pasta.absoluteFilePath(nome)).ProductName() == kAtualizador)
            achados << pasta.absoluteFilePath(nome);
    return achados;
}

void DefineStatus(const QString &texto)
{
    g_status = texto;
    if (g_janelaStatus)
        g_janelaStatus->DefineStatus(texto);
}

// The old updater moved aside: its original and its new path.
struct Movido
{
    QString original;
    QString novo;
};

// Renames the current updater within its folder and returns both paths, so that the caller can
// undo it. A file with the updater's own base name is preferred, otherwise the first one found.
// Both paths are empty when there is no candidate, no free name or the rename fails.
Movido MoveAtualizadorAtual()
{
    QString escolhido;
    for (const QString &caminho : Atualizadores()) {
        const TArquivoInfo info(caminho);
        if (!DoFabricante(info))
            continue;
        if (QFileInfo(caminho).completeBaseName().compare(kAtualizador, Qt::CaseInsensitive) == 0) {
            escolhido = caminho;
            break;
        }
        if (escolhido.isEmpty())
            escolhido = caminho;
    }
    if (escolhido.isEmpty())
        return {};
    const TArquivoInfo info(escolhido);
    const QString novo = NomeAtualizadorMovido(escolhido, info.ProductName(), info.Versao());
    if (novo.isEmpty() || !QFile::rename(escolhido, novo))
        return {};
    return {escolhido, novo};
}

// The package is unpacked into the base folder and deleted only after that succeeds; on failure it
// stays on disk.
bool Extrai(const QString &arquivo)
{
    try {
        if (!ZipArquivo::EhZipValido(arquivo))
            return false;
        ZipArquivo(arquivo).ExtraiTudo(PastaBase());
        QFile::remove(arquivo);
        return true;
    } catch (const EArquivoNaoGravado &e) {
        // The status line has no room for the file and the disk's reason.
        GravaLogErro(u"InstalaAtualizadorBaixado"_s, e.Message(), true, false);
        return false;
    } catch (const std::exception &) {
        return false;
    }
}
} // namespace

QString VersaoPrograma()
{
    const int versao = TArquivoInfo(QCoreApplication::applicationFilePath()).Versao();
    return versao > 0 ? QString::number(versao) : QString();
}

// An empty result covers every failure alike: no project name, a refused address, a transfer
// error, a status other than 200, an empty body or one that is not a JSON object. A valid object
// without a version still gives a result, with version 0.
std::optional<TVersaoServico> ConsultaVersao(const QString &projeto)
{
    if (projeto.isEmpty())
        return std::nullopt;
    try {
        const TConfigServico c = LeConfigServico();
        QUrl url(c.servico.trimmed(), QUrl::StrictMode);
        // The login goes to an HTTPS address only; nothing leaves for any other.
        if (!url.isValid() || url.scheme() != u"https"_s || url.host().isEmpty()) {
            GravaLogFuncao(u"ConsultaVersao"_s,
                           u"O endereço do serviço de versão não usa HTTPS: %1. A consulta não foi feita."_s.arg(
                               EnderecoSemCredenciais(c.servico)), false);
            return std::nullopt;
        }
        QUrlQuery consulta;
        consulta.addQueryItem(u"projeto"_s, projeto);
        // Replaces any query the configured address already has, leaving projeto as its one
        // parameter.
        url.setQuery(consulta);
        THttpConfig config;
        config.TimeOutMs = 15000;
        config.ArquivoCA = c.arquivoCA;
        const QByteArray credencial = (c.usuario + u':' + c.senha).toUtf8().toBase64();
        const THttpResposta r = HttpRequisicao("GET", url.toString(QUrl::FullyEncoded), {},
                                               {{"Authorization", "Basic " + credencial}}, config, false);
        if (r.Status != 200 || r.Corpo.trimmed().isEmpty())
            return std::nullopt;
        QJsonParseError erro;
        const QJsonDocument json = QJsonDocument::fromJson(r.Corpo, &erro);
        if (erro.error != QJsonParseError::NoError || !json.isObject())
            return std::nullopt;
        const QJsonObject objeto = json.object();
        TVersaoServico versao;
        const QJsonValue v = Valor(objeto, u"versao"_s);
        // The service may send 21 or "21"; both give 21, and text that is not a number gives 0.
        versao.Versao = v.isString() ? v.toString().toInt() : v.toInt();
        versao.Url = Valor(objeto, u"url"_s).toString();
        return versao;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

bool VerificaVersaoPrograma()
{
    try {
        TArquivoInfo info(QCoreApplication::applicationFilePath());
        // The service knows the program by the internal name in its executable. A failed query
        // hands over an empty result, and an exception counts as no update.
        info.SetPrograma(ConsultaVersao(info.InternalName()));
        return info.PossuiAtualizacao();
    } catch (...) {
        return false;
    }
}

QString NomeAtualizadorMovido(const QString &caminho, const QString &produto, int versao)
{
    // For x.exe with version 19 the name is x.exe_, the product and _19; if that exists, _1 to
    // _999 are appended in turn. When all are taken the result is empty and the caller moves
    // nothing.
    const QString base = caminho + u"_"_s + produto + u"_"_s + QString::number(versao);
    if (!QFileInfo::exists(base))
        return base;
    for (int n = 1; n <= 999; ++n) {
        const QString candidato = base + u"_"_s + QString::number(n);
        if (!QFileInfo::exists(candidato))
            return candidato;
    }
    return {};
}

void IniciaAtualizador()
{
    try {
        const QList<QString> achados = Atualizadores();
        // With no updater, or with several, there is no single file to start. A fresh one is
        // fetched instead, and the empty address makes BaixaAtualizador ask the service for it.
        if (achados.size() != 1) {
            if (!g_baixouNestaExecucao)
                BaixaAtualizador(QString());
            return;
        }
        TArquivoInfo info(achados.first());
        const bool antigo = info.Versao() < kVersaoMinimaAtualizador;
        info.SetPrograma(ConsultaVersao(info.ProductName()));
        // Version 19 is below the minimum and is replaced once even without a newer one reported;
        // version 20 is replaced only when PossuiAtualizacao says so.
        const bool substituir = info.PossuiAtualizacao() || (antigo && !g_atualizadorForcado);
        // One download per run: a package older than the service says cannot loop.
        if (substituir && !g_baixouNestaExecucao) {
            g_atualizadorForcado = true;
            const QString url = info.Programa() ? info.Programa()->Url.trimmed() : QString();
            // True means that a download has begun, and InstalaAtualizadorBaixado takes over when
            // it ends. If none could begin, the installed updater is started below.
            if (BaixaAtualizador(url))
                return;
        }
        IniciaProcessoSeparado(achados.first(), {}, PastaBase());
    } catch (...) {
    }
}

TCDownload *DownloadAtualizador()
{
    return g_download;
}

QString StatusAtualizador()
{
    return g_status;
}

void ReiniciaAtualizador()
{
    g_atualizadorForcado = false;
    g_baixouNestaExecucao = false;
    g_status = u"..."_s;
    // Deleting the objects also clears both QPointers, so the next download creates them anew with
    // their handlers.
    delete g_download;
    delete g_janelaStatus;
}

// Returns true only if a download was begun by this call. An empty address is looked up at the
// service, and a download already running is left alone.
bool BaixaAtualizador(const QString &url)
{
    if (!g_janelaStatus)
        g_janelaStatus = new TFStatusAtualizacaoAPI;
    // The object and its handlers are set up once and reused by later calls. The handlers capture
    // nothing and go through the globals, because the window may be gone when an event arrives.
    if (!g_download) {
        g_download = new TCDownload(qApp);
        g_download->ArquivoCA = LeConfigServico().arquivoCA;
        g_download->OnIniciaDownload = [](const QString &, qint64 tamanhoTotal) {
            if (g_janelaStatus)
                g_janelaStatus->DefineBarra(0, tamanhoTotal);
        };
        g_download->OnRecebeDados = [](const QString &, int velocidade, qint64 progresso) {
            if (!g_janelaStatus)
                return;
            // The -1 keeps the size set when the download started, so only the position moves.
            g_janelaStatus->DefineBarra(progresso, -1);
            DefineStatus(u"Velocidade: %1 KB/s"_s.arg(velocidade));
        };
        g_download->OnTerminarDownload = [](bool cancelado, bool sucesso, const QString &arquivo) {
            if (!cancelado && sucesso && !arquivo.isEmpty())
                InstalaAtualizadorBaixado(arquivo);
            else {
                DefineStatus(u"Falha ao baixar a atualização."_s);
                // The status line has no room for the file and the disk's reason.
                if (g_download && !g_download->Erro().isEmpty())
                    GravaLogErro(u"BaixaAtualizador"_s, g_download->Erro(), true, false);
            }
        };
    }
    QString endereco = url;
    if (endereco.trimmed().isEmpty()) {
        const auto versao = ConsultaVersao(kAtualizador);
        if (!versao)
            return false;
        endereco = versao->Url;
    }
    if (endereco.trimmed().isEmpty() || g_download->Baixando())
        return false;
    // Set before the download starts, because its end leads back to IniciaAtualizador, which must
    // already see the flag.
    g_baixouNestaExecucao = true;
    g_download->Baixar(endereco.trimmed());
    return true;
}

void InstalaAtualizadorBaixado(const QString &arquivo)
{
    // The old file is moved before extraction, so the package can write the same name while the
    // old copy remains available to be put back.
    const Movido movido = MoveAtualizadorAtual();
    if (!arquivo.isEmpty()) {
        if (!Extrai(arquivo)) {
            if (!movido.novo.isEmpty()) {
                // A half-written new updater does not keep the old one from its name.
                QFile::remove(movido.original);
                QFile::rename(movido.novo, movido.original);
            }
            DefineStatus(u"Falha ao instalar a atualização."_s);
            return;
        }
        // The old copy goes before IniciaAtualizador searches the folder again, since that needs
        // exactly one updater to start it.
        if (!movido.novo.isEmpty())
            QFile::remove(movido.novo);
        // ZIP entries carry no execute bit here; the updater must run.
        for (const QString &caminho : Atualizadores())
            QFile::setPermissions(caminho, QFile::permissions(caminho) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    }
    // After a download the flag is set, so this pass starts the new updater instead of fetching
    // another.
    IniciaAtualizador();
}
