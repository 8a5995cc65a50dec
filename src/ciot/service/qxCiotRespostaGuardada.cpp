#include "qxCiotRespostaGuardada.h"

#include "Json/jsonbr.h"
#include "qxCiotPaths.h"
#include "util/GravacaoArquivo.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {
// A file bigger than this is no answer this program kept.
constexpr qint64 kMaiorArquivo = 64LL * 1024 * 1024;

QString Resumo(const QStringList &partes)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(partes.join(u'\n').toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
}

// The start of the names of the key's files: nothing a peer sent goes into a name.
QString PrefixoDaChave(const TChaveRespostaGuardadaCiot &chave)
{
    return Resumo({chave.Banco, chave.Empresa, chave.TipoDocumento.trimmed(), QString::number(chave.CodDocumento),
                   chave.Contratante})
        + u'-';
}

QJsonObject ChaveEmJson(const TChaveRespostaGuardadaCiot &chave)
{
    return {{u"banco"_s, chave.Banco},
            {u"empresa"_s, chave.Empresa},
            {u"tipo_documento"_s, chave.TipoDocumento.trimmed()},
            {u"cod_documento"_s, chave.CodDocumento},
            {u"contratante"_s, chave.Contratante}};
}

QJsonObject TrechoEmJson(const TCiotOrigemDestinoItem &t)
{
    return {{u"codcidade_origem"_s, t.CodCidadeOrigem}, {u"codmun_origem"_s, t.CodMunOrigem},
            {u"cep_origem"_s, t.CepOrigem},             {u"lat_origem"_s, t.LatOrigem},
            {u"lon_origem"_s, t.LonOrigem},             {u"codcidade_destino"_s, t.CodCidadeDestino},
            {u"codmun_destino"_s, t.CodMunDestino},     {u"cep_destino"_s, t.CepDestino},
            {u"lat_destino"_s, t.LatDestino},           {u"lon_destino"_s, t.LonDestino},
            {u"distancia_km"_s, t.DistanciaKm}};
}

TCiotOrigemDestinoItem TrechoDoJson(const QJsonObject &o)
{
    TCiotOrigemDestinoItem t;
    t.CodCidadeOrigem = o.value(u"codcidade_origem"_s).toInt();
    t.CodMunOrigem = o.value(u"codmun_origem"_s).toInt();
    t.CepOrigem = o.value(u"cep_origem"_s).toString();
    t.LatOrigem = o.value(u"lat_origem"_s).toDouble();
    t.LonOrigem = o.value(u"lon_origem"_s).toDouble();
    t.CodCidadeDestino = o.value(u"codcidade_destino"_s).toInt();
    t.CodMunDestino = o.value(u"codmun_destino"_s).toInt();
    t.CepDestino = o.value(u"cep_destino"_s).toString();
    t.LatDestino = o.value(u"lat_destino"_s).toDouble();
    t.LonDestino = o.value(u"lon_destino"_s).toDouble();
    t.DistanciaKm = o.value(u"distancia_km"_s).toInt();
    return t;
}
} // namespace

bool GuardarRespostaCiot(const TChaveRespostaGuardadaCiot &chave, const TCiot &linha,
                         const QList<TCiotOrigemDestinoItem> &trechos, QString &erro)
{
    const QString pasta = PastaCiotPendente();
    const QString caminho = pasta + PrefixoDaChave(chave)
        + Resumo({linha.Rota_usada.trimmed().toUpper(), linha.Id_operacao.trimmed(), linha.Numero_ciot.trimmed()})
        + u".json"_s;
    QJsonObject conteudo = ChaveEmJson(chave);
    conteudo.insert(u"linha"_s, QJsonDocument::fromJson(TJsonBr::Instancia().ObjectToJson(&linha, false, true).toUtf8())
                                     .object());
    QJsonArray lista;
    for (const TCiotOrigemDestinoItem &t : trechos)
        lista.append(TrechoEmJson(t));
    conteudo.insert(u"trechos"_s, lista);
    if (!QDir(pasta).exists()) {
        erro = MensagemArquivoNaoGravado(caminho, u"a pasta não pôde ser criada"_s);
        return false;
    }
    return GravaArquivo(caminho, QJsonDocument(conteudo).toJson(), erro);
}

std::vector<TRespostaGuardadaCiot> RespostasGuardadasCiot(const TChaveRespostaGuardadaCiot &chave)
{
    std::vector<TRespostaGuardadaCiot> respostas;
    const QDir pasta(PastaCiotPendente());
    const QJsonObject esperada = ChaveEmJson(chave);
    for (const QString &nome : ArquivosDaPasta(pasta.path(), {PrefixoDaChave(chave) + u"*.json"_s})) {
        QFile arquivo(pasta.filePath(nome));
        if (arquivo.size() > kMaiorArquivo || !arquivo.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject conteudo = QJsonDocument::fromJson(arquivo.readAll()).object();
        bool daChave = true;
        for (auto it = esperada.begin(); it != esperada.end(); ++it)
            daChave = daChave && conteudo.value(it.key()) == it.value();
        const QJsonObject linha = conteudo.value(u"linha"_s).toObject();
        if (!daChave || linha.isEmpty())
            continue;
        TRespostaGuardadaCiot resposta;
        try {
            resposta.Linha.Parse(QString::fromUtf8(QJsonDocument(linha).toJson(QJsonDocument::Compact)));
        } catch (const std::exception &) {
            continue;
        }
        if (resposta.Linha.Numero_ciot.trimmed().isEmpty())
            continue;
        for (const QJsonValue &t : conteudo.value(u"trechos"_s).toArray())
            resposta.Trechos.append(TrechoDoJson(t.toObject()));
        resposta.Arquivo = arquivo.fileName();
        respostas.push_back(std::move(resposta));
    }
    return respostas;
}

void DescartarRespostaGuardadaCiot(const TRespostaGuardadaCiot &resposta)
{
    QFile::remove(resposta.Arquivo);
}
