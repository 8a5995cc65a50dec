/*
 * Fetches the remote-support tool when it is absent and starts it from the base folder. The
 * settings are read once per start and passed along, so the download and the launch use the same
 * file name. Errors stay inside: a failed download is dropped first, and the file check after it
 * decides whether there is anything to start.
 */
#include "uSuporteRemoto.h"

#include "dbDMListaBancos.h"
#include "http/HttpCliente.h"
#include "ini/IniFile.h"
#include "proc/Processo.h"
#include "util/PastaBase.h"
#include "util/GravacaoArquivoApoio.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {
struct TConfigSuporte
{
    QString programa, endereco, arquivoCA;
};

TConfigSuporte LeConfigSuporte()
{
    const IniFile ini(CaminhoArquivoConfiguracao());
    const QString s = u"Suporte"_s;
    return {ini.ReadString(s, u"Programa"_s, u"Quenvix.exe"_s).trimmed(),
            ini.ReadString(s, u"Endereco"_s, u"https://www.pandrivel.com.br/uploads/fileLink/Quenvix.exe"_s).trimmed(),
            ini.ReadString(s, u"ArquivoCA"_s)};
}

void Baixa(const TConfigSuporte &c, const QString &destino)
{
    // With another kind of address nothing is written, and the caller then finds no file to start.
    if (!c.endereco.startsWith(u"https://"_s, Qt::CaseInsensitive))
        return;
    // Straight to disk, up to the download limit; kept only when whole, and runnable.
    GravaArquivoPor(destino, [&](const QString &temporario, QString &motivo) {
        SaidaArquivoDireta arquivo(temporario);
        THttpConfig config;
        config.TimeOutMs = 60000;
        config.ArquivoCA = c.arquivoCA;
        config.MaxRedirecionamentos = 10;
        config.TamanhoMaximo = LimitesEntrada::DownloadMaximo;
        config.Destino = &arquivo;
        try {
            HttpRequisicao("GET", c.endereco, {}, {{"User-Agent", "Mozilla/5.0 (compatible; Test)"}, {"Accept", "text/html, */*"}},
                           config);
        } catch (const std::exception &) {
            if (arquivo.Motivo().isEmpty())
                throw;
        }
        arquivo.close();
        motivo = arquivo.Motivo();
        return motivo.isEmpty() && arquivo.Gravados() > 0;
    }, -1, {.permissoes = 0755});
}

QString Caminho(const TConfigSuporte &c)
{
    // Only the last part of the setting counts: "pasta/x.exe" becomes x.exe in the base folder,
    // and "pasta/" falls back to the default name.
    const QString nome = QFileInfo(c.programa).fileName();
    return CaminhoBase(nome.isEmpty() ? u"Quenvix.exe"_s : nome);
}
} // namespace

QString CaminhoSuporteRemoto()
{
    return Caminho(LeConfigSuporte());
}

void IniciaSuporteRemoto()
{
    try {
        const TConfigSuporte c = LeConfigSuporte();
        const QString caminho = Caminho(c);
        FinalizaProcesso(QFileInfo(caminho).fileName());
        if (!QFileInfo::exists(caminho)) {
            try {
                Baixa(c, caminho);
            } catch (const std::exception &) {
            }
        }
        if (QFileInfo(caminho).isFile())
            IniciaProcessoSeparado(caminho, {}, PastaBase());
    } catch (...) {
    }
}
