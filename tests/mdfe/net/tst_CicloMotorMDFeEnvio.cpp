#include "MotorMDFeFixture.h"

#include "ChaveAcessoTeste.h"

#include "Controller.MdfeXml.h"
#include "DTO.MdfeXml.h"
#include "motor/qxMDFe.h"
#include "servicos/ROZaZEDoWebServices.h"
#include "util/FusoHorario.h"
#include "util/PastaBase.h"
#include "util/uLogErro.h"

#include "DAMDFeGravador.h"
#include "ManifestoRodoviarioBanco.h"
#include "MotorSefazFalsa.h"
#include "PkiTeste.h"
#include "SefazMDFeFalsa.h"
#include "ServidorSoapFalso.h"
#include "TestSupport.h"
#include "ValidacaoXsd.h"
#include "PortaFechada.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QString kNovoNumeroEnvio =
    u"Este número de MDF-e não pode ser usado de novo: emita um novo MDF-e (Novo), com outro número."_s;

// The same manifest's key with another numeric code: what another build of it would sign.
QString OutraChaveEnvio(const QString &chave)
{
    const QString codigo = chave.mid(35, 8) == u"77777777"_s ? u"66666666"_s : u"77777777"_s;
    return ChaveComDigito(chave.left(35) + codigo);
}

// A transmission against the fake authority as the user meets it: what stays on the row and
// on disk when the network fails, the authority refuses, denies, or holds the number under
// another key, and when a second workstation sends the same draft.
class CicloEnvioMDFe : public MotorMDFeTeste
{
protected:
    // The fake's service list with its address replaced by `endereco` ("https://host:port").
    QString ListaPara(const QString &endereco)
    {
        const QString arquivo = PastaBaseTeste() + u"/servicos-%1.ini"_s.arg(++m_listas);
        QString texto = QString::fromUtf8(LerArquivoMotor(lista));
        const QString daFalsa = sefaz->Url(u"x"_s).section(u'/', 0, 2);
        texto.replace(daFalsa, endereco);
        QFile f(arquivo);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(texto.toUtf8()) > 0);
        return arquivo;
    }

    TMdfeXml Linha() { return *ControllerMdfeXml::Obter(k.codmdfe); }
    QString Chave() { return Valor(u"SELECT idmdfe FROM xmlmdfe WHERE codmdfe = %1"_s.arg(k.codmdfe)); }
    QString Status() { return Valor(u"SELECT status FROM xmlmdfe WHERE codmdfe = %1"_s.arg(k.codmdfe)); }
    QString Protocolo() { return Valor(u"SELECT numeroprotocolo FROM xmlmdfe WHERE codmdfe = %1"_s.arg(k.codmdfe)); }
    QString Codigo() { return Valor(u"SELECT codigoretornoerro FROM xmlmdfe WHERE codmdfe = %1"_s.arg(k.codmdfe)); }
    // The fixture's manifest under a number never sent.
    void NovoNumero()
    {
        Executa(u"UPDATE mdfe SET numerodfe = numerodfe + 1, cmdf = NULL; UPDATE xmlmdfe SET status = '', idmdfe = '',"
                " numeroprotocolo = '', codigoretornoerro = NULL"_s);
    }
    // Authorised as the peer holds it, with its processed file, and closed.
    void ConfereAutorizadoEEncerra(const QString &chave)
    {
        const auto noPeer = sefaz->Manifesto(chave);
        ASSERT_TRUE(noPeer);
        EXPECT_EQ(Chave(), chave);
        EXPECT_EQ(Status(), u"Autorizado"_s);
        EXPECT_EQ(Protocolo(), noPeer->nProt);
        EXPECT_EQ(Codigo(), u"NULL"_s);
        QString msg;
        ASSERT_TRUE(Motor()->Encerrar(k.codmdfe, QDateTime(QDate(2024, 3, 6), QTime(9, 0)), msg)) << msg.toStdString();
        EXPECT_EQ(Status(), u"Encerrado"_s);
    }

    int m_listas = 0;
};

} // namespace

// A request of which nothing left the machine leaves the row as it was (editable), says so in
// our words and logs the library's; an answer lost after the request left keeps the key
// waiting for a situation query.
TEST_F(CicloEnvioMDFe, FalhasDeEnvioSoARespostaPerdidaDeixaAChavePendente)
{
    const TPortaFechada fechada;
    const int portaFechada = fechada.Porta();
    TServidorSoapFalso outraCA({.CertificadoDeOutraCA = true});
    const QString naoEnviado = u"O MDF-e não foi enviado à SEFAZ: nada saiu deste computador.\r\n"_s;
    const QString editavel = u"\r\nEle pode ser alterado e transmitido de novo."_s;
    struct Caso
    {
        const char *nome;
        QString endereco; // empty: the fake, whose answer is lost
        QString mensagem;
        QString noLog; // the library's own words
        bool pendente;
    };
    const Caso casos[] = {
        {"servidor_desconhecido", u"https://sefaz.invalid"_s,
         naoEnviado
             + u"Erro na comunicação HTTP: o servidor \"sefaz.invalid\" não foi encontrado. Verifique a conexão com a "
               "internet e o endereço do serviço."_s
             + editavel,
         u"Could not resolve host: sefaz.invalid"_s, false},
        {"conexao_recusada", u"https://127.0.0.1:%1"_s.arg(portaFechada),
         naoEnviado
             + u"Erro na comunicação HTTP: não foi possível conectar ao servidor \"127.0.0.1\" (conexão recusada ou "
               "servidor fora de alcance)."_s
             + editavel,
         u"libcurl 7,"_s, false},
        {"tls_recusado", u"https://127.0.0.1:%1"_s.arg(outraCA.Porta()),
         naoEnviado
             + u"Falha na conexão segura (TLS) com o servidor \"127.0.0.1\": o certificado do servidor ou o do cliente "
               "não foi aceito."_s
             + editavel,
         u"SSL certificate problem"_s, false},
        // It left: what the clerk reads says so and what settles it (%1: the key).
        {"resposta_perdida",
         {},
         u"Saiu deste computador o MDF-e de chave %1 para a SEFAZ, e a resposta não chegou: Erro na comunicação HTTP: "
         "a conexão com o servidor \"127.0.0.1\" foi interrompida sem resposta.\r\nA SEFAZ pode tê-lo recebido e "
         "registrado. A próxima transmissão reserva o registro outra vez, consulta na SEFAZ a situação do MDF-e e "
         "guarda a resposta, sem enviá-lo de novo."_s,
         u"pedido enviado no todo ou em parte"_s,
         true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        QFile::remove(CaminhoLogErro());
        if (c.endereco.isEmpty())
            sefaz->PerderResposta(u"MDFeRecepcaoSinc"_s);
        QString msg;
        EXPECT_FALSE(Motor(c.endereco.isEmpty() ? QString() : ListaPara(c.endereco))->Transmitir(k.codmdfe, msg));
        EXPECT_EQ(msg, c.pendente ? c.mensagem.arg(Chave()) : c.mensagem);
        const QString log = QString::fromUtf8(LerArquivoMotor(CaminhoLogErro()));
        EXPECT_TRUE(log.contains(u"HttpRequisicao"_s) && log.contains(c.noLog)) << log.toStdString();
        EXPECT_EQ(TqxMDFe::ChaveAguardaConsulta(Linha()), c.pendente);
        EXPECT_EQ(Chave().size(), c.pendente ? 44 : 0);
    }
    EXPECT_EQ(outraCA.Requisicoes().size(), 0);
    EXPECT_EQ(Pedidos(u"MDFeRecepcaoSinc"_s).size(), 1);

    // The lost answer is an authorisation: the next transmission finds it by the key.
    const QString chave = Chave();
    QString msg;
    ASSERT_TRUE(Motor()->Transmitir(k.codmdfe, msg)) << msg.toStdString();
    EXPECT_EQ(Pedidos(u"MDFeRecepcaoSinc"_s).size(), 1);
    ConfereAutorizadoEEncerra(chave);
}

// A manifest whose series cannot carry its issuer in the key (a person's on series 01, a
// company's on series 920) is refused before anything is signed, sent or numbered, even when the
// clerk transmits in spite of the check's errors.
TEST_F(CicloEnvioMDFe, SerieQueNaoLevaOEmitenteNaoESequerAssinada)
{
    ASSERT_NO_FATAL_FAILURE(EmitentePessoa());
    NovoNumero();
    const QString nada = u"\r\nO MDF-e não foi assinado nem enviado à SEFAZ."_s;
    struct Caso
    {
        const char *documento;
        const char *serie;
        QString mensagem;
    };
    const Caso casos[] = {
        {TPkiTeste::kCpfPessoa, "01",
         u"O emitente é pessoa física (CPF 529.982.247-25): o MDF-e dele só pode ser emitido nas séries de 920 a 969; "
         "a série 01 não é uma delas. Cadastre uma série desse intervalo em Configurações › Fiscais › Modelo / Série e "
         "emita o MDF-e nela (na lista do MDF-e, escolha o modelo e a série e use Novo)."_s
             + nada},
        {TPkiTeste::kCnpjCliente, "920",
         u"O emitente é pessoa jurídica (CNPJ 11.222.333/0001-81): as séries de 920 a 969 são do emitente pessoa "
         "física, e nelas a chave de acesso leria o CNPJ como um CPF; a série 920 não pode ser usada. Emita o MDF-e em "
         "outra série (na lista do MDF-e, escolha o modelo e a série e use Novo)."_s
             + nada},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.documento);
        Executa(u"UPDATE emitente SET cnpjcpf = '%1'; UPDATE modeloserie SET serie = '%2' WHERE codmodeloserie = %3"_s
                    .arg(QString::fromLatin1(c.documento), QString::fromLatin1(c.serie))
                    .arg(k.codmodeloserie));
        QString msg;
        EXPECT_FALSE(Motor()->Transmitir(k.codmdfe, msg, true));
        EXPECT_EQ(msg, c.mensagem);
        EXPECT_TRUE(Pedidos(u"MDFeRecepcaoSinc"_s).isEmpty());
        EXPECT_EQ(Valor(u"SELECT cmdf FROM mdfe WHERE codmdfe = %1"_s.arg(k.codmdfe)), u"NULL"_s);
        EXPECT_EQ(Chave(), QString());
        EXPECT_TRUE(QDir(PastaMdfe()).isEmpty());
    }
}

// A refused transmission settles its key; a resend whose answer is lost makes it pending again,
// and the next transmission asks its situation before anything else.
TEST_F(CicloEnvioMDFe, ReenvioSemRespostaDepoisDeRecusa)
{
    QString msg;
    sefaz->Rejeitar(578, u"Rejeição: Informações do CIOT ou Contratante e CEP obrigatórias"_s, u"MDFeRecepcao"_s);
    EXPECT_FALSE(Motor()->Transmitir(k.codmdfe, msg));
    EXPECT_EQ(Codigo(), u"578"_s);
    EXPECT_FALSE(TqxMDFe::ChaveAguardaConsulta(Linha()));
    const QString chave = Chave();

    sefaz->PerderResposta(u"MDFeRecepcaoSinc"_s);
    EXPECT_FALSE(Motor()->Transmitir(k.codmdfe, msg));
    EXPECT_EQ(Chave(), chave);
    EXPECT_EQ(Codigo(), u"NULL"_s);
    EXPECT_TRUE(TqxMDFe::ChaveAguardaConsulta(Linha()));

    ASSERT_TRUE(Motor()->Transmitir(k.codmdfe, msg)) << msg.toStdString();
    EXPECT_EQ(msg, u"Autorizado o uso do MDF-e"_s);
    EXPECT_EQ(Pedidos(u"MDFeRecepcaoSinc"_s).size(), 2);
    EXPECT_EQ(Pedidos(u"MDFeConsulta"_s).size(), 1);
    ConfereAutorizadoEEncerra(chave);
}

// The row lost the key the authority holds authorised (as a program that cleared it would leave
// it) and the manifest was edited: the next build signs the same key, finds that key's signed file
// and asks the key's situation before writing anything over it. The row takes the authorisation
// back, the file stays the one authorised and nothing is sent.
TEST_F(CicloEnvioMDFe, ArquivoDaChaveSoReescritoDepoisDaSituacao)
{
    QString msg;
    ASSERT_TRUE(Motor()->Transmitir(k.codmdfe, msg)) << msg.toStdString();
    const QString chave = Chave();
    const auto noPeer = sefaz->Manifesto(chave);
    ASSERT_TRUE(noPeer);
    Executa(u"UPDATE xmlmdfe SET status = '', idmdfe = '', numeroprotocolo = ''"_s);
    Executa(u"UPDATE mdfe SET infcontribuinte = 'CARGA CONFERIDA DE NOVO'"_s);
    impressao.Chamadas.clear();

    EXPECT_TRUE(Motor()->Transmitir(k.codmdfe, msg)) << msg.toStdString();
    EXPECT_EQ(msg, u"Autorizado o uso do MDF-e"_s);
    EXPECT_EQ(Pedidos(u"MDFeRecepcaoSinc"_s).size(), 1);
    EXPECT_EQ(Pedidos(u"MDFeConsulta"_s).size(), 1);
    const QByteArray arquivo = LerArquivoMotor(ArquivoMdfe(chave));
    EXPECT_EQ(DigestMotor(arquivo), noPeer->digVal);
    EXPECT_FALSE(arquivo.contains("CARGA CONFERIDA DE NOVO"));
    EXPECT_EQ(AssinaturaMotor(arquivo, "infMDFe"), QString());
    EXPECT_EQ(impressao.Chamadas, QStringList{u"DAMDFe "_s + chave});
    ConfereAutorizadoEEncerra(chave);
}

// A denial ends the key's number: the signed file stays, nothing is sent again, the message
// asks for a new number.
TEST_F(CicloEnvioMDFe, DenegacaoEDefinitivaParaAChave)
{
    sefaz->cStatAutorizacao = 110;
    QString msg;
    EXPECT_FALSE(Motor()->Transmitir(k.codmdfe, msg));
    EXPECT_EQ(msg, u"Uso Denegado\r\n"_s + kNovoNumeroEnvio);
    const QString chave = Chave();
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(Codigo(), u"110"_s);
    EXPECT_EQ(Protocolo(), sefaz->Manifesto(chave)->nProt);
    EXPECT_TRUE(TqxMDFe::ChaveDenegada(Linha()));
    EXPECT_FALSE(TqxMDFe::ChaveAguardaConsulta(Linha()));
    const QByteArray arquivo = LerArquivoMotor(ArquivoMdfe(chave));
    ASSERT_FALSE(arquivo.isEmpty());

    // Edited behind the register's back and sent again: refused before any request.
    Executa(
        u"UPDATE mdfe SET datahoraemissao = datahoraemissao + interval '1 minute' WHERE codmdfe = %1"_s.arg(k.codmdfe));
    sefaz->cStatAutorizacao = 100;
    const auto pedidos = sefaz->Requisicoes().size();
    EXPECT_FALSE(Motor()->Transmitir(k.codmdfe, msg));
    EXPECT_EQ(msg,
              u"MDF-e não transmitido: o uso da chave %1 foi denegado pela SEFAZ (código 110).\r\n"_s.arg(chave)
                  + kNovoNumeroEnvio);
    EXPECT_EQ(sefaz->Requisicoes().size(), pedidos);
    EXPECT_EQ(LerArquivoMotor(ArquivoMdfe(chave)), arquivo);

    EXPECT_TRUE(Motor()->Consultar(k.codmdfe, QString(), msg));
    EXPECT_EQ(msg, u"Uso Denegado\r\n"_s + kNovoNumeroEnvio);
    EXPECT_TRUE(TqxMDFe::ChaveDenegada(Linha()));
    EXPECT_EQ(LerArquivoMotor(ArquivoMdfe(chave)), arquivo);
}

// A denial, answered by the reception or by the situation query of a key whose answer was lost,
// ends the key's number whatever its code: nothing is sent again.
TEST_F(CicloEnvioMDFe, DenegacaoPorCodigoEDefinitiva)
{
    for (const int codigo : {110, 301, 302}) {
        for (const bool naConsulta : {false, true}) {
            SCOPED_TRACE(u"%1 %2"_s.arg(codigo).arg(naConsulta ? u"consulta"_s : u"recepcao"_s).toStdString());
            NovoNumero();
            const QString motivo = u"Uso Denegado: irregularidade fiscal (%1)"_s.arg(codigo);
            QString msg;
            if (naConsulta) {
                sefaz->PerderResposta(u"MDFeRecepcaoSinc"_s);
                EXPECT_FALSE(Motor()->Transmitir(k.codmdfe, msg));
                sefaz->Rejeitar(codigo, motivo, u"MDFeConsulta"_s);
                EXPECT_TRUE(Motor()->Consultar(k.codmdfe, QString(), msg));
            } else {
                sefaz->Rejeitar(codigo, motivo, u"MDFeRecepcao"_s);
                EXPECT_FALSE(Motor()->Transmitir(k.codmdfe, msg));
            }
            EXPECT_EQ(msg, motivo + u"\r\n"_s + kNovoNumeroEnvio);
            const QString chave = Chave();
            ASSERT_EQ(chave.size(), 44);
            EXPECT_EQ(Codigo(), QString::number(codigo));
            EXPECT_EQ(Status(), QString());
            EXPECT_TRUE(TqxMDFe::ChaveDenegada(Linha()));
            EXPECT_FALSE(TqxMDFe::ChaveAguardaConsulta(Linha()));
            const auto pedidos = sefaz->Requisicoes().size();
            EXPECT_FALSE(Motor()->Transmitir(k.codmdfe, msg));
            EXPECT_EQ(msg, u"MDF-e não transmitido: o uso da chave %1 foi denegado pela SEFAZ (código %2).\r\n"_s.arg(
                               chave)
                               .arg(codigo)
                               + kNovoNumeroEnvio);
            EXPECT_EQ(sefaz->Requisicoes().size(), pedidos);
        }
    }
}

// A transmission after a refusal whose request never left: the row gets back its key and the
// refusal's code, so the manifest stays editable.
TEST_F(CicloEnvioMDFe, EnvioQueNaoSaiuMantemARecusa)
{
    const TPortaFechada fechada;
    const int portaFechada = fechada.Porta();
    QString msg;
    sefaz->Rejeitar(578, u"Rejeição: Informações do CIOT ou Contratante e CEP obrigatórias"_s, u"MDFeRecepcao"_s);
    EXPECT_FALSE(Motor()->Transmitir(k.codmdfe, msg));
    const QString chave = Chave();
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(Codigo(), u"578"_s);

    EXPECT_FALSE(Motor(ListaPara(u"https://127.0.0.1:%1"_s.arg(portaFechada)))->Transmitir(k.codmdfe, msg));
    EXPECT_TRUE(msg.startsWith(u"O MDF-e não foi enviado à SEFAZ: nada saiu deste computador."_s)) << msg.toStdString();
    EXPECT_EQ(Chave(), chave);
    EXPECT_EQ(Codigo(), u"578"_s);
    EXPECT_FALSE(TqxMDFe::ChaveAguardaConsulta(Linha()));
    EXPECT_EQ(Pedidos(u"MDFeRecepcaoSinc"_s).size(), 1);
}

// A 539 naming a key that is not this manifest's number under another code (another number, or
// a key another manifest holds) is a refusal like the others: the row keeps its own key and
// nothing else is asked.
TEST_F(CicloEnvioMDFe, Duplicidade539DeOutroNumeroERecusa)
{
    for (const bool outroNumero : {true, false}) {
        SCOPED_TRACE(outroNumero ? "outro_numero" : "de_outro_manifesto");
        NovoNumero();
        QString chave, outra;
        int outroManifesto = 0;
        auto motor = Motor();
        motor->AoPassarEtapa = [&](const QString &etapa) {
            if (etapa != u"chave gravada"_s)
                return;
            chave = Chave();
            if (outroNumero) {
                outra = ChaveComDigito(chave.left(25) + u"%1"_s.arg(chave.mid(25, 9).toInt() + 1, 9, 10, QChar(u'0'))
                                       + chave.mid(34, 9));
            } else {
                outra = OutraChaveEnvio(chave);
                outroManifesto = Valor(u"INSERT INTO mdfe (numerodfe) VALUES (998) RETURNING codmdfe"_s).toInt();
                Executa(u"INSERT INTO xmlmdfe (codmdfe, idmdfe, status) VALUES (%1, '%2', '')"_s.arg(outroManifesto)
                            .arg(outra));
            }
            sefaz->Rejeitar(539,
                            u"Rejeição: Duplicidade de MDF-e, com diferença na Chave de Acesso [chMDFe:%1]"
                            "[nProt:935240000000001]"_s.arg(outra),
                            u"MDFeRecepcao"_s);
        };
        QString msg;
        EXPECT_FALSE(motor->Transmitir(k.codmdfe, msg));
        EXPECT_TRUE(msg.contains(outra)) << msg.toStdString();
        EXPECT_EQ(Chave(), chave);
        EXPECT_EQ(Codigo(), u"539"_s);
        EXPECT_FALSE(TqxMDFe::ChaveAguardaConsulta(Linha()));
        EXPECT_TRUE(Pedidos(u"MDFeConsulta"_s).isEmpty());
        if (outroManifesto) {
            EXPECT_EQ(Valor(u"SELECT idmdfe || '/' || status FROM xmlmdfe WHERE codmdfe = %1"_s.arg(outroManifesto)),
                      outra + u"/"_s);
            Executa(u"DELETE FROM xmlmdfe WHERE codmdfe = %1"_s.arg(outroManifesto));
        }
    }
}

// A reception answered 539 (the number is at the authority under another key, sent by another
// build of the manifest): the row takes that key from its situation query, with or without its
// signed file here, and is settled: no "sem resposta", no new reception, it closes.
TEST_F(CicloEnvioMDFe, Duplicidade539ConsultaAChaveNomeada)
{
    for (const bool comArquivo : {true, false}) {
        SCOPED_TRACE(comArquivo ? "com_arquivo" : "sem_arquivo");
        NovoNumero();
        QString msg;
        ASSERT_TRUE(Motor()->Transmitir(k.codmdfe, msg)) << msg.toStdString();
        const QString autorizada = Chave();
        // The row lost the key, and the next build draws another code.
        Executa(u"UPDATE xmlmdfe SET status = '', idmdfe = '', numeroprotocolo = ''; UPDATE mdfe SET cmdf = %1"_s.arg(
            OutraChaveEnvio(autorizada).mid(35, 8)));
        if (!comArquivo) {
            ASSERT_TRUE(QFile::remove(ArquivoMdfe(autorizada)));
        }
        const auto recepcoes = Pedidos(u"MDFeRecepcaoSinc"_s).size();

        const bool autorizado = Motor()->Transmitir(k.codmdfe, msg);
        EXPECT_TRUE(autorizado) << msg.toStdString();
        ASSERT_EQ(Pedidos(u"MDFeRecepcaoSinc"_s).size(), recepcoes + 1);
        EXPECT_EQ(Pedidos(u"MDFeRecepcaoSinc"_s).last().cStat, 539);
        EXPECT_EQ(Chave(), autorizada);
        EXPECT_FALSE(TqxMDFe::ChaveAguardaConsulta(Linha()));
        if (comArquivo) {
            EXPECT_EQ(msg, u"Autorizado o uso do MDF-e"_s);
            const QByteArray arquivo = LerArquivoMotor(ArquivoMdfe(autorizada));
            EXPECT_EQ(ErrosXsd(arquivo, PastaSchemasMDFe() + u"/procMDFe_v3.00.xsd"_s), QString());
        } else {
            EXPECT_EQ(msg, u"Autorizado o uso do MDF-e\r\n"_s + TqxMDFe::TextoXmlAusente(ArquivoMdfe(autorizada)));
        }
        // Sent again: the situation answers, nothing is built.
        EXPECT_TRUE(Motor()->Transmitir(k.codmdfe, msg)) << msg.toStdString();
        EXPECT_EQ(Pedidos(u"MDFeRecepcaoSinc"_s).size(), recepcoes + 1);
        ConfereAutorizadoEEncerra(autorizada);
    }
    EXPECT_EQ(Autorizacoes(), 2);
}

// An answer is stored only on the row that still holds the key sent. A program that does not
// take the lock writes another key during the build (the key is not committed, nothing sent)
// or during the send (the answer is not stored); the manifest is then recovered from the
// authority's answers.
TEST_F(CicloEnvioMDFe, RespostaSoNaLinhaQueGuardaAChave)
{
    for (const char *quando : {"montagem", "envio"}) {
        SCOPED_TRACE(quando);
        NovoNumero();
        const bool naMontagem = quando == std::string("montagem");
        auto motor = Motor();
        QString outra;
        const auto gravaOutra = [this, &outra] {
            Executa(u"UPDATE xmlmdfe SET idmdfe = '%1', codigoretornoerro = NULL WHERE codmdfe = %2"_s.arg(outra).arg(
                k.codmdfe));
        };
        if (naMontagem) {
            motor->SortearCodigo = [&](int, int) {
                // A key another program committed: another number of the issuer.
                outra = ChaveComDigito(u"352403"_s + QString::fromLatin1(TPkiTeste::kCnpjCliente)
                                       + u"58001000099999166666666"_s);
                gravaOutra();
                return 12345678;
            };
        } else {
            motor->AoPassarEtapa = [&](const QString &etapa) {
                if (etapa == u"chave gravada"_s) {
                    outra = OutraChaveEnvio(Chave());
                    gravaOutra();
                }
            };
        }
        const auto recepcoes = Pedidos(u"MDFeRecepcaoSinc"_s).size();
        QString msg;
        const bool autorizado = motor->Transmitir(k.codmdfe, msg);
        EXPECT_EQ(Chave(), outra);
        EXPECT_EQ(Status(), QString());
        if (naMontagem) {
            EXPECT_FALSE(autorizado);
            EXPECT_EQ(msg,
                      u"O MDF-e mudou durante a transmissão: outra estação ou programa gravou a chave %1. Nada "
                      "foi enviado. Consulte o MDF-e (Consultar)."_s.arg(outra));
            EXPECT_EQ(Pedidos(u"MDFeRecepcaoSinc"_s).size(), recepcoes);
        } else {
            EXPECT_TRUE(autorizado);
            EXPECT_EQ(msg,
                      u"Autorizado o uso do MDF-e\r\nA resposta não foi gravada: o MDF-e guarda agora outra "
                      "chave, gravada por outra estação ou programa durante a transmissão. Consulte o MDF-e "
                      "(Consultar)."_s);
            EXPECT_EQ(Pedidos(u"MDFeRecepcaoSinc"_s).size(), recepcoes + 1);
        }
        // The other key is unknown to the authority; the manifest's own is found or sent.
        ASSERT_TRUE(Motor()->Transmitir(k.codmdfe, msg)) << msg.toStdString();
        EXPECT_NE(Chave(), outra);
        ConfereAutorizadoEEncerra(Chave());
    }
    EXPECT_EQ(Autorizacoes(), 2);
}

namespace {
const char *const kModoFilhoEnvio = "PANDRIVEL_ENVIO_FILHO";
}

// Two workstations send one draft: the second starts while the first builds it. In this
// process it waits and gives up; in another process (another session) it waits for the first
// to end and then finds its authorisation. One reception, the row holds it and closes.
TEST_F(CicloEnvioMDFe, UmaEstacaoTransmiteDeCadaVez)
{
    // A draft never built: its first build draws the code.
    Executa(u"UPDATE mdfe SET cmdf = NULL WHERE codmdfe = %1"_s.arg(k.codmdfe));
    QProcess filho;
    QByteArray saidaFilho;
    QString msgAqui;
    bool aquiTransmitiu = true;
    auto motor = Motor();
    motor->SortearCodigo = [&](int, int) {
        auto aqui = Motor();
        aqui->EsperaTravaMs = 300;
        aquiTransmitiu = aqui->Transmitir(k.codmdfe, msgAqui);

        PreparaFilho(filho, "ENVIO", kModoFilhoEnvio, u"1"_s);
        filho.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=CicloEnvioMDFeFilho.Transmite"_s});
        EsperaProcesso(filho, 120000, [&] {
            saidaFilho += filho.readAll();
            return saidaFilho.contains("ETAPA aguardando outra estação");
        });
        EXPECT_TRUE(saidaFilho.contains("ETAPA aguardando outra estação")) << saidaFilho.toStdString();
        return 12345678;
    };
    QString msg;
    ASSERT_TRUE(motor->Transmitir(k.codmdfe, msg)) << msg.toStdString();
    EXPECT_FALSE(aquiTransmitiu);
    EXPECT_EQ(msgAqui,
              TqxMDFe::TextoTravaOcupada());
    ASSERT_TRUE(EsperaProcesso(filho, 120000));
    saidaFilho += filho.readAll();
    EXPECT_EQ(filho.exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(saidaFilho.contains("RESULTADO 1 Autorizado o uso do MDF-e\n")) << saidaFilho.toStdString();
    EXPECT_EQ(Pedidos(u"MDFeRecepcaoSinc"_s).size(), 1);
    EXPECT_EQ(Pedidos(u"MDFeConsulta"_s).size(), 1);
    ConfereAutorizadoEEncerra(Chave());
}

// The second workstation of CicloEnvioMDFe.UmaEstacaoTransmiteDeCadaVez; nothing in a normal run.
TEST(CicloEnvioMDFeFilho, Transmite)
{
    if (qEnvironmentVariable(kModoFilhoEnvio).isEmpty())
        GTEST_SKIP() << "só roda como processo filho";
    FilhoMotorMDFe filho("ENVIO");
    ASSERT_NO_FATAL_FAILURE(filho.Conecta());
    TqxMDFe &motor = *filho.motor;
    motor.SortearCodigo = [](int, int) { return 87654321; };
    motor.AoPassarEtapa = [](const QString &etapa) {
        std::printf("ETAPA %s\n", etapa.toUtf8().constData());
        std::fflush(stdout);
    };
    QString msg;
    const bool autorizado = motor.Transmitir(filho.Variavel("CODMDFE").toInt(), msg);
    std::printf("RESULTADO %d %s\n", autorizado ? 1 : 0, msg.toUtf8().constData());
    std::fflush(stdout);
}

// A transmission the authority authorised and answered after the engine's time-out: the same
// routine tells it; the key stays for its situation, which the next transmission asks.
TEST_F(CicloEnvioMDFe, SemRespostaATempo)
{
    NovoNumero();
    const auto motor = Motor();
    RespostaDepoisDaEspera(*motor, u"MDFeRecepcaoSinc"_s);
    QString msg;
    EXPECT_FALSE(motor->Transmitir(k.codmdfe, msg));
    const QString chave = Chave();
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(msg, u"Saiu deste computador o MDF-e de chave %1 para a SEFAZ, e a resposta não chegou: "_s.arg(chave)
                       + kTempoEsgotadoMotor
                       + u"\r\nA SEFAZ pode tê-lo recebido e registrado. A próxima transmissão reserva o registro "
                         "outra vez, consulta na SEFAZ a situação do MDF-e e guarda a resposta, sem enviá-lo de novo."_s);
    ASSERT_TRUE(sefaz->Manifesto(chave));
    EXPECT_EQ(Status(), QString());
    EXPECT_TRUE(TqxMDFe::ChaveAguardaConsulta(Linha()));

    ASSERT_TRUE(Motor()->Transmitir(k.codmdfe, msg)) << msg.toStdString();
    EXPECT_EQ(Pedidos(u"MDFeRecepcaoSinc"_s).size(), 1);
    EXPECT_EQ(Status(), u"Autorizado"_s);
}

// A query the authority does not answer in time changed nothing there: after the connection's own
// words each says so and what to do (the situation, the service status, the manifests not closed,
// the closure's file fetched again).
TEST_F(CicloEnvioMDFe, ConsultaSemRespostaDizQueNadaMudou)
{
    NovoAutorizado();
    const QString destino = PastaBaseTeste() + u"/copia"_s;
    ASSERT_TRUE(QDir().mkpath(destino));
    const QString nadaMudou = kTempoEsgotadoMotor
        + u"\r\nNada mudou na SEFAZ: uma consulta só lê o que ela tem. Consulte de novo em alguns instantes; se a "
          u"SEFAZ "
          "seguir sem responder, confira a conexão deste computador com a internet."_s;
    QStringList chaves;
    const struct
    {
        const char *nome;
        QString servico;
        std::function<bool(TqxMDFe &, QString &)> acao;
        QString antes; // what the action says before the failure
    } casos[] = {
        {"consultar", u"MDFeConsulta"_s, [this](TqxMDFe &m, QString &s) { return m.Consultar(k.codmdfe, {}, s); }, {}},
        {"status", u"MDFeStatusServico"_s, [](TqxMDFe &m, QString &s) { return m.StatusServico(s); }, {}},
        {"nao_encerrados",
         u"MDFeConsNaoEnc"_s,
         [&chaves](TqxMDFe &m, QString &s) { return m.ConsultaNaoEncerrados({}, s, chaves); },
         {}},
        {"xml_do_encerramento", u"MDFeConsulta"_s,
         [&](TqxMDFe &m, QString &s) { return m.SalvarXmlEncerramento(k.codmdfe, destino, s); },
         u"Não foi possível obter o XML do encerramento na SEFAZ: "_s},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        const auto motor = Motor();
        RespostaDepoisDaEspera(*motor, c.servico);
        QString msg;
        EXPECT_FALSE(c.acao(*motor, msg));
        EXPECT_EQ(msg, c.antes + nadaMudou);
        EXPECT_EQ(Status(), u"Autorizado"_s);
    }
}
