#include "MotorMDFeFixture.h"

#include "ChaveAcessoTeste.h"

#include "DTO.MdfeXml.h"
#include "Exception.h"
#include "motor/qxMDFe.h"
#include "servicos/ROZaZEDo.Manifestos.h"
#include "servicos/ROZaZEDoWebServices.h"
#include "ssl/RepositorioCertificados.h"
#include "util/FusoHorario.h"
#include "util/PastaBase.h"

#include "DAMDFeGravador.h"
#include "ManifestoRodoviarioBanco.h"
#include "MotorSefazFalsa.h"
#include "PkiTeste.h"
#include "SefazMDFeFalsa.h"
#include "TestSupport.h"
#include "ValidacaoXsd.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <csignal>
#include <ctime>
#include <optional>
#include <signal.h>

using namespace Qt::StringLiterals;

namespace {

// The life cycle of a stored manifest through the engine, against the fake authority.
class CicloMotorMDFe : public MotorMDFeTeste
{
protected:
    QString Chave(int codmdfe) { return Valor(u"SELECT idmdfe FROM xmlmdfe WHERE codmdfe = %1"_s.arg(codmdfe)); }
    QString Status(int codmdfe) { return Valor(u"SELECT status FROM xmlmdfe WHERE codmdfe = %1"_s.arg(codmdfe)); }
    QString Protocolo(int codmdfe)
    {
        return Valor(u"SELECT numeroprotocolo FROM xmlmdfe WHERE codmdfe = %1"_s.arg(codmdfe));
    }

    // A copy of the manifest row with another number and an XML-status row of its own.
    int CopiaManifesto(int numero, const QString &idmdfe, const QString &status)
    {
        const QString colunas = Valor(
            u"SELECT string_agg(column_name, ',' ORDER BY ordinal_position) FROM information_schema.columns WHERE"
            " table_schema = current_schema() AND table_name = 'mdfe' AND column_name NOT IN ('codmdfe', 'numerodfe')"_s);
        const int cod = Valor(u"INSERT INTO mdfe (%1, numerodfe) SELECT %1, %2 FROM mdfe WHERE codmdfe = %3 RETURNING"
                              " codmdfe"_s.arg(colunas)
                                  .arg(numero)
                                  .arg(k.codmdfe))
                            .toInt();
        Executa(u"INSERT INTO xmlmdfe (codmdfe, numerorecibo, numeroprotocolo, idmdfe, status) VALUES (%1, '', '',"
                " '%2', '%3')"_s.arg(cod)
                    .arg(idmdfe, status));
        return cod;
    }

    // Transmits the fixture's manifest and checks that it was authorised.
    QString AutorizaA(TqxMDFe &motor)
    {
        QString msg;
        EXPECT_TRUE(motor.Transmitir(k.codmdfe, msg)) << msg.toStdString();
        return Chave(k.codmdfe);
    }

    void ConfereEventosRecebidos()
    {
        for (const TRequisicaoSefaz &q : Pedidos(u"MDFeRecepcaoEvento"_s)) {
            EXPECT_EQ(q.Assinatura, u"ok"_s);
            EXPECT_EQ(ErrosXsd(q.Xml, SchemaMotor("eventoMDFe_v3.00.xsd")), QString());
            static const QRegularExpression id(u"<infEvento Id=\"ID(\\d{6})(\\d{44})(\\d{2})\""_s);
            const auto m = id.match(QString::fromUtf8(q.Xml));
            ASSERT_TRUE(m.hasMatch()) << q.Xml.left(300).toStdString();
            EXPECT_TRUE(q.Xml.contains("<tpEvento>" + m.captured(1).toUtf8() + "</tpEvento>"));
            EXPECT_TRUE(q.Xml.contains("<chMDFe>" + m.captured(2).toUtf8() + "</chMDFe>"));
            EXPECT_TRUE(q.Xml.contains("<nSeqEvento>" + QByteArray::number(m.captured(3).toInt()) + "</nSeqEvento>"));
        }
    }

    // The fixture's manifest under a number never sent: a key of its own, nothing stored.
    void NovoNumero()
    {
        Executa(u"UPDATE mdfe SET numerodfe = numerodfe + 1, nsequenciaenvento = DEFAULT, dataencerramento = NULL;"
                " UPDATE xmlmdfe SET status = '', idmdfe = '', numeroprotocolo = '', codigoretornoerro = NULL"_s);
    }

    // What the row and the folder hold equals what the peer holds for the key: status, protocol,
    // the signed manifest (its digest) and each processed event file, signatures verified; one
    // authorisation and one event per type and sequence.
    void ConfereComOPeer(const QString &chave)
    {
        const auto noPeer = sefaz->Manifesto(chave);
        ASSERT_TRUE(noPeer);
        static const QMap<int, QString> status = {{100, u"Autorizado"_s}, {101, u"Cancelado"_s}, {132, u"Encerrado"_s}};
        EXPECT_EQ(Status(k.codmdfe), status.value(noPeer->cStat, u"?"_s));
        EXPECT_EQ(Protocolo(k.codmdfe), noPeer->nProt);
        const QByteArray arquivo = LerArquivoMotor(ArquivoMdfe(chave));
        EXPECT_EQ(ErrosXsd(arquivo, SchemaMotor("procMDFe_v3.00.xsd")), QString());
        EXPECT_EQ(AssinaturaMotor(arquivo, "infMDFe"), QString());
        EXPECT_FALSE(noPeer->digVal.isEmpty());
        EXPECT_EQ(DigestMotor(arquivo), noPeer->digVal);
        EXPECT_TRUE(arquivo.contains("<nProt>" + noPeer->nProt.toUtf8() + "</nProt>"));
        int autorizacoes = 0;
        for (const TRequisicaoSefaz &q : Pedidos(u"MDFeRecepcaoSinc"_s))
            autorizacoes += q.cStat == 100 && q.Xml.contains("Id=\"MDFe" + chave.toUtf8() + '"');
        EXPECT_EQ(autorizacoes, 1);
        QSet<QString> vistos;
        for (const TEventoSefaz &e : noPeer->Eventos) {
            const QString id = e.tpEvento + u'/' + QString::number(e.nSeqEvento);
            EXPECT_FALSE(vistos.contains(id)) << id.toStdString();
            vistos << id;
            const QByteArray proc = LerArquivoMotor(ArquivoEvento(e.tpEvento, chave, e.nSeqEvento));
            EXPECT_EQ(ErrosXsd(proc, SchemaMotor("procEventoMDFe_v3.00.xsd")), QString()) << id.toStdString();
            EXPECT_EQ(AssinaturaMotor(proc, "infEvento"), QString()) << id.toStdString();
            EXPECT_EQ(DigestMotor(proc), DigestMotor(e.ProcEvento)) << id.toStdString();
            EXPECT_TRUE(proc.contains("<nProt>" + e.nProt.toUtf8() + "</nProt>")) << id.toStdString();
        }
    }
};

} // namespace

// Manifest A: authorised, stored, made mdfeProc and printed once; the peer saw one valid,
// signed reception.
TEST_F(CicloMotorMDFe, TransmissaoAutorizadaGravaLinhaArquivoEImpressao)
{
    auto motor = Motor();
    QString msg;
    ASSERT_TRUE(motor->Transmitir(k.codmdfe, msg)) << msg.toStdString();
    EXPECT_EQ(msg, u"Autorizado o uso do MDF-e"_s);
    EXPECT_EQ(motor->Componente().WebServices().Enviar().Lote(), u"1"_s); // the manifest's number
    const QString chave = Chave(k.codmdfe);
    ASSERT_EQ(chave.size(), 44);
    const auto noPeer = sefaz->Manifesto(chave);
    ASSERT_TRUE(noPeer);
    EXPECT_EQ(Status(k.codmdfe), u"Autorizado"_s);
    EXPECT_EQ(Protocolo(k.codmdfe), noPeer->nProt);
    // The synchronous reception has no receipt.
    EXPECT_EQ(Valor(u"SELECT numerorecibo FROM xmlmdfe WHERE codmdfe = %1"_s.arg(k.codmdfe)), QString());
    EXPECT_EQ(Valor(u"SELECT count(*) FROM xmlmdfe WHERE codmdfe = %1"_s.arg(k.codmdfe)), u"1"_s);

    const QByteArray arquivo = LerArquivoMotor(ArquivoMdfe(chave));
    EXPECT_TRUE(arquivo.contains("<mdfeProc"));
    EXPECT_TRUE(arquivo.contains("<nProt>" + noPeer->nProt.toUtf8() + "</nProt>"));
    EXPECT_EQ(ErrosXsd(arquivo, SchemaMotor("procMDFe_v3.00.xsd")), QString());
    EXPECT_EQ(impressao.Chamadas, QStringList{u"DAMDFe "_s + chave});

    const auto recepcoes = Pedidos(u"MDFeRecepcaoSinc"_s);
    ASSERT_EQ(recepcoes.size(), 1);
    EXPECT_FALSE(recepcoes[0].Invalida()) << recepcoes[0].ErrosSchema.toStdString();
    EXPECT_EQ(recepcoes[0].Assinatura, u"ok"_s);
}

// Manifest B: the peer registers it and the answer is lost. The key is already on the row; the
// second transmission asks the situation of that key first and takes the authorisation from it.
TEST_F(CicloMotorMDFe, RespostaPerdidaRecuperadaPelaConsulta)
{
    sefaz->AoRegistrarRecepcao = [](const QString &) { return true; };
    QString msg;
    EXPECT_FALSE(Motor()->Transmitir(k.codmdfe, msg));
    const QString chave = Chave(k.codmdfe);
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(msg, u"Saiu deste computador o MDF-e de chave %1 para a SEFAZ, e a resposta não chegou: Erro na "
                   "comunicação HTTP: a conexão com o servidor \"127.0.0.1\" foi interrompida sem resposta.\r\nA SEFAZ "
                   "pode tê-lo recebido e registrado. A próxima transmissão reserva o registro outra vez, consulta na "
                   "SEFAZ a situação do MDF-e e guarda a resposta, sem enviá-lo de novo."_s.arg(chave));
    EXPECT_EQ(Status(k.codmdfe), QString());
    EXPECT_TRUE(QFileInfo::exists(ArquivoMdfe(chave)));
    EXPECT_TRUE(impressao.Chamadas.isEmpty());

    sefaz->AoRegistrarRecepcao = nullptr;
    ASSERT_TRUE(Motor()->Transmitir(k.codmdfe, msg)) << msg.toStdString();
    EXPECT_EQ(msg, u"Autorizado o uso do MDF-e"_s);
    EXPECT_EQ(Pedidos(u"MDFeRecepcaoSinc"_s).size(), 1);
    EXPECT_EQ(Pedidos(u"MDFeConsulta"_s).size(), 1);
    EXPECT_EQ(Autorizacoes(), 1);
    EXPECT_EQ(Status(k.codmdfe), u"Autorizado"_s);
    EXPECT_EQ(Protocolo(k.codmdfe), sefaz->Manifesto(chave)->nProt);
    const QByteArray arquivo = LerArquivoMotor(ArquivoMdfe(chave));
    EXPECT_EQ(ErrosXsd(arquivo, SchemaMotor("procMDFe_v3.00.xsd")), QString());
    EXPECT_EQ(impressao.Chamadas, QStringList{u"DAMDFe "_s + chave});

    // Sent once more, the authorised manifest is recovered again; a failed print keeps it true.
    impressao.Falhar = u"Sem papel"_s;
    EXPECT_TRUE(Motor()->Transmitir(k.codmdfe, msg));
    EXPECT_EQ(msg, u"Sem papel"_s);
    EXPECT_EQ(Autorizacoes(), 1);
    EXPECT_EQ(Status(k.codmdfe), u"Autorizado"_s);
    EXPECT_EQ(ErrosXsd(LerArquivoMotor(ArquivoMdfe(chave)), SchemaMotor("procMDFe_v3.00.xsd")), QString());
}

// Every exchange the engine makes, its answer lost after the peer recorded it: the user does the
// same again (a reception also after an edit of the manifest) and ends where the peer is.
TEST_F(CicloMotorMDFe, RespostaPerdidaEmCadaTroca)
{
    const QDateTime fim(QDate(2024, 3, 6), QTime(9, 30));
    const QString nfe = u"35240311222333000181550010000005551000005550"_s;
    struct Caso
    {
        const char *nome;
        const char *servico; // the exchange whose answer is lost
        bool autorizarAntes;
        std::function<bool(TqxMDFe &, QString &)> acao;
        std::function<void()> entreAsTentativas;
    };
    const auto transmitir = [this](TqxMDFe &m, QString &msg) { return m.Transmitir(k.codmdfe, msg); };
    const Caso casos[] = {
        {"recepcao", "MDFeRecepcaoSinc", false, transmitir, [] {}},
        // The document the peer authorised stays; the edited one is never signed over it.
        {"recepcao_editada", "MDFeRecepcaoSinc", false, transmitir,
         [this] {
             Executa(
                 u"UPDATE mdfe SET datahoraemissao = datahoraemissao + interval '1 minute' WHERE codmdfe = %1"_s.arg(
                     k.codmdfe));
         }},
        {"consulta", "MDFeConsulta", false,
         [this](TqxMDFe &m, QString &msg) { return m.Consultar(k.codmdfe, QString(), msg); }, [] {}},
        {"cancelamento", "MDFeRecepcaoEvento", true,
         [this](TqxMDFe &m, QString &msg) { return m.Cancelar(k.codmdfe, u"Carga devolvida ao remetente"_s, msg); },
         [] {}},
        {"encerramento", "MDFeRecepcaoEvento", true,
         [this, fim](TqxMDFe &m, QString &msg) { return m.Encerrar(k.codmdfe, fim, msg); }, [] {}},
        {"condutor", "MDFeRecepcaoEvento", true,
         [this](TqxMDFe &m, QString &msg) {
             return m.IncluirCondutor(k.codmdfe, u"MARIA DE SOUZA"_s, u"529.982.247-25"_s, msg);
         },
         [] {}},
        {"dfe", "MDFeRecepcaoEvento", true,
         [this, nfe](TqxMDFe &m, QString &msg) {
             return m.IncluirDFe(k.codmdfe, 3550308, 3304557, u"SAO PAULO"_s, u"RIO DE JANEIRO"_s, {nfe}, msg);
         },
         [] {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        NovoNumero();
        Executa(
            u"UPDATE mdfe SET indcarregaposterior = %1 WHERE codmdfe = %2"_s.arg(c.nome == std::string("dfe") ? 1 : 0)
                .arg(k.codmdfe));
        QString msg;
        if (c.autorizarAntes) {
            auto motor = Motor();
            AutorizaA(*motor);
        } else if (c.servico != std::string("MDFeRecepcaoSinc")) {
            // The situation is asked of a key whose reception answer was lost as well.
            sefaz->PerderResposta(u"MDFeRecepcaoSinc"_s);
            EXPECT_FALSE(Motor()->Transmitir(k.codmdfe, msg));
        }
        const QString servico = QString::fromLatin1(c.servico);
        sefaz->PerderResposta(servico);
        EXPECT_FALSE(c.acao(*Motor(), msg));
        // A request that changes what the peer holds says it left and the peer may have acted.
        const QString cortada =
            u"Erro na comunicação HTTP: a conexão com o servidor \"127.0.0.1\" foi interrompida sem resposta."_s;
        if (c.servico == std::string("MDFeConsulta")) {
            EXPECT_TRUE(msg.startsWith(cortada)) << msg.toStdString();
        } else {
            EXPECT_TRUE(msg.startsWith(u"Saiu deste computador "_s)) << msg.toStdString();
            EXPECT_TRUE(msg.contains(u", e a resposta não chegou: "_s + cortada
                                     + u"\r\nA SEFAZ pode tê-lo recebido e registrado"_s))
                << msg.toStdString();
        }
        const QString chave = Chave(k.codmdfe);
        ASSERT_EQ(chave.size(), 44);
        EXPECT_EQ(Pedidos(servico).last().Xml.contains(chave.toUtf8()), true);
        c.entreAsTentativas();

        ASSERT_TRUE(c.acao(*Motor(), msg)) << msg.toStdString();
        EXPECT_EQ(Chave(k.codmdfe), chave);
        ConfereComOPeer(chave);
        const auto noPeer = sefaz->Manifesto(chave);
        ASSERT_TRUE(noPeer);
        if (!c.autorizarAntes) {
            EXPECT_EQ(msg, u"Autorizado o uso do MDF-e"_s);
            // The file holds the very document the peer received.
            const QString mdfe = QString::fromUtf8(LerArquivoMotor(ArquivoMdfe(chave)));
            EXPECT_TRUE(mdfe.contains(ConteudoElemento(QString::fromUtf8(noPeer->MDFe), u"infMDFe"_s, true)));
        } else {
            EXPECT_EQ(noPeer->Eventos.size(), 1);
            EXPECT_EQ(msg, u"Evento registrado e vinculado a MDF-e"_s);
        }
    }
    EXPECT_EQ(Valor(u"SELECT nsequenciainclusaodfe FROM mdfe WHERE codmdfe = %1"_s.arg(k.codmdfe)), u"1"_s);
}

// The reception's answer lost, the manifest then cancelled or closed: its file became mdfeProc
// with the authorisation (seen first by the situation read before the event) and the event
// registered. Also with the event's answer lost too, the event then repeated, its first try made
// here or on another workstation (this disk never saw the authorisation; the situation already
// says cancelled or closed): nothing more is sent, and the file still becomes mdfeProc right after
// the action, before any query. A file still without it, as an older build left it, gets it from
// a query.
TEST_F(CicloMotorMDFe, RecepcaoPerdidaDepoisFimArquivoAutorizado)
{
    const auto cancelar = [this](QString &msg) {
        return Motor()->Cancelar(k.codmdfe, u"Carga devolvida ao remetente"_s, msg);
    };
    const auto encerrar = [this](QString &msg) {
        return Motor()->Encerrar(k.codmdfe, QDateTime(QDate(2024, 3, 6), QTime(9, 0)), msg);
    };
    struct Caso
    {
        const char *nome;
        std::function<bool(QString &)> fim;
        bool eventoSemResposta;
        bool outraEstacao = false; // the event's first try, its answer lost, made on another workstation
    };
    const Caso casos[] = {
        {"cancelamento", cancelar, false},
        {"encerramento", encerrar, false},
        {"cancelamento_sem_resposta_repetido", cancelar, true},
        {"cancelamento_de_outra_estacao", cancelar, true, true},
        {"encerramento_de_outra_estacao", encerrar, true, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        NovoNumero();
        sefaz->PerderResposta(u"MDFeRecepcaoSinc"_s);
        QString msg;
        EXPECT_FALSE(Motor()->Transmitir(k.codmdfe, msg));
        const QString chave = Chave(k.codmdfe);
        ASSERT_EQ(chave.size(), 44);
        const QByteArray assinado = LerArquivoMotor(ArquivoMdfe(chave));
        ASSERT_FALSE(assinado.isEmpty());
        ASSERT_FALSE(assinado.contains("<mdfeProc"));

        if (c.eventoSemResposta) {
            sefaz->PerderResposta(u"MDFeRecepcaoEvento"_s);
            EXPECT_FALSE(c.fim(msg));
        }
        if (c.outraEstacao) {
            // The authorisation that try read went to the other workstation's disk.
            QFile arquivo(ArquivoMdfe(chave));
            ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(arquivo.write(assinado), assinado.size());
        }
        const qsizetype eventos = Pedidos(u"MDFeRecepcaoEvento"_s).size();
        const qsizetype consultas = Pedidos(u"MDFeConsulta"_s).size();
        ASSERT_TRUE(c.fim(msg)) << msg.toStdString();
        EXPECT_EQ(msg, u"Evento registrado e vinculado a MDF-e"_s);
        EXPECT_EQ(Pedidos(u"MDFeRecepcaoEvento"_s).size(), eventos + (c.eventoSemResposta ? 0 : 1));
        // Only the situation read before the event.
        EXPECT_EQ(Pedidos(u"MDFeConsulta"_s).size(), consultas + 1);
        ConfereComOPeer(chave);

        QFile arquivo(ArquivoMdfe(chave));
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(arquivo.write(assinado), assinado.size());
        arquivo.close();
        ASSERT_TRUE(Motor()->Consultar(k.codmdfe, QString(), msg)) << msg.toStdString();
        ConfereComOPeer(chave);
    }
}

// A key left without answer is asked about before the manifest is built again; without an answer
// to that query nothing is sent and the signed file stays.
TEST_F(CicloMotorMDFe, ChaveSemRespostaNaoEReassinadaSemConsulta)
{
    sefaz->PerderResposta(u"MDFeRecepcaoSinc"_s);
    QString msg;
    EXPECT_FALSE(Motor()->Transmitir(k.codmdfe, msg));
    const QString chave = Chave(k.codmdfe);
    const QByteArray assinado = LerArquivoMotor(ArquivoMdfe(chave));
    ASSERT_FALSE(assinado.isEmpty());
    Executa(
        u"UPDATE mdfe SET datahoraemissao = datahoraemissao + interval '1 minute' WHERE codmdfe = %1"_s.arg(k.codmdfe));
    sefaz->PerderResposta(u"MDFeConsulta"_s);
    EXPECT_FALSE(Motor()->Transmitir(k.codmdfe, msg));
    EXPECT_TRUE(msg.startsWith(u"Não foi possível consultar na SEFAZ a situação da chave "_s + chave))
        << msg.toStdString();
    EXPECT_TRUE(msg.endsWith(u"O MDF-e não foi enviado de novo. Tente transmitir novamente."_s)) << msg.toStdString();
    EXPECT_EQ(LerArquivoMotor(ArquivoMdfe(chave)), assinado);
    EXPECT_EQ(Pedidos(u"MDFeRecepcaoSinc"_s).size(), 1);
    EXPECT_EQ(Status(k.codmdfe), QString());

    // A key the peer does not hold may be built and sent again.
    NovoNumero();
    sefaz->Rejeitar(578, u"Rejeição: Informações do CIOT ou Contratante e CEP obrigatórias"_s, u"MDFeRecepcao"_s);
    EXPECT_FALSE(Motor()->Transmitir(k.codmdfe, msg));
    EXPECT_EQ(Valor(u"SELECT codigoretornoerro FROM xmlmdfe WHERE codmdfe = %1"_s.arg(k.codmdfe)), u"578"_s);
    const int consultas = Pedidos(u"MDFeConsulta"_s).size();
    ASSERT_TRUE(Motor()->Transmitir(k.codmdfe, msg)) << msg.toStdString();
    EXPECT_EQ(Pedidos(u"MDFeConsulta"_s).size(), consultas);
    ConfereComOPeer(Chave(k.codmdfe));
}

// A registered event: its processed file is written before the row changes, and an answer
// 136 counts as registered.
TEST_F(CicloMotorMDFe, EventoGravaArquivoAntesDaLinhaEValePeloCodigo)
{
    struct Caso
    {
        const char *nome;
        bool naoVinculado;
        QString gatilho; // refuses the row's change
    };
    const Caso casos[] = {
        {"codigo_136", true, {}},
        {"linha_recusada", false,
         u"CREATE TRIGGER recusa_status_ciclo BEFORE UPDATE OF status ON xmlmdfe FOR EACH ROW EXECUTE FUNCTION"
         " recusa_status_ciclo()"_s},
    };
    Executa(u"CREATE FUNCTION recusa_status_ciclo() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'status"
            " recusado'; END $$ LANGUAGE plpgsql"_s);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        NovoNumero();
        auto motor = Motor();
        const QString chave = AutorizaA(*motor);
        sefaz->EventoNaoVinculado = c.naoVinculado;
        if (!c.gatilho.isEmpty())
            Executa(c.gatilho);
        QString msg;
        const bool registrado = Motor()->Cancelar(k.codmdfe, u"Carga devolvida ao remetente"_s, msg);
        const QByteArray proc = LerArquivoMotor(ArquivoEvento(u"110111"_s, chave, 1));
        EXPECT_EQ(AssinaturaMotor(proc, "infEvento"), QString());
        if (c.gatilho.isEmpty()) {
            EXPECT_TRUE(registrado) << msg.toStdString();
            EXPECT_EQ(msg, u"Evento registrado, mas não vinculado a MDF-e"_s);
        } else {
            EXPECT_FALSE(registrado);
            EXPECT_TRUE(msg.contains(u"status recusado"_s)) << msg.toStdString();
            EXPECT_EQ(Status(k.codmdfe), u"Autorizado"_s);
            // Once the row takes changes again, the same action stores what the peer registered.
            Executa(u"DROP TRIGGER recusa_status_ciclo ON xmlmdfe"_s);
            ASSERT_TRUE(Motor()->Cancelar(k.codmdfe, u"Carga devolvida ao remetente"_s, msg)) << msg.toStdString();
        }
        ConfereComOPeer(chave);
    }
}

// Manifest C: rejections answered by the peer.
TEST_F(CicloMotorMDFe, RejeicaoEDenegacao)
{
    QString msg;
    sefaz->Rejeitar(578, u"Rejeição: Informações do CIOT ou Contratante e CEP obrigatórias"_s, u"MDFeRecepcao"_s);
    EXPECT_FALSE(Motor()->Transmitir(k.codmdfe, msg));
    EXPECT_TRUE(
        msg.startsWith(u"Rejeição 578: informar CIOT ou Contratante e CEP de Carregamento/Descarregamento.\r\n"_s))
        << msg.toStdString();
    EXPECT_TRUE(msg.contains(u"Informações do CIOT"_s));
    EXPECT_EQ(Status(k.codmdfe), QString());
    EXPECT_EQ(Chave(k.codmdfe).size(), 44);

    Executa(u"UPDATE xmlmdfe SET status = 'Digitado' WHERE codmdfe = %1"_s.arg(k.codmdfe));
    sefaz->cStatAutorizacao = 110;
    EXPECT_FALSE(Motor()->Transmitir(k.codmdfe, msg));
    EXPECT_EQ(msg,
              u"Uso Denegado\r\nEste número de MDF-e não pode ser usado de novo: emita um novo MDF-e (Novo), com "
              "outro número."_s);
    const QString chave = Chave(k.codmdfe);
    EXPECT_EQ(Protocolo(k.codmdfe), sefaz->Manifesto(chave)->nProt);
    EXPECT_EQ(Status(k.codmdfe), u"Digitado"_s);
    EXPECT_TRUE(impressao.Chamadas.isEmpty());
}

// The payment and CIOT gates stop an unforced transmission before any request; forced, it goes.
TEST_F(CicloMotorMDFe, ChecagensAntesDoEnvio)
{
    struct Caso
    {
        const char *nome;
        QString sql, inicio;
    };
    const Caso casos[] = {
        {"pagamento", u"UPDATE mdfe_comp SET vcomp = 2500 WHERE tpcomp = '04'"_s,
         u"Inconsistencia nos valores do MDF-e (infPag):\r\n"_s},
        {"ciot",
         u"UPDATE mdfe_comp SET vcomp = 2914.60 WHERE tpcomp = '04'; UPDATE condutormdfe SET tipo_vinculo = 'TAC';"
         " DELETE FROM ciot"_s,
         u"Este MDF-e exige CIOT antes da transmissão.\r\nMotivo: "_s},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Executa(c.sql);
        QString msg;
        EXPECT_FALSE(Motor()->Transmitir(k.codmdfe, msg));
        EXPECT_TRUE(msg.startsWith(c.inicio)) << msg.toStdString();
        EXPECT_TRUE(sefaz->Requisicoes().isEmpty());
    }
    // Forced it goes; an authorisation whose print fails is still true, the print's error told.
    impressao.Falhar = u"Impressora indisponível"_s;
    QString msg;
    EXPECT_TRUE(Motor()->Transmitir(k.codmdfe, msg, true));
    EXPECT_EQ(msg, u"Impressora indisponível"_s);
    EXPECT_EQ(Autorizacoes(), 1);
    EXPECT_EQ(Status(k.codmdfe), u"Autorizado"_s);
}

// Blank header fields take the configuration's values and are saved; filled ones are kept.
TEST_F(CicloMotorMDFe, AjustaCabecalhoComAConfiguracao)
{
    Executa(u"UPDATE configuracaomdfe SET tipoemitente = 'Transportador de Carga Própria', formaemissao = 'Normal',"
            " ufambiente = 'SP'"_s);
    Executa(u"UPDATE mdfe SET tipoemitente = '  ', formaemissao = '', uf = '' WHERE codmdfe = %1"_s.arg(k.codmdfe));
    Motor()->AjustarDefaultsHeader(k.codmdfe);
    EXPECT_EQ(
        Valor(u"SELECT tipoemitente || '|' || formaemissao || '|' || uf FROM mdfe WHERE codmdfe = %1"_s.arg(k.codmdfe)),
        u"Transportador de Carga Própria|Normal|SP"_s);

    Executa(u"UPDATE mdfe SET tipoemitente = 'Prestador de Serviço de Transporte', formaemissao = 'Normal', uf ="
            " 'RJ' WHERE codmdfe = %1"_s.arg(k.codmdfe));
    Executa(u"CREATE FUNCTION recusa_ciclo() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'gravou'; END $$ LANGUAGE"
            " plpgsql; CREATE TRIGGER recusa_ciclo BEFORE UPDATE ON mdfe FOR EACH ROW EXECUTE FUNCTION"
            " recusa_ciclo()"_s);
    // Nothing to copy: nothing is written (the trigger would refuse it).
    EXPECT_NO_THROW(Motor()->AjustarDefaultsHeader(k.codmdfe));
    EXPECT_EQ(mensagemDe([&] {
                  QString msg;
                  Motor()->Transmitir(9999, msg);
              }),
              u"MDFe 9999 não encontrado."_s);
}

// The situation query stores on the row that holds the key, by the answer's code.
TEST_F(CicloMotorMDFe, ConsultaPelaChave)
{
    auto motor = Motor();
    const QString chave = AutorizaA(*motor);
    ASSERT_EQ(chave.size(), 44);
    QString msg;

    Executa(u"UPDATE xmlmdfe SET status = '', numeroprotocolo = '''' WHERE codmdfe = %1"_s.arg(k.codmdfe));
    const int outro = CopiaManifesto(2, QString(), u"Digitado"_s);
    // Another manifest's key: that one is updated, the manifest asked about is not.
    EXPECT_TRUE(Motor()->Consultar(outro, chave, msg)) << msg.toStdString();
    EXPECT_EQ(msg, u"Autorizado o uso do MDF-e"_s);
    EXPECT_EQ(Status(k.codmdfe), u"Autorizado"_s);
    EXPECT_EQ(Protocolo(k.codmdfe), sefaz->Manifesto(chave)->nProt);
    EXPECT_EQ(Status(outro), u"Digitado"_s);

    // A key no row holds: answered, nothing stored.
    const QString estranha = chave.left(25) + u"000000999"_s + chave.mid(34, 9);
    const QString comDigito = ChaveComDigito(estranha.left(43));
    EXPECT_TRUE(Motor()->Consultar(outro, comDigito, msg));
    EXPECT_EQ(msg, u"Rejeição: MDF-e não consta na base de dados da SEFAZ"_s);
    EXPECT_EQ(Status(outro), u"Digitado"_s);

    // No key and no row.
    const int semLinha = CopiaManifesto(3, QString(), QString());
    Executa(u"DELETE FROM xmlmdfe WHERE codmdfe = %1"_s.arg(semLinha));
    EXPECT_FALSE(Motor()->Consultar(semLinha, u"  "_s, msg));
    EXPECT_EQ(msg, u"MDFe ainda não foi transmitido (sem chave de acesso)."_s);

    // Closed, then cancelled at the peer: the blank key is the manifest's own.
    ASSERT_TRUE(motor->Encerrar(k.codmdfe, QDateTime(QDate(2024, 3, 6), QTime(9, 0)), msg)) << msg.toStdString();
    Executa(u"UPDATE xmlmdfe SET status = 'Autorizado' WHERE codmdfe = %1"_s.arg(k.codmdfe));
    EXPECT_TRUE(Motor()->Consultar(k.codmdfe, QString(), msg));
    EXPECT_EQ(msg, u"Encerramento de MDF-e homologado"_s);
    EXPECT_EQ(Status(k.codmdfe), u"Encerrado"_s);
}

TEST_F(CicloMotorMDFe, StatusDoServico)
{
    QString msg;
    EXPECT_TRUE(Motor()->StatusServico(msg));
    EXPECT_EQ(msg, u"107 - Serviço em Operação"_s);
    sefaz->cStatStatus = 108;
    EXPECT_FALSE(Motor()->StatusServico(msg));
    EXPECT_TRUE(msg.startsWith(u"108 - "_s)) << msg.toStdString();
}

// On A, its driver counter as the old register stored it (1): four driver inclusions from 1, one
// whose print fails, then the closure; cancelling the closed manifest is refused from the stored
// row, nothing sent.
TEST_F(CicloMotorMDFe, InclusoesDeCondutorEEncerramento)
{
    auto motor = Motor();
    const QString chave = AutorizaA(*motor);
    impressao.Chamadas.clear();
    ASSERT_EQ(Valor(u"SELECT nsequenciaenvento FROM mdfe WHERE codmdfe = %1"_s.arg(k.codmdfe)), u"0"_s);
    const QString cpfs[] = {u"529.982.247-25"_s, u"111.444.777-35"_s, u"398.136.146-68"_s, u"987.654.321-00"_s};
    QString msg;
    QStringList impressos;
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        // The fourth print fails: the event stays registered and stored.
        if (i == 4)
            impressao.Falhar = u"Impressora indisponível"_s;
        auto inclusao = Motor();
        ASSERT_TRUE(inclusao->IncluirCondutor(k.codmdfe, u"MARIA DE SOUZA"_s, cpfs[i - 1], msg)) << msg.toStdString();
        EXPECT_EQ(inclusao->Componente().WebServices().EnvEvento().idLote, i);
        EXPECT_EQ(msg,
                  i == 4 ? u"Evento registrado e vinculado a MDF-e\r\nImpressora indisponível"_s
                         : u"Evento registrado e vinculado a MDF-e"_s);
        EXPECT_EQ(Valor(u"SELECT nsequenciaenvento FROM mdfe WHERE codmdfe = %1"_s.arg(k.codmdfe)), QString::number(i));
        const QByteArray arquivo = LerArquivoMotor(ArquivoEvento(u"110114"_s, chave, i));
        EXPECT_EQ(ErrosXsd(arquivo, SchemaMotor("procEventoMDFe_v3.00.xsd")), QString());
        if (i < 4)
            impressos << u"EVENTO ID110114%1%2"_s.arg(chave).arg(i, 2, 10, QChar(u'0'));
    }
    EXPECT_EQ(impressao.Chamadas, impressos);
    const auto inclusoes = Pedidos(u"MDFeRecepcaoEvento"_s);
    ASSERT_EQ(inclusoes.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(inclusoes[i].Xml.contains("<nSeqEvento>" + QByteArray::number(i + 1) + "</nSeqEvento>"));
        EXPECT_TRUE(inclusoes[i].Xml.contains("<CPF>" + cpfs[i].toUtf8().replace(".", "").replace("-", "") + "</CPF>"));
        EXPECT_EQ(inclusoes[i].cStat, 135);
    }
    const QDateTime fim(QDate(2024, 3, 6), QTime(9, 30));
    ASSERT_TRUE(Motor()->Encerrar(k.codmdfe, fim, msg)) << msg.toStdString();
    EXPECT_EQ(Status(k.codmdfe), u"Encerrado"_s);
    EXPECT_EQ(
        Valor(u"SELECT to_char(dataencerramento, 'YYYY-MM-DD HH24:MI') FROM mdfe WHERE codmdfe = %1"_s.arg(k.codmdfe)),
        u"2024-03-06 09:30"_s);
    const QByteArray encerramento = LerArquivoMotor(ArquivoEvento(u"110112"_s, chave, 1));
    EXPECT_EQ(ErrosXsd(encerramento, SchemaMotor("procEventoMDFe_v3.00.xsd")), QString());
    const TRequisicaoSefaz pedido = Pedidos(u"MDFeRecepcaoEvento"_s).last();
    EXPECT_TRUE(pedido.Xml.contains("<cUF>33</cUF><cMun>3304557</cMun>")) << pedido.Xml.toStdString();

    EXPECT_FALSE(Motor()->Cancelar(k.codmdfe, u"Carga devolvida ao remetente"_s, msg));
    EXPECT_EQ(msg, u"O MDF-e está encerrado na SEFAZ e não pode mais ser cancelado. Nada foi enviado."_s);
    EXPECT_EQ(Pedidos(u"MDFeRecepcaoEvento"_s).size(), 5);
    EXPECT_EQ(Status(k.codmdfe), u"Encerrado"_s);
    EXPECT_FALSE(QFileInfo::exists(ArquivoEvento(u"110111"_s, chave, 1)));
    ConfereEventosRecebidos();
}

// The closure's place: abroad gives the issuer's, no city among the documents gives 0.
TEST_F(CicloMotorMDFe, LocalDoEncerramento)
{
    struct Caso
    {
        const char *nome;
        QString sql;
        QByteArray esperado;
    };
    const Caso casos[] = {
        {"exterior", u"UPDATE mdfe SET localdedescarregamento = 'ex'"_s, "<cUF>35</cUF><cMun>3550308</cMun>"},
        {"sem_cidade", u"UPDATE ctemdfe SET codcidade = NULL"_s, "<cUF>33</cUF><cMun>0000000</cMun>"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Executa(u"UPDATE mdfe SET localdedescarregamento = 'RJ'; UPDATE ctemdfe SET codcidade = %1"_s.arg(
            k.codcidadeDescarga));
        // The fake keeps one closure per key: each case has its own manifest number.
        Executa(u"UPDATE mdfe SET numerodfe = numerodfe + 1; UPDATE xmlmdfe SET status = '', idmdfe = ''"_s);
        auto motor = Motor();
        AutorizaA(*motor);
        Executa(c.sql);
        QString msg;
        ASSERT_TRUE(Motor()->Encerrar(k.codmdfe, QDateTime(QDate(2024, 3, 6), QTime(9, 0)), msg)) << msg.toStdString();
        const TRequisicaoSefaz pedido = Pedidos(u"MDFeRecepcaoEvento"_s).last();
        EXPECT_TRUE(pedido.Xml.contains(c.esperado)) << pedido.Xml.toStdString();
    }
    ConfereEventosRecebidos();
}

// Manifest D: the justification's length, the cancellation, the situation of a cancelled one.
TEST_F(CicloMotorMDFe, Cancelamento)
{
    auto motor = Motor();
    const QString chave = AutorizaA(*motor);
    QString msg;
    EXPECT_FALSE(Motor()->Cancelar(k.codmdfe, u"   Carga perdida1   "_s, msg));
    EXPECT_EQ(msg, u"Justificativa de cancelamento deve ter ao menos 15 caracteres."_s);
    EXPECT_TRUE(Pedidos(u"MDFeRecepcaoEvento"_s).isEmpty());

    ASSERT_TRUE(Motor()->Cancelar(k.codmdfe, u"  Carga perdida 1  "_s, msg)) << msg.toStdString();
    EXPECT_EQ(Status(k.codmdfe), u"Cancelado"_s);
    EXPECT_TRUE(Pedidos(u"MDFeRecepcaoEvento"_s).last().Xml.contains("<xJust>Carga perdida 1</xJust>"));
    EXPECT_EQ(ErrosXsd(LerArquivoMotor(ArquivoEvento(u"110111"_s, chave, 1)), SchemaMotor("procEventoMDFe_v3.00.xsd")),
              QString());

    Executa(u"UPDATE xmlmdfe SET status = 'Autorizado' WHERE codmdfe = %1"_s.arg(k.codmdfe));
    EXPECT_TRUE(Motor()->Consultar(k.codmdfe, QString(), msg));
    EXPECT_EQ(msg, u"Cancelamento de MDF-e homologado"_s);
    EXPECT_EQ(Status(k.codmdfe), u"Cancelado"_s);
    ConfereEventosRecebidos();
}

// Refusals with no event sent: before any request, or after the situation query alone.
TEST_F(CicloMotorMDFe, RecusasSemEnvio)
{
    QString msg;
    EXPECT_FALSE(Motor()->Encerrar(k.codmdfe, QDateTime::currentDateTime(), msg));
    EXPECT_EQ(msg, u"MDFe ainda não foi transmitido."_s);
    EXPECT_FALSE(Motor()->Cancelar(k.codmdfe, u"Justificativa longa o bastante"_s, msg));
    EXPECT_EQ(msg, u"MDFe ainda não foi transmitido (sem chave de acesso)."_s);

    auto motor = Motor();
    const QString chave = AutorizaA(*motor);
    EXPECT_FALSE(Motor()->IncluirDFe(k.codmdfe, 3550308, 3304557, u"SAO PAULO"_s, u"RIO DE JANEIRO"_s,
                                     {u"35240311222333000181550010000005551000005550"_s}, msg));
    EXPECT_EQ(msg, u"MDFe não foi emitido com indicação de carregamento posterior."_s);

    Executa(u"UPDATE mdfe SET nsequenciaenvento = 99 WHERE codmdfe = %1"_s.arg(k.codmdfe));
    GravaInclusaoAnterior(u"110114"_s, chave, 99);
    EXPECT_FALSE(Motor()->IncluirCondutor(k.codmdfe, u"MARIA"_s, u"52998224725"_s, msg));
    EXPECT_EQ(msg, u"Limite de 99 eventos do MDF-e atingido. Só a consulta da situação da chave %1 foi enviada à "
                   "SEFAZ; o pedido de inclusão de condutor não foi enviado."_s.arg(chave));
    EXPECT_TRUE(Pedidos(u"MDFeRecepcaoEvento"_s).isEmpty());

    // Transmitted from another workstation whose XML folder this one does not share: the file is not
    // in this one's folder, and the clerk reads why and what to do.
    QFile::remove(ArquivoMdfe(Chave(k.codmdfe)));
    Executa(u"UPDATE mdfe SET nsequenciaenvento = 0 WHERE codmdfe = %1"_s.arg(k.codmdfe));
    const QString ausente =
        u"XML do MDFe não encontrado em \"%1\".\r\nEle não está na pasta de XML desta estação: o MDF-e foi "
        "transmitido por outra estação (ou outro programa), ou a pasta não é compartilhada entre as estações. "
        "Aponte Configurações → Gerais → Parâmetros do Sistema → MDF-e → Geral → Caminho XML para uma pasta "
        "compartilhada que todas as estações alcancem pelo mesmo caminho, com permissão de leitura e gravação, e "
        "copie para ela os XML já transmitidos."_s.arg(ArquivoMdfe(Chave(k.codmdfe)));
    EXPECT_EQ(mensagemDe([&] { Motor()->IncluirCondutor(k.codmdfe, u"MARIA"_s, u"52998224725"_s, msg); }), ausente);
    EXPECT_EQ(mensagemDe([&] { Motor()->Cancelar(k.codmdfe, u"Justificativa longa o bastante"_s, msg); }), ausente);
    EXPECT_TRUE(Pedidos(u"MDFeRecepcaoEvento"_s).isEmpty());
}

namespace {
const char *const kModoFilhoCiclo = "PANDRIVEL_CICLO_FILHO";

// One transmission in a child process, killed with SIGKILL at a given point: (a) by the peer
// once it registered the authorisation, (b) after the answer was read and before the row is
// written, (c) after the key was committed and before the request leaves.
class CicloMotorMDFeQueda : public CicloMotorMDFe, public ::testing::WithParamInterface<const char *>
{
protected:
    // Runs this program again as the child; true when it was killed.
    bool TransmiteNoFilho(const QString &modo)
    {
        QProcess filho;
        PreparaFilho(filho, "CICLO", kModoFilhoCiclo, modo);
        if (modo == u"a"_s)
            sefaz->AoRegistrarRecepcao = [&filho](const QString &) {
                ::kill(pid_t(filho.processId()), SIGKILL);
                return true;
            };
        filho.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=CicloMotorMDFeFilho.Transmite"_s});
        const bool terminou = bool(EsperaProcesso(filho, 120000));
        sefaz->AoRegistrarRecepcao = nullptr;
        const QByteArray saida = filho.readAll();
        EXPECT_TRUE(terminou) << saida.toStdString();
        EXPECT_EQ(filho.exitStatus(), QProcess::CrashExit) << saida.toStdString();
        return terminou && filho.exitStatus() == QProcess::CrashExit;
    }
};
} // namespace

TEST_P(CicloMotorMDFeQueda, ConsultaRecuperaOuRetransmite)
{
    const QString modo = QString::fromLatin1(GetParam());
    ASSERT_TRUE(TransmiteNoFilho(modo));
    const QString chave = Chave(k.codmdfe);
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(Status(k.codmdfe), QString());
    EXPECT_EQ(Protocolo(k.codmdfe), QString());

    QString msg;
    EXPECT_TRUE(Motor()->Consultar(k.codmdfe, u"  "_s, msg)) << msg.toStdString();
    if (modo == u"c"_s) {
        EXPECT_EQ(msg, u"Rejeição: MDF-e não consta na base de dados da SEFAZ"_s);
        EXPECT_EQ(Status(k.codmdfe), QString());
        // Settled as unknown: the manifest may be edited and sent again.
        EXPECT_EQ(Valor(u"SELECT codigoretornoerro FROM xmlmdfe WHERE codmdfe = %1"_s.arg(k.codmdfe)), u"217"_s);
        EXPECT_EQ(Protocolo(k.codmdfe), QString());
        EXPECT_TRUE(Pedidos(u"MDFeRecepcaoSinc"_s).isEmpty());
        ASSERT_TRUE(Motor()->Transmitir(k.codmdfe, msg)) << msg.toStdString();
        EXPECT_EQ(Chave(k.codmdfe), chave);
    } else {
        EXPECT_EQ(msg, u"Autorizado o uso do MDF-e"_s);
    }
    EXPECT_EQ(Status(k.codmdfe), u"Autorizado"_s);
    EXPECT_EQ(Protocolo(k.codmdfe), sefaz->Manifesto(chave)->nProt);
    const QByteArray arquivo = LerArquivoMotor(ArquivoMdfe(chave));
    EXPECT_TRUE(arquivo.contains("<mdfeProc"));
    EXPECT_EQ(ErrosXsd(arquivo, SchemaMotor("procMDFe_v3.00.xsd")), QString());
    EXPECT_EQ(Autorizacoes(), 1);
}

INSTANTIATE_TEST_SUITE_P(Pontos, CicloMotorMDFeQueda, ::testing::Values("a", "b", "c"),
                         [](const auto &info) { return std::string(info.param); });

// The child of CicloMotorMDFeQueda; it does nothing in a normal run.
TEST(CicloMotorMDFeFilho, Transmite)
{
    const QString modo = qEnvironmentVariable(kModoFilhoCiclo);
    if (modo.isEmpty())
        GTEST_SKIP() << "só roda como processo filho";
    FilhoMotorMDFe filho("CICLO");
    ASSERT_NO_FATAL_FAILURE(filho.Conecta());
    TqxMDFe &motor = *filho.motor;
    const QString etapa = modo == u"b"_s ? u"resposta recebida"_s : u"chave gravada"_s;
    motor.AoPassarEtapa = [modo, etapa](const QString &e) {
        if (modo != u"a"_s && e == etapa)
            ::raise(SIGKILL);
    };
    QString msg;
    motor.Transmitir(filho.Variavel("CODMDFE").toInt(), msg);
    ADD_FAILURE() << "o processo não foi interrompido: " << msg.toStdString();
}

// A later-loading manifest takes a DF-e inclusion: its own sequence and its file are stored,
// nothing is printed.
TEST_F(CicloMotorMDFe, InclusaoDeDFe)
{
    auto motor = Motor();
    const QString chave = AutorizaA(*motor);
    impressao.Chamadas.clear();
    Executa(u"UPDATE mdfe SET indcarregaposterior = 1, nsequenciaenvento = 5 WHERE codmdfe = %1"_s.arg(k.codmdfe));
    QString msg;
    ASSERT_TRUE(Motor()->IncluirDFe(k.codmdfe, 3550308, 3304557, u"SAO PAULO"_s, u"RIO DE JANEIRO"_s,
                                    {u"35240311222333000181550010000005551000005550"_s}, msg))
        << msg.toStdString();
    EXPECT_EQ(Valor(u"SELECT nsequenciaenvento || '/' || nsequenciainclusaodfe FROM mdfe WHERE codmdfe = %1"_s.arg(
                  k.codmdfe)),
              u"5/1"_s);
    const QByteArray pedido = Pedidos(u"MDFeRecepcaoEvento"_s).last().Xml;
    EXPECT_TRUE(pedido.contains("<nSeqEvento>1</nSeqEvento>"));
    EXPECT_TRUE(pedido.contains("<cMunCarrega>3550308</cMunCarrega><xMunCarrega>SAO PAULO</xMunCarrega>"));
    EXPECT_TRUE(pedido.contains("<chNFe>35240311222333000181550010000005551000005550</chNFe>"));
    EXPECT_EQ(ErrosXsd(LerArquivoMotor(ArquivoEvento(u"110115"_s, chave, 1)), SchemaMotor("procEventoMDFe_v3.00.xsd")),
              QString());
    EXPECT_TRUE(impressao.Chamadas.isEmpty());
    EXPECT_EQ(Status(k.codmdfe), u"Autorizado"_s);
    ConfereEventosRecebidos();
}

// A driver inclusion whose answer was lost, then another driver: the first is stored as the peer
// registered it and the second goes with the next sequence.
TEST_F(CicloMotorMDFe, InclusaoPerdidaEOutroCondutor)
{
    auto motor = Motor();
    const QString chave = AutorizaA(*motor);
    sefaz->PerderResposta(u"MDFeRecepcaoEvento"_s);
    QString msg;
    EXPECT_FALSE(Motor()->IncluirCondutor(k.codmdfe, u"MARIA DE SOUZA"_s, u"529.982.247-25"_s, msg));
    ASSERT_TRUE(Motor()->IncluirCondutor(k.codmdfe, u"JOAO DA SILVA"_s, u"111.444.777-35"_s, msg)) << msg.toStdString();
    EXPECT_EQ(Valor(u"SELECT nsequenciaenvento FROM mdfe WHERE codmdfe = %1"_s.arg(k.codmdfe)), u"2"_s);
    const auto eventos = sefaz->Manifesto(chave)->Eventos;
    ASSERT_EQ(eventos.size(), 2);
    EXPECT_TRUE(eventos[0].ProcEvento.contains("<CPF>52998224725</CPF>"));
    EXPECT_TRUE(eventos[1].ProcEvento.contains("<CPF>11144477735</CPF>"));
    ConfereComOPeer(chave);
}

// The closure's status and date change together: a refused date leaves the status as it was.
TEST_F(CicloMotorMDFe, EncerramentoNumaTransacao)
{
    auto motor = Motor();
    AutorizaA(*motor);
    Executa(u"CREATE FUNCTION recusa_data_ciclo() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'data recusada';"
            " END $$ LANGUAGE plpgsql; CREATE TRIGGER recusa_data_ciclo BEFORE UPDATE OF dataencerramento ON mdfe"
            " FOR EACH ROW EXECUTE FUNCTION recusa_data_ciclo()"_s);
    QString msg;
    EXPECT_FALSE(Motor()->Encerrar(k.codmdfe, QDateTime(QDate(2024, 3, 6), QTime(9, 0)), msg));
    EXPECT_TRUE(msg.contains(u"data recusada"_s)) << msg.toStdString();
    EXPECT_EQ(Status(k.codmdfe), u"Autorizado"_s);
    EXPECT_EQ(Valor(u"SELECT dataencerramento FROM mdfe WHERE codmdfe = %1"_s.arg(k.codmdfe)), u"NULL"_s);
}
