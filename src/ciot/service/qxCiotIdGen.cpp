#include "qxCiotIdGen.h"

#include "qxCiotPaths.h"

#include "proc/Processo.h"
#include "util/TextoArquivo.h"
#include "util/FiltroTexto.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
constexpr int kLimitePadraoMs = 30000;
int g_limiteMs = kLimitePadraoMs;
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

// Refused: anything but a regular file, and a file others could replace with their own code:
// one (or in a folder) of another user, or that the group or others may write.
QString MotivoRecusa(const QString &programa)
{
    const QFileInfo info(programa);
    if (!info.isFile())
        return u"%1 não é um arquivo comum."_s.arg(programa);
    const auto alheio = [](const QFileInfo &i) { return i.ownerId() != getuid() && i.ownerId() != 0; };
    const auto gravavel = [](const QFileInfo &i) {
        return (i.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther)) != 0;
    };
    if (alheio(info))
        return u"%1 pertence a outro usuário."_s.arg(programa);
    if (gravavel(info))
        return u"%1 pode ser alterado por outros usuários (permissão de escrita para o grupo ou outros)."_s.arg(
            programa);
    const QFileInfo pasta(info.absolutePath());
    if (alheio(pasta))
        return u"A pasta %1 pertence a outro usuário."_s.arg(pasta.absoluteFilePath());
    if (gravavel(pasta))
        return u"A pasta %1 pode ser alterada por outros usuários (permissão de escrita para o grupo ou outros)."_s.arg(
            pasta.absoluteFilePath());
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
    // The libraries the bridge loads are code it runs: held to the same test as the bridge.
    QStringList bibliotecas{s.PastaBase + (producao ? u"/prod"_s : u"/hml"_s) + u"/GeradorCIOTShared.dll"_s};
    for (const QString &nome : DependenciasGeradorCiot())
        bibliotecas << s.PastaBase + u"/deps/"_s + nome;
    for (const QString &biblioteca : std::as_const(bibliotecas)) {
        if (const QString recusa = MotivoRecusa(biblioteca); !recusa.isEmpty()) {
            Erro = u"Não foi possível executar o bridge: "_s + recusa;
            return false;
        }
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
