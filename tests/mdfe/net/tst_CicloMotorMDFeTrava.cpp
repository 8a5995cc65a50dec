#include "MotorMDFeFixture.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/TravaSessao.h"
#include "http/HttpCliente.h"
#include "Controller.MdfeXml.h"
#include "DTO.MdfeXml.h"
#include "motor/qxMDFe.h"
#include "uDM1.h"

#include "ConexaoTeste.h"
#include "SefazMDFeFalsa.h"
#include "ServidorSoapFalso.h"
#include "TestSupport.h"
#include "ValidacaoXsd.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

const char *const kModoFilhoTrava = "PANDRIVEL_TRAVA_FILHO";
const QString kNfeTrava = u"35240311222333000181550010000005551000005550"_s;
const QString kOutraNfeTrava = u"35240311222333000181550010000005561000005565"_s;
const QString kTerceiraNfeTrava = u"35240311222333000181550010000005571000005570"_s;

// One manifest, one workstation at a time: every exchange waits for the manifest's lock, writes
// back only what it changed on the row as it is then, and never moves the status back; the
// event sequences come from what the authority holds.
class CicloTravaMDFe : public MotorMDFeTeste
{
protected:
    CicloTravaMDFe() : MotorMDFeTeste(false) {}

    void SetUp() override
    {
        MotorMDFeTeste::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Executa(u"UPDATE mdfe SET indcarregaposterior = 1"_s);
    }

    // Every engine of the test reports its steps to m_aoPassar while that is set.
    std::unique_ptr<TqxMDFe> Motor()
    {
        auto motor = MotorMDFeTeste::Motor();
        motor->AoPassarEtapa = [this](const QString &etapa) {
            if (m_aoPassar)
                m_aoPassar(etapa);
        };
        return motor;
    }

    QString Status(int codmdfe = 0) { return Coluna(u"xmlmdfe"_s, u"status"_s, codmdfe); }
    QString Encerramento() { return Coluna(u"mdfe"_s, u"to_char(dataencerramento, 'YYYY-MM-DD HH24:MI')"_s); }
    QString Sequencias() { return Coluna(u"mdfe"_s, u"nsequenciaenvento || '/' || nsequenciainclusaodfe"_s); }
    QList<TRequisicaoSefaz> EventosEnviados() const { return Pedidos(u"MDFeRecepcaoEvento"_s); }

    bool Condutor(const QString &cpf, QString &msg) { return Motor()->IncluirCondutor(k.codmdfe, u"MARIA"_s, cpf, msg); }
    bool DFe(const QString &nfe, QString &msg)
    {
        return Motor()->IncluirDFe(k.codmdfe, 3550308, 3304557, u"SAO PAULO"_s, u"RIO DE JANEIRO"_s, {nfe}, msg);
    }
    // Another session of the database, as another workstation has.
    std::unique_ptr<Connection> OutraSessao()
    {
        std::unique_ptr<Connection> outra = TDM1::GetConn()->Clone();
        outra->Connect();
        return outra;
    }

    // Runs this program again as a second workstation doing `modo` on the manifest, and waits
    // until it waits for the lock (or ends); its output so far.
    QByteArray FilhoAguardando(QProcess &filho, const QString &modo)
    {
        PreparaFilho(filho, "TRAVA", kModoFilhoTrava, modo);
        filho.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=CicloTravaMDFeFilho.Evento"_s});
        QByteArray saida;
        EsperaProcesso(filho, 120000, [&] {
            saida += filho.readAll();
            return saida.contains("ETAPA aguardando outra estação");
        });
        return saida;
    }
    QByteArray FimDoFilho(QProcess &filho, QByteArray saida)
    {
        EXPECT_TRUE(EsperaProcesso(filho, 120000));
        saida += filho.readAll();
        EXPECT_EQ(filho.exitStatus(), QProcess::NormalExit) << saida.toStdString();
        return saida;
    }

    std::function<void(const QString &)> m_aoPassar;
};

} // namespace

// A manifest as the upgrade leaves it: its driver counter at the old default, marked so, and DF-e
// inclusions registered that its DF-e column (at its default 0) and folder do not hold. Drivers
// and DF-e are then included in either order, each with the sequence the authority expects, the
// DF-e inclusions registered before stored; an NF-e already included is refused unsent.
TEST_F(CicloTravaMDFe, ManifestoAtualizadoIncluiCondutorEDFe)
{
    for (const char *ordem : {"CD", "DC"}) {
        SCOPED_TRACE(ordem);
        const QString chave = NovoAutorizado();
        QString msg;
        ASSERT_TRUE(DFe(kNfeTrava, msg)) << msg.toStdString();
        ASSERT_TRUE(DFe(kOutraNfeTrava, msg)) << msg.toStdString();
        Executa(u"UPDATE mdfe SET nsequenciaenvento = 1, nsequenciaenventopadraoantigo = true,"
                " nsequenciainclusaodfe = 0"_s);
        for (int seq : {1, 2})
            ASSERT_TRUE(QFile::remove(ArquivoEvento(u"110115"_s, chave, seq)));
        const int antes = EventosEnviados().size();

        for (const char *p = ordem; *p; ++p) {
            if (*p == 'C') {
                ASSERT_TRUE(Condutor(u"52998224725"_s, msg)) << msg.toStdString();
                EXPECT_TRUE(EventosEnviados().last().Xml.contains("<nSeqEvento>1</nSeqEvento>"));
                EXPECT_EQ(Coluna(u"mdfe"_s, u"nsequenciaenvento"_s), u"1"_s);
            } else {
                ASSERT_TRUE(DFe(kTerceiraNfeTrava, msg)) << msg.toStdString();
                EXPECT_TRUE(EventosEnviados().last().Xml.contains("<nSeqEvento>3</nSeqEvento>"));
                EXPECT_EQ(Coluna(u"mdfe"_s, u"nsequenciainclusaodfe"_s), u"3"_s);
            }
            EXPECT_EQ(msg, u"Evento registrado e vinculado a MDF-e"_s);
        }
        EXPECT_EQ(EventosEnviados().size(), antes + 2);
        EXPECT_EQ(Sequencias(), u"1/3"_s);
        for (int seq : {1, 2})
            EXPECT_EQ(ErrosXsd(LerArquivoMotor(ArquivoEvento(u"110115"_s, chave, seq)),
                               SchemaMotor("procEventoMDFe_v3.00.xsd")),
                      QString());
        const auto noPeer = sefaz->Manifesto(chave);
        ASSERT_TRUE(noPeer);
        EXPECT_EQ(noPeer->UltimaSequencia.value(u"110114"_s), 1);
        EXPECT_EQ(noPeer->UltimaSequencia.value(u"110115"_s), 3);

        // An NF-e an inclusion registered for this manifest, before the upgrade or after.
        for (const QString &nfe : {kNfeTrava, kTerceiraNfeTrava}) {
            EXPECT_FALSE(DFe(nfe, msg));
            EXPECT_EQ(msg, u"A NF-e %1 já está incluída neste MDF-e (evento de inclusão registrado na SEFAZ). Só a "
                           "consulta da situação da chave %2 foi enviada à SEFAZ; o pedido de inclusão de DF-e não "
                           "foi enviado."_s.arg(nfe, chave));
        }
        EXPECT_EQ(EventosEnviados().size(), antes + 2);
        EXPECT_EQ(Sequencias(), u"1/3"_s);
    }
}

// A print's preview waits for the clerk with the lock given back, after the exchange is stored:
// while the DAMDFE of a transmission or the report of a driver inclusion is on screen, a second
// workstation (another process) takes the manifest's lock at once and does its own exchange.
TEST_F(CicloTravaMDFe, PreviaAbertaNaoPrendeOManifesto)
{
    struct Caso
    {
        const char *nome;
        bool transmitir; // else a driver inclusion on an authorised manifest
        const char *impresso, *filho, *resultado;
    };
    const Caso casos[] = {
        {"damdfe_e_condutor", true, "DAMDFe ", "condutor", "RESULTADO 1 Evento registrado e vinculado a MDF-e\n"},
        {"damdfe_e_transmitir", true, "DAMDFe ", "transmitir", "RESULTADO 1 Autorizado o uso do MDF-e\n"},
        {"evento_e_encerrar", false, "EVENTO ", "encerrar", "RESULTADO 1 Evento registrado e vinculado a MDF-e\n"},
        {"evento_e_cancelar", false, "EVENTO ", "cancelar", "RESULTADO 1 Evento registrado e vinculado a MDF-e\n"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.transmitir)
            NovoNumero();
        else
            NovoAutorizado();
        impressao.Chamadas.clear();
        QByteArray saida;
        QString statusNaPrevia, sequenciasNaPrevia;
        impressao.AoImprimir = [&](const QString &chamada) {
            EXPECT_TRUE(chamada.startsWith(QString::fromLatin1(c.impresso))) << chamada.toStdString();
            statusNaPrevia = Status();
            sequenciasNaPrevia = Sequencias();
            QProcess filho;
            PreparaFilho(filho, "TRAVA", kModoFilhoTrava, QString::fromLatin1(c.filho));
            QProcessEnvironment env = filho.processEnvironment();
            env.insert(u"PANDRIVEL_TRAVA_ESPERA"_s, u"300"_s);
            filho.setProcessEnvironment(env);
            filho.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=CicloTravaMDFeFilho.Evento"_s});
            saida = FimDoFilho(filho, {});
        };
        QString msg;
        const bool feito = c.transmitir ? Motor()->Transmitir(k.codmdfe, msg) : Condutor(u"52998224725"_s, msg);
        impressao.AoImprimir = nullptr;
        EXPECT_TRUE(feito) << msg.toStdString();
        EXPECT_EQ(impressao.Chamadas.size(), 1);
        // The exchange was stored before its print showed.
        EXPECT_EQ(statusNaPrevia, u"Autorizado"_s);
        EXPECT_EQ(sequenciasNaPrevia, c.transmitir ? u"0/0"_s : u"1/0"_s);
        EXPECT_FALSE(saida.contains("ETAPA aguardando outra estação")) << saida.toStdString();
        EXPECT_TRUE(saida.contains(c.resultado)) << saida.toStdString();
    }
}

// Every exchange waits for the manifest's lock held by another session and, given up, sends
// nothing and changes nothing.
TEST_F(CicloTravaMDFe, LockDeOutraSessaoBarraTodaTroca)
{
    NovoAutorizado();
    const std::unique_ptr<Connection> outra = OutraSessao();
    TravaSessao trava(*outra, TqxMDFe::kClasseTravaMDFe, k.codmdfe);
    ASSERT_TRUE(trava.Tentar());
    const QDateTime fim(QDate(2024, 3, 6), QTime(9, 0));
    const std::pair<const char *, std::function<bool(TqxMDFe &, QString &)>> acoes[] = {
        {"consultar", [this](TqxMDFe &m, QString &msg) { return m.Consultar(k.codmdfe, QString(), msg); }},
        {"transmitir", [this](TqxMDFe &m, QString &msg) { return m.Transmitir(k.codmdfe, msg); }},
        {"cancelar",
         [this](TqxMDFe &m, QString &msg) { return m.Cancelar(k.codmdfe, u"Carga devolvida ao remetente"_s, msg); }},
        {"encerrar", [this, fim](TqxMDFe &m, QString &msg) { return m.Encerrar(k.codmdfe, fim, msg); }},
        {"condutor",
         [this](TqxMDFe &m, QString &msg) { return m.IncluirCondutor(k.codmdfe, u"MARIA"_s, u"52998224725"_s, msg); }},
        {"dfe",
         [this](TqxMDFe &m, QString &msg) {
             return m.IncluirDFe(k.codmdfe, 3550308, 3304557, u"SAO PAULO"_s, u"RIO DE JANEIRO"_s, {kNfeTrava}, msg);
         }},
    };
    const auto pedidos = sefaz->Requisicoes().size();
    for (const auto &[nome, acao] : acoes) {
        SCOPED_TRACE(nome);
        auto motor = Motor();
        motor->EsperaTravaMs = 150;
        QStringList etapas;
        motor->AoPassarEtapa = [&etapas](const QString &e) { etapas << e; };
        QString msg;
        EXPECT_FALSE(acao(*motor, msg));
        EXPECT_EQ(msg, TqxMDFe::TextoTravaOcupada());
        EXPECT_EQ(etapas, QStringList{u"aguardando outra estação"_s});
    }
    EXPECT_EQ(sefaz->Requisicoes().size(), pedidos);
    EXPECT_EQ(Status(), u"Autorizado"_s);
    EXPECT_EQ(Sequencias(), u"0/0"_s);

    trava.Liberar();
    QString msg;
    EXPECT_TRUE(Motor()->Consultar(k.codmdfe, QString(), msg)) << msg.toStdString();
    EXPECT_EQ(Pedidos(u"MDFeConsulta"_s).size(), 1);
}

// A typed key is queried under the lock of the manifest that holds it: the lock of the one it
// was asked from does not stop it, the owner's does; the answer goes on the owner.
TEST_F(CicloTravaMDFe, ChaveDigitadaTravaODono)
{
    const QString chave = NovoAutorizado();
    const int dono = Valor(u"INSERT INTO mdfe (numerodfe, codmodeloserie) VALUES (999, %1) RETURNING codmdfe"_s.arg(
                               k.codmodeloserie))
                         .toInt();
    ASSERT_GT(dono, 0);
    Executa(u"UPDATE xmlmdfe SET codmdfe = %1, status = '' WHERE codmdfe = %2"_s.arg(dono).arg(k.codmdfe));
    const std::unique_ptr<Connection> outra = OutraSessao();

    TravaSessao doDono(*outra, TqxMDFe::kClasseTravaMDFe, dono);
    ASSERT_TRUE(doDono.Tentar());
    auto motor = Motor();
    motor->EsperaTravaMs = 150;
    QString msg;
    EXPECT_FALSE(motor->Consultar(k.codmdfe, chave, msg));
    EXPECT_EQ(msg, TqxMDFe::TextoTravaOcupada());
    EXPECT_TRUE(Pedidos(u"MDFeConsulta"_s).isEmpty());
    doDono.Liberar();

    TravaSessao doPedido(*outra, TqxMDFe::kClasseTravaMDFe, k.codmdfe);
    ASSERT_TRUE(doPedido.Tentar());
    motor = Motor();
    motor->EsperaTravaMs = 150;
    EXPECT_TRUE(motor->Consultar(k.codmdfe, chave, msg)) << msg.toStdString();
    EXPECT_EQ(msg, u"Autorizado o uso do MDF-e"_s);
    EXPECT_EQ(Status(dono), u"Autorizado"_s);
    EXPECT_EQ(Coluna(u"xmlmdfe"_s, u"count(*)"_s), u"0"_s);
}

// Between the authority's answer and the write, something that does not take the lock (an
// older program, the register saving the manifest) changed the rows: the exchange writes only
// its own columns on the row as it is then, and never moves the status back.
TEST_F(CicloTravaMDFe, EscreveSoOQueMudouSemVoltarOStatus)
{
    struct Caso
    {
        const char *nome, *etapa, *alteracao;
        std::function<bool(QString &)> acao;
        QString status, sequencias;
    };
    const Caso casos[] = {
        {"consulta_depois_de_encerrado", "situação recebida",
         "UPDATE xmlmdfe SET status = 'Encerrado'; UPDATE mdfe SET infcontribuinte = 'editado'",
         [this](QString &msg) { return Motor()->Consultar(k.codmdfe, QString(), msg); }, u"Encerrado"_s, u"0/0"_s},
        {"condutor", "evento registrado",
         "UPDATE mdfe SET infcontribuinte = 'editado', nsequenciainclusaodfe = 7",
         [this](QString &msg) { return Condutor(u"52998224725"_s, msg); }, u"Autorizado"_s, u"1/7"_s},
        {"dfe", "evento registrado", "UPDATE mdfe SET infcontribuinte = 'editado', nsequenciaenvento = 5",
         [this](QString &msg) { return DFe(kNfeTrava, msg); }, u"Autorizado"_s, u"5/1"_s},
        {"encerramento", "evento registrado",
         "UPDATE mdfe SET infcontribuinte = 'editado', nsequenciaenvento = 4, nsequenciainclusaodfe = 6",
         [this](QString &msg) { return Motor()->Encerrar(k.codmdfe, QDateTime(QDate(2024, 3, 6), QTime(9, 0)), msg); },
         u"Encerrado"_s, u"4/6"_s},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        NovoAutorizado();
        Executa(u"UPDATE mdfe SET infcontribuinte = 'antes'"_s);
        // Every engine the action makes changes the rows at that step.
        m_aoPassar = [&](const QString &etapa) {
            if (etapa == QString::fromUtf8(c.etapa))
                Executa(QString::fromUtf8(c.alteracao));
        };
        QString msg;
        EXPECT_TRUE(c.acao(msg)) << msg.toStdString();
        m_aoPassar = nullptr;
        EXPECT_EQ(Status(), c.status);
        EXPECT_EQ(Coluna(u"mdfe"_s, u"infcontribuinte"_s), u"editado"_s);
        EXPECT_EQ(Sequencias(), c.sequencias);
    }
    EXPECT_EQ(Encerramento(), u"2024-03-06 09:00"_s);
}

// A closure or cancellation the authority holds is stored (file, date, status) before any other
// event is tried; cancelling the closed manifest is refused with the authority's reason and
// closing a cancelled one too, the situation query alone sent.
TEST_F(CicloTravaMDFe, FimNaSituacaoGuardadoAntesDeOutroEvento)
{
    const QDateTime dia(QDate(2024, 3, 5), QTime(22, 30));
    struct Caso
    {
        const char *nome, *codigo, *status;
        std::function<bool(QString &)> registrar, outro;
        QString mensagem;
    };
    const Caso casos[] = {
        {"cancelar_encerrado", "110112", "Encerrado",
         [this, dia](QString &msg) { return Motor()->Encerrar(k.codmdfe, dia, msg); },
         [this](QString &msg) { return Motor()->Cancelar(k.codmdfe, u"Carga devolvida ao remetente"_s, msg); },
         u"Encerramento de MDF-e homologado\r\nO MDF-e está encerrado na SEFAZ e não pode mais ser cancelado. Só a "
         "consulta da situação da chave %1 foi enviada à SEFAZ; o pedido de cancelamento não foi enviado."_s},
        {"encerrar_cancelado", "110111", "Cancelado",
         [this](QString &msg) { return Motor()->Cancelar(k.codmdfe, u"Carga devolvida ao remetente"_s, msg); },
         [this, dia](QString &msg) { return Motor()->Encerrar(k.codmdfe, dia, msg); },
         u"Cancelamento de MDF-e homologado\r\nO MDF-e está cancelado na SEFAZ e não pode mais ser encerrado. Só a "
         "consulta da situação da chave %1 foi enviada à SEFAZ; o pedido de encerramento não foi enviado."_s},
        {"condutor_encerrado", "110112", "Encerrado",
         [this, dia](QString &msg) { return Motor()->Encerrar(k.codmdfe, dia, msg); },
         [this](QString &msg) { return Condutor(u"52998224725"_s, msg); },
         u"Encerramento de MDF-e homologado\r\nO MDF-e está encerrado na SEFAZ e não aceita mais inclusões. Só a "
         "consulta da situação da chave %1 foi enviada à SEFAZ; o pedido de inclusão de condutor não foi enviado."_s},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const QString chave = NovoAutorizado();
        // Registered by the authority, its answer lost: the row knows nothing of it.
        sefaz->PerderResposta(u"MDFeRecepcaoEvento"_s);
        QString msg;
        EXPECT_FALSE(c.registrar(msg));
        EXPECT_EQ(Status(), u"Autorizado"_s);
        const int eventos = EventosEnviados().size();

        const auto consultas = Pedidos(u"MDFeConsulta"_s).size();
        EXPECT_FALSE(c.outro(msg));
        EXPECT_EQ(msg, c.mensagem.arg(chave));
        EXPECT_EQ(EventosEnviados().size(), eventos);
        EXPECT_EQ(Pedidos(u"MDFeConsulta"_s).size(), consultas + 1);
        EXPECT_EQ(Status(), QString::fromLatin1(c.status));
        // The closure at the moment the clerk gave it.
        EXPECT_EQ(Encerramento(), c.status == std::string("Encerrado") ? u"2024-03-05 22:30"_s : u"NULL"_s);
        EXPECT_EQ(ErrosXsd(LerArquivoMotor(ArquivoEvento(QString::fromLatin1(c.codigo), chave, 1)),
                           SchemaMotor("procEventoMDFe_v3.00.xsd")),
                  QString());
        EXPECT_EQ(sefaz->Manifesto(chave)->Eventos.size(), 1);
    }
}

// Two workstations, the second in another process: a closure started while a situation query
// holds the manifest waits for it, and ends stored; a cancellation started while a closure is
// being stored waits, then finds the closure and is refused unsent.
TEST_F(CicloTravaMDFe, DuasEstacoesGuardamOEstadoMaisNovo)
{
    {
        SCOPED_TRACE("encerramento durante a consulta");
        const QString chave = NovoAutorizado();
        QProcess filho;
        QByteArray saida;
        auto motor = Motor();
        motor->AoPassarEtapa = [&](const QString &etapa) {
            if (etapa == u"situação recebida"_s && filho.state() == QProcess::NotRunning && saida.isEmpty())
                saida = FilhoAguardando(filho, u"encerrar"_s);
        };
        QString msg;
        ASSERT_TRUE(motor->Consultar(k.codmdfe, QString(), msg)) << msg.toStdString();
        EXPECT_EQ(msg, u"Autorizado o uso do MDF-e"_s);
        EXPECT_TRUE(saida.contains("ETAPA aguardando outra estação")) << saida.toStdString();
        saida = FimDoFilho(filho, saida);
        EXPECT_TRUE(saida.contains("RESULTADO 1 Evento registrado e vinculado a MDF-e\n")) << saida.toStdString();
        EXPECT_EQ(Status(), u"Encerrado"_s);
        EXPECT_EQ(Encerramento(), u"2024-03-06 09:00"_s);
        EXPECT_TRUE(QFileInfo::exists(ArquivoEvento(u"110112"_s, chave, 1)));
    }
    {
        SCOPED_TRACE("cancelamento durante o encerramento");
        const QString chave = NovoAutorizado();
        QProcess filho;
        QByteArray saida;
        auto motor = Motor();
        motor->AoPassarEtapa = [&](const QString &etapa) {
            if (etapa == u"evento registrado"_s && filho.state() == QProcess::NotRunning && saida.isEmpty())
                saida = FilhoAguardando(filho, u"cancelar"_s);
        };
        QString msg;
        ASSERT_TRUE(motor->Encerrar(k.codmdfe, QDateTime(QDate(2024, 3, 6), QTime(10, 0)), msg)) << msg.toStdString();
        EXPECT_TRUE(saida.contains("ETAPA aguardando outra estação")) << saida.toStdString();
        saida = FimDoFilho(filho, saida);
        // The closure stored, the refusal comes from the row before anything is asked.
        EXPECT_TRUE(saida.contains("RESULTADO 0 O MDF-e está encerrado na SEFAZ e não pode mais ser cancelado. Nada foi"
                                   " enviado.\n"))
            << saida.toStdString();
        EXPECT_EQ(Status(), u"Encerrado"_s);
        EXPECT_EQ(Encerramento(), u"2024-03-06 10:00"_s);
        const auto noPeer = sefaz->Manifesto(chave);
        ASSERT_TRUE(noPeer);
        ASSERT_EQ(noPeer->Eventos.size(), 1);
        EXPECT_EQ(noPeer->Eventos[0].tpEvento, u"110112"_s);
        EXPECT_FALSE(QFileInfo::exists(ArquivoEvento(u"110111"_s, chave, 1)));
    }
}

// Two workstations, the second in another process, include the same driver: the second waits
// for the first and is refused unsent; the authority registered one inclusion.
TEST_F(CicloTravaMDFe, DuasEstacoesMesmoCondutor)
{
    const QString chave = NovoAutorizado();
    QProcess filho;
    QByteArray saida;
    auto motor = Motor();
    motor->AoPassarEtapa = [&](const QString &etapa) {
        if (etapa == u"situação recebida"_s && filho.state() == QProcess::NotRunning && saida.isEmpty())
            saida = FilhoAguardando(filho, u"condutor"_s);
    };
    QString msg;
    const int maria = Valor(u"INSERT INTO condutormdfe (nomecondutor, cpfcondutor) VALUES ('MARIA', '52998224725')"
                            u" RETURNING codcondutor"_s)
                          .toInt();
    ASSERT_TRUE(motor->IncluirCondutor(k.codmdfe, u"MARIA"_s, u"52998224725"_s, msg, maria)) << msg.toStdString();
    EXPECT_EQ(msg, u"Evento registrado e vinculado a MDF-e"_s);
    // The driver registered is linked to the authorised manifest with the registration, under the lock.
    EXPECT_EQ(Valor(u"SELECT count(*) FROM condutornomdfe WHERE codmdfe = %1 AND codcondutor = %2"_s.arg(k.codmdfe)
                        .arg(maria)),
              u"1"_s);
    EXPECT_TRUE(saida.contains("ETAPA aguardando outra estação")) << saida.toStdString();
    saida = FimDoFilho(filho, saida);
    EXPECT_TRUE(saida.contains("RESULTADO 0 O condutor MARIA (CPF 52998224725) já está incluído neste MDF-e. Só a "
                               "consulta da situação da chave " + chave.toUtf8() + " foi enviada à SEFAZ; o pedido de "
                               "inclusão de condutor não foi enviado.\n"))
        << saida.toStdString();
    const auto noPeer = sefaz->Manifesto(chave);
    ASSERT_TRUE(noPeer);
    ASSERT_EQ(noPeer->Eventos.size(), 1);
    EXPECT_EQ(noPeer->Eventos[0].tpEvento, u"110114"_s);
    EXPECT_EQ(Sequencias(), u"1/0"_s);
}

// What the stored row says of an ended manifest comes first, before anything is asked or sent:
// the action that would end it the same way finds it done, any other is refused with the state.
TEST_F(CicloTravaMDFe, ManifestoTerminadoDizOEstado)
{
    const QDateTime dia(QDate(2024, 3, 5), QTime(22, 30));
    const auto cancelar = [this](QString &msg) {
        return Motor()->Cancelar(k.codmdfe, u"Carga devolvida ao remetente"_s, msg);
    };
    const auto encerrar = [this, dia](QString &msg) { return Motor()->Encerrar(k.codmdfe, dia, msg); };
    struct Caso
    {
        const char *nome;
        bool cancelado; // else closed
        std::function<bool(QString &)> acao;
        bool resultado;
        QString mensagem;
    };
    const Caso casos[] = {
        {"encerrar_encerrado", false, encerrar, true, u"O MDF-e já está encerrado na SEFAZ. Nada foi enviado."_s},
        {"cancelar_cancelado", true, cancelar, true, u"O MDF-e já está cancelado na SEFAZ. Nada foi enviado."_s},
        {"transmitir_encerrado", false, [this](QString &msg) { return Motor()->Transmitir(k.codmdfe, msg); }, false,
         u"O MDF-e já está encerrado na SEFAZ. Nada foi enviado."_s},
        {"transmitir_cancelado", true, [this](QString &msg) { return Motor()->Transmitir(k.codmdfe, msg); }, false,
         u"O MDF-e já está cancelado na SEFAZ. Nada foi enviado."_s},
        {"cancelar_encerrado", false, cancelar, false,
         u"O MDF-e está encerrado na SEFAZ e não pode mais ser cancelado. Nada foi enviado."_s},
        {"encerrar_cancelado", true, encerrar, false,
         u"O MDF-e está cancelado na SEFAZ e não pode mais ser encerrado. Nada foi enviado."_s},
        {"condutor_encerrado", false, [this](QString &msg) { return Condutor(u"52998224725"_s, msg); }, false,
         u"O MDF-e está encerrado na SEFAZ e não aceita mais inclusões. Nada foi enviado."_s},
        {"dfe_cancelado", true, [this](QString &msg) { return DFe(kNfeTrava, msg); }, false,
         u"O MDF-e está cancelado na SEFAZ e não aceita mais inclusões. Nada foi enviado."_s},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        NovoAutorizado();
        QString msg;
        ASSERT_TRUE(c.cancelado ? cancelar(msg) : encerrar(msg)) << msg.toStdString();
        const QString status = Status();
        const auto pedidos = sefaz->Requisicoes().size();
        EXPECT_EQ(c.acao(msg), c.resultado);
        EXPECT_EQ(msg, c.mensagem);
        EXPECT_EQ(sefaz->Requisicoes().size(), pedidos);
        EXPECT_EQ(Status(), status);
    }
}

// The server ends this workstation's session after its last statement, right before the request
// that changes the manifest at the authority leaves; another workstation (another process) takes
// the lock and does its own exchange. Nothing of the first's request leaves, its clerk is told the
// reservation was lost and what had left (an event's situation query), and its next action takes
// the lock again and settles by the situation query: A cancelling while B closes ends with B's
// closure alone at the authority.
TEST_F(CicloTravaMDFe, SessaoEncerradaAntesDoPedidoNadaEnvia)
{
    const QDateTime fim(QDate(2024, 3, 6), QTime(9, 0));
    struct Caso
    {
        const char *nome, *servico, *acao, *filho;
        bool transmitir;      // else on an authorised manifest
        const char *eventoB;  // the event B registered; none for a transmission
        std::function<bool(TqxMDFe &, QString &)> fazer;
        bool resultadoDepois;
        QString mensagemDepois;
    };
    const Caso casos[] = {
        {"transmitir", "MDFeRecepcaoSinc", "transmitir", "transmitir", true, nullptr,
         [this](TqxMDFe &m, QString &msg) { return m.Transmitir(k.codmdfe, msg); }, true,
         u"Autorizado o uso do MDF-e"_s},
        {"cancelar_enquanto_b_encerra", "MDFeRecepcaoEvento", "cancelar", "encerrar", false, "110112",
         [this](TqxMDFe &m, QString &msg) { return m.Cancelar(k.codmdfe, u"Carga devolvida ao remetente"_s, msg); },
         false, u"O MDF-e está encerrado na SEFAZ e não pode mais ser cancelado. Nada foi enviado."_s},
        {"encerrar_enquanto_b_cancela", "MDFeRecepcaoEvento", "encerrar", "cancelar", false, "110111",
         [this, fim](TqxMDFe &m, QString &msg) { return m.Encerrar(k.codmdfe, fim, msg); }, false,
         u"O MDF-e está cancelado na SEFAZ e não pode mais ser encerrado. Nada foi enviado."_s},
        {"condutor_enquanto_b_o_inclui", "MDFeRecepcaoEvento", "incluir o condutor", "condutor", false, "110114",
         [this](TqxMDFe &m, QString &msg) { return m.IncluirCondutor(k.codmdfe, u"MARIA"_s, u"52998224725"_s, msg); },
         false, u"O condutor MARIA (CPF 52998224725) já está incluído neste MDF-e. Só a consulta da situação da chave "
                "%1 foi enviada à SEFAZ; o pedido de inclusão de condutor não foi enviado."_s},
        {"dfe_enquanto_b_encerra", "MDFeRecepcaoEvento", "incluir os documentos", "encerrar", false, "110112",
         [this](TqxMDFe &m, QString &msg) {
             return m.IncluirDFe(k.codmdfe, 3550308, 3304557, u"SAO PAULO"_s, u"RIO DE JANEIRO"_s, {kNfeTrava}, msg);
         },
         false, u"O MDF-e está encerrado na SEFAZ e não aceita mais inclusões. Nada foi enviado."_s},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const QString chave = c.transmitir ? (NovoNumero(), QString()) : NovoAutorizado();
        const QString servico = QString::fromLatin1(c.servico);
        const auto pedidos = Pedidos(servico).size();
        const QString sessao = PidDaSessao(*TDM1::GetConn());
        // Right before this workstation's request leaves: the server ends its session, and the
        // other workstation does its exchange.
        QByteArray saida;
        const TCondicaoDoEnvio antes([&](const QString &url) {
            if (!url.contains(u'/' + servico + u'/') || !saida.isEmpty())
                return;
            EncerraSessaoPeloServidor(sessao, [this](const QString &sql) { return Valor(sql); });
            QProcess filho;
            PreparaFilho(filho, "TRAVA", kModoFilhoTrava, QString::fromLatin1(c.filho));
            filho.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=CicloTravaMDFeFilho.Evento"_s});
            saida = FimDoFilho(filho, {});
        });
        auto motor = Motor();
        QString msg;
        EXPECT_FALSE(c.fazer(*motor, msg));
        const QString acao = QString::fromUtf8(c.acao);
        // An event goes after the manifest's situation query.
        const TPedidoSaido consulta{u"a consulta da situação do MDF-e na SEFAZ"_s,
                                    u"A consulta nada altera na SEFAZ: tente de novo; a próxima ação reserva o "
                                    "registro outra vez e consulta a situação antes de enviar."_s};
        EXPECT_EQ(msg, c.transmitir ? TravaSessao::TextoPerdidaAntesDoEnvio(acao)
                                    : TravaSessao::TextoPerdidaDepoisDoEnvio(acao, consulta));
        EXPECT_TRUE(saida.contains("RESULTADO 1 ")) << saida.toStdString();
        EXPECT_FALSE(saida.contains("ETAPA aguardando outra estação")) << saida.toStdString();
        // The other workstation's request alone reached the authority.
        EXPECT_EQ(Pedidos(servico).size(), pedidos + 1);
        if (!c.transmitir) {
            const auto noPeer = sefaz->Manifesto(chave);
            ASSERT_TRUE(noPeer);
            ASSERT_EQ(noPeer->Eventos.size(), 1);
            EXPECT_EQ(noPeer->Eventos[0].tpEvento, QString::fromLatin1(c.eventoB));
        }

        // The database layer opens a new session by itself; the next action settles by the situation.
        EXPECT_EQ(c.fazer(*Motor(), msg), c.resultadoDepois) << msg.toStdString();
        EXPECT_EQ(msg, QString(c.mensagemDepois).replace(u"%1"_s, chave));
        EXPECT_EQ(Pedidos(servico).size(), pedidos + 1);
        if (c.transmitir) {
            EXPECT_EQ(Status(), u"Autorizado"_s);
        }
    }
}

// The lock's session ends right before the reception leaves, so nothing of it leaves. Under the
// lock taken back the authority is asked the key's situation before the key may come off the row.
// With no other workstation it does not know the key (217): the key goes off, the manifest can be
// edited at once, and the next transmission asks again before it writes over the key's signed file,
// then sends it once. When a second workstation sent the manifest meanwhile and lost its answer,
// the authority holds the key authorised: the row stores it as an authorisation does, the file
// stays the one authorised, and an edit sends nothing. A query left unanswered, or answered without
// the key's situation, keeps the key and says to query it.
TEST_F(CicloTravaMDFe, TransmissaoRetidaConsultaAntesDeTirarAChave)
{
    const QString servico = u"MDFeRecepcaoSinc"_s;
    const QString perdida = TravaSessao::TextoPerdidaAntesDoEnvio(u"transmitir"_s);
    enum Outro { Ninguem, ConsultaSemResposta, ConsultaRecusada, OutraEstacao };
    struct Caso
    {
        const char *nome;
        Outro outro;
    };
    for (const Caso &c : {Caso{"ninguem_enviou", Ninguem}, Caso{"consulta_sem_resposta", ConsultaSemResposta},
                          Caso{"consulta_recusada", ConsultaRecusada}, Caso{"outra_estacao_autorizou", OutraEstacao}}) {
        SCOPED_TRACE(c.nome);
        const bool autorizada = c.outro == OutraEstacao;
        NovoNumero();
        impressao.Chamadas.clear();
        const auto recepcoes = Pedidos(servico).size();
        const auto consultas = Pedidos(u"MDFeConsulta"_s).size();
        const QString sessao = PidDaSessao(*TDM1::GetConn());
        bool encerrada = false;
        QString chave;
        QByteArray saida;
        {
            const TCondicaoDoEnvio antes([&](const QString &url) {
                if (!url.contains(u'/' + servico + u'/') || encerrada)
                    return;
                chave = Coluna(u"xmlmdfe"_s, u"idmdfe"_s);
                EncerraSessaoPeloServidor(sessao, [this](const QString &sql) { return Valor(sql); });
                encerrada = true;
                if (c.outro == ConsultaSemResposta)
                    sefaz->PerderResposta(u"MDFeConsulta"_s);
                if (c.outro == ConsultaRecusada)
                    sefaz->Rejeitar(656, u"Rejeição: Consumo Indevido"_s, u"MDFeConsulta"_s);
                if (!autorizada)
                    return;
                // The other workstation sends the same manifest; the authority authorises it and
                // the answer is lost.
                sefaz->PerderResposta(servico);
                QProcess filho;
                PreparaFilho(filho, "TRAVA", kModoFilhoTrava, u"transmitir"_s);
                filho.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=CicloTravaMDFeFilho.Evento"_s});
                saida = FimDoFilho(filho, {});
            });
            QString msg;
            EXPECT_EQ(Motor()->Transmitir(k.codmdfe, msg), autorizada) << msg.toStdString();
            if (c.outro == Ninguem)
                EXPECT_EQ(msg, perdida + u"\r\nEle pode ser alterado e transmitido de novo."_s);
            else if (c.outro == OutraEstacao)
                EXPECT_EQ(msg, u"A reserva deste registro para esta estação se perdeu antes de sair o pedido para "
                               "transmitir: esta estação não enviou o MDF-e. A SEFAZ, consultada em seguida, já tem a "
                               "chave %1, enviada por outra estação ou programa: Autorizado o uso do MDF-e\r\nEssa "
                               "situação foi gravada no MDF-e."_s.arg(chave));
            else if (c.outro == ConsultaRecusada)
                EXPECT_EQ(msg, perdida + u"\r\nA situação da chave %1 na SEFAZ não é conhecida, porque a consulta feita "
                                         "em seguida não a informou: 656 - Rejeição: Consumo Indevido\r\nConsulte o "
                                         "MDF-e (Consultar) antes de alterá-lo."_s.arg(chave));
            else
                EXPECT_TRUE(msg.startsWith(perdida + u"\r\nA situação da chave %1 na SEFAZ não é conhecida, porque a "
                                                     "consulta feita em seguida não foi concluída: "_s.arg(chave))
                            && msg.endsWith(u"\r\nConsulte o MDF-e (Consultar) antes de alterá-lo."_s))
                    << msg.toStdString();
        }
        ASSERT_TRUE(encerrada);
        ASSERT_EQ(chave.size(), 44);
        // The situation was asked of the key left on the row (the other workstation asked it too).
        const auto pedidas = Pedidos(u"MDFeConsulta"_s);
        EXPECT_EQ(pedidas.size(), consultas + (autorizada ? 2 : 1));
        EXPECT_TRUE(pedidas.size() > consultas && pedidas.last().Xml.contains("<chMDFe>" + chave.toUtf8() + "</chMDFe>")
                    && pedidas.last().cStat == (autorizada ? 100 : c.outro == ConsultaRecusada ? 656 : 217));
        EXPECT_EQ(Pedidos(servico).size(), recepcoes + (autorizada ? 1 : 0));
        const auto linha = ControllerMdfeXml::Obter(k.codmdfe);
        ASSERT_TRUE(linha);
        EXPECT_FALSE(linha->Codigoretornoerro.HasValue());
        // What the edit screen asks: whether a key waits for a query.
        EXPECT_EQ(TqxMDFe::ChaveAguardaConsulta(*linha), c.outro == ConsultaSemResposta || c.outro == ConsultaRecusada);
        EXPECT_EQ(linha->Idmdfe, c.outro == Ninguem ? QString() : chave);
        if (autorizada) {
            EXPECT_TRUE(saida.contains("RESULTADO 0 ")) << saida.toStdString();
            const auto noPeer = sefaz->Manifesto(chave);
            ASSERT_TRUE(noPeer);
            EXPECT_EQ(linha->Status, u"Autorizado"_s);
            EXPECT_EQ(linha->Numeroprotocolo, noPeer->nProt);
            const QByteArray arquivo = LerArquivoMotor(ArquivoMdfe(chave));
            EXPECT_TRUE(arquivo.contains("<mdfeProc"));
            EXPECT_TRUE(arquivo.contains("<nProt>" + noPeer->nProt.toUtf8() + "</nProt>"));
            EXPECT_EQ(ErrosXsd(arquivo, SchemaMotor("procMDFe_v3.00.xsd")), QString());
            EXPECT_EQ(AssinaturaMotor(arquivo, "infMDFe"), QString());
            EXPECT_EQ(DigestMotor(arquivo), noPeer->digVal);
            EXPECT_EQ(impressao.Chamadas, QStringList{u"DAMDFe "_s + chave});
        } else {
            EXPECT_EQ(linha->Status, QString());
            EXPECT_FALSE(sefaz->Manifesto(chave));
        }

        // The manifest is edited and transmitted.
        Executa(u"UPDATE mdfe SET infcontribuinte = 'CARGA CONFERIDA DE NOVO'"_s);
        QString msg;
        EXPECT_TRUE(Motor()->Transmitir(k.codmdfe, msg)) << msg.toStdString();
        EXPECT_EQ(msg, u"Autorizado o uso do MDF-e"_s);
        EXPECT_EQ(Pedidos(servico).size(), recepcoes + 1);
        // The key's situation asked first: the authorised one is only stored again; a key the
        // authority does not know has its signed file written over and is sent once.
        EXPECT_EQ(Pedidos(u"MDFeConsulta"_s).size(), consultas + (autorizada ? 3 : 2));
        EXPECT_EQ(Status(), u"Autorizado"_s);
        EXPECT_EQ(Coluna(u"xmlmdfe"_s, u"idmdfe"_s), chave);
        const auto noPeer = sefaz->Manifesto(chave);
        ASSERT_TRUE(noPeer);
        const QByteArray arquivo = LerArquivoMotor(ArquivoMdfe(chave));
        EXPECT_EQ(DigestMotor(arquivo), noPeer->digVal);
        EXPECT_EQ(arquivo.contains("CARGA CONFERIDA DE NOVO"), !autorizada);
        Executa(u"UPDATE mdfe SET infcontribuinte = 'Informação complementar'"_s);
    }
}

// The lock's session ends right before the reception leaves, and another workstation takes the
// manifest's lock at once and holds it while this one would settle the key: nothing is asked of
// the authority without the lock, the key stays on the row and the clerk is told to query it.
// Once the other workstation lets go, the next transmission asks the key's situation first and
// sends the manifest once.
TEST_F(CicloTravaMDFe, TransmissaoRetidaComOutraEstacaoNaTrava)
{
    const QString servico = u"MDFeRecepcaoSinc"_s;
    NovoNumero();
    const auto recepcoes = Pedidos(servico).size();
    const auto consultas = Pedidos(u"MDFeConsulta"_s).size();
    const QString sessao = PidDaSessao(*TDM1::GetConn());
    QProcess filho;
    QByteArray saida;
    QString chave, msg;
    {
        const TCondicaoDoEnvio antes([&](const QString &url) {
            if (!url.contains(u'/' + servico + u'/') || !chave.isEmpty())
                return;
            chave = Coluna(u"xmlmdfe"_s, u"idmdfe"_s);
            EncerraSessaoPeloServidor(sessao, [this](const QString &sql) { return Valor(sql); });
            PreparaFilho(filho, "TRAVA", kModoFilhoTrava, u"segurar"_s);
            filho.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=CicloTravaMDFeFilho.Evento"_s});
            EsperaProcesso(filho, 120000, [&] {
                saida += filho.readAll();
                return saida.contains("TRAVA ");
            });
        });
        EXPECT_FALSE(Motor()->Transmitir(k.codmdfe, msg));
    }
    ASSERT_EQ(chave.size(), 44);
    EXPECT_TRUE(saida.contains("TRAVA 1")) << saida.toStdString();
    EXPECT_EQ(msg,
              TravaSessao::TextoPerdidaAntesDoEnvio(u"transmitir"_s)
                  + u"\r\nA situação da chave %1 na SEFAZ não foi consultada em seguida: outra estação reservou o "
                    "registro antes.\r\nConsulte o MDF-e (Consultar) antes de alterá-lo."_s.arg(chave));
    EXPECT_EQ(Pedidos(servico).size(), recepcoes);
    EXPECT_EQ(Pedidos(u"MDFeConsulta"_s).size(), consultas);
    const auto linha = ControllerMdfeXml::Obter(k.codmdfe);
    ASSERT_TRUE(linha);
    EXPECT_EQ(linha->Idmdfe, chave);
    EXPECT_FALSE(linha->Codigoretornoerro.HasValue());
    EXPECT_TRUE(TqxMDFe::ChaveAguardaConsulta(*linha));
    filho.closeWriteChannel();
    saida = FimDoFilho(filho, saida);
    EXPECT_TRUE(saida.contains("SOLTA")) << saida.toStdString();

    EXPECT_TRUE(Motor()->Transmitir(k.codmdfe, msg)) << msg.toStdString();
    EXPECT_EQ(Pedidos(u"MDFeConsulta"_s).size(), consultas + 1);
    EXPECT_EQ(Pedidos(servico).size(), recepcoes + 1);
    EXPECT_EQ(Coluna(u"xmlmdfe"_s, u"idmdfe"_s), chave);
    EXPECT_EQ(Status(), u"Autorizado"_s);
}

// The server ends this workstation's session right before the first situation query of an
// action. A query held back is no query that failed: the clerk reads that the reservation was lost
// and what had left before it, nothing of an answer is stored, and the next action settles by the
// situation with nothing sent twice. After a reception answered 204 or 539 the manifest had left,
// so the clerk is never told that nothing was sent.
TEST_F(CicloTravaMDFe, SessaoEncerradaAntesDaConsultaDaSituacao)
{
    const QString proximaTransmissao =
        u"A próxima transmissão reserva o registro outra vez, consulta na SEFAZ a situação do MDF-e e guarda a "
        "resposta, sem enviá-lo de novo."_s;
    struct Caso
    {
        const char *nome, *acao;
        // Leaves the manifest ready for the action; the key then authorised at the authority.
        std::function<QString()> preparar;
        std::function<bool(TqxMDFe &, QString &)> fazer;
        bool recepcaoSaiu;  // the action's reception left before the query
        QString mensagemDepois;
    };
    const auto transmitir = [this](TqxMDFe &m, QString &msg) { return m.Transmitir(k.codmdfe, msg); };
    // Authorised, then the row loses key and status; the next build draws the same code (204) or
    // another one (539). With the same code the key's signed file is gone too: one that is there
    // is asked about before anything is sent.
    const auto duplicado = [this](bool mesmoCodigo) {
        const QString chave = NovoAutorizado();
        const QString codigo = chave.mid(35, 8) == u"77777777"_s ? u"66666666"_s : u"77777777"_s;
        Executa(u"UPDATE xmlmdfe SET status = '', idmdfe = '', numeroprotocolo = ''"_s);
        if (!mesmoCodigo)
            Executa(u"UPDATE mdfe SET cmdf = '%1'"_s.arg(codigo));
        else
            EXPECT_TRUE(QFile::remove(ArquivoMdfe(chave)));
        return chave;
    };
    const Caso casos[] = {
        {"transmitir_duplicidade_204", "transmitir", [&] { return duplicado(true); }, transmitir, true,
         u"Autorizado o uso do MDF-e"_s},
        {"transmitir_duplicidade_539", "transmitir", [&] { return duplicado(false); }, transmitir, true,
         u"Autorizado o uso do MDF-e"_s},
        {"transmitir_resposta_perdida", "transmitir",
         [this] {
             NovoNumero();
             sefaz->PerderResposta(u"MDFeRecepcaoSinc"_s);
             QString msg;
             EXPECT_FALSE(Motor()->Transmitir(k.codmdfe, msg));
             return Coluna(u"xmlmdfe"_s, u"idmdfe"_s);
         },
         transmitir, false, u"Autorizado o uso do MDF-e"_s},
        {"cancelar", "cancelar", [this] { return NovoAutorizado(); },
         [this](TqxMDFe &m, QString &msg) { return m.Cancelar(k.codmdfe, u"Carga devolvida ao remetente"_s, msg); },
         false, u"Evento registrado e vinculado a MDF-e"_s},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const QString chave = c.preparar();
        const QString status = Status();
        const auto recepcoes = Pedidos(u"MDFeRecepcaoSinc"_s).size();
        const auto consultas = Pedidos(u"MDFeConsulta"_s).size();
        const auto eventos = EventosEnviados().size();
        QString enviada;
        m_aoPassar = [&](const QString &etapa) {
            if (etapa == u"chave gravada"_s)
                enviada = Coluna(u"xmlmdfe"_s, u"idmdfe"_s);
        };
        const QString sessao = PidDaSessao(*TDM1::GetConn());
        bool encerrada = false;
        const TCondicaoDoEnvio antes([&](const QString &url) {
            if (!url.contains(u"/MDFeConsulta/"_s) || encerrada)
                return;
            encerrada = true;
            EncerraSessaoPeloServidor(sessao, [this](const QString &sql) { return Valor(sql); });
        });
        QString msg;
        EXPECT_FALSE(c.fazer(*Motor(), msg));
        m_aoPassar = nullptr;
        EXPECT_TRUE(encerrada);
        EXPECT_EQ(msg, c.recepcaoSaiu
                           ? TravaSessao::TextoPerdidaDepoisDoEnvio(
                                 u"transmitir"_s, {u"o MDF-e de chave %1 para a SEFAZ"_s.arg(enviada), proximaTransmissao})
                           : TravaSessao::TextoPerdidaAntesDoEnvio(QString::fromUtf8(c.acao)));
        EXPECT_EQ(Pedidos(u"MDFeRecepcaoSinc"_s).size(), recepcoes + (c.recepcaoSaiu ? 1 : 0));
        EXPECT_EQ(Pedidos(u"MDFeConsulta"_s).size(), consultas);
        EXPECT_EQ(EventosEnviados().size(), eventos);
        EXPECT_EQ(Status(), status);

        // The database layer opens a new session by itself; the next action settles by the situation.
        EXPECT_TRUE(c.fazer(*Motor(), msg)) << msg.toStdString();
        EXPECT_EQ(msg, c.mensagemDepois);
        EXPECT_EQ(Pedidos(u"MDFeRecepcaoSinc"_s).size(), recepcoes + (c.recepcaoSaiu ? 1 : 0));
        EXPECT_EQ(Coluna(u"xmlmdfe"_s, u"idmdfe"_s), chave);
        EXPECT_EQ(Status(), QString::fromUtf8(c.acao) == u"cancelar"_s ? u"Cancelado"_s : u"Autorizado"_s);
    }
}

// The second workstation of CicloTravaMDFe.DuasEstacoesGuardamOEstadoMaisNovo,
// CicloTravaMDFe.DuasEstacoesMesmoCondutor, CicloTravaMDFe.PreviaAbertaNaoPrendeOManifesto,
// CicloTravaMDFe.TransmissaoRetidaConsultaAntesDeTirarAChave and
// CicloTravaMDFe.TransmissaoRetidaComOutraEstacaoNaTrava; nothing in a normal run.
TEST(CicloTravaMDFeFilho, Evento)
{
    const QString modo = qEnvironmentVariable(kModoFilhoTrava);
    if (modo.isEmpty())
        GTEST_SKIP() << "só roda como processo filho";
    FilhoMotorMDFe filho("TRAVA");
    ASSERT_NO_FATAL_FAILURE(filho.Conecta());
    TqxMDFe &motor = *filho.motor;
    motor.AoPassarEtapa = [](const QString &etapa) {
        std::printf("ETAPA %s\n", etapa.toUtf8().constData());
        std::fflush(stdout);
    };
    const int codmdfe = filho.Variavel("CODMDFE").toInt();
    if (modo == u"segurar"_s) {
        // The manifest's lock, held until the test closes this process's input.
        TravaSessao trava(*TDM1::GetConn(), TqxMDFe::kClasseTravaMDFe, codmdfe);
        std::printf("TRAVA %d\n", trava.Tentar() ? 1 : 0);
        std::fflush(stdout);
        while (std::fgetc(stdin) != EOF) { }
        trava.Liberar();
        std::printf("SOLTA\n");
        std::fflush(stdout);
        return;
    }
    if (const QString espera = filho.Variavel("ESPERA"); !espera.isEmpty())
        motor.EsperaTravaMs = espera.toInt();
    QString msg;
    bool feito = false;
    if (modo == u"transmitir"_s)
        feito = motor.Transmitir(codmdfe, msg);
    else if (modo == u"encerrar"_s)
        feito = motor.Encerrar(codmdfe, QDateTime(QDate(2024, 3, 6), QTime(9, 0)), msg);
    else if (modo == u"condutor"_s)
        feito = motor.IncluirCondutor(codmdfe, u"MARIA"_s, u"529.982.247-25"_s, msg);
    else
        feito = motor.Cancelar(codmdfe, u"Carga devolvida ao remetente"_s, msg);
    std::printf("RESULTADO %d %s\n", feito ? 1 : 0, msg.toUtf8().constData());
    std::fflush(stdout);
}
