#include "ChaveAcessoTeste.h"
#include "CiotRotasOperacao.h"
#include "ConexaoTeste.h"
#include "EscritaCortada.h"
#include "OutroUsuario.h"
#include "TestSupport.h"

#include "db/Query.h"
#include "http/HttpCliente.h"
#include "service/qxCiotRespostaGuardada.h"
#include "util/Relogio.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace resposta_guardada {
namespace {

const QString kContratante = u"33444555000166"_s;
// A number no provider issued, and the external CIOT in force that keeps a new row from holding
// the provider's answer.
const QString kNumeroPlantado = u"111122223333"_s;
const QString kNumeroExterno = u"555566667777"_s;

QString PastaGuardadas()
{
    return PastaBaseTeste() + u"/CIOT_PENDENTE"_s;
}

// What stands in the folder, links, pipes and folders included.
QStringList Guardadas()
{
    return QDir(PastaGuardadas())
        .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The digest the kept files are named by.
QString Resumo(const QStringList &partes)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(partes.join(u'\n').toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
}

// What stands at a path: its kind, owner and mode, and a plain file's bytes.
QString Retrato(const QString &caminho)
{
    struct stat st
    { };
    if (::lstat(QFile::encodeName(caminho).constData(), &st) != 0)
        return u"(nada)"_s;
    QString r = u"%1 %2 %3"_s.arg(st.st_mode, 0, 8).arg(st.st_uid).arg(st.st_size);
    if (S_ISREG(st.st_mode)) {
        QFile f(caminho);
        if (f.open(QIODevice::ReadOnly))
            r += u' ' + QString::fromUtf8(f.readAll().toBase64());
    }
    return r;
}

// The key a kept file names, for the document cod and the contractor.
TChaveRespostaGuardadaCiot ChaveDoArquivo(const QByteArray &bytes, int cod)
{
    const QJsonObject conteudo = QJsonDocument::fromJson(bytes).object();
    TChaveRespostaGuardadaCiot chave;
    chave.Banco = conteudo.value(u"banco"_s).toString();
    chave.Empresa = conteudo.value(u"empresa"_s).toString();
    chave.TipoDocumento = u"MDFe"_s;
    chave.CodDocumento = cod;
    chave.Contratante = kContratante;
    chave.BancoId = conteudo.value(u"banco_id"_s).toString();
    chave.Servidor = conteudo.value(u"servidor"_s).toString();
    chave.Endereco = conteudo.value(u"endereco"_s).toString();
    return chave;
}

// The folder and everything tests leave beside it, removed as root removes what another user made.
void LimpaGuardadas()
{
    for (const QString &nome :
         QDir(PastaBaseTeste())
             .entryList({u"CIOT_PENDENTE*"_s, u"guardada-*"_s}, QDir::AllEntries | QDir::System | QDir::Hidden)) {
        const QString caminho = PastaBaseTeste() + u'/' + nome;
        if (QFileInfo(caminho).isSymLink() || !QFileInfo(caminho).isDir())
            QFile::remove(caminho);
        else
            QDir(caminho).removeRecursively();
    }
}

// The routes with the answer of a generation kept on this workstation.
class BancoCiotGuardada : public BancoCiotRotasOperacao
{
protected:
    void SetUp() override
    {
        BancoCiotRotasOperacao::SetUp();
        LimpaGuardadas();
    }
    void TearDown() override
    {
        LimpaGuardadas();
        BancoCiotRotasOperacao::TearDown();
    }

    // The identifiers and numbers of the operations the peer holds, in order of identifier.
    QStringList NumerosNoPar(TRotaOperacao rota) const
    {
        QStringList numeros;
        if (rota == TRotaOperacao::Agencia)
            for (const auto &op : m_agencia.Operacoes())
                numeros << op.Numero;
        else if (rota == TRotaOperacao::EFrete)
            for (const auto &op : m_efrete.Operacoes())
                numeros << op.Ciot;
        else
            for (const auto &c : m_pamcard.Contratos())
                numeros << c.Ciot;
        return numeros;
    }
    QString IdentificadorNoPar(TRotaOperacao rota) const
    {
        return rota == TRotaOperacao::Agencia ? m_agencia.Operacoes().lastKey()
            : rota == TRotaOperacao::EFrete   ? m_efrete.Operacoes().lastKey()
                                              : m_pamcard.Contratos().lastKey();
    }

    struct TGuardada
    {
        QString arquivo; // its path
        QString numero;  // the CIOT the peer issued
        QString id;      // its operation identifier
    };
    // A kept answer: the peer issues the CIOT of a generation while, outside the program, its row
    // is deleted and an external CIOT in force is recorded for the contractor, so no row may take
    // it. With libera, the external CIOT is then deleted: nothing stands in the way of the kept one.
    TGuardada GuardaResposta(TRotaOperacao rota, const QString &contratante = kContratante, bool libera = true)
    {
        Par(rota).SetAoReceber([&](const TRequisicaoRecebida &pedido) {
            if (OperacaoDoPedido(pedido) != DeclaracaoNoPar(rota))
                return;
            try {
                const std::unique_ptr<Connection> outra = ConexaoDeTeste(Banco());
                outra->ExecSQL(u"DELETE FROM ciot"_s);
                outra->ExecSQL(u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, status, numero_ciot,"
                               u" cnpjcpf_responsavel, cnpjcpf_contratante) VALUES ('MDFe', %1, 'Externo', 'Gerado',"
                               u" '%2', '%3', '%3')"_s.arg(m_mdfe.codmdfe)
                                   .arg(kNumeroExterno, contratante));
            } catch (const std::exception &e) {
                ADD_FAILURE() << e.what();
            }
        });
        TCiotResultado r;
        EXPECT_FALSE(TqxCiot(0).Gerar(DadosOperacao(contratante), r));
        Par(rota).SetAoReceber({});
        EXPECT_TRUE(r.Mensagem.contains(u"A resposta foi guardada nesta estação"_s)) << r.Mensagem.toStdString();
        if (libera)
            Executa(u"DELETE FROM ciot WHERE rota_usada = 'Externo'"_s);
        const QStringList guardadas = Guardadas();
        EXPECT_EQ(guardadas.size(), 1) << guardadas.join(u' ').toStdString();
        // A secret of the user's: the folder 0700, the file 0600.
        EXPECT_EQ(RetratoDoCaminho(PastaGuardadas()).modo, 0700);
        EXPECT_EQ(RetratoDoCaminho(PastaGuardadas() + u'/' + guardadas.value(0)).modo, 0600);
        return {PastaGuardadas() + u'/' + guardadas.value(0), NumerosNoPar(rota).value(0), IdentificadorNoPar(rota)};
    }
    // What the clerk reads when something under the key's name cannot be taken; what to do with
    // it once the provider was asked: remove the file, or move the folder out, keeping what it holds.
    static QString TextoIlegivel(TRotaOperacao rota, const QString &caminho, const QString &motivo, bool pasta = false)
    {
        const bool agencia = rota == TRotaOperacao::Agencia;
        return u"Uma resposta de CIOT guardada nesta estação para o contratante 33444555000166 não pôde ser lida: "
               u"\"%1\" %2. Ela pode ser de um CIOT em vigor %3 que nenhum registro tem; por isso nenhuma operação "
               u"foi declarada. Consulte %4 pelas operações desse contratante (um CIOT em vigor lá é registrado em "
               u"\"Informar CIOT externo\") e, depois, %5."_s.arg(
                   caminho, motivo, agencia ? u"na ANTT"_s : u"no provedor"_s, agencia ? u"a ANTT"_s : u"o provedor"_s,
                   pasta ? u"mova a pasta \"%1\" para fora de \"%2\", mantendo o que ela guarda"_s.arg(caminho,
                                                                                                       PastaGuardadas())
                         : u"remova \"%1\""_s.arg(caminho));
    }
    // What the clerk reads when the folder of the kept answers itself cannot be taken: never to
    // remove it, what makes it this workstation's own, and that its answers (where a link leads:
    // ondeEstao) must be kept.
    static QString TextoPasta(TRotaOperacao rota, const QString &motivo, const QString &ondeEstao = {})
    {
        const struct passwd *pw = ::getpwuid(::geteuid());
        return u"A pasta em que esta estação guarda as respostas de CIOT não pôde ser usada: \"%1\" %2. Por isso "
               u"nenhuma resposta guardada nela foi lida e nenhuma operação foi declarada para o contratante "
               u"33444555000166: a pasta pode guardar a resposta de um CIOT em vigor %3 que nenhum registro tem. Ela "
               u"volta a ser desta estação quando for uma pasta, não um link, do usuário \"%4\", o que usa o "
               u"programa aqui; quem administra este computador pode acertá-la, e o programa a fecha então aos outros "
               u"usuários. "_s.arg(PastaGuardadas(), motivo,
                                   rota == TRotaOperacao::Agencia ? u"na ANTT"_s : u"no provedor"_s,
                                   QString::fromLocal8Bit(pw ? pw->pw_name : "?"))
            + (ondeEstao.isEmpty()
                   ? u"As respostas guardadas nela devem ser mantidas."_s
                   : u"As respostas guardadas na pasta a que o link leva, \"%1\", devem ser mantidas."_s.arg(
                       ondeEstao));
    }
    // A kept answer whose CIOT a generation records: the row holds the peer's number in force, the
    // file is gone, and the peer received no second declaration.
    void Gravada(TRotaOperacao rota, const TGuardada &g)
    {
        TCiotResultado r;
        TqxCiot(0).Gerar(DadosOperacao(), r);
        EXPECT_EQ(r.Numero, g.numero) << r.Mensagem.toStdString();
        EXPECT_EQ(Valor(u"SELECT status || '|' || numero_ciot FROM ciot"_s), u"Gerado|"_s + g.numero);
        EXPECT_EQ(Guardadas(), QStringList());
        EXPECT_EQ(NumerosNoPar(rota), QStringList{g.numero});
        EXPECT_EQ(Pedidos(rota, DeclaracaoNoPar(rota)), 1);
    }
};

// What became of the kept answer, or what stands under its name instead.
enum class TEstrago {
    Cortado,                // cut to half its size
    OutroNumero,            // its CIOT number changed, still the user's
    TrocadoPorOutroUsuario, // replaced by another user's copy with another number
    Plantado,               // another user's file in the kept format under the key, no answer kept
    Link,                   // a link to the kept file, moved elsewhere
    Fifo,                   // a named pipe in its place
    PastaNoNome,            // another user's folder in its place
    PastaDeOutroUsuario,    // the folder made by another user, open to all, the answer copied there
    PastaLink,              // the folder a link to the user's folder
};

struct TCasoIlegivel
{
    TRotaOperacao rota;
    TEstrago estrago;
    std::string nome;
};

class CiotRespostaGuardadaIlegivel : public BancoCiotGuardada, public ::testing::WithParamInterface<TCasoIlegivel>
{ };

// Anything under the key's name that cannot be taken as this workstation's kept answer stops the
// generation: nothing is declared, the peer receives nothing, nothing is written, and the clerk
// reads what could not be read, why, and what to do; the file stays as it was. Before, a cut or
// unparseable file was skipped (a second operation declared beside the kept one) and another
// user's file was taken as the provider's answer. The folder itself, a link or another user's, has
// its own text, and no text says to remove a folder (before: "remova" the folder of every answer).
TEST_P(CiotRespostaGuardadaIlegivel, NadaEDeclaradoEOArquivoFica)
{
    const TCasoIlegivel &c = GetParam();
    const bool outroUsuario = c.estrago == TEstrago::TrocadoPorOutroUsuario || c.estrago == TEstrago::Plantado
        || c.estrago == TEstrago::PastaNoNome || c.estrago == TEstrago::PastaDeOutroUsuario;
    if (outroUsuario)
        EXIGE_OUTRO_USUARIO();
    ConfiguraRotaOperacao(c.rota);
    const TGuardada g = GuardaResposta(c.rota);
    ASSERT_FALSE(HasFailure());
    QFile arquivo(g.arquivo);
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QByteArray bytes = arquivo.readAll();
    arquivo.close();
    const QString afastado = PastaBaseTeste() + u"/guardada-afastada.json"_s;
    const QString pasta = PastaGuardadas();
    QString ilegivel = g.arquivo;
    QString motivo;
    QString texto; // empty: TextoIlegivel
    switch (c.estrago) {
    case TEstrago::Cortado:
        ASSERT_TRUE(QFile::resize(g.arquivo, bytes.size() / 2));
        motivo = u"está cortado ou não tem o formato de uma resposta guardada"_s;
        break;
    case TEstrago::OutroNumero:
    case TEstrago::TrocadoPorOutroUsuario:
        ASSERT_TRUE(QFile::remove(g.arquivo));
        PlantaArquivo(g.arquivo, QByteArray(bytes).replace(g.numero.toUtf8(), kNumeroPlantado.toUtf8()));
        if (c.estrago == TEstrago::TrocadoPorOutroUsuario) {
            DeOutroUsuario(g.arquivo);
            motivo = u"pertence a outro usuário"_s;
        } else {
            motivo = u"não guarda a resposta que seu nome indica (o banco, a empresa, o documento, o contratante ou "
                     u"o CIOT são outros)"_s;
        }
        break;
    case TEstrago::Plantado: {
        // Written as the program writes one, under this workstation's key, by another user.
        const TChaveRespostaGuardadaCiot chave = ChaveDoArquivo(bytes, m_mdfe.codmdfe);
        ASSERT_TRUE(QFile::remove(g.arquivo));
        TCiot linha;
        linha.Tipo_documento = u"MDFe"_s;
        linha.Cod_documento = m_mdfe.codmdfe;
        linha.Rota_usada = c.rota == TRotaOperacao::Agencia ? u"ANTT"_s : u"IPEF"_s;
        linha.Id_operacao = u"OP-PLANTADA"_s;
        linha.Numero_ciot = kNumeroPlantado;
        linha.Status = u"Gerado"_s;
        linha.Cnpjcpf_contratante = kContratante;
        QString erro;
        ASSERT_TRUE(GuardarRespostaCiot(chave, linha, {}, erro)) << erro.toStdString();
        ASSERT_EQ(Guardadas().size(), 1);
        ilegivel = pasta + u'/' + Guardadas().first();
        DeOutroUsuario(ilegivel);
        motivo = u"pertence a outro usuário"_s;
        break;
    }
    case TEstrago::Link:
        ASSERT_TRUE(QFile::rename(g.arquivo, afastado));
        ASSERT_TRUE(QFile::link(afastado, g.arquivo));
        motivo = u"é um link simbólico"_s;
        break;
    case TEstrago::Fifo:
        ASSERT_TRUE(QFile::rename(g.arquivo, afastado));
        ASSERT_EQ(::mkfifo(QFile::encodeName(g.arquivo).constData(), 0600), 0);
        motivo = u"não é um arquivo comum"_s;
        break;
    case TEstrago::PastaNoNome:
        ASSERT_TRUE(QFile::rename(g.arquivo, afastado));
        ASSERT_TRUE(QDir().mkdir(g.arquivo));
        DeOutroUsuario(g.arquivo);
        texto = TextoIlegivel(c.rota, g.arquivo, u"não é um arquivo comum"_s, true);
        break;
    case TEstrago::PastaDeOutroUsuario:
        ASSERT_TRUE(QDir().rename(pasta, pasta + u".nossa"_s));
        ASSERT_TRUE(QDir().mkdir(pasta));
        ASSERT_EQ(::chmod(QFile::encodeName(pasta).constData(), 0777), 0);
        DeOutroUsuario(pasta);
        PlantaArquivo(g.arquivo, bytes);
        DeOutroUsuario(g.arquivo);
        ilegivel = pasta;
        texto = TextoPasta(c.rota, u"pertence a outro usuário"_s);
        break;
    case TEstrago::PastaLink:
        ASSERT_TRUE(QDir().rename(pasta, pasta + u".nossa"_s));
        ASSERT_TRUE(QFile::link(pasta + u".nossa"_s, pasta));
        ilegivel = pasta;
        texto = TextoPasta(c.rota, u"é um link simbólico"_s, pasta + u".nossa"_s);
        break;
    }
    const QString antes = Retrato(ilegivel);
    const QString dentro = Retrato(g.arquivo);
    const qsizetype pedidos = Pedidos(c.rota);

    TCiotResultado r;
    EXPECT_FALSE(TqxCiot(0).Gerar(DadosOperacao(), r));
    EXPECT_EQ(r.Mensagem, texto.isEmpty() ? TextoIlegivel(c.rota, ilegivel, motivo) : texto);
    EXPECT_EQ(Pedidos(c.rota), pedidos);
    EXPECT_EQ(NumerosNoPar(c.rota), QStringList{g.numero});
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot"_s), u"0"_s);
    EXPECT_EQ(Retrato(ilegivel), antes);
    EXPECT_EQ(Retrato(g.arquivo), dentro);
}

constexpr TRotaOperacao kEFrete = TRotaOperacao::EFrete;
constexpr TRotaOperacao kPamcard = TRotaOperacao::Pamcard;
constexpr TRotaOperacao kAgencia = TRotaOperacao::Agencia;

std::vector<TCasoIlegivel> CasosIlegiveis()
{
    const std::pair<TEstrago, const char *> estragos[] = {
        {TEstrago::Cortado, "cortado"},
        {TEstrago::OutroNumero, "outro_numero"},
        {TEstrago::TrocadoPorOutroUsuario, "trocado_por_outro_usuario"},
        {TEstrago::Plantado, "plantado_por_outro_usuario"},
        {TEstrago::Link, "link"},
        {TEstrago::Fifo, "fifo"},
        {TEstrago::PastaNoNome, "pasta_de_outro_usuario_no_nome"},
        {TEstrago::PastaDeOutroUsuario, "pasta_guardadas_de_outro_usuario"},
        {TEstrago::PastaLink, "pasta_guardadas_link"},
    };
    std::vector<TCasoIlegivel> casos;
    for (const TRotaOperacao rota : {kEFrete, kPamcard, kAgencia})
        for (const auto &[estrago, nome] : estragos)
            casos.push_back({rota, estrago, std::string(NomeRotaOperacao(rota)) + '_' + nome});
    return casos;
}

INSTANTIATE_TEST_SUITE_P(Casos, CiotRespostaGuardadaIlegivel, ::testing::ValuesIn(CasosIlegiveis()),
                         [](const auto &info) { return info.param.nome; });

// The user's own folder that others may read or write, as the earlier version made it under the
// common desktop umask (0775) or as someone opened it: closed to 0700, and its files judged one by
// one. Before, every generation on the workstation stopped, the folder empty or not, and the clerk
// was told to remove it.
enum class TPastaAberta {
    VaziaDoUmask,       // empty, 0775, before the generation whose answer is kept in it
    ComRespostaDoUmask, // 0775 with the answer kept in it
    AbertaComPlantado,  // 0777 with another user's file under the key's name
};

struct TCasoPastaAberta
{
    TRotaOperacao rota;
    TPastaAberta pasta;
    const char *nome;
};

class CiotRespostaGuardadaPastaAberta : public BancoCiotGuardada, public ::testing::WithParamInterface<TCasoPastaAberta>
{ };

TEST_P(CiotRespostaGuardadaPastaAberta, FechadaEJulgadaArquivoAArquivo)
{
    const TCasoPastaAberta &c = GetParam();
    if (c.pasta == TPastaAberta::AbertaComPlantado)
        EXIGE_OUTRO_USUARIO();
    ConfiguraRotaOperacao(c.rota);
    const QByteArray pasta = QFile::encodeName(PastaGuardadas());
    if (c.pasta == TPastaAberta::VaziaDoUmask) {
        ASSERT_TRUE(QDir().mkpath(PastaGuardadas()));
        ASSERT_EQ(::chmod(pasta.constData(), 0775), 0);
    }
    // Kept in the folder, made 0700 if it was not.
    const TGuardada g = GuardaResposta(c.rota);
    ASSERT_FALSE(HasFailure());
    if (c.pasta == TPastaAberta::VaziaDoUmask)
        return Gravada(c.rota, g);
    ASSERT_EQ(::chmod(pasta.constData(), c.pasta == TPastaAberta::ComRespostaDoUmask ? 0775 : 0777), 0);
    if (c.pasta == TPastaAberta::ComRespostaDoUmask) {
        Gravada(c.rota, g);
        EXPECT_EQ(RetratoDoCaminho(PastaGuardadas()).modo, 0700);
        return;
    }
    // Another user's file in the kept format under this workstation's key, beside the user's own.
    QFile arquivo(g.arquivo);
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QJsonObject conteudo = QJsonDocument::fromJson(arquivo.readAll()).object();
    TCiot linha;
    linha.Tipo_documento = u"MDFe"_s;
    linha.Cod_documento = m_mdfe.codmdfe;
    linha.Rota_usada = c.rota == TRotaOperacao::Agencia ? u"ANTT"_s : u"IPEF"_s;
    linha.Id_operacao = u"OP-PLANTADA"_s;
    linha.Numero_ciot = kNumeroPlantado;
    linha.Status = u"Gerado"_s;
    QString erro;
    ASSERT_TRUE(GuardarRespostaCiot(ChaveDoArquivo(QJsonDocument(conteudo).toJson(), m_mdfe.codmdfe), linha, {}, erro))
        << erro.toStdString();
    QStringList plantado = Guardadas();
    plantado.removeOne(QFileInfo(g.arquivo).fileName());
    ASSERT_EQ(plantado.size(), 1);
    const QString caminho = PastaGuardadas() + u'/' + plantado.first();
    DeOutroUsuario(caminho);
    ASSERT_EQ(::chmod(pasta.constData(), 0777), 0);
    const QString antes = Retrato(caminho);
    const QString nosso = Retrato(g.arquivo);
    TCiotResultado r;
    EXPECT_FALSE(TqxCiot(0).Gerar(DadosOperacao(), r));
    EXPECT_EQ(r.Mensagem, TextoIlegivel(c.rota, caminho, u"pertence a outro usuário"_s));
    EXPECT_EQ(RetratoDoCaminho(PastaGuardadas()).modo, 0700);
    EXPECT_EQ(Retrato(caminho), antes);
    EXPECT_EQ(Retrato(g.arquivo), nosso);
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot"_s), u"0"_s);
    EXPECT_EQ(Pedidos(c.rota, DeclaracaoNoPar(c.rota)), 1);
}

INSTANTIATE_TEST_SUITE_P(Casos, CiotRespostaGuardadaPastaAberta,
                         ::testing::Values(TCasoPastaAberta{TRotaOperacao::EFrete, TPastaAberta::VaziaDoUmask,
                                                            "efrete_vazia_do_umask"},
                                           TCasoPastaAberta{TRotaOperacao::Pamcard, TPastaAberta::ComRespostaDoUmask,
                                                            "pamcard_com_resposta_do_umask"},
                                           TCasoPastaAberta{TRotaOperacao::Agencia, TPastaAberta::AbertaComPlantado,
                                                            "agencia_aberta_com_arquivo_de_outro_usuario"}),
                         [](const auto &info) { return std::string(info.param.nome); });

class CiotRespostaGuardadaRota : public BancoCiotGuardada, public ::testing::WithParamInterface<TRotaOperacao>
{ };

// A kept answer whose row the database refuses stays kept, the clerk reads the CIOT in force and
// nothing is declared; once a row may hold it, it is recorded with the moment the peer's answer
// came, not the later generation's, and only then is its file removed. Before, the database's
// text came alone and a kept CIOT recorded two days later got that later moment.
TEST_P(CiotRespostaGuardadaRota, RecusadaFicaGuardadaEGravadaLevaOMomentoDoProvedor)
{
    const TRotaOperacao rota = GetParam();
    ConfiguraRotaOperacao(rota);
    const TGuardada g = GuardaResposta(rota, kContratante, false);
    ASSERT_FALSE(HasFailure());
    const QString antes = Retrato(g.arquivo);
    const bool agencia = rota == TRotaOperacao::Agencia;
    const QString inicio =
        u"O CIOT nº %1, que %2 emitiu para a operação %3 e cuja resposta esta estação guardou, está em vigor %4 e não "
        u"pôde ser gravado: "_s.arg(g.numero, agencia ? u"a ANTT"_s : u"o provedor"_s, g.id,
                                    agencia ? u"na ANTT"_s : u"no provedor"_s);
    const QString fim = u" A resposta continua guardada nesta estação, em \"%1\", e nenhuma operação foi declarada; a "
                        u"próxima geração para o contratante 33444555000166 tenta gravá-lo de novo."_s.arg(g.arquivo);
    const auto recusada = [&](const QString &doBanco) {
        TCiotResultado r;
        EXPECT_FALSE(TqxCiot(0).Gerar(DadosOperacao(), r));
        EXPECT_TRUE(r.Mensagem.startsWith(inicio)) << r.Mensagem.toStdString();
        EXPECT_TRUE(r.Mensagem.endsWith(fim)) << r.Mensagem.toStdString();
        EXPECT_TRUE(r.Mensagem.contains(doBanco)) << r.Mensagem.toStdString();
        EXPECT_EQ(Retrato(g.arquivo), antes);
        EXPECT_EQ(Pedidos(rota, DeclaracaoNoPar(rota)), 1);
        EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot WHERE numero_ciot = '%1'"_s.arg(g.numero)), u"0"_s);
    };
    // The database's rule: the external CIOT is in force for the contractor.
    recusada(u"já tem uma operação de CIOT em vigor ou pendente para o contratante 33444555000166"_s);
    // Any other refusal of the database.
    Executa(u"DELETE FROM ciot"_s);
    Executa(u"CREATE FUNCTION recusa_guardada() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
            u" RAISE EXCEPTION 'recusado pelo teste'; END $$"_s);
    Executa(u"CREATE TRIGGER tg_recusa_guardada BEFORE INSERT ON ciot FOR EACH ROW"
            u" WHEN (NEW.numero_ciot = '%1') EXECUTE FUNCTION recusa_guardada()"_s.arg(g.numero));
    recusada(u"recusado pelo teste"_s);

    // Two days later, nothing in the way: recorded, settled with the peer, no second operation.
    Executa(u"DROP TRIGGER tg_recusa_guardada ON ciot"_s);
    DefineRelogio([] { return QDateTime(kAgora.date().addDays(2), kAgora.time(), QTimeZone("America/Sao_Paulo")); });
    TCiotResultado r;
    TqxCiot(0).Gerar(DadosOperacao(), r);
    EXPECT_EQ(r.Numero, g.numero) << r.Mensagem.toStdString();
    EXPECT_EQ(Valor(u"SELECT status || '|' || numero_ciot || '|' || to_char(data_geracao, 'YYYY-MM-DD HH24:MI:SS')"
                    u" FROM ciot"_s),
              u"Gerado|%1|%2"_s.arg(g.numero, kAgora.toString(u"yyyy-MM-dd HH:mm:ss"_s)));
    EXPECT_EQ(Guardadas(), QStringList());
    EXPECT_EQ(NumerosNoPar(rota), QStringList{g.numero});
}

INSTANTIATE_TEST_SUITE_P(Rotas, CiotRespostaGuardadaRota, ::testing::Values(kEFrete, kPamcard, kAgencia),
                         [](const auto &info) { return std::string(NomeRotaOperacao(info.param)); });

// An answer kept on this workstation is filed between the check under the lock and the declaration
// (while the login leaves; another window of the program kept it): read again right before the
// declaration, it is recorded and nothing is declared, and the next generation records its CIOT.
// Before, a second operation was declared beside it.
class CiotRespostaGuardadaNaDeclaracao : public BancoCiotGuardada
{ };

TEST_F(CiotRespostaGuardadaNaDeclaracao, LidaDeNovoAntesDaDeclaracao)
{
    ConfiguraRotaOperacao(kEFrete);
    const TGuardada g = GuardaResposta(kEFrete);
    ASSERT_FALSE(HasFailure());
    const QString fora = PastaBaseTeste() + u"/guardada-fora"_s;
    ASSERT_TRUE(QFile::rename(g.arquivo, fora));
    bool devolvida = false;
    const TCondicaoDoEnvio antes([&](const QString &) {
        if (!devolvida)
            devolvida = QFile::rename(fora, g.arquivo);
    });
    TCiotResultado r;
    EXPECT_FALSE(TqxCiot(0).Gerar(DadosOperacao(), r));
    ASSERT_TRUE(devolvida);
    EXPECT_TRUE(r.Mensagem.contains(u"CIOT nº %1"_s.arg(g.numero))) << r.Mensagem.toStdString();
    EXPECT_EQ(Pedidos(kEFrete, DeclaracaoNoPar(kEFrete)), 1);
    EXPECT_EQ(Valor(u"SELECT numero_ciot FROM ciot"_s), g.numero);
    Gravada(kEFrete, g);
}

// A kept answer is this database's, this company's and this contractor's: another's is neither
// taken nor removed, and the generation goes on as if there were none.
class CiotRespostaGuardadaChave : public BancoCiotGuardada
{
protected:
    void SetUp() override
    {
        BancoCiotGuardada::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ConfiguraRotaOperacao(kEFrete);
    }
    // The kept answer g is not taken by a generation: no row holds its number, its file stays.
    void NaoTomada(const TGuardada &g, const QString &antes, const std::function<QString(const QString &)> &valor)
    {
        EXPECT_EQ(valor(u"SELECT count(*) FROM ciot WHERE numero_ciot = '%1'"_s.arg(g.numero)), u"0"_s);
        EXPECT_EQ(Retrato(g.arquivo), antes);
    }
    // The kept answer g as the earlier versions kept it: no database identity in it, named after
    // the database's name (and, comEmpresa, the company the register held), then the answer's own.
    void ComoDaVersaoAnterior(TGuardada &g, bool comEmpresa)
    {
        QJsonObject conteudo = QJsonDocument::fromJson(LeArquivo(g.arquivo)).object();
        for (const QString &campo : {u"banco_id"_s, u"servidor"_s, u"endereco"_s})
            conteudo.remove(campo);
        QStringList partes{Banco().Nome(), u"MDFe"_s, QString::number(m_mdfe.codmdfe), kContratante};
        if (comEmpresa)
            partes.insert(1, u"11222333000181"_s);
        const QString nome = QFileInfo(g.arquivo).fileName();
        const QString anterior = PastaGuardadas() + u'/' + Resumo(partes) + nome.mid(nome.indexOf(u'-'));
        ASSERT_TRUE(QFile::remove(g.arquivo));
        PlantaArquivo(anterior, QJsonDocument(conteudo).toJson());
        ASSERT_TRUE(QFile::setPermissions(anterior, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        g.arquivo = anterior;
    }
    // A copy of the stored manifest, with its contractor, vehicles, driver and places; its key.
    int CopiaManifesto()
    {
        const auto copia = [this](const QString &tabela, const QString &de, const QString &para) {
            const QString colunas =
                Valor(u"SELECT string_agg(column_name, ', ' ORDER BY ordinal_position) FROM information_schema.columns"
                      u" WHERE table_name = '%1' AND column_name <> 'codmdfe' AND coalesce(column_default, '') NOT"
                      u" LIKE 'nextval%%'"_s.arg(tabela));
            return Valor(
                u"INSERT INTO %1 (codmdfe, %2) SELECT %3, %2 FROM %1 WHERE codmdfe = %4 RETURNING codmdfe"_s.arg(
                    tabela, colunas, para, de));
        };
        const QString colunas =
            Valor(u"SELECT string_agg(column_name, ', ' ORDER BY ordinal_position) FROM information_schema.columns"
                  u" WHERE table_name = 'mdfe' AND column_name <> 'codmdfe'"_s);
        const QString outro =
            Valor(u"INSERT INTO mdfe (%1) SELECT %1 FROM mdfe WHERE codmdfe = %2 RETURNING codmdfe"_s.arg(colunas).arg(
                m_mdfe.codmdfe));
        const QString de = QString::number(m_mdfe.codmdfe);
        for (const QString &tabela : {u"xmlmdfe"_s, u"mdfecontratante"_s, u"veiculonomdfe"_s, u"condutornomdfe"_s,
                                      u"localcarregamento"_s, u"municipiodescarregamento"_s, u"ufspercurso"_s})
            copia(tabela, de, outro);
        return outro.toInt();
    }
};

TEST_F(CiotRespostaGuardadaChave, DeOutroContratanteNaoETomada)
{
    AcrescentaContratante(kSegundoContratante);
    const TGuardada g = GuardaResposta(kEFrete);
    ASSERT_FALSE(HasFailure());
    const QString antes = Retrato(g.arquivo);
    TCiotResultado r;
    EXPECT_TRUE(TqxCiot(0).Gerar(DadosOperacao(kSegundoContratante), r)) << r.Mensagem.toStdString();
    EXPECT_NE(r.Numero, g.numero);
    NaoTomada(g, antes, [this](const QString &sql) { return Valor(sql); });
    // Its own contractor's generation takes it, and declares nothing more.
    TCiotResultado propria;
    TqxCiot(0).Gerar(DadosOperacao(), propria);
    EXPECT_EQ(propria.Numero, g.numero) << propria.Mensagem.toStdString();
    EXPECT_EQ(Guardadas(), QStringList());
    EXPECT_EQ(Pedidos(kEFrete, DeclaracaoNoPar(kEFrete)), 2);
}

// A copy of the database under another name on the same server holds its identity: it neither
// takes nor removes the answer, and stops naming both. A database of another identity (another
// company's, made by its own upgrade) goes on as if there were none.
TEST_F(CiotRespostaGuardadaChave, DeOutroBancoNaoETomada)
{
    Db().close();
    m_dm.DBPostgres.Disconnect();
    BancoTeste outro(Banco().Servidor(), Banco().Nome());
    m_dm.DBPostgres.Connect();
    const TGuardada g = GuardaResposta(kEFrete);
    ASSERT_FALSE(HasFailure());
    const QString antes = Retrato(g.arquivo);
    m_dm.DBPostgres.Disconnect();
    m_dm.DBPostgres.SetDatabase(outro.Nome());
    m_dm.DBPostgres.Connect();
    const auto valor = [&](const QString &sql) {
        Query q(TDM1::GetConn());
        q.SetSQL(sql);
        q.Open();
        return q.FieldAt(0).AsString();
    };
    TCiotResultado copia;
    EXPECT_FALSE(TqxCiot(0).Gerar(DadosOperacao(), copia));
    EXPECT_TRUE(copia.Mensagem.contains(u"guardada para o banco de dados \"%1\" do servidor"_s.arg(Banco().Nome())))
        << copia.Mensagem.toStdString();
    EXPECT_TRUE(copia.Mensagem.contains(u"e este é o banco de dados \"%1\" do servidor"_s.arg(outro.Nome())))
        << copia.Mensagem.toStdString();
    EXPECT_EQ(Pedidos(kEFrete, DeclaracaoNoPar(kEFrete)), 1);
    NaoTomada(g, antes, valor);
    // Its own operations: the peer refuses an identifier it already holds.
    TDM1::GetConn()->ExecSQL(u"UPDATE programa_mdfe.identidade_banco SET id = gen_random_uuid()::text"_s);
    TDM1::GetConn()->ExecSQL(u"SELECT setval(pg_get_serial_sequence('ciot', 'codciot'), 100)"_s);
    TCiotResultado r;
    EXPECT_TRUE(TqxCiot(0).Gerar(DadosOperacao(), r)) << r.Mensagem.toStdString();
    EXPECT_NE(r.Numero, g.numero);
    NaoTomada(g, antes, valor);
    m_dm.DBPostgres.Disconnect();
    m_dm.DBPostgres.SetDatabase(Banco().Nome());
}

// The database dropped and another made under its name on the same server, by the program's own
// upgrade: the same name and server, another identity, made at random, never from the name. It
// neither takes the answer kept for the one before nor is stopped by it (the file is named after
// the identity too), and the file stays. The upgrade run again keeps the identity.
TEST_F(CiotRespostaGuardadaChave, DeOutroBancoDoMesmoNomeNoMesmoServidorNaoETomada)
{
    // What the upgrade makes on a database of this name that has no identity yet.
    const auto novoBancoDesteNome = [this] {
        Executa(u"DROP TABLE programa_mdfe.identidade_banco"_s);
        Executa(u"DELETE FROM atualizacaobancomdfe WHERE numero >= 29"_s);
        const TResultadoAtualizacao r = AtualizaBancoDados(Db(), ScriptsAtualizacao(), true);
        EXPECT_TRUE(r.sucesso) << r.mensagem.toStdString();
        return Valor(u"SELECT id FROM programa_mdfe.identidade_banco"_s);
    };
    const QString primeiro = novoBancoDesteNome();
    const TGuardada g = GuardaResposta(kEFrete);
    ASSERT_FALSE(HasFailure());
    const QString antes = Retrato(g.arquivo);
    const QString segundo = novoBancoDesteNome();
    EXPECT_NE(segundo, primeiro);
    Executa(u"DELETE FROM atualizacaobancomdfe WHERE numero >= 29"_s);
    const TResultadoAtualizacao deNovo = AtualizaBancoDados(Db(), ScriptsAtualizacao(), true);
    EXPECT_TRUE(deNovo.sucesso) << deNovo.mensagem.toStdString();
    EXPECT_EQ(Valor(u"SELECT id FROM programa_mdfe.identidade_banco"_s), segundo);
    // Its own operations: the peer refuses an identifier it already holds.
    Executa(u"SELECT setval(pg_get_serial_sequence('ciot', 'codciot'), 100)"_s);
    TCiotResultado r;
    EXPECT_TRUE(TqxCiot(0).Gerar(DadosOperacao(), r)) << r.Mensagem.toStdString();
    EXPECT_NE(r.Numero, g.numero);
    NaoTomada(g, antes, [this](const QString &sql) { return Valor(sql); });
    EXPECT_EQ(Guardadas().size(), 1);
}

// Another manifest of the same contractor neither takes a kept answer nor is stopped by it: the
// file is named after its own manifest. Its own manifest's generation then takes it.
TEST_F(CiotRespostaGuardadaChave, DeOutroManifestoNaoParaAGeracao)
{
    const TGuardada g = GuardaResposta(kEFrete);
    ASSERT_FALSE(HasFailure());
    const QString antes = Retrato(g.arquivo);
    const int outro = CopiaManifesto();
    TCiotResultado r;
    TqxCiot(0).Gerar(DadosViagemTeste(outro, m_mdfe.codcidadeCarrega, m_mdfe.codcidadeDescarga), r);
    EXPECT_FALSE(r.Mensagem.contains(u"guardada nesta estação"_s)) << r.Mensagem.toStdString();
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot WHERE cod_documento = %1 AND id_operacao IS NOT NULL"_s.arg(outro)),
              u"1"_s);
    EXPECT_EQ(Retrato(g.arquivo), antes);
    TCiotResultado propria;
    TqxCiot(0).Gerar(DadosOperacao(), propria);
    EXPECT_EQ(propria.Numero, g.numero) << propria.Mensagem.toStdString();
    EXPECT_EQ(Guardadas(), QStringList());
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot WHERE cod_documento = %1"_s.arg(m_mdfe.codmdfe)), u"1"_s);
}

// A kept answer under the earlier versions' name that cannot be read may be another database's of
// the same name: the clerk is never told to remove it. Followed step by step, the advice ends with
// the CIOT recorded and the file kept: the provider asked, its CIOT in force recorded as external,
// the file moved out of the folder, and the next generation declares nothing. Before, the clerk
// was told to remove the file.
TEST_F(CiotRespostaGuardadaChave, DaVersaoAnteriorIlegivelNaoERemovida)
{
    TGuardada g = GuardaResposta(kEFrete);
    ASSERT_FALSE(HasFailure());
    ComoDaVersaoAnterior(g, false);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QFile::resize(g.arquivo, QFileInfo(g.arquivo).size() / 2));
    const QString antes = Retrato(g.arquivo);
    TCiotResultado r;
    EXPECT_FALSE(TqxCiot(0).Gerar(DadosOperacao(), r));
    EXPECT_EQ(r.Mensagem,
              u"Uma resposta de CIOT guardada nesta estação para o contratante 33444555000166 não pôde ser lida: "
              u"\"%1\" está cortado ou não tem o formato de uma resposta guardada. Ela pode ser de um CIOT em vigor "
              u"no provedor que nenhum registro tem; por isso nenhuma operação foi declarada. Consulte o provedor "
              u"pelas operações desse contratante (um CIOT em vigor lá é registrado em \"Informar CIOT externo\"). "
              u"O arquivo tem o nome que a versão anterior do programa dava às respostas do banco de dados \"%2\", "
              u"de qualquer servidor: ele pode ser de outro banco desse nome e não deve ser removido. Pergunte a quem "
              u"administra esta estação se ela usa outro banco de dados \"%2\"; se usa, quem usa esse banco consulta "
              u"o provedor do mesmo modo. Depois, mova \"%1\" para fora de \"%3\", mantendo-o."_s.arg(
                  g.arquivo, Banco().Nome(), PastaGuardadas()));
    EXPECT_EQ(Retrato(g.arquivo), antes);
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot"_s), u"0"_s);
    // The provider holds the CIOT in force: recorded as external; the file moved out, kept.
    Executa(u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, status, numero_ciot, cnpjcpf_responsavel,"
            u" cnpjcpf_contratante) VALUES ('MDFe', %1, 'Externo', 'Gerado', '%2', '%3', '%3')"_s.arg(m_mdfe.codmdfe)
                .arg(g.numero, kContratante));
    const QString mantida = PastaBaseTeste() + u"/guardada-mantida.json"_s;
    ASSERT_TRUE(QFile::rename(g.arquivo, mantida));
    TCiotResultado depois;
    EXPECT_FALSE(TqxCiot(0).Gerar(DadosOperacao(), depois));
    EXPECT_TRUE(depois.Mensagem.contains(g.numero)) << depois.Mensagem.toStdString();
    EXPECT_FALSE(depois.Mensagem.contains(u"guardada nesta estação"_s)) << depois.Mensagem.toStdString();
    EXPECT_EQ(Pedidos(kEFrete, DeclaracaoNoPar(kEFrete)), 1);
    EXPECT_EQ(NumerosNoPar(kEFrete), QStringList{g.numero});
    EXPECT_EQ(Retrato(mantida), antes);
}

// What happens to the company register after an answer was kept.
struct TCasoEmpresa
{
    const char *nome;
    QString cnpj;  // the register's CNPJ then
    QString chave; // the CNPJ of the manifest's access key; empty: none yet
    int anterior;  // kept by this version (0), the earlier one (1: by the database's name) or the one
                   // before it (2: by the name and the company)
};

void PrintTo(const TCasoEmpresa &c, std::ostream *os)
{
    *os << c.nome;
}

class CiotRespostaGuardadaEmpresa : public CiotRespostaGuardadaChave, public ::testing::WithParamInterface<TCasoEmpresa>
{ };

// A kept answer is the manifest's. Filed under this database, it is taken whatever the register
// holds now, the manifest with an access key or not. Kept by an earlier version, which filed it by
// the database's name only, it tells no server and is never taken on its own: naming the document's
// company (its access key's, or the register's), only the clerk can tell this database's from a
// copy's or another server's of the name; naming another company, the manifest's own, kept before
// the register was corrected, from another company's database of the same name. The generation
// stops naming the file and the database (or both companies), nothing is declared, the file stays,
// and the clerk is asked. Followed step by step, the advice ends with the answer recorded:
// confirmed, it is filed under this database and the next generation records it. Before, a
// same-named copy on another server took and removed it; earlier, the clerk was told to put the
// former CNPJ back in the register, or to remove a file that may be another database's.
TEST_P(CiotRespostaGuardadaEmpresa, TomadaOuConfirmadaSemSegundaDeclaracao)
{
    const TCasoEmpresa &c = GetParam();
    // The access key of the company as it was is the manifest's before the answer is kept; one of
    // the corrected company, after (the manifest sent once the register was corrected).
    const auto chaveDeAcesso = [&] {
        Executa(u"UPDATE xmlmdfe SET idmdfe = '%1' WHERE codmdfe = %2"_s
                    .arg(ChaveComDigito(u"352403"_s + c.chave + u"58001000000001100045678"_s))
                    .arg(m_mdfe.codmdfe));
    };
    if (c.chave == u"11222333000181"_s)
        chaveDeAcesso();
    TGuardada g = GuardaResposta(kEFrete);
    ASSERT_FALSE(HasFailure());
    if (!c.chave.isEmpty() && c.chave != u"11222333000181"_s)
        chaveDeAcesso();
    if (c.anterior > 0)
        ComoDaVersaoAnterior(g, c.anterior == 2);
    ASSERT_FALSE(HasFatalFailure());
    const QString antes = Retrato(g.arquivo);
    const auto tomada = [&] {
        TCiotResultado r;
        TqxCiot(0).Gerar(DadosOperacao(), r);
        EXPECT_EQ(r.Numero, g.numero) << r.Mensagem.toStdString();
        EXPECT_EQ(Guardadas(), QStringList());
        EXPECT_EQ(Valor(u"SELECT status || '|' || numero_ciot FROM ciot"_s), u"Gerado|"_s + g.numero);
    };
    Executa(u"UPDATE emitente SET cnpjcpf = '%1'"_s.arg(c.cnpj));
    const QString doDocumento = c.chave.isEmpty() ? c.cnpj : c.chave;
    const bool daEmpresa = doDocumento == u"11222333000181"_s || c.cnpj == u"11222333000181"_s;
    // Where this workstation reaches this database, as the stop names it.
    const auto desteBanco = [] {
        const TChaveRespostaGuardadaCiot b = TqxCiotBase::IdentidadeDoBanco();
        return TextoDoBancoCiot(b.Banco, b.Endereco, b.Servidor);
    };
    if (c.anterior == 0) {
        tomada();
    } else {
        TqxCiot servico(0);
        TCiotResultado r;
        EXPECT_FALSE(servico.Gerar(DadosOperacao(), r));
        if (daEmpresa)
            EXPECT_EQ(
                r.Mensagem,
                u"Uma resposta de CIOT guardada nesta estação pela versão anterior do programa para o contratante "
                u"33444555000166 deste documento foi guardada para o banco de dados \"%1\", de qualquer servidor, e "
                u"este é %2: \"%3\". A versão anterior não guardava de qual servidor o banco era: a resposta é deste "
                u"banco se esta estação usava este banco quando a guardou; se não, é de outro banco de mesmo nome (uma "
                u"cópia deste, como um backup restaurado ou um servidor de testes, ou o banco de outra empresa). Ela "
                u"pode ser de um CIOT em vigor no provedor que nenhum registro tem; por isso nenhuma operação foi "
                u"declarada, e a resposta não foi gravada nem removida. Pergunte a quem administra esta estação qual "
                u"banco de dados \"%1\" ela usava quando a resposta foi guardada: se era este, confirme-o e a "
                u"resposta é gravada e conferida com o provedor antes de qualquer declaração; se era outro, mantenha "
                u"o arquivo: ele é gravado quando quem usa aquele banco o confirmar nele."_s.arg(
                    Banco().Nome(), desteBanco(), g.arquivo));
        else
            EXPECT_EQ(
                r.Mensagem,
                u"Uma resposta de CIOT guardada nesta estação pela versão anterior do programa para o contratante "
                u"33444555000166 deste documento foi guardada para a empresa de CNPJ/CPF 11222333000181 no banco de "
                u"dados "
                u"\"%1\", e este documento é da empresa de CNPJ/CPF %2: \"%3\". A versão anterior não guardava de qual "
                u"servidor o banco era: ela é deste documento se o cadastro da empresa tinha o CNPJ/CPF 11222333000181 "
                u"quando foi guardada; se não, é de outro banco de mesmo nome, de outra empresa. Ela pode ser de um "
                u"CIOT "
                u"em vigor no provedor que nenhum registro tem; por isso nenhuma operação foi declarada, e a resposta "
                u"não "
                u"foi gravada nem removida. Se o cadastro tinha o CNPJ/CPF 11222333000181, confirme-o e a resposta é "
                u"gravada e conferida com o provedor antes de qualquer declaração. Se não, mantenha o arquivo: ele é "
                u"gravado quando quem usa o outro banco gerar o CIOT desse documento nele; pergunte a quem administra "
                u"esta estação qual é esse banco."_s.arg(Banco().Nome(), doDocumento, g.arquivo));
        EXPECT_TRUE(servico.ParouNasRespostasGuardadas());
        EXPECT_EQ(servico.RespostaGuardadaIncerta().Arquivo, g.arquivo);
        EXPECT_EQ(Retrato(g.arquivo), antes);
        EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot"_s), u"0"_s);
        // Not confirmed: the same stop, the file as it was.
        TCiotResultado deNovo;
        EXPECT_FALSE(TqxCiot(0).Gerar(DadosOperacao(), deNovo));
        EXPECT_EQ(deNovo.Mensagem, r.Mensagem);
        EXPECT_EQ(Retrato(g.arquivo), antes);
        // Confirmed: the next generation records it.
        QString erro;
        ASSERT_TRUE(AdotarRespostaGuardadaCiot(servico.RespostaGuardadaIncerta().Arquivo,
                                               servico.RespostaGuardadaIncerta().Chave, erro))
            << erro.toStdString();
        tomada();
    }
    EXPECT_EQ(Pedidos(kEFrete, DeclaracaoNoPar(kEFrete)), 1);
    EXPECT_EQ(NumerosNoPar(kEFrete), QStringList{g.numero});
}

const QString kCnpjDaGuardada = u"11222333000181"_s;
const QString kCnpjCorrigidoGuardada = u"11444777000161"_s;

INSTANTIATE_TEST_SUITE_P(
    Casos, CiotRespostaGuardadaEmpresa,
    ::testing::Values(
        TCasoEmpresa{"cnpj_corrigido", kCnpjCorrigidoGuardada, {}, 0},
        TCasoEmpresa{"outro_estabelecimento", u"11222333000262"_s, {}, 0},
        TCasoEmpresa{"cnpj_corrigido_com_chave_de_acesso", kCnpjCorrigidoGuardada, kCnpjDaGuardada, 0},
        TCasoEmpresa{"cnpj_corrigido_com_chave_de_acesso_corrigida", kCnpjCorrigidoGuardada, kCnpjCorrigidoGuardada, 0},
        TCasoEmpresa{"versao_anterior", kCnpjDaGuardada, {}, 1},
        TCasoEmpresa{"versao_antes_da_anterior", kCnpjDaGuardada, {}, 2},
        TCasoEmpresa{"versao_anterior_cnpj_corrigido", kCnpjCorrigidoGuardada, {}, 1},
        TCasoEmpresa{"versao_antes_da_anterior_cnpj_corrigido", kCnpjCorrigidoGuardada, {}, 2},
        TCasoEmpresa{"versao_anterior_cnpj_corrigido_com_chave_de_acesso", kCnpjCorrigidoGuardada, kCnpjDaGuardada, 1},
        TCasoEmpresa{"versao_anterior_cnpj_corrigido_com_chave_de_acesso_corrigida", kCnpjCorrigidoGuardada,
                     kCnpjCorrigidoGuardada, 1},
        // The manifest's access key of another CNPJ (sent before the register was put
        // back), the answer filed under the register's: this company's.
        TCasoEmpresa{"versao_anterior_cnpj_do_cadastro_com_chave_de_acesso_de_outro", kCnpjDaGuardada,
                     kCnpjCorrigidoGuardada, 1},
        TCasoEmpresa{"versao_antes_da_anterior_cnpj_do_cadastro_com_chave_de_acesso_de_outro", kCnpjDaGuardada,
                     kCnpjCorrigidoGuardada, 2}),
    [](const auto &info) { return std::string(info.param.nome); });

} // namespace
} // namespace resposta_guardada
