#include "MotorMDFeFixture.h"

#include "motor/qxMDFe.h"
#include "util/GravacaoArquivo.h"

#include "LimiteTamanhoArquivo.h"
#include "SefazMDFeFalsa.h"
#include "ServidorSoapFalso.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <cerrno>
#include <functional>
#include <mutex>
#include <optional>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

const QString kCpfCortado = u"52998224725"_s;
const QString kAutorizadoCortado = u"Autorizado o uso do MDF-e"_s;
const QString kRegistradoCortado = u"Evento registrado e vinculado a MDF-e"_s;
// The limit every write of these tests passes: the documents are larger.
constexpr rlim_t kLimiteCortado = 1024;

// Each entry of the folder, hidden ones too, with its bytes (a link: where it points).
QMap<QString, QByteArray> ConteudoDaPastaCortado(const QString &pasta)
{
    QMap<QString, QByteArray> conteudo;
    const auto entradas = QDir(pasta).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &e : entradas)
        conteudo.insert(e.fileName(), e.isSymLink() ? ("-> " + e.symLinkTarget().toUtf8()) : LeArquivo(e.filePath()));
    return conteudo;
}

// What the clerk reads when the authority answered a situation query or a reception with the
// manifest authorised and `arquivo` was not written.
QString AutorizadoSemArquivoCortado(const QString &arquivo)
{
    return u"O MDF-e está autorizado na SEFAZ (100 - Autorizado o uso do MDF-e), mas a resposta não foi gravada neste "
           "computador.\r\n"_s
        + MensagemArquivoNaoGravado(arquivo, DescricaoErroSistema(EFBIG))
        + u"\r\nNenhum arquivo ficou pela metade e o MDF-e não foi atualizado no sistema. Libere antes espaço no disco "
          "da pasta indicada acima: enquanto ela não aceitar o arquivo, repetir falha do mesmo jeito. Depois consulte "
          "o MDF-e (Consultar)."_s;
}

// The engine against the fake authority with the process's file-size limit set so that every
// document written is cut, as a full disk or a quota cuts it.
class ArquivoCortadoMotorMDFe : public MotorMDFeTeste
{
protected:
    ArquivoCortadoMotorMDFe() : MotorMDFeTeste(false) {}

    void TearDown() override
    {
        if (sefaz)
            TiraLimite();
        MotorMDFeTeste::TearDown();
    }

    QString Status() { return Coluna(u"xmlmdfe"_s, u"status"_s); }
    QString Chave() { return Coluna(u"xmlmdfe"_s, u"idmdfe"_s); }
    // Both rows of the manifest, every column.
    QString Linhas()
    {
        return Coluna(u"xmlmdfe x"_s, u"row_to_json(x)::text"_s) + u' ' + Coluna(u"mdfe m"_s, u"row_to_json(m)::text"_s);
    }
    int Eventos() const { return Pedidos(u"MDFeRecepcaoEvento"_s).size(); }

    bool Condutor(QString &msg) { return Motor()->IncluirCondutor(k.codmdfe, u"MARIA"_s, kCpfCortado, msg); }
    bool Consultar(QString &msg) { return Motor()->Consultar(k.codmdfe, QString(), msg); }
    QString ArquivoInclusao(const QString &chave) const { return ArquivoEvento(u"110114"_s, chave, 1); }
    QString ArquivoDistribuicao(const QString &chave) const { return PastaMdfe() + chave + u"-MDFeDFe.xml"_s; }

    // The inclusion's processed file no longer the authority's registration (its time of
    // registration altered): the situation answer puts the registration in its place.
    void AlteraInclusao(const QString &chave)
    {
        QByteArray bytes = LerArquivoMotor(ArquivoInclusao(chave));
        ASSERT_TRUE(bytes.contains("<dhRegEvento>2024"));
        bytes.replace("<dhRegEvento>2024", "<dhRegEvento>2023");
        QFile f(ArquivoInclusao(chave));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // Each event the peer holds for the key has its registration in its processed file.
    void ConfereEventosComOPeer(const QString &chave)
    {
        const auto noPeer = sefaz->Manifesto(chave);
        ASSERT_TRUE(noPeer);
        for (const TEventoSefaz &e : noPeer->Eventos) {
            const QByteArray proc = LerArquivoMotor(ArquivoEvento(e.tpEvento, chave, e.nSeqEvento));
            EXPECT_EQ(DigestMotor(proc), DigestMotor(e.ProcEvento));
            EXPECT_TRUE(proc.contains("<nProt>" + e.nProt.toUtf8() + "</nProt>"));
            EXPECT_FALSE(proc.contains("<dhRegEvento>2023"));
        }
    }

    // From the peer's handling of a request of that service on (its answer not sent yet), no file
    // of this process may pass `limite`; what the folders hold then is kept in m_antes.
    void LimitaDesdeOPedido(const QString &servico, const QStringList &pastas, rlim_t limite)
    {
        sefaz->Servidor().SetAoReceber([this, servico, pastas, limite](const TRequisicaoRecebida &r) {
            if (!r.Caminho.contains(u"/%1/"_s.arg(servico).toUtf8()))
                return;
            const std::lock_guard trava(m_mutex);
            if (m_limite)
                return;
            m_antes.clear();
            for (const QString &pasta : pastas)
                m_antes << ConteudoDaPastaCortado(pasta);
            m_limite.emplace(limite);
        });
    }
    void TiraLimite()
    {
        sefaz->Servidor().SetAoReceber({});
        const std::lock_guard trava(m_mutex);
        m_limite.reset();
    }

    std::mutex m_mutex;
    std::optional<LimiteTamanhoArquivo> m_limite;
    QList<QMap<QString, QByteArray>> m_antes;
};

} // namespace

// Each writer of the engine with the process's file-size limit set so its write is cut: the files
// keep their bytes (no cut file, no temporary one), the action fails naming the file and the
// system's reason (with what the authority holds when it answered), the manifest's rows are as
// they were, and once the limit is lifted the same action, or the situation query, works. Among
// them the situation query of an authorised manifest whose driver inclusion's file must be
// replaced by the authority's registration.
TEST_F(ArquivoCortadoMotorMDFe, EscritaCortadaNaoMudaArquivosNemLinhas)
{
    struct TCaso
    {
        const char *nome;
        // The state before the action, with no limit; returns the manifest's key (empty: not
        // known before the action).
        std::function<QString()> prepara;
        // The limit from the peer's handling of a request of this service on; empty: the whole
        // action.
        QString servico;
        std::function<bool(QString &msg)> acao;
        // What the clerk reads, given the key.
        std::function<QString(const QString &chave)> mensagem;
        // The reception commits its key before the request leaves: the row is checked for nothing
        // of the answer stored.
        bool chaveNaLinha = false;
        // The same action (or the situation query) without the limit, and what it leaves.
        std::function<void(const QString &chave)> depois;
        rlim_t limite = kLimiteCortado;
    };
    // Answers as the authority may leave them, unsigned: the limits below are sized to cut the
    // document each case names, not the answer kept before it.
    sefaz->AssinarRespostas = false;
    const QString copias = PastaBaseTeste() + u"/copias"_s;
    ASSERT_TRUE(QDir().mkpath(copias));
    const auto copia = [&](const QString &chave) { return copias + u"/110112"_s + chave + u"01-procEventoMDFe.xml"_s; };
    const auto consultar = [&](QString &msg) { return Consultar(msg); };
    const auto consultaFunciona = [&](const QString &chave) {
        QString msg;
        ASSERT_TRUE(Consultar(msg)) << msg.toStdString();
        EXPECT_EQ(msg, kAutorizadoCortado);
        EXPECT_EQ(Status(), u"Autorizado"_s);
        const QByteArray arquivo = LerArquivoMotor(ArquivoMdfe(chave));
        EXPECT_TRUE(arquivo.contains("<mdfeProc")) << arquivo.left(200).toStdString();
        EXPECT_EQ(AssinaturaMotor(arquivo, "infMDFe"), QString());
        EXPECT_TRUE(arquivo.contains("<nProt>" + sefaz->Manifesto(chave)->nProt.toUtf8() + "</nProt>"));
        ConfereEventosComOPeer(chave);
    };
    const auto inclusaoGuardadaDaSituacao = [&](const QString &chave) {
        const int eventos = Eventos();
        QString msg;
        ASSERT_TRUE(Condutor(msg)) << msg.toStdString();
        EXPECT_EQ(msg, kRegistradoCortado);
        EXPECT_EQ(Eventos(), eventos);
        EXPECT_EQ(Coluna(u"mdfe"_s, u"nsequenciaenvento"_s), u"1"_s);
        ConfereEventosComOPeer(chave);
    };
    const auto eventoSemArquivo = [](const QString &arquivo) {
        return kRegistradoCortado + u"\r\nNão foi possível gravar o XML do evento: "_s
            + MensagemArquivoNaoGravado(arquivo, DescricaoErroSistema(EFBIG))
            + u"\r\nO evento está registrado na SEFAZ. Repita a operação para gravar o XML do evento."_s;
    };
    // The kept answer of an event sent as batch 1.
    const QString resposta = pastaXml + u"/1-eve.xml"_s;
    QByteArray respostaAntiga;
    int eventosAntes = 0;
    // The reception's answer lost: the key on the row, its signed file, no status.
    const auto autorizacaoPerdida = [&] {
        NovoNumero();
        sefaz->AoRegistrarRecepcao = [](const QString &) { return true; };
        QString msg;
        EXPECT_FALSE(Motor()->Transmitir(k.codmdfe, msg));
        sefaz->AoRegistrarRecepcao = nullptr;
        EXPECT_EQ(Status(), QString());
        return Chave();
    };
    const auto comInclusao = [&](bool consultado) {
        const QString chave = NovoAutorizado();
        QString msg;
        EXPECT_TRUE(Condutor(msg)) << msg.toStdString();
        if (consultado) {
            EXPECT_TRUE(Consultar(msg)) << msg.toStdString();
        }
        EXPECT_EQ(QFileInfo::exists(ArquivoDistribuicao(chave)), consultado);
        AlteraInclusao(chave);
        return chave;
    };
    const TCaso casos[] = {
        // The first query after the inclusion also writes the distribution document.
        {"consulta_com_inclusao_a_substituir", [&] { return comInclusao(false); }, {}, consultar,
         [&](const QString &c) { return AutorizadoSemArquivoCortado(ArquivoDistribuicao(c)); }, false, consultaFunciona},
        // Queried before: the manifest and the distribution document are the same bytes and are
        // left alone; only the inclusion's file is to be written.
        {"consulta_repetida_com_inclusao_a_substituir", [&] { return comInclusao(true); }, {}, consultar,
         [&](const QString &c) { return AutorizadoSemArquivoCortado(ArquivoInclusao(c)); }, false, consultaFunciona},
        // The reception's answer lost: the query finds the manifest authorised and the signed file
        // must become the processed one.
        {"consulta_da_autorizacao_perdida", autorizacaoPerdida, {}, consultar,
         [&](const QString &c) { return AutorizadoSemArquivoCortado(ArquivoMdfe(c)); }, false, consultaFunciona},
        // The same, asked before an inclusion: nothing is sent, and the close is what to mend (not
        // to try again, which fails alike until the file fits).
        {"inclusao_depois_da_autorizacao_perdida",
         [&] {
             const QString chave = autorizacaoPerdida();
             eventosAntes = Eventos();
             return chave;
         },
         {},
         [&](QString &msg) { return Condutor(msg); },
         [&](const QString &c) {
             return AutorizadoSemArquivoCortado(ArquivoMdfe(c))
                 + u"\r\nSó a consulta da situação da chave %1 foi enviada à SEFAZ; o pedido de inclusão de condutor "
                   "não foi enviado."_s.arg(c);
         },
         false,
         [&](const QString &c) {
             EXPECT_EQ(Eventos(), eventosAntes);
             QString msg;
             ASSERT_TRUE(Condutor(msg)) << msg.toStdString();
             EXPECT_EQ(msg, kRegistradoCortado);
             EXPECT_EQ(Status(), u"Autorizado"_s);
             consultaFunciona(c);
         }},
        // Authorised at the reception, the processed file cut: no "Autorizado", no print.
        {"transmissao_autorizada",
         [&] {
             NovoNumero();
             impressao.Chamadas.clear();
             return QString();
         },
         u"MDFeRecepcaoSinc"_s, [&](QString &msg) { return Motor()->Transmitir(k.codmdfe, msg); },
         [&](const QString &c) { return AutorizadoSemArquivoCortado(ArquivoMdfe(c)); }, true,
         [&](const QString &c) {
             EXPECT_TRUE(impressao.Chamadas.isEmpty());
             consultaFunciona(c);
         }},
        // A driver inclusion registered, its files cut: the counter stays; repeated, it is stored
        // from the situation answer without being sent again.
        {"inclusao_de_condutor", [&] { return NovoAutorizado(); }, u"MDFeRecepcaoEvento"_s,
         [&](QString &msg) { return Condutor(msg); },
         [&](const QString &c) { return eventoSemArquivo(ArquivoInclusao(c)); }, false, inclusaoGuardadaDaSituacao},
        // The same, the file kept of the authority's answer (an earlier one's there) cut first.
        {"resposta_do_evento",
         [&] {
             respostaAntiga = LeArquivo(resposta);
             EXPECT_FALSE(respostaAntiga.isEmpty());
             return NovoAutorizado();
         },
         u"MDFeRecepcaoEvento"_s, [&](QString &msg) { return Condutor(msg); },
         [&](const QString &) { return eventoSemArquivo(resposta); }, false,
         [&](const QString &c) {
             EXPECT_EQ(LeArquivo(resposta), respostaAntiga);
             for (const QString &nome : QDir(pastaXml).entryList(QDir::Files | QDir::Hidden))
                 EXPECT_FALSE(EhArquivoTemporarioGravacao(nome)) << nome.toStdString();
             inclusaoGuardadaDaSituacao(c);
         },
         256},
        // The closure's XML a clerk saves over an older copy.
        {"xml_do_encerramento_salvo",
         [&] {
             const QString chave = NovoAutorizado();
             QString msg;
             EXPECT_TRUE(Motor()->Encerrar(k.codmdfe, QDateTime(QDate(2024, 3, 6), QTime(9, 0)), msg))
                 << msg.toStdString();
             QFile f(copia(chave));
             EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write("<antigo/>") == 9);
             return chave;
         },
         {}, [&](QString &msg) { return Motor()->SalvarXmlEncerramento(k.codmdfe, copias, msg); },
         [&](const QString &c) {
             return u"Não foi possível salvar o XML do encerramento: "_s
                 + MensagemArquivoNaoGravado(copia(c), DescricaoErroSistema(EFBIG));
         },
         false,
         [&](const QString &c) {
             QString msg;
             ASSERT_TRUE(Motor()->SalvarXmlEncerramento(k.codmdfe, copias, msg)) << msg.toStdString();
             EXPECT_EQ(msg, u"XML do encerramento salvo em \"%1\"."_s.arg(copia(c)));
             EXPECT_EQ(LerArquivoMotor(copia(c)), LerArquivoMotor(ArquivoEvento(u"110112"_s, c, 1)));
         }},
    };
    const QStringList pastas{PastaMdfe(), copias};
    for (const TCaso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        QString chave = caso.prepara();
        ASSERT_FALSE(HasFatalFailure());
        QList<QMap<QString, QByteArray>> antes;
        for (const QString &pasta : pastas)
            antes << ConteudoDaPastaCortado(pasta);
        const QString linhas = Linhas();
        QString msg;
        bool feito = true;
        if (caso.servico.isEmpty()) {
            LimiteTamanhoArquivo limite(caso.limite);
            feito = caso.acao(msg);
        } else {
            LimitaDesdeOPedido(caso.servico, pastas, caso.limite);
            feito = caso.acao(msg);
            ASSERT_TRUE(m_limite.has_value()) << "o limite não foi posto";
            TiraLimite();
            antes = m_antes;
        }
        if (chave.isEmpty())
            chave = Chave();
        EXPECT_FALSE(feito);
        EXPECT_EQ(msg, caso.mensagem(chave));
        for (qsizetype i = 0; i < pastas.size(); ++i)
            EXPECT_EQ(ConteudoDaPastaCortado(pastas[i]), antes.value(i)) << pastas[i].toStdString();
        if (caso.chaveNaLinha) {
            EXPECT_EQ(Status(), QString());
            EXPECT_EQ(Coluna(u"xmlmdfe"_s, u"numeroprotocolo"_s), QString());
            EXPECT_EQ(Coluna(u"xmlmdfe"_s, u"coalesce(codigoretornoerro::text, 'NULL')"_s), u"NULL"_s);
        } else {
            EXPECT_EQ(Linhas(), linhas);
        }
        caso.depois(chave);
    }
}

// A situation query, a transmission sent again and a refused inclusion that produce what the
// folder already holds leave every file as it was: its inode and its modification time.
TEST_F(ArquivoCortadoMotorMDFe, ConsultaNaoRegravaArquivoIgual)
{
    const QString chave = NovoAutorizado();
    QString msg;
    ASSERT_TRUE(Condutor(msg)) << msg.toStdString();
    ASSERT_TRUE(Consultar(msg)) << msg.toStdString();
    ASSERT_TRUE(QFileInfo::exists(ArquivoDistribuicao(chave)));
    const QDateTime antigo = QDateTime::currentDateTime().addDays(-3);
    struct TEntrada
    {
        ino_t inode;
        QDateTime modificado;
        bool operator==(const TEntrada &) const = default;
    };
    const auto entradas = [&] {
        QMap<QString, TEntrada> r;
        for (const QFileInfo &e : QDir(PastaMdfe()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
            struct stat st {};
            EXPECT_EQ(::stat(QFile::encodeName(e.filePath()).constData(), &st), 0);
            r.insert(e.fileName(), {st.st_ino, e.lastModified()});
        }
        return r;
    };
    for (const QFileInfo &e : QDir(PastaMdfe()).entryInfoList(QDir::Files)) {
        QFile f(e.filePath());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(antigo, QFileDevice::FileModificationTime));
    }
    const auto inicio = entradas();
    ASSERT_EQ(inicio.size(), 3);

    const struct
    {
        const char *nome;
        std::function<bool(QString &)> acao;
        QString mensagem;
    } acoes[] = {
        {"consulta", [&](QString &m) { return Consultar(m); }, kAutorizadoCortado},
        {"transmissao_de_novo", [&](QString &m) { return Motor()->Transmitir(k.codmdfe, m); }, kAutorizadoCortado},
        {"condutor_ja_incluido", [&](QString &m) { return !Condutor(m); },
         u"O condutor MARIA (CPF %1) já está incluído neste MDF-e. Só a consulta da situação da chave %2 foi enviada "
         "à SEFAZ; o pedido de inclusão de condutor não foi enviado."_s.arg(kCpfCortado, chave)},
    };
    for (const auto &a : acoes) {
        SCOPED_TRACE(a.nome);
        EXPECT_TRUE(a.acao(msg)) << msg.toStdString();
        EXPECT_EQ(msg, a.mensagem);
        EXPECT_EQ(entradas(), inicio);
    }
}
