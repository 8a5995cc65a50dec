#include "qxCiotRespostaGuardada.h"

#include "qxCiotPaths.h"
#include "util/ArquivoProprio.h"
#include "util/GravacaoArquivoApoio.h"
#include "Json/jsonbr.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <pwd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// A file bigger than this is no answer this program kept.
constexpr qint64 kMaiorArquivo = 64LL * 1024 * 1024;

QString Resumo(const QStringList &partes)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(partes.join(u'\n').toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
}

// The start of the names of the key's files: nothing a peer sent goes into a name, nor the company,
// which a corrected register changes.
QString PrefixoDaChave(const TChaveRespostaGuardadaCiot &chave)
{
    return Resumo({chave.BancoId, chave.Servidor, chave.Banco, chave.TipoDocumento.trimmed(),
                   QString::number(chave.CodDocumento), chave.Contratante})
        + u'-';
}

// The start the earlier version gave them: the database's name alone.
QString PrefixoPorNome(const TChaveRespostaGuardadaCiot &chave)
{
    return Resumo({chave.Banco, chave.TipoDocumento.trimmed(), QString::number(chave.CodDocumento), chave.Contratante})
        + u'-';
}

// The start the version before that gave them: the company the register held then too.
QString PrefixoAnterior(const TChaveRespostaGuardadaCiot &chave, const QString &empresa)
{
    return Resumo({chave.Banco, empresa, chave.TipoDocumento.trimmed(), QString::number(chave.CodDocumento),
                   chave.Contratante})
        + u'-';
}

// The end of an answer's name: its operation's and number's.
QString FimDoNome(const TCiot &linha)
{
    return Resumo({linha.Rota_usada.trimmed().toUpper(), linha.Id_operacao.trimmed(), linha.Numero_ciot.trimmed()})
        + u".json"_s;
}

// The name an answer of the key is kept under.
QString NomeDoArquivo(const TChaveRespostaGuardadaCiot &chave, const TCiot &linha)
{
    return PrefixoDaChave(chave) + FimDoNome(linha);
}

// The companies whose answers are the key's: its own, and the other it names.
QStringList EmpresasDaChave(const TChaveRespostaGuardadaCiot &chave)
{
    QStringList empresas{chave.Empresa};
    if (!chave.OutraEmpresa.isEmpty() && chave.OutraEmpresa != chave.Empresa)
        empresas << chave.OutraEmpresa;
    return empresas;
}

// The login name of the user running the program.
QString NomeDoUsuario()
{
    const uid_t uid = ::geteuid();
    if (const struct passwd *pw = ::getpwuid(uid); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(uid);
}

// What the folder is said to be when it is not the user's own.
QString DaPasta(const QString &pasta, const QString &motivo)
{
    return u"\"%1\" %2"_s.arg(QDir::cleanPath(pasta), motivo);
}

QJsonObject ChaveEmJson(const TChaveRespostaGuardadaCiot &chave)
{
    return {{u"banco"_s, chave.Banco},
            {u"banco_id"_s, chave.BancoId},
            {u"servidor"_s, chave.Servidor},
            {u"endereco"_s, chave.Endereco},
            {u"empresa"_s, chave.Empresa},
            {u"tipo_documento"_s, chave.TipoDocumento.trimmed()},
            {u"cod_documento"_s, chave.CodDocumento},
            {u"contratante"_s, chave.Contratante}};
}

// The key a kept file's content names.
TChaveRespostaGuardadaCiot ChaveDoJson(const QJsonObject &conteudo)
{
    TChaveRespostaGuardadaCiot chave;
    chave.Banco = conteudo.value(u"banco"_s).toString();
    chave.BancoId = conteudo.value(u"banco_id"_s).toString();
    chave.Servidor = conteudo.value(u"servidor"_s).toString();
    chave.Endereco = conteudo.value(u"endereco"_s).toString();
    chave.Empresa = conteudo.value(u"empresa"_s).toString();
    chave.TipoDocumento = conteudo.value(u"tipo_documento"_s).toString();
    chave.CodDocumento = conteudo.value(u"cod_documento"_s).toInt();
    chave.Contratante = conteudo.value(u"contratante"_s).toString();
    return chave;
}

// Whether a kept file's content is an answer of the key's document and contractor.
bool DoMesmoDocumento(const QJsonObject &conteudo, const TChaveRespostaGuardadaCiot &chave)
{
    return conteudo.value(u"tipo_documento"_s) == chave.TipoDocumento.trimmed()
        && conteudo.value(u"cod_documento"_s) == chave.CodDocumento
        && conteudo.value(u"contratante"_s) == chave.Contratante;
}

// Whether a kept file's content was kept by the earlier versions, which named no database identity.
bool DaVersaoAnterior(const QJsonObject &conteudo)
{
    return !conteudo.contains(u"banco_id"_s);
}

// Whether a kept file's content is an answer of the key's database, document and contractor,
// whatever company it names: this version's, of the very database; the earlier versions', of
// the database's name.
bool DoDocumentoDaChave(const QJsonObject &conteudo, const TChaveRespostaGuardadaCiot &chave)
{
    if (!DoMesmoDocumento(conteudo, chave) || conteudo.value(u"banco"_s) != chave.Banco)
        return false;
    if (DaVersaoAnterior(conteudo))
        return true;
    return conteudo.value(u"banco_id"_s) == chave.BancoId && conteudo.value(u"servidor"_s) == chave.Servidor;
}

// A whole answer read from bytes: its content and row; false when cut or not in the kept format.
bool LeResposta(const QByteArray &bytes, QJsonObject &conteudo, TCiot &linha)
{
    QJsonParseError erro{};
    conteudo = QJsonDocument::fromJson(bytes, &erro).object();
    const QJsonObject objeto = conteudo.value(u"linha"_s).toObject();
    if (erro.error != QJsonParseError::NoError || objeto.isEmpty())
        return false;
    try {
        linha.Parse(QString::fromUtf8(QJsonDocument(objeto).toJson(QJsonDocument::Compact)));
    } catch (const std::exception &) {
        return false;
    }
    return !linha.Numero_ciot.trimmed().isEmpty();
}

// The company a file outside the key's names holds an answer of the key's document for: a whole
// answer of the key's database, document and contractor that the earlier version kept under
// another company's name. Empty for anything else, which is no answer of the key.
QString EmpresaDeOutraResposta(const QString &caminho, const QString &nome, const TChaveRespostaGuardadaCiot &chave)
{
    const LeituraPropria leitura = LeArquivoProprio(caminho, kMaiorArquivo);
    if (leitura.estado != LeituraPropria::Estado::Lido)
        return {};
    QJsonObject conteudo;
    TCiot linha;
    if (!LeResposta(leitura.bytes, conteudo, linha) || !DoDocumentoDaChave(conteudo, chave))
        return {};
    if (!DaVersaoAnterior(conteudo))
        return {};
    const QString empresa = conteudo.value(u"empresa"_s).toString();
    return nome == PrefixoAnterior(chave, empresa) + FimDoNome(linha) ? empresa : QString();
}

// Where a file outside the key's names holds an answer of the key's document and contractor for,
// when this version kept it for a database of the key's identity on another server or under
// another name: this database before a move, or the database this one is a copy of. Empty for
// anything else, which is no answer of the key.
QString LugarDeOutraResposta(const QString &caminho, const QString &nome, const TChaveRespostaGuardadaCiot &chave)
{
    const LeituraPropria leitura = LeArquivoProprio(caminho, kMaiorArquivo);
    if (leitura.estado != LeituraPropria::Estado::Lido)
        return {};
    QJsonObject conteudo;
    TCiot linha;
    if (!LeResposta(leitura.bytes, conteudo, linha) || DaVersaoAnterior(conteudo) || !DoMesmoDocumento(conteudo, chave)
        || conteudo.value(u"banco_id"_s) != chave.BancoId || chave.BancoId.isEmpty())
        return {};
    const TChaveRespostaGuardadaCiot doArquivo = ChaveDoJson(conteudo);
    if (nome != PrefixoDaChave(doArquivo) + FimDoNome(linha))
        return {};
    return TextoDoBancoCiot(doArquivo.Banco, doArquivo.Endereco, doArquivo.Servidor);
}

QJsonObject TrechoEmJson(const TCiotOrigemDestinoItem &t)
{
    return {{u"codcidade_origem"_s, t.CodCidadeOrigem},
            {u"codmun_origem"_s, t.CodMunOrigem},
            {u"cep_origem"_s, t.CepOrigem},
            {u"lat_origem"_s, t.LatOrigem},
            {u"lon_origem"_s, t.LonOrigem},
            {u"codcidade_destino"_s, t.CodCidadeDestino},
            {u"codmun_destino"_s, t.CodMunDestino},
            {u"cep_destino"_s, t.CepDestino},
            {u"lat_destino"_s, t.LatDestino},
            {u"lon_destino"_s, t.LonDestino},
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

QString TextoDoBancoCiot(const QString &banco, const QString &endereco, const QString &servidor)
{
    return u"o banco de dados \"%1\" do servidor %2 (identificador %3)"_s.arg(
        banco, endereco.isEmpty() ? u"(endereço não guardado)"_s : endereco, servidor);
}

bool GuardarRespostaCiot(const TChaveRespostaGuardadaCiot &chave, const TCiot &linha,
                         const QList<TCiotOrigemDestinoItem> &trechos, QString &erro)
{
    const QString pasta = PastaCiotPendente();
    const QString caminho = pasta + NomeDoArquivo(chave, linha);
    if (chave.BancoId.isEmpty() || chave.Servidor.isEmpty()) {
        // Filed under no database, any database of the name would take it.
        erro = MensagemArquivoNaoGravado(caminho, u"a identificação do banco de dados não pôde ser lida"_s);
        return false;
    }
    QJsonObject conteudo = ChaveEmJson(chave);
    conteudo.insert(u"linha"_s,
                    QJsonDocument::fromJson(TJsonBr::Instancia().ObjectToJson(&linha, false, true).toUtf8()).object());
    QJsonArray lista;
    for (const TCiotOrigemDestinoItem &t : trechos)
        lista.append(TrechoEmJson(t));
    conteudo.insert(u"trechos"_s, lista);
    if (const QString motivo = PastaPropria(pasta); !motivo.isEmpty()) {
        erro = MensagemArquivoNaoGravado(caminho, DaPasta(pasta, motivo));
        return false;
    }
    OpcoesGravacao opcoes = OpcoesSoDoDono();
    opcoes.substituiNaoComum = true;
    return GravaArquivo(caminho, QJsonDocument(conteudo).toJson(), erro, opcoes);
}

TRespostasGuardadasCiot RespostasGuardadasCiot(const TChaveRespostaGuardadaCiot &chave)
{
    TRespostasGuardadasCiot guardadas;
    const auto recusa = [&](const QString &caminho, const QString &motivo, TRespostasGuardadasCiot::TOQue oQue) {
        guardadas.Respostas.clear();
        guardadas.Ilegivel = caminho;
        guardadas.Motivo = u"\"%1\" %2"_s.arg(caminho, motivo);
        guardadas.OQue = oQue;
        return guardadas;
    };
    const QString caminhoPasta = PastaCiotPendente();
    if (const QFileInfo pasta(QDir::cleanPath(caminhoPasta)); !pasta.exists() && !pasta.isSymLink())
        return guardadas;
    if (const QString motivo = PastaPropria(caminhoPasta); !motivo.isEmpty())
        return recusa(QDir::cleanPath(caminhoPasta), motivo, TRespostasGuardadasCiot::TOQue::PastaDasRespostas);
    const QDir pasta(caminhoPasta);
    const QStringList empresas = EmpresasDaChave(chave);
    QStringList prefixos{PrefixoDaChave(chave), PrefixoPorNome(chave)};
    for (const QString &empresa : empresas)
        prefixos << PrefixoAnterior(chave, empresa);
    const auto deOutraEmpresa = [&](const QString &caminho, const QString &empresa) {
        recusa(caminho, u"guarda a resposta de outra empresa (%1)"_s.arg(empresa),
               TRespostasGuardadasCiot::TOQue::Arquivo);
        guardadas.EmpresaDoArquivo = empresa;
        return guardadas;
    };
    // Whatever stands under the key's names: a link, a named pipe or a folder too.
    const QStringList nomes =
        pasta.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &nome : nomes) {
        const QString caminho = pasta.filePath(nome);
        if (std::none_of(prefixos.cbegin(), prefixos.cend(), [&](const QString &p) { return nome.startsWith(p); })) {
            if (const QString empresa = EmpresaDeOutraResposta(caminho, nome, chave); !empresa.isEmpty())
                return deOutraEmpresa(caminho, empresa);
            if (const QString lugar = LugarDeOutraResposta(caminho, nome, chave); !lugar.isEmpty()) {
                recusa(caminho, u"guarda a resposta de %1"_s.arg(lugar), TRespostasGuardadasCiot::TOQue::Arquivo);
                guardadas.LugarDoArquivo = lugar;
                return guardadas;
            }
            continue;
        }
        // Under a name of the earlier versions, which tell no server.
        const auto recusaNoNome = [&](const QString &motivo, TRespostasGuardadasCiot::TOQue oQue) {
            recusa(caminho, motivo, oQue);
            if (!nome.startsWith(PrefixoDaChave(chave)))
                guardadas.BancoDaVersaoAnterior = chave.Banco;
            return guardadas;
        };
        const LeituraPropria leitura = LeArquivoProprio(caminho, kMaiorArquivo);
        if (leitura.estado == LeituraPropria::Estado::Ausente)
            continue; // taken by a generation that recorded it meanwhile
        if (leitura.estado == LeituraPropria::Estado::Recusado) {
            const QFileInfo oQue(caminho);
            return recusaNoNome(leitura.motivo,
                                oQue.isDir() && !oQue.isSymLink() ? TRespostasGuardadasCiot::TOQue::PastaNoNome
                                                                  : TRespostasGuardadasCiot::TOQue::Arquivo);
        }
        QJsonObject conteudo;
        TRespostaGuardadaCiot resposta;
        if (!LeResposta(leitura.bytes, conteudo, resposta.Linha))
            return recusaNoNome(u"está cortado ou não tem o formato de uma resposta guardada"_s,
                                TRespostasGuardadasCiot::TOQue::Arquivo);
        const QString empresa = conteudo.value(u"empresa"_s).toString();
        const bool anterior = DaVersaoAnterior(conteudo);
        const bool nomeCerto = anterior ? nome == PrefixoPorNome(chave) + FimDoNome(resposta.Linha)
                || nome == PrefixoAnterior(chave, empresa) + FimDoNome(resposta.Linha)
                                        : nome == NomeDoArquivo(chave, resposta.Linha);
        if (!DoDocumentoDaChave(conteudo, chave) || !nomeCerto)
            return recusaNoNome(u"não guarda a resposta que seu nome indica (o banco, a empresa, o documento, o "
                                u"contratante ou o CIOT são outros)"_s,
                                TRespostasGuardadasCiot::TOQue::Arquivo);
        // Filed under this very database, it is the document's whatever the register held then. The
        // earlier versions' name tells no server: only the clerk can say it is this database's.
        if (anterior && !empresas.contains(empresa))
            return deOutraEmpresa(caminho, empresa);
        if (anterior) {
            recusa(caminho,
                   u"foi guardada pela versão anterior do programa, que não guardava de qual servidor o banco era"_s,
                   TRespostasGuardadasCiot::TOQue::Arquivo);
            guardadas.AnteriorDoBanco = chave.Banco;
            return guardadas;
        }
        for (const QJsonValue &t : conteudo.value(u"trechos"_s).toArray())
            resposta.Trechos.append(TrechoDoJson(t.toObject()));
        resposta.Arquivo = caminho;
        guardadas.Respostas.push_back(std::move(resposta));
    }
    return guardadas;
}

QString TextoRespostaGuardadaIlegivel(const TRespostasGuardadasCiot &guardadas, const QString &contratante,
                                      bool agencia)
{
    const QString no = agencia ? u"na ANTT"_s : u"no provedor"_s;
    if (guardadas.OQue == TRespostasGuardadasCiot::TOQue::PastaDasRespostas) {
        // The folder holds every answer kept here, of any contractor: it stays, and so does all in it.
        const QFileInfo pasta(guardadas.Ilegivel);
        const QString mantidas = pasta.isSymLink()
            ? u"As respostas guardadas na pasta a que o link leva, \"%1\", devem ser mantidas."_s.arg(
                pasta.symLinkTarget())
            : u"As respostas guardadas nela devem ser mantidas."_s;
        return u"A pasta em que esta estação guarda as respostas de CIOT não pôde ser usada: %1. Por isso nenhuma "
               u"resposta guardada nela foi lida e nenhuma operação foi declarada para o contratante %2: a pasta pode "
               u"guardar a resposta de um CIOT em vigor %3 que nenhum registro tem. Ela volta a ser desta estação "
               u"quando for uma pasta, não um link, do usuário \"%4\", o que usa o programa aqui; quem administra "
               u"este computador pode acertá-la, e o programa a fecha então aos outros usuários. %5"_s.arg(
                   guardadas.Motivo, contratante, no, NomeDoUsuario(), mantidas);
    }
    const QString quem = agencia ? u"a ANTT"_s : u"o provedor"_s;
    // Never skipped nor taken: it may be the only trace of a CIOT in force.
    const QString inicio =
        u"Uma resposta de CIOT guardada nesta estação para o contratante %1 não pôde ser lida: %2. Ela pode ser de "
        u"um CIOT em vigor %3 que nenhum registro tem; por isso nenhuma operação foi declarada. Consulte %4 pelas "
        u"operações desse contratante (um CIOT em vigor lá é registrado em \"Informar CIOT externo\")"_s.arg(
            contratante, guardadas.Motivo, no, quem);
    const QString pasta = QDir::cleanPath(PastaCiotPendente());
    if (guardadas.OQue == TRespostasGuardadasCiot::TOQue::PastaNoNome)
        return inicio
            + u" e, depois, mova a pasta \"%1\" para fora de \"%2\", mantendo o que ela guarda."_s.arg(
                guardadas.Ilegivel, pasta);
    if (!guardadas.BancoDaVersaoAnterior.isEmpty())
        // Perhaps another database's of the name: those who use it ask too, and it is kept.
        return inicio
            + u". O arquivo tem o nome que a versão anterior do programa dava às respostas do banco de dados \"%1\", "
              u"de qualquer servidor: ele pode ser de outro banco desse nome e não deve ser removido. Pergunte a quem "
              u"administra esta estação se ela usa outro banco de dados \"%1\"; se usa, quem usa esse banco consulta "
              u"%2 do mesmo modo. Depois, mova \"%3\" para fora de \"%4\", mantendo-o."_s.arg(
                  guardadas.BancoDaVersaoAnterior, quem, guardadas.Ilegivel, pasta);
    return inicio + u" e, depois, remova \"%1\"."_s.arg(guardadas.Ilegivel);
}

bool AdotarRespostaGuardadaCiot(const QString &arquivo, const TChaveRespostaGuardadaCiot &chave, QString &erro)
{
    const LeituraPropria leitura = LeArquivoProprio(arquivo, kMaiorArquivo);
    if (leitura.estado != LeituraPropria::Estado::Lido) {
        erro = u"A resposta guardada \"%1\" não pôde ser lida: %2"_s.arg(
            arquivo, leitura.estado == LeituraPropria::Estado::Ausente ? u"ela não está mais lá."_s : leitura.motivo);
        return false;
    }
    QJsonObject conteudo;
    TCiot linha;
    if (!LeResposta(leitura.bytes, conteudo, linha) || !DoMesmoDocumento(conteudo, chave)) {
        erro = u"O arquivo \"%1\" não guarda uma resposta deste documento e contratante."_s.arg(arquivo);
        return false;
    }
    QList<TCiotOrigemDestinoItem> trechos;
    for (const QJsonValue &t : conteudo.value(u"trechos"_s).toArray())
        trechos.append(TrechoDoJson(t.toObject()));
    if (!GuardarRespostaCiot(chave, linha, trechos, erro))
        return false;
    if (QFileInfo(arquivo).canonicalFilePath()
        != QFileInfo(PastaCiotPendente() + NomeDoArquivo(chave, linha)).canonicalFilePath())
        QFile::remove(arquivo);
    return true;
}

void DescartarRespostaGuardadaCiot(const TRespostaGuardadaCiot &resposta)
{
    QFile::remove(resposta.Arquivo);
}
