#include "ChaveAcessoTeste.h"
#include "CiotRotasOperacao.h"
#include "ConexaoTeste.h"
#include "EscritaCortada.h"
#include "OutroUsuario.h"
#include "TestSupport.h"

#include "db/Query.h"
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
    struct stat st {};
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

// The folder and everything tests leave beside it, removed as root removes what another user made.
void LimpaGuardadas()
{
    for (const QString &nome : QDir(PastaBaseTeste()).entryList({u"CIOT_PENDENTE*"_s, u"guardada-*"_s},
                                                               QDir::AllEntries | QDir::System | QDir::Hidden)) {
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
    static QString TextoIlegivel(TRotaOperacao rota, const QString &caminho, const QString &motivo,
                                 bool pasta = false)
    {
        const bool agencia = rota == TRotaOperacao::Agencia;
        return u"Uma resposta de CIOT guardada nesta estação para o contratante 33444555000166 não pôde ser lida: "
               u"\"%1\" %2. Ela pode ser de um CIOT em vigor %3 que nenhum registro tem; por isso nenhuma operação "
               u"foi declarada. Consulte %4 pelas operações desse contratante (um CIOT em vigor lá é registrado em "
               u"\"Informar CIOT externo\") e, depois, %5."_s.arg(
                   caminho, motivo, agencia ? u"na ANTT"_s : u"no provedor"_s, agencia ? u"a ANTT"_s : u"o provedor"_s,
                   pasta ? u"mova a pasta \"%1\" para fora de \"%2\", mantendo o que ela guarda"_s.arg(
                               caminho, PastaGuardadas())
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
               u"usuários. "_s
                   .arg(PastaGuardadas(), motivo,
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
    Cortado,               // cut to half its size
    OutroNumero,           // its CIOT number changed, still the user's
    TrocadoPorOutroUsuario, // replaced by another user's copy with another number
    Plantado,              // another user's file in the kept format under the key, no answer kept
    Link,                  // a link to the kept file, moved elsewhere
    Fifo,                  // a named pipe in its place
    PastaNoNome,           // another user's folder in its place
    PastaDeOutroUsuario,   // the folder made by another user, open to all, the answer copied there
    PastaLink,             // the folder a link to the user's folder
};

struct TCasoIlegivel
{
    TRotaOperacao rota;
    TEstrago estrago;
    std::string nome;
};

class CiotRespostaGuardadaIlegivel : public BancoCiotGuardada,
                                    public ::testing::WithParamInterface<TCasoIlegivel>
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
        const QJsonObject conteudo = QJsonDocument::fromJson(bytes).object();
        const TChaveRespostaGuardadaCiot chave{conteudo.value(u"banco"_s).toString(),
                                               conteudo.value(u"empresa"_s).toString(),
                                               u"MDFe"_s,
                                               m_mdfe.codmdfe,
                                               kContratante,
                                               {}};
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
    VaziaDoUmask,        // empty, 0775, before the generation whose answer is kept in it
    ComRespostaDoUmask,  // 0775 with the answer kept in it
    AbertaComPlantado,   // 0777 with another user's file under the key's name
};

struct TCasoPastaAberta
{
    TRotaOperacao rota;
    TPastaAberta pasta;
    const char *nome;
};

class CiotRespostaGuardadaPastaAberta : public BancoCiotGuardada,
                                        public ::testing::WithParamInterface<TCasoPastaAberta>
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
    ASSERT_TRUE(GuardarRespostaCiot({conteudo.value(u"banco"_s).toString(), conteudo.value(u"empresa"_s).toString(),
                                     u"MDFe"_s, m_mdfe.codmdfe, kContratante, {}},
                                    linha, {}, erro))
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

INSTANTIATE_TEST_SUITE_P(
    Casos, CiotRespostaGuardadaPastaAberta,
    ::testing::Values(TCasoPastaAberta{TRotaOperacao::EFrete, TPastaAberta::VaziaDoUmask, "efrete_vazia_do_umask"},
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

TEST_F(CiotRespostaGuardadaChave, DeOutroBancoNaoETomada)
{
    // Another database holding the same company, manifest and configuration.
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
    // Its own operations: the peer refuses an identifier it already holds.
    TDM1::GetConn()->ExecSQL(u"SELECT setval(pg_get_serial_sequence('ciot', 'codciot'), 100)"_s);
    TCiotResultado r;
    EXPECT_TRUE(TqxCiot(0).Gerar(DadosOperacao(), r)) << r.Mensagem.toStdString();
    EXPECT_NE(r.Numero, g.numero);
    NaoTomada(g, antes, [&](const QString &sql) {
        Query q(TDM1::GetConn());
        q.SetSQL(sql);
        q.Open();
        return q.FieldAt(0).AsString();
    });
    m_dm.DBPostgres.Disconnect();
    m_dm.DBPostgres.SetDatabase(Banco().Nome());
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

// What happens to the company register after an answer was kept.
struct TCasoEmpresa
{
    const char *nome;
    QString cnpj;       // the register's CNPJ then
    bool chaveDeAcesso; // the manifest has an access key, of the company as it was
    bool anterior;      // the answer was kept by the earlier version (its file named after the company)
};

void PrintTo(const TCasoEmpresa &c, std::ostream *os)
{
    *os << c.nome;
}

class CiotRespostaGuardadaEmpresa : public CiotRespostaGuardadaChave, public ::testing::WithParamInterface<TCasoEmpresa>
{ };

// A kept answer is the manifest's: a manifest with an access key is its issuer's whatever the
// register holds now, and the answer is taken. Without one, an answer kept for the company as the
// register held it then stops the generation, naming the file, both companies and what to do;
// nothing is declared and the file stays; the register back as it was, the answer is taken. Kept
// by the earlier version (named after the company), the same. Before, the answer was neither
// taken nor named again, and a second operation was declared beside it.
TEST_P(CiotRespostaGuardadaEmpresa, TomadaOuNomeadaSemSegundaDeclaracao)
{
    const TCasoEmpresa &c = GetParam();
    if (c.chaveDeAcesso)
        Executa(u"UPDATE xmlmdfe SET idmdfe = '%1' WHERE codmdfe = %2"_s
                    .arg(ChaveComDigito(u"3524031122233300018158001000000001100045678"_s))
                    .arg(m_mdfe.codmdfe));
    TGuardada g = GuardaResposta(kEFrete);
    ASSERT_FALSE(HasFailure());
    if (c.anterior) {
        // The earlier version's name: the company as the register held it, then the answer's own.
        const QString nome = QFileInfo(g.arquivo).fileName();
        const QString anterior = PastaGuardadas() + u'/'
            + Resumo({Banco().Nome(), u"11222333000181"_s, u"MDFe"_s, QString::number(m_mdfe.codmdfe), kContratante})
            + nome.mid(nome.indexOf(u'-'));
        ASSERT_TRUE(QFile::rename(g.arquivo, anterior));
        g.arquivo = anterior;
    }
    const QString antes = Retrato(g.arquivo);
    const auto tomada = [&] {
        TCiotResultado r;
        TqxCiot(0).Gerar(DadosOperacao(), r);
        EXPECT_EQ(r.Numero, g.numero) << r.Mensagem.toStdString();
        EXPECT_EQ(Guardadas(), QStringList());
        EXPECT_EQ(Valor(u"SELECT status || '|' || numero_ciot FROM ciot"_s), u"Gerado|"_s + g.numero);
    };
    Executa(u"UPDATE emitente SET cnpjcpf = '%1'"_s.arg(c.cnpj));
    if (c.chaveDeAcesso || c.cnpj == u"11222333000181"_s) {
        tomada();
    } else {
        TCiotResultado r;
        EXPECT_FALSE(TqxCiot(0).Gerar(DadosOperacao(), r));
        EXPECT_EQ(
            r.Mensagem,
            u"Uma resposta de CIOT guardada nesta estação para o contratante 33444555000166 deste documento foi "
            u"guardada para a empresa de CNPJ/CPF 11222333000181, e este documento é da empresa de CNPJ/CPF %1: "
            u"\"%2\". Ela pode ser de um CIOT em vigor no provedor que nenhum registro tem; por isso nenhuma operação "
            u"foi declarada. Se o cadastro da empresa tinha o CNPJ/CPF 11222333000181 quando essa resposta foi "
            u"guardada, volte-o ao cadastro e gere de novo: a resposta é gravada e conferida com o provedor antes de "
            u"qualquer declaração; depois, corrija o cadastro outra vez. Se não, consulte o provedor pelas operações "
            u"desse contratante (um CIOT em vigor lá é registrado em \"Informar CIOT externo\") e, depois, remova "
            u"\"%2\"."_s.arg(c.cnpj, g.arquivo));
        EXPECT_EQ(Retrato(g.arquivo), antes);
        EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot"_s), u"0"_s);
        // Back as it was.
        Executa(u"UPDATE emitente SET cnpjcpf = '11.222.333/0001-81'"_s);
        tomada();
    }
    EXPECT_EQ(Pedidos(kEFrete, DeclaracaoNoPar(kEFrete)), 1);
    EXPECT_EQ(NumerosNoPar(kEFrete), QStringList{g.numero});
}

INSTANTIATE_TEST_SUITE_P(
    Casos, CiotRespostaGuardadaEmpresa,
    ::testing::Values(TCasoEmpresa{"cnpj_corrigido", u"11444777000161"_s, false, false},
                      TCasoEmpresa{"outro_estabelecimento", u"11222333000262"_s, false, false},
                      TCasoEmpresa{"cnpj_corrigido_com_chave_de_acesso", u"11444777000161"_s, true, false},
                      TCasoEmpresa{"outro_estabelecimento_com_chave_de_acesso", u"11222333000262"_s, true, false},
                      TCasoEmpresa{"versao_anterior", u"11222333000181"_s, false, true},
                      TCasoEmpresa{"versao_anterior_cnpj_corrigido", u"11444777000161"_s, false, true}),
    [](const auto &info) { return std::string(info.param.nome); });

} // namespace
} // namespace resposta_guardada
