#include "MotorMDFeFixture.h"

#include "motor/qxMDFe.h"
#include "servicos/ROZaZEDoWebServices.h"
#include "ssl/AssinaturaXml.h"
#include "ssl/Certificado.h"
#include "util/FusoHorario.h"
#include "util/GravacaoArquivo.h"
#include "util/PastaBase.h"

#include "DAMDFeGravador.h"
#include "DiscoPequeno.h"
#include "ManifestoRodoviarioBanco.h"
#include "MotorSefazFalsa.h"
#include "PkiTeste.h"
#include "SefazMDFeFalsa.h"
#include "ServidorSoapFalso.h"
#include "TestSupport.h"
#include "ValidacaoXsd.h"
#include "PortaFechada.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QString kNfeEventos = u"35240311222333000181550010000005551000005550"_s;
const QString kOutraNfeEventos = u"35240311222333000181550010000005561000005565"_s;
const QString kNfesEventos[] = {kNfeEventos, kOutraNfeEventos, u"35240311222333000181550010000005571000005570"_s};
const QString kCpfsEventos[] = {u"52998224725"_s, u"11144477735"_s, u"39813614668"_s, u"98765432100"_s};

struct TRespostaSemAMaisNova
{
    const char *nome;
    const char *ordem; // the inclusions registered first: C a driver, D a DF-e
    char omitida;      // the type whose newest inclusion the situation answer lacks, and the one sent next
    int sequencia;     // the one that goes
};

void PrintTo(const TRespostaSemAMaisNova &c, std::ostream *os)
{
    *os << c.nome;
}

// The events of a manifest against the fake authority: sequences per type, answers lost, the
// situation query storing what the authority registered.
class CicloEventosMDFe : public MotorMDFeTeste
{
protected:
    CicloEventosMDFe() : MotorMDFeTeste(false) {}

    void SetUp() override
    {
        MotorMDFeTeste::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Executa(u"UPDATE mdfe SET indcarregaposterior = 1"_s);
    }

    QString Status() { return Coluna(u"xmlmdfe"_s, u"status"_s); }
    QString Encerramento() { return Coluna(u"mdfe"_s, u"to_char(dataencerramento, 'YYYY-MM-DD HH24:MI')"_s); }
    QString Sequencias() { return Coluna(u"mdfe"_s, u"nsequenciaenvento || '/' || nsequenciainclusaodfe"_s); }
    int Eventos() const
    {
        int n = 0;
        for (const TRequisicaoSefaz &q : sefaz->Requisicoes())
            n += q.Servico == u"MDFeRecepcaoEvento"_s;
        return n;
    }


    bool Condutor(const QString &cpf, QString &msg) { return Motor()->IncluirCondutor(k.codmdfe, u"MARIA"_s, cpf, msg); }
    bool DFe(const QString &nfe, QString &msg)
    {
        return Motor()->IncluirDFe(k.codmdfe, 3550308, 3304557, u"SAO PAULO"_s, u"RIO DE JANEIRO"_s, {nfe}, msg);
    }

    // Every event the peer holds for the key has its processed file, valid, its signature and
    // the authority's verified and the peer's digest and protocol; no type and sequence twice.
    void ConfereArquivosComOPeer(const QString &chave)
    {
        const auto noPeer = sefaz->Manifesto(chave);
        ASSERT_TRUE(noPeer);
        QSet<QString> vistos;
        for (const TEventoSefaz &e : noPeer->Eventos) {
            const QString id = e.tpEvento + u'/' + QString::number(e.nSeqEvento);
            SCOPED_TRACE(id.toStdString());
            EXPECT_FALSE(vistos.contains(id));
            vistos << id;
            const QByteArray proc = LerArquivoMotor(ArquivoEvento(e.tpEvento, chave, e.nSeqEvento));
            EXPECT_EQ(ErrosXsd(proc, SchemaMotor("procEventoMDFe_v3.00.xsd")), QString());
            EXPECT_EQ(AssinaturaMotor(proc, "infEvento"), QString());
            // The authority's answer kept with its signature, when it signed.
            EXPECT_EQ(proc.count("<Signature "), e.ProcEvento.count("<Signature "));
            if (e.ProcEvento.count("<Signature ") == 2) {
                EXPECT_EQ(VerificaAssinaturaSefaz(proc, "retEventoMDFe"), QString());
            }
            EXPECT_EQ(DigestMotor(proc), DigestMotor(e.ProcEvento));
            EXPECT_TRUE(proc.contains("<nProt>" + e.nProt.toUtf8() + "</nProt>"));
        }
    }
};

} // namespace

// Against the authority's signed answers (and against unsigned ones, as it may leave them): the
// authorisation, both inclusions, the closure, the cancellation of another manifest, Consultar,
// the counters and the closure's Salvar XML and Imprimir all work, and every file keeps the
// authority's signature where it signed, verifying there for a verifier that trusts only the
// authority's CA.
TEST_F(CicloEventosMDFe, RespostasAssinadasPelaSefaz)
{
    for (const bool assinadas : {true, false}) {
        SCOPED_TRACE(assinadas ? "assinadas" : "sem assinatura");
        sefaz->AssinarRespostas = assinadas;
        const int assinaturas = assinadas ? 2 : 1;
        QString msg;
        const QString chave = NovoAutorizado();
        const QByteArray processado = LerArquivoMotor(ArquivoMdfe(chave));
        EXPECT_EQ(processado.count("<Signature "), assinaturas);
        if (assinadas) {
            EXPECT_EQ(VerificaAssinaturaSefaz(processado, "protMDFe"), QString());
        }
        ASSERT_TRUE(Condutor(kCpfsEventos[0], msg)) << msg.toStdString();
        ASSERT_TRUE(DFe(kNfeEventos, msg)) << msg.toStdString();
        ASSERT_TRUE(Motor()->Encerrar(k.codmdfe, QDateTime(QDate(2024, 3, 6), QTime(9, 0)), msg)) << msg.toStdString();
        EXPECT_EQ(Sequencias(), u"1/1"_s);
        const QString destino = PastaBaseTeste() + u"/copias"_s;
        ASSERT_TRUE(QDir().mkpath(destino));
        ASSERT_TRUE(Motor()->SalvarXmlEncerramento(k.codmdfe, destino, msg)) << msg.toStdString();
        impressao.Chamadas.clear();
        ASSERT_TRUE(Motor()->ImprimirEncerramento(k.codmdfe, msg)) << msg.toStdString();
        EXPECT_EQ(impressao.Chamadas, QStringList{u"EVENTO ID110112"_s + chave + u"01"_s});
        ASSERT_TRUE(Motor()->Consultar(k.codmdfe, QString(), msg)) << msg.toStdString();
        ConfereArquivosComOPeer(chave);
        const auto noPeer = sefaz->Manifesto(chave);
        ASSERT_TRUE(noPeer);
        for (const TEventoSefaz &e : noPeer->Eventos)
            EXPECT_EQ(LerArquivoMotor(ArquivoEvento(e.tpEvento, chave, e.nSeqEvento)).count("<Signature "),
                      assinaturas);

        const QString cancelado = NovoAutorizado();
        ASSERT_TRUE(Motor()->Cancelar(k.codmdfe, u"Carga devolvida ao remetente"_s, msg)) << msg.toStdString();
        ASSERT_TRUE(Motor()->Consultar(k.codmdfe, QString(), msg)) << msg.toStdString();
        EXPECT_EQ(Status(), u"Cancelado"_s);
        ConfereArquivosComOPeer(cancelado);
    }
}

// An authorisation whose protocol was altered after the authority signed it is refused with the
// file the answer was saved in and why, and stores nothing; the next transmission asks the key's
// situation and stores the authority's protocol, which verifies in the processed file. That
// situation answer declares one more namespace on its root, in scope where the authority signed
// the protocol: the protocol taken out of it carries it.
TEST_F(CicloEventosMDFe, ProtocoloAlteradoDepoisDeAssinado)
{
    Executa(u"UPDATE xmlmdfe SET status = '', idmdfe = '', numeroprotocolo = '', codigoretornoerro = NULL"_s);
    sefaz->AlterarResposta = [](const QString &servico, QByteArray &resposta) {
        if (servico == u"MDFeRecepcaoSinc"_s)
            resposta.replace("<xMotivo>Autorizado o uso do MDF-e</xMotivo></infProt>",
                             "<xMotivo>Autorizado o usu do MDF-e</xMotivo></infProt>");
    };
    QString msg;
    EXPECT_FALSE(Motor()->Transmitir(k.codmdfe, msg));
    const QString chave = Coluna(u"xmlmdfe"_s, u"idmdfe"_s);
    const QString arquivoResposta = pastaXml + u"/"_s + Coluna(u"mdfe"_s, u"numerodfe"_s) + u"-pro-lot.xml"_s;
    EXPECT_EQ(msg,
              u"A resposta da SEFAZ, gravada em \"%1\", foi recusada: a assinatura da SEFAZ nela não confere "
              "(Assinatura inválida: o resumo ou o valor da assinatura não confere)."_s.arg(arquivoResposta));
    EXPECT_TRUE(LerArquivoMotor(arquivoResposta).contains("Autorizado o usu"));
    EXPECT_FALSE(LerArquivoMotor(ArquivoMdfe(chave)).contains("<protMDFe"));
    EXPECT_NE(Status(), u"Autorizado"_s);

    sefaz->AlterarResposta = {};
    const auto noPeer = sefaz->Manifesto(chave);
    ASSERT_TRUE(noPeer);
    QByteArray protocolo = noPeer->ProtMDFe;
    protocolo.remove(protocolo.indexOf("<Signature"),
                     protocolo.indexOf("</Signature>") + 12 - protocolo.indexOf("<Signature"));
    const auto autoridade = TCertificado::DePfx(TPkiTeste::Instancia().SefazPfx, TPkiTeste::kSenha);
    const QByteArray situacao = AssinarXml(
        "<retConsSitMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" xmlns:xsi=\"http://www.w3.org/2001/"
        "XMLSchema-instance\" versao=\"3.00\"><tpAmb>2</tpAmb><verAplic>SVRS</verAplic><cStat>100</cStat><xMotivo>"
        "Autorizado o uso do MDF-e</xMotivo><cUF>35</cUF>"
            + protocolo + "</retConsSitMDFe>",
        *autoridade, u"protMDFe"_s, u"infProt"_s);
    sefaz->Servidor().Enfileirar(
        TRespostaFalsa::Soap("<mdfeConsultaMDFResult xmlns=\"http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeConsulta\">"
                             + situacao + "</mdfeConsultaMDFResult>"));
    ASSERT_TRUE(Motor()->Transmitir(k.codmdfe, msg)) << msg.toStdString();
    EXPECT_EQ(Status(), u"Autorizado"_s);
    EXPECT_EQ(Coluna(u"xmlmdfe"_s, u"idmdfe"_s), chave);
    const QByteArray processado = LerArquivoMotor(ArquivoMdfe(chave));
    EXPECT_TRUE(processado.mid(processado.indexOf("<protMDFe")).contains("xmlns:xsi=")) << processado.toStdString();
    EXPECT_EQ(VerificaAssinaturaSefaz(processado, "protMDFe"), QString());
}

// Each inclusion type keeps its own sequence, whatever the order: every inclusion registered at
// its first request, its file written and its type's counter stored.
TEST_F(CicloEventosMDFe, InclusoesNumeradasPorTipo)
{
    const QString cpfs[] = {u"52998224725"_s, u"11144477735"_s};
    const QString nfes[] = {kNfeEventos, kOutraNfeEventos};
    for (const char *ordem : {"CDDC", "DCCD"}) {
        SCOPED_TRACE(ordem);
        const QString chave = NovoAutorizado();
        const int antes = Eventos();
        int condutores = 0, documentos = 0;
        for (const char *p = ordem; *p; ++p) {
            QString msg;
            if (*p == 'C')
                ASSERT_TRUE(Condutor(cpfs[condutores++], msg)) << msg.toStdString();
            else
                ASSERT_TRUE(DFe(nfes[documentos++], msg)) << msg.toStdString();
            EXPECT_EQ(msg, u"Evento registrado e vinculado a MDF-e"_s);
        }
        EXPECT_EQ(Eventos() - antes, condutores + documentos);
        EXPECT_EQ(Sequencias(), u"%1/%2"_s.arg(condutores).arg(documentos));
        const auto noPeer = sefaz->Manifesto(chave);
        ASSERT_TRUE(noPeer);
        EXPECT_EQ(noPeer->UltimaSequencia.value(u"110114"_s), condutores);
        EXPECT_EQ(noPeer->UltimaSequencia.value(u"110115"_s), documentos);
        ConfereArquivosComOPeer(chave);
        EXPECT_TRUE(LerArquivoMotor(ArquivoEvento(u"110115"_s, chave, 1)).contains(kNfeEventos.toUtf8()));
        EXPECT_EQ(Status(), u"Autorizado"_s);
    }
}

// An event whose answer was lost, then the situation query: the processed file is on disk before
// the status changes, a closure's moment is the one the clerk gave, and the same action repeated
// sends nothing more.
TEST_F(CicloEventosMDFe, ConsultaDepoisDeEventoPerdido)
{
    const QDateTime fim(QDate(2024, 3, 5), QTime(22, 30));
    struct Caso
    {
        const char *nome, *codigo, *status;
        std::function<bool(QString &)> acao;
    };
    const Caso casos[] = {
        {"cancelamento", "110111", "Cancelado",
         [this](QString &msg) { return Motor()->Cancelar(k.codmdfe, u"Carga devolvida ao remetente"_s, msg); }},
        {"encerramento", "110112", "Encerrado", [this, fim](QString &msg) { return Motor()->Encerrar(k.codmdfe, fim, msg); }},
        {"condutor", "110114", "Autorizado", [this](QString &msg) { return Condutor(u"52998224725"_s, msg); }},
        {"dfe", "110115", "Autorizado", [this](QString &msg) { return DFe(kNfeEventos, msg); }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const QString chave = NovoAutorizado();
        const QString arquivo = ArquivoEvento(QString::fromLatin1(c.codigo), chave, 1);
        sefaz->PerderResposta(u"MDFeRecepcaoEvento"_s);
        QString msg;
        EXPECT_FALSE(c.acao(msg));
        EXPECT_FALSE(QFileInfo::exists(arquivo));
        EXPECT_EQ(Status(), u"Autorizado"_s);

        ASSERT_TRUE(Motor()->Consultar(k.codmdfe, QString(), msg)) << msg.toStdString();
        EXPECT_EQ(Status(), QString::fromLatin1(c.status));
        ConfereArquivosComOPeer(chave);
        const QByteArray proc = LerArquivoMotor(arquivo);
        if (c.codigo == std::string("110112")) {
            const QString dtEnc = ConteudoElemento(QString::fromUtf8(proc), u"dtEnc"_s);
            EXPECT_EQ(dtEnc, u"2024-03-05"_s);
            EXPECT_EQ(Encerramento(), u"2024-03-05 22:30"_s);
        } else {
            EXPECT_EQ(Encerramento(), u"NULL"_s);
        }
        // The inclusion's counter moves with the inclusion itself, repeated below.
        EXPECT_EQ(Sequencias(), u"0/0"_s);

        const int eventos = Eventos();
        ASSERT_TRUE(c.acao(msg)) << msg.toStdString();
        EXPECT_EQ(Eventos(), eventos);
        EXPECT_EQ(LerArquivoMotor(arquivo), proc);
        EXPECT_EQ(Status(), QString::fromLatin1(c.status));
        ConfereArquivosComOPeer(chave);
    }
    EXPECT_EQ(Sequencias(), u"0/1"_s);
}

// The rows of a closure, a DF-e inclusion and a driver inclusion when something goes wrong after
// the authority registered the event.
TEST_F(CicloEventosMDFe, EventoRegistradoSemResposta)
{
    // A closure repeated with another date after its answer was lost keeps the moment of the one
    // registered.
    {
        SCOPED_TRACE("encerramento repetido");
        const QString chave = NovoAutorizado();
        sefaz->PerderResposta(u"MDFeRecepcaoEvento"_s);
        QString msg;
        EXPECT_FALSE(Motor()->Encerrar(k.codmdfe, QDateTime(QDate(2024, 3, 4), QTime(8, 0)), msg));
        ASSERT_TRUE(Motor()->Encerrar(k.codmdfe, QDateTime(QDate(2024, 3, 6), QTime(9, 0)), msg)) << msg.toStdString();
        EXPECT_EQ(msg, u"Evento registrado e vinculado a MDF-e"_s);
        EXPECT_EQ(Status(), u"Encerrado"_s);
        EXPECT_EQ(Encerramento(), u"2024-03-04 08:00"_s);
        EXPECT_EQ(sefaz->Manifesto(chave)->Eventos.size(), 1);
        ConfereArquivosComOPeer(chave);
    }
    // A DF-e inclusion whose answer was lost: the same inclusion stores it and its file.
    {
        SCOPED_TRACE("dfe perdida");
        const QString chave = NovoAutorizado();
        sefaz->PerderResposta(u"MDFeRecepcaoEvento"_s);
        QString msg;
        const int antes = Eventos();
        EXPECT_FALSE(DFe(kNfeEventos, msg));
        EXPECT_EQ(Sequencias(), u"0/0"_s);
        ASSERT_TRUE(DFe(kNfeEventos, msg)) << msg.toStdString();
        ASSERT_TRUE(DFe(kOutraNfeEventos, msg)) << msg.toStdString();
        EXPECT_EQ(Sequencias(), u"0/2"_s);
        EXPECT_EQ(Eventos() - antes, 2);
        EXPECT_TRUE(LerArquivoMotor(ArquivoEvento(u"110115"_s, chave, 2)).contains(kOutraNfeEventos.toUtf8()));
        ConfereArquivosComOPeer(chave);
    }
    // Registered, its file not writable: the row stays; repeated, the file and the row are stored.
    {
        SCOPED_TRACE("arquivo");
        const QString chave = NovoAutorizado();
        const QString arquivo = ArquivoEvento(u"110112"_s, chave, 1);
        // A folder where the event file should go makes it unwritable.
        ASSERT_TRUE(QDir().mkpath(arquivo));
        QString msg;
        EXPECT_FALSE(Motor()->Encerrar(k.codmdfe, QDateTime(QDate(2024, 3, 6), QTime(9, 0)), msg));
        EXPECT_TRUE(msg.startsWith(u"Evento registrado e vinculado a MDF-e\r\nNão foi possível gravar o XML do evento: "_s))
            << msg.toStdString();
        EXPECT_TRUE(msg.endsWith(u"\r\nO evento está registrado na SEFAZ. Repita a operação para gravar o XML do evento."_s))
            << msg.toStdString();
        EXPECT_EQ(Status(), u"Autorizado"_s);
        EXPECT_EQ(Encerramento(), u"NULL"_s);
        // Nor does the situation query change the row without the file; the clerk reads what the
        // authority holds.
        EXPECT_FALSE(Motor()->Consultar(k.codmdfe, QString(), msg));
        EXPECT_TRUE(msg.startsWith(u"O MDF-e está encerrado na SEFAZ (132 - Encerramento de MDF-e homologado), mas a "
                                   "resposta não foi gravada neste computador.\r\nNão foi possível gravar o arquivo \""_s
                                   + arquivo + u"\": o caminho não é um arquivo comum."_s))
            << msg.toStdString();
        EXPECT_EQ(Status(), u"Autorizado"_s);
        ASSERT_TRUE(QDir(arquivo).removeRecursively());
        const int eventos = Eventos();
        ASSERT_TRUE(Motor()->Encerrar(k.codmdfe, QDateTime(QDate(2024, 3, 7), QTime(9, 0)), msg)) << msg.toStdString();
        EXPECT_EQ(Eventos(), eventos);
        EXPECT_EQ(Status(), u"Encerrado"_s);
        EXPECT_EQ(Encerramento(), u"2024-03-06 09:00"_s);
        ConfereArquivosComOPeer(chave);
    }
    // A driver inclusion whose answer was lost, repeated when the situation query is lost too: it
    // is not sent again (the peer would refuse it as a duplicate); the next try stores it.
    {
        SCOPED_TRACE("consulta perdida");
        const QString chave = NovoAutorizado();
        sefaz->PerderResposta(u"MDFeRecepcaoEvento"_s);
        QString msg;
        EXPECT_FALSE(Condutor(u"52998224725"_s, msg));
        const int eventos = Eventos();
        sefaz->PerderResposta(u"MDFeConsulta"_s);
        EXPECT_FALSE(Condutor(u"52998224725"_s, msg));
        EXPECT_TRUE(msg.startsWith(u"Não foi possível consultar na SEFAZ a situação da chave "_s + chave))
            << msg.toStdString();
        EXPECT_TRUE(msg.endsWith(u"\r\nO evento não foi enviado. Tente novamente."_s)) << msg.toStdString();
        EXPECT_EQ(Eventos(), eventos);
        EXPECT_EQ(Sequencias(), u"0/0"_s);
        ASSERT_TRUE(Condutor(u"52998224725"_s, msg)) << msg.toStdString();
        EXPECT_EQ(msg, u"Evento registrado e vinculado a MDF-e"_s);
        EXPECT_EQ(Eventos(), eventos);
        EXPECT_EQ(Sequencias(), u"1/0"_s);
        EXPECT_EQ(impressao.Chamadas, QStringList{u"EVENTO ID110114%1%2"_s.arg(chave, u"01"_s)});
        ConfereArquivosComOPeer(chave);
    }
}

// The 99th inclusion of a type registered with its answer lost: a further one of that type is
// refused with the limit, nothing sent; the other type still has its own sequence.
TEST_F(CicloEventosMDFe, LimiteDeInclusoesPorTipo)
{
    for (const bool condutor : {true, false}) {
        SCOPED_TRACE(condutor ? "condutor" : "dfe");
        const QString chave = NovoAutorizado();
        const QString codigo = condutor ? u"110114"_s : u"110115"_s;
        const QString coluna = condutor ? u"nsequenciaenvento"_s : u"nsequenciainclusaodfe"_s;
        sefaz->RegistrarSequencia(chave, codigo, 98);
        Executa(u"UPDATE mdfe SET %1 = 98 WHERE codmdfe = %2"_s.arg(coluna).arg(k.codmdfe));
        GravaInclusaoAnterior(codigo, chave, 98);
        const auto incluir = [&](int i, QString &msg) {
            return condutor ? Condutor(i == 0 ? u"52998224725"_s : u"11144477735"_s, msg)
                            : DFe(i == 0 ? kNfeEventos : kOutraNfeEventos, msg);
        };
        sefaz->PerderResposta(u"MDFeRecepcaoEvento"_s);
        QString msg;
        EXPECT_FALSE(incluir(0, msg));
        const int eventos = Eventos();
        const QString limite = u"Limite de 99 eventos do MDF-e atingido. Só a consulta da situação da chave %1 foi "
                               "enviada à SEFAZ; o pedido de inclusão de %2 não foi enviado."_s.arg(
                                   chave, condutor ? u"condutor"_s : u"DF-e"_s);
        EXPECT_FALSE(incluir(1, msg));
        EXPECT_EQ(msg, limite);
        EXPECT_EQ(Eventos(), eventos);
        EXPECT_EQ(Coluna(u"mdfe"_s, coluna), u"99"_s);
        EXPECT_EQ(ErrosXsd(LerArquivoMotor(ArquivoEvento(codigo, chave, 99)), SchemaMotor("procEventoMDFe_v3.00.xsd")),
                  QString());
        EXPECT_FALSE(incluir(1, msg));
        EXPECT_EQ(msg, limite);
        EXPECT_EQ(Eventos(), eventos);
        // The other type starts at 1.
        ASSERT_TRUE(condutor ? DFe(kNfeEventos, msg) : Condutor(u"52998224725"_s, msg)) << msg.toStdString();
        EXPECT_EQ(Eventos(), eventos + 1);
        EXPECT_EQ(Sequencias(), condutor ? u"99/1"_s : u"1/99"_s);
    }
}

// A situation answer that carries another key's events (a DF-e inclusion and a closure): none is
// stored on this manifest; its status, closing date, sequences and the included NF-e go by its
// own key's events.
TEST_F(CicloEventosMDFe, EventosDeOutraChaveNaSituacao)
{
    const QString outra = NovoAutorizado();
    QString msg;
    ASSERT_TRUE(DFe(kNfeEventos, msg)) << msg.toStdString();
    ASSERT_TRUE(Motor()->Encerrar(k.codmdfe, QDateTime(QDate(2024, 3, 5), QTime(8, 0)), msg)) << msg.toStdString();
    const QString chave = NovoAutorizado();
    const auto daOutra = sefaz->Manifesto(outra);
    ASSERT_TRUE(daOutra && sefaz->Manifesto(chave));
    ASSERT_EQ(daOutra->Eventos.size(), 2);
    QByteArray eventosDaOutra;
    for (const TEventoSefaz &e : daOutra->Eventos)
        eventosDaOutra += e.ProcEvento;
    EnfileiraSituacao(chave, eventosDaOutra);
    ASSERT_TRUE(Motor()->Consultar(k.codmdfe, QString(), msg)) << msg.toStdString();
    EXPECT_EQ(msg, u"Autorizado o uso do MDF-e"_s);
    EXPECT_EQ(Status(), u"Autorizado"_s);
    EXPECT_EQ(Encerramento(), u"NULL"_s);
    EXPECT_TRUE(ArquivosEm(PastaMdfe(), u"*"_s + chave + u"*-procEventoMDFe.xml"_s).isEmpty());

    EnfileiraSituacao(chave, eventosDaOutra);
    const int eventos = Eventos();
    ASSERT_TRUE(DFe(kNfeEventos, msg)) << msg.toStdString();
    EXPECT_EQ(Eventos(), eventos + 1);
    EXPECT_TRUE(sefaz->Requisicoes().last().Xml.contains("<nSeqEvento>1</nSeqEvento>"));
    EXPECT_EQ(Sequencias(), u"0/1"_s);
    EXPECT_EQ(Status(), u"Autorizado"_s);
    EXPECT_EQ(Encerramento(), u"NULL"_s);
}

// A situation answer that lacks the newest inclusion of a type (the authority's answer not yet
// showing it) never makes that type's sequence go twice, whatever the other type's counter:
// equal counts, unequal ones, the driver's at 1.
class RespostaSemInclusaoMaisNova : public CicloEventosMDFe, public ::testing::WithParamInterface<TRespostaSemAMaisNova>
{
};

TEST_P(RespostaSemInclusaoMaisNova, ProximaSequenciaAcimaDaGravada)
{
    const TRespostaSemAMaisNova &c = GetParam();
    const QString chave = NovoAutorizado();
    int condutores = 0, documentos = 0;
    QString msg;
    for (const char *p = c.ordem; *p; ++p)
        ASSERT_TRUE(*p == 'C' ? Condutor(kCpfsEventos[condutores++], msg) : DFe(kNfesEventos[documentos++], msg))
            << msg.toStdString();
    EnfileiraSituacaoSemAMaisNova(chave, c.omitida == 'C' ? u"110114"_s : u"110115"_s);

    const int antes = Eventos();
    ASSERT_TRUE(c.omitida == 'C' ? Condutor(kCpfsEventos[condutores++], msg) : DFe(kNfesEventos[documentos++], msg))
        << msg.toStdString();
    EXPECT_EQ(msg, u"Evento registrado e vinculado a MDF-e"_s);
    EXPECT_EQ(Eventos(), antes + 1);
    EXPECT_TRUE(sefaz->Requisicoes().last().Xml.contains("<nSeqEvento>" + QByteArray::number(c.sequencia)
                                                         + "</nSeqEvento>"));
    EXPECT_EQ(Sequencias(), u"%1/%2"_s.arg(condutores).arg(documentos));
    ConfereArquivosComOPeer(chave);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, RespostaSemInclusaoMaisNova,
    ::testing::Values(TRespostaSemAMaisNova{"condutor_1_dfe_1", "CD", 'C', 2},
                      TRespostaSemAMaisNova{"condutor_2_dfe_2", "CCDD", 'C', 3},
                      TRespostaSemAMaisNova{"condutor_1_dfe_3", "CDDD", 'C', 2},
                      TRespostaSemAMaisNova{"condutor_2_dfe_1", "DCC", 'C', 3},
                      TRespostaSemAMaisNova{"dfe_2_condutor_2", "CCDD", 'D', 3},
                      TRespostaSemAMaisNova{"dfe_1_condutor_3", "CCCD", 'D', 2}),
    [](const auto &info) { return std::string(info.param.nome); });

// An event the authority registered and answered after the engine's time-out: the clerk reads
// that it left, that the authority may have registered it and what settles it, never the
// library's words alone; the rows stay as they were; the next action (or Consultar) stores what
// the authority holds without sending it again.
TEST_F(CicloEventosMDFe, EventoSemRespostaATempo)
{
    const QString depois = u"antes de enviar de novo, a situação na SEFAZ é consultada e o que ela tiver registrado é "
                           "gravado."_s;
    struct Caso
    {
        const char *nome, *codigo, *status;
        QString pedido, consequencia, resolve;
        std::function<bool(TqxMDFe &, QString &)> acao;
        bool consultar; // settled by Consultar, then the action repeated stores nothing more
        QString sequencias;
    };
    const Caso casos[] = {
        {"cancelamento", "110111", "Cancelado", u"o pedido de cancelamento do MDF-e de chave %1"_s,
         u"o MDF-e pode já estar cancelado na SEFAZ, embora a lista ainda não o mostre assim"_s,
         u"Consulte o MDF-e (Consultar) ou repita o cancelamento: "_s + depois,
         [this](TqxMDFe &m, QString &msg) { return m.Cancelar(k.codmdfe, u"Carga devolvida ao remetente"_s, msg); },
         true, u"0/0"_s},
        {"encerramento", "110112", "Encerrado", u"o pedido de encerramento do MDF-e de chave %1"_s,
         u"o MDF-e pode já estar encerrado na SEFAZ, embora a lista ainda não o mostre assim"_s,
         u"Consulte o MDF-e (Consultar) ou repita o encerramento: "_s + depois,
         [this](TqxMDFe &m, QString &msg) {
             return m.Encerrar(k.codmdfe, QDateTime(QDate(2024, 3, 6), QTime(9, 40)), msg);
         },
         false, u"0/0"_s},
        {"condutor", "110114", "Autorizado", u"o pedido de inclusão de condutor no MDF-e de chave %1"_s,
         u"o condutor pode já estar incluído no MDF-e"_s, u"Repita a inclusão: "_s + depois,
         [this](TqxMDFe &m, QString &msg) { return m.IncluirCondutor(k.codmdfe, u"MARIA"_s, u"52998224725"_s, msg); },
         false, u"1/0"_s},
        {"dfe", "110115", "Autorizado", u"o pedido de inclusão de DF-e no MDF-e de chave %1"_s,
         u"os documentos podem já estar incluídos no MDF-e"_s, u"Repita a inclusão: "_s + depois,
         [this](TqxMDFe &m, QString &msg) {
             return m.IncluirDFe(k.codmdfe, 3550308, 3304557, u"SAO PAULO"_s, u"RIO DE JANEIRO"_s, {kNfeEventos}, msg);
         },
         false, u"0/1"_s},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const QString chave = NovoAutorizado();
        const auto motor = Motor();
        RespostaDepoisDaEspera(*motor, u"MDFeRecepcaoEvento"_s);
        QString msg;
        EXPECT_FALSE(c.acao(*motor, msg));
        EXPECT_EQ(msg, u"Saiu deste computador "_s + c.pedido.arg(chave) + u", e a resposta não chegou: "_s
                           + kTempoEsgotadoMotor + u"\r\nA SEFAZ pode tê-lo recebido e registrado: "_s + c.consequencia
                           + u". "_s + c.resolve);
        // The authority holds it; the rows say nothing of it yet.
        ASSERT_EQ(sefaz->Manifesto(chave)->Eventos.size(), 1);
        EXPECT_EQ(Status(), u"Autorizado"_s);
        EXPECT_EQ(Encerramento(), u"NULL"_s);
        EXPECT_EQ(Sequencias(), u"0/0"_s);
        EXPECT_FALSE(QFileInfo::exists(ArquivoEvento(QString::fromLatin1(c.codigo), chave, 1)));

        const int eventos = Eventos();
        if (c.consultar) {
            ASSERT_TRUE(Motor()->Consultar(k.codmdfe, QString(), msg)) << msg.toStdString();
            EXPECT_EQ(Status(), QString::fromLatin1(c.status));
        }
        ASSERT_TRUE(c.acao(*Motor(), msg)) << msg.toStdString();
        EXPECT_EQ(Eventos(), eventos);
        EXPECT_EQ(Status(), QString::fromLatin1(c.status));
        EXPECT_EQ(Sequencias(), c.sequencias);
        // A closure takes the moment the clerk gave.
        EXPECT_EQ(Encerramento(), c.codigo == std::string("110112") ? u"2024-03-06 09:40"_s : u"NULL"_s);
        ConfereArquivosComOPeer(chave);
    }
}

// An event refused before it left says so, and that the situation query alone went: the event
// service unreachable (nothing of the request left), and a full disk where the situation's files
// fitted and the event request's own file did not. Nothing of the event is stored; once the cause
// is gone the same action goes.
TEST_F(CicloEventosMDFe, RecusaAntesDeSairDizQueOEventoNaoFoiEnviado)
{
    // A small disk under the XML folder (root only, as CI runs the tests); without it that case is
    // skipped.
    std::optional<DiscoPequeno> disco;
    if (DiscoPequeno::Montavel()) {
        disco.emplace(pastaXml);
        ASSERT_EQ(disco->Erro(), QString());
    }
    const QString chave = NovoAutorizado();
    const TPortaFechada fechada;
    const int portaFechada = fechada.Porta();
    const QString semEvento = PastaBaseTeste() + u"/servicos-sem-evento.ini"_s;
    {
        QString texto = QString::fromUtf8(LerArquivoMotor(lista));
        texto.replace(sefaz->Url(u"MDFeRecepcaoEvento"_s), u"https://127.0.0.1:%1/ws/evento"_s.arg(portaFechada));
        QFile f(semEvento);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(texto.toUtf8()) > 0);
    }
    const QString naoEnviado = u"\r\nSó a consulta da situação da chave %1 foi enviada à SEFAZ; o pedido de inclusão "
                               "de condutor não foi enviado."_s.arg(chave);
    {
        SCOPED_TRACE("serviço fora do ar");
        QString msg;
        // Another driver: a request file of the same content would not be written again below.
        EXPECT_FALSE(Motor(semEvento)->IncluirCondutor(k.codmdfe, u"JOAO"_s, u"11144477735"_s, msg));
        EXPECT_EQ(msg, u"Erro na comunicação HTTP: não foi possível conectar ao servidor \"127.0.0.1\" (conexão "
                       "recusada ou servidor fora de alcance)."_s + naoEnviado);
    }
    if (disco) {
        SCOPED_TRACE("disco cheio");
        const auto motor = Motor();
        // The situation's files are written by now.
        motor->AoPassarEtapa = [&](const QString &etapa) {
            if (etapa == u"situação recebida"_s)
                disco->Encher();
        };
        QString msg;
        EXPECT_FALSE(motor->IncluirCondutor(k.codmdfe, u"MARIA"_s, u"52998224725"_s, msg));
        EXPECT_TRUE(msg.startsWith(u"Não foi possível gravar o arquivo \""_s)) << msg.toStdString();
        EXPECT_TRUE(msg.contains(u"-ped-eve.xml\""_s)) << msg.toStdString();
        EXPECT_TRUE(msg.endsWith(u": não há espaço livre no disco."_s + naoEnviado)) << msg.toStdString();
        disco->Esvaziar();
    }
    EXPECT_EQ(Eventos(), 0);
    EXPECT_EQ(Sequencias(), u"0/0"_s);
    EXPECT_EQ(Status(), u"Autorizado"_s);
    QString msg;
    ASSERT_TRUE(Condutor(u"52998224725"_s, msg)) << msg.toStdString();
    EXPECT_EQ(Sequencias(), u"1/0"_s);
    ConfereArquivosComOPeer(chave);
}

// Every refusal of an event says what reached the authority: once the situation query has, that
// it alone went and the event did not; "Nada foi enviado." only where no request left. What the
// authority holds comes first (another workstation's or a lost answer's event), then the action.
TEST_F(CicloEventosMDFe, RecusaDizOQueChegouASefaz)
{
    const QString soAConsulta = u"Só a consulta da situação da chave %1 foi enviada à SEFAZ; "_s;
    const auto encerrarPerdido = [this] {
        sefaz->PerderResposta(u"MDFeRecepcaoEvento"_s);
        QString msg;
        EXPECT_FALSE(Motor()->Encerrar(k.codmdfe, QDateTime(QDate(2024, 3, 6), QTime(9, 0)), msg));
    };
    const auto cancelar = [this](QString &msg) {
        return Motor()->Cancelar(k.codmdfe, u"Carga devolvida ao remetente"_s, msg);
    };
    struct Caso
    {
        const char *nome;
        std::function<void()> antes;
        std::function<bool(QString &)> acao;
        int consultas; // situation queries that reach the authority; no event does
        QString mensagem; // %1: the key
    };
    const Caso casos[] = {
        {"condutor já incluído",
         [this] {
             QString msg;
             ASSERT_TRUE(Condutor(u"11144477735"_s, msg)) << msg.toStdString();
         },
         [this](QString &msg) { return Condutor(u"111.444.777-35"_s, msg); }, 1,
         u"O condutor MARIA (CPF 11144477735) já está incluído neste MDF-e. "_s + soAConsulta
             + u"o pedido de inclusão de condutor não foi enviado."_s},
        {"nf-e já incluída",
         [this] {
             QString msg;
             ASSERT_TRUE(DFe(kNfeEventos, msg)) << msg.toStdString();
         },
         [this](QString &msg) { return DFe(kNfeEventos, msg); }, 1,
         u"A NF-e "_s + kNfeEventos + u" já está incluída neste MDF-e (evento de inclusão registrado na SEFAZ). "_s
             + soAConsulta + u"o pedido de inclusão de DF-e não foi enviado."_s},
        {"cancelamento de encerrado na SEFAZ", encerrarPerdido, cancelar, 1,
         u"Encerramento de MDF-e homologado\r\nO MDF-e está encerrado na SEFAZ e não pode mais ser cancelado. "_s
             + soAConsulta + u"o pedido de cancelamento não foi enviado."_s},
        {"condutor em cancelado na SEFAZ",
         [&] {
             sefaz->PerderResposta(u"MDFeRecepcaoEvento"_s);
             QString msg;
             EXPECT_FALSE(cancelar(msg));
         },
         [this](QString &msg) { return Condutor(u"11144477735"_s, msg); }, 1,
         u"Cancelamento de MDF-e homologado\r\nO MDF-e está cancelado na SEFAZ e não aceita mais inclusões. "_s
             + soAConsulta + u"o pedido de inclusão de condutor não foi enviado."_s},
        // The row already says the manifest ended: nothing is asked.
        {"cancelamento de encerrado no registro",
         [&] {
             encerrarPerdido();
             QString msg;
             ASSERT_TRUE(Motor()->Consultar(k.codmdfe, QString(), msg)) << msg.toStdString();
         },
         cancelar, 0, u"O MDF-e está encerrado na SEFAZ e não pode mais ser cancelado. Nada foi enviado."_s},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const QString chave = NovoAutorizado();
        ASSERT_NO_FATAL_FAILURE(c.antes());
        const auto pedidos = sefaz->Requisicoes().size();
        const auto consultas = Pedidos(u"MDFeConsulta"_s).size();
        const int eventos = Eventos();
        QString msg;
        EXPECT_FALSE(c.acao(msg));
        EXPECT_EQ(msg, QString(c.mensagem).replace(u"%1"_s, chave));
        EXPECT_EQ(Pedidos(u"MDFeConsulta"_s).size() - consultas, c.consultas);
        EXPECT_EQ(Eventos(), eventos);
        EXPECT_EQ(sefaz->Requisicoes().size() - pedidos, c.consultas);
    }
}

// A closure whose answer was lost, learned from the situation answer, keeps the day the event
// declares (dtEnc, the day the clerk typed): the clerk's moment, kept before the closure left; for
// a closure whose moment the program did not keep (another program's, or sent before it kept
// one), the moment the answer says the authority registered it, read with its offset as São
// Paulo's wall clock, when that falls on the declared day; else the declared day at midnight. A
// registration still to come is no real moment (now), and a placeholder none.
TEST_F(CicloEventosMDFe, EncerramentoDaSituacaoNoDiaDeclarado)
{
    // Answers left unsigned, as the authority may leave them: they are rewritten below.
    sefaz->AssinarRespostas = false;
    const QDateTime hoje(QDate(2024, 3, 6), QTime(9, 40));
    const QDateTime ontem(QDate(2024, 3, 5), QTime(18, 0));
    const QDateTime ontemTarde(QDate(2024, 3, 5), QTime(23, 50));
    struct Caso
    {
        const char *nome;
        QDateTime digitado;
        bool guardado;      // the program kept the clerk's moment
        QByteArray registro; // dhRegEvento of the answer; empty: the peer's clock, 2024-03-06 10:00 in São Paulo
        QString esperado;
    };
    const Caso casos[] = {
        {"hoje", hoje, true, {}, u"2024-03-06 09:40"_s},
        {"ontem", ontem, true, {}, u"2024-03-05 18:00"_s},
        {"registrado depois da meia-noite", ontemTarde, true, "2024-03-06T00:10:00-03:00", u"2024-03-05 23:50"_s},
        {"ontem sem o momento", ontem, false, {}, u"2024-03-05 00:00"_s},
        {"depois da meia-noite sem o momento", ontemTarde, false, "2024-03-06T00:10:00-03:00", u"2024-03-05 00:00"_s},
        // 23:10 where it was written, 00:10 of the next day in São Paulo.
        {"depois da meia-noite noutro fuso", ontemTarde, false, "2024-03-05T23:10:00-04:00", u"2024-03-05 00:00"_s},
        // The next day in UTC, still the declared day in São Paulo.
        {"dia seguinte em utc", ontem, false, "2024-03-06T01:30:00Z", u"2024-03-05 22:30"_s},
        {"outro fuso", hoje, false, "2024-03-06T08:17:00-05:00", u"2024-03-06 10:17"_s},
        {"utc", hoje, false, "2024-03-06T13:17:00Z", u"2024-03-06 10:17"_s},
        {"daqui a uma hora", hoje, false,
         QDateTime::currentDateTimeUtc().addSecs(3600).toString(u"yyyy-MM-ddTHH:mm:ssZ"_s).toUtf8(),
         u"2024-03-06 00:00"_s},
        {"marcador", hoje, false, "2099-01-01T00:00:00-03:00", u"2024-03-06 00:00"_s},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const QString chave = NovoAutorizado();
        sefaz->PerderResposta(u"MDFeRecepcaoEvento"_s);
        QString msg;
        EXPECT_FALSE(Motor()->Encerrar(k.codmdfe, c.digitado, msg));
        EXPECT_EQ(Encerramento(), u"NULL"_s);
        if (!c.guardado)
            Executa(u"UPDATE mdfe SET dataencerramentoinformada = NULL WHERE codmdfe = %1"_s.arg(k.codmdfe));
        sefaz->AlterarResposta = [&c](const QString &servico, QByteArray &resposta) {
            if (servico == u"MDFeConsulta"_s && !c.registro.isEmpty())
                resposta.replace("<dhRegEvento>2024-03-06T10:00:00-03:00</dhRegEvento>",
                                 "<dhRegEvento>" + c.registro + "</dhRegEvento>");
        };
        ASSERT_TRUE(Motor()->Consultar(k.codmdfe, QString(), msg)) << msg.toStdString();
        sefaz->AlterarResposta = nullptr;
        EXPECT_EQ(Status(), u"Encerrado"_s);
        const QByteArray evento = LerArquivoMotor(ArquivoEvento(u"110112"_s, chave, 1));
        EXPECT_EQ(ConteudoElemento(QString::fromUtf8(evento), u"dtEnc"_s), c.digitado.date().toString(Qt::ISODate));
        EXPECT_EQ(Encerramento(), c.esperado);
    }
}

// The clerk's moment serves only the closure it was typed for: the event this program sent with
// it (its dhEvento kept beside it, to the second). A registered closure that is another event
// (another program's, a workstation of the earlier version, which keeps no event moment, after a
// closure of this one refused or never sent, or sent within the same hour) takes the authority's
// registration moment; so does a kept moment of
// another day than the closure declares, whatever event it names.
TEST_F(CicloEventosMDFe, MomentoDigitadoSoParaOSeuEncerramento)
{
    sefaz->AssinarRespostas = false;
    const QDateTime digitado(QDate(2024, 3, 6), QTime(9, 40));
    struct Caso
    {
        const char *nome;
        QString colunas; // the kept moments as the other sender left them; empty: as this closure left them
        QString esperado;
    };
    const Caso casos[] = {
        {"este envio", {}, u"2024-03-06 09:40"_s},
        {"outro programa depois de uma recusa",
         u"dataencerramentoinformada = '2024-03-06 08:00', dataeventoencerramento = '2024-03-06 07:59:58'"_s,
         u"2024-03-06 10:00"_s},
        {"estação da versão anterior",
         u"dataencerramentoinformada = '2024-03-06 11:11', dataeventoencerramento = NULL"_s, u"2024-03-06 10:00"_s},
        {"versão anterior depois de uma recusa",
         u"dataencerramentoinformada = '2024-03-06 11:11', dataeventoencerramento = '2024-03-06 07:59:58'"_s,
         u"2024-03-06 10:00"_s},
        {"outro dia com o mesmo evento", u"dataencerramentoinformada = '2024-03-05 18:00'"_s, u"2024-03-06 10:00"_s},
        // Another closure sent within the same hour as the one registered, not the same second.
        {"outro envio na mesma hora",
         u"dataeventoencerramento = dataeventoencerramento + CASE WHEN extract(minute FROM dataeventoencerramento) "
         "< 30 THEN interval '20 minutes' ELSE interval '-20 minutes' END"_s,
         u"2024-03-06 10:00"_s},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        NovoAutorizado();
        sefaz->PerderResposta(u"MDFeRecepcaoEvento"_s);
        QString msg;
        EXPECT_FALSE(Motor()->Encerrar(k.codmdfe, digitado, msg));
        EXPECT_EQ(Coluna(u"mdfe"_s, u"dataeventoencerramento IS NOT NULL"_s), u"true"_s);
        if (!c.colunas.isEmpty())
            Executa(u"UPDATE mdfe SET %1 WHERE codmdfe = %2"_s.arg(c.colunas).arg(k.codmdfe));
        ASSERT_TRUE(Motor()->Consultar(k.codmdfe, QString(), msg)) << msg.toStdString();
        EXPECT_EQ(Status(), u"Encerrado"_s);
        EXPECT_EQ(Encerramento(), c.esperado);
    }
}

// A folder the engine cannot write its files in (the XML folder's path runs through a file) fails
// every try the same way: the refusal says to mend it, never to try again, and nothing is sent
// past the failure: the situation query before an event, the one before re-sending a key held
// unanswered, and a new key's transmission.
TEST_F(CicloEventosMDFe, PastaRecusadaDizOQueCorrigir)
{
    const QString arquivo = PastaBaseTeste() + u"/nao-e-pasta"_s;
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("x") == 1);
    }
    const auto quebraPasta = [&] { Executa(u"UPDATE configuracaomdfe SET caminhoxml = '%1/xml'"_s.arg(arquivo)); };
    const auto consertaPasta = [&] { Executa(u"UPDATE configuracaomdfe SET caminhoxml = '%1'"_s.arg(pastaXml)); };
    const struct
    {
        const char *nome;
        std::function<void()> antes;
        std::function<bool(QString &)> acao;
    } casos[] = {
        {"evento", [this] { NovoAutorizado(); },
         [this](QString &msg) { return Motor()->Encerrar(k.codmdfe, QDateTime(QDate(2024, 3, 6), QTime(9, 0)), msg); }},
        {"chave retida",
         [this] {
             NovoNumero();
             sefaz->PerderResposta(u"MDFeRecepcaoSinc"_s);
             QString msg;
             EXPECT_FALSE(Motor()->Transmitir(k.codmdfe, msg));
         },
         [this](QString &msg) { return Motor()->Transmitir(k.codmdfe, msg); }},
        {"chave nova", [this] { NovoNumero(); }, [this](QString &msg) { return Motor()->Transmitir(k.codmdfe, msg); }},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        consertaPasta();
        ASSERT_NO_FATAL_FAILURE(c.antes());
        quebraPasta();
        const QString status = Status();
        const int eventos = Eventos();
        const qsizetype recepcoes = Pedidos(u"MDFeRecepcaoSinc"_s).size();
        QString msg;
        EXPECT_FALSE(c.acao(msg));
        EXPECT_TRUE(msg.contains(u"parte do caminho não é uma pasta"_s)) << msg.toStdString();
        EXPECT_TRUE(msg.endsWith(u"Corrija antes a pasta indicada acima (o caminho configurado, o dono e as "
                                 "permissões dela ou o espaço livre no disco): enquanto ela não aceitar o arquivo, "
                                 "repetir falha do mesmo jeito."_s))
            << msg.toStdString();
        EXPECT_FALSE(msg.contains(u"tente"_s, Qt::CaseInsensitive)) << msg.toStdString();
        EXPECT_EQ(Eventos(), eventos);
        EXPECT_EQ(Pedidos(u"MDFeRecepcaoSinc"_s).size(), recepcoes);
        EXPECT_EQ(Status(), status);
    }
    consertaPasta();
}
