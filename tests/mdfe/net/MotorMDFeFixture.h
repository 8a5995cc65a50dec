#pragma once

#include "../../entities/db/BancoAtualizado.h"

#include "motor/qxMDFe.h"
#include "ssl/AssinaturaXml.h"
#include "ssl/Certificado.h"
#include "ssl/RepositorioCertificados.h"
#include "util/FusoHorario.h"
#include "util/PastaBase.h"

#include "DAMDFeGravador.h"
#include "ManifestoRodoviarioBanco.h"
#include "MotorSefazFalsa.h"
#include "PkiTeste.h"
#include "SefazMDFeFalsa.h"
#include "ServidorSoapFalso.h"
#include "TestSupport.h"
#include "EsperaProcesso.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// What the clerk reads of a time-out of the authority.
inline const QString kTempoEsgotadoMotor = QStringLiteral("Tempo de conexão esgotado: a SEFAZ não respondeu a tempo.");

inline QByteArray LerArquivoMotor(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QString SchemaMotor(const char *nome)
{
    using namespace Qt::StringLiterals;
    return PastaSchemasMDFe() + u'/' + QString::fromLatin1(nome);
}

inline QString DigestMotor(const QByteArray &xml)
{
    using namespace Qt::StringLiterals;
    static const QRegularExpression digest(u"<(?:\\w+:)?DigestValue>([^<]*)</"_s);
    return digest.match(QString::fromUtf8(xml)).captured(1);
}

// xmlsec1 against the test CA: empty when the signature of that element verifies.
inline QString AssinaturaMotor(const QByteArray &xml, const char *elemento)
{
    using namespace Qt::StringLiterals;
    return VerificaComXmlsec1(xml,
                              {u"--trusted-pem"_s, TPkiTeste::Instancia().ArquivoCA, u"--id-attr:Id"_s,
                               u"http://www.portalfiscal.inf.br/mdfe:"_s + QString::fromLatin1(elemento)});
}

// The program's main connection on a machine in another zone, the times of the documents
// decided by the issuer's state, and the road manifest of the test company.
class ConexaoMotorMDFeTeste : public ConexaoPrincipalTeste
{
protected:
    // False when the test was skipped or failed before its own part.
    bool PreparaConexao(const char *zonaMaquina)
    {
        m_zona.emplace(zonaMaquina);
        ConexaoPrincipalTeste::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return false;
        Conecta();
        DefinirFusoHorario({TModoFusoHorario::tmPorUF, {}});
        RegistrarConversoesMDFe();
        return true;
    }
    // The manifest with a numbered toll voucher, whose value is paid as a component of the
    // contract; with `rascunho`, never sent.
    void GravaManifestoParaEnvio(bool rascunho = true)
    {
        using namespace Qt::StringLiterals;
        k = GravaManifestoRodoviario(Db());
        Executa(u"UPDATE pedagio SET numerocomprovamente = '123' WHERE codmdfe = %1"_s.arg(k.codmdfe));
        if (rascunho)
            Executa(u"UPDATE xmlmdfe SET status = '' WHERE codmdfe = %1"_s.arg(k.codmdfe));
        Executa(u"UPDATE mdfe_comp SET vcomp = 2914.60; INSERT INTO mdfe_comp (codmdfe_infpag, tpcomp, vcomp, xcomp)"
                " VALUES (%1, 'Vale Pedagio', 85.40, 'PEDAGIO')"_s.arg(k.codinfpag));
    }
    void TearDown() override
    {
        DefinirFusoHorario({});
        ConexaoPrincipalTeste::TearDown();
        m_zona.reset();
    }

    TManifestoGravado k;
    std::optional<ZonaDoProcesso> m_zona;
};

// The engine against the fake authority (its clock on 2024-03-06 13:00 UTC), in São Paulo, with
// the fixture's manifest stored and the XML folder configured.
class MotorMDFeTeste : public ConexaoMotorMDFeTeste
{
protected:
    explicit MotorMDFeTeste(bool rascunho = true) : m_rascunho(rascunho) { }

    void SetUp() override
    {
        using namespace Qt::StringLiterals;
        if (!PreparaConexao("America/Sao_Paulo"))
            return;
        sefaz = std::make_unique<TSefazMDFeFalsa>();
        sefaz->Relogio = [] { return QDateTime(QDate(2024, 3, 6), QTime(13, 0, 0), Qt::UTC); };
        // Certificate store, "configmdfe.ini" and the service list in the base folder.
        const QString base = PastaBaseTeste();
        pastaXml = base + u"/xml"_s;
        lista = sefaz->PreparaPastaBase(base);
        GravaManifestoParaEnvio(m_rascunho);
        Executa(u"UPDATE configuracaomdfe SET caminhoxml = '%1'"_s.arg(pastaXml));
    }
    void TearDown() override
    {
        sefaz.reset();
        ConexaoMotorMDFeTeste::TearDown();
    }

    // With the recording print; on `servicos`, another service list, when given.
    std::unique_ptr<TqxMDFe> Motor(const QString &servicos = {})
    {
        auto m = std::make_unique<TqxMDFe>(0, false);
        ApontaMotorParaSefazFalsa(*m, servicos.isEmpty() ? lista : servicos);
        m->Componente().SetDAMDFE(&impressao);
        return m;
    }
    QString Coluna(const QString &tabela, const QString &coluna, int codmdfe = 0)
    {
        using namespace Qt::StringLiterals;
        return Valor(u"SELECT %1 FROM %2 WHERE codmdfe = %3"_s.arg(coluna, tabela).arg(codmdfe ? codmdfe : k.codmdfe));
    }
    // The peer registers the next request of the service and answers only long after the engine
    // gave up waiting. The engine's wait is generous: the request leaves first on a loaded machine.
    void RespostaDepoisDaEspera(TqxMDFe &motor, const QString &servico)
    {
        constexpr int esperaMs = 4000;
        motor.Componente().SSL().TimeOut = esperaMs;
        motor.Componente().Configuracoes().WebServices().SetTimeOut(esperaMs);
        sefaz->AtrasarResposta(servico, 10 * 60 * 1000);
    }
    // A new number with a new manifest's counters, never sent.
    void NovoNumero()
    {
        using namespace Qt::StringLiterals;
        Executa(u"UPDATE mdfe SET numerodfe = numerodfe + 1, nsequenciaenvento = DEFAULT,"
                " nsequenciainclusaodfe = DEFAULT, dataencerramento = NULL, dataencerramentoinformada = NULL,"
                " dataeventoencerramento = NULL;"
                " UPDATE xmlmdfe SET status = '',"
                " idmdfe = '', numeroprotocolo = '', codigoretornoerro = NULL"_s);
    }
    // A new number with a new manifest's counters, authorised, no event yet; its key.
    QString NovoAutorizado()
    {
        using namespace Qt::StringLiterals;
        NovoNumero();
        QString msg;
        EXPECT_TRUE(Motor()->Transmitir(k.codmdfe, msg)) << msg.toStdString();
        impressao.Chamadas.clear();
        return Coluna(u"xmlmdfe"_s, u"idmdfe"_s);
    }
    // The MDF-e folder: the configured one with the literal "MDFe".
    QString PastaMdfe() const
    {
        using namespace Qt::StringLiterals;
        return pastaXml + u"/MDFe/"_s;
    }
    QString ArquivoMdfe(const QString &chave) const
    {
        using namespace Qt::StringLiterals;
        return PastaMdfe() + chave + u"-mdfe.xml"_s;
    }
    QString ArquivoEvento(const QString &codigo, const QString &chave, int seq) const
    {
        using namespace Qt::StringLiterals;
        return PastaMdfe() + codigo + chave + u"%1"_s.arg(seq, 2, 10, QChar(u'0')) + u"-procEventoMDFe.xml"_s;
    }
    // The processed file of an inclusion the peer registered before the test (RegistrarSequencia),
    // as the workstation that sent it left it in the folder: the event signed with the test
    // company's certificate and the authority's answer 135. It backs the stored counter.
    void GravaInclusaoAnterior(const QString &codigo, const QString &chave, int seq) const
    {
        using namespace Qt::StringLiterals;
        const QByteArray id = (codigo + chave + u"%1"_s.arg(seq, 2, 10, QChar(u'0'))).toUtf8();
        const QByteArray detalhe = codigo == u"110115"_s
            ? "<evIncDFeMDFe><descEvento>Inclusao DF-e</descEvento><cMunCarrega>3550308</cMunCarrega><xMunCarrega>SAO "
              "PAULO</xMunCarrega><infDoc><cMunDescarga>3304557</cMunDescarga><xMunDescarga>RIO DE JANEIRO"
              "</xMunDescarga><chNFe>35240311222333000181550010000009991000009990</chNFe></infDoc></evIncDFeMDFe>"
            : "<evIncCondutorMDFe><descEvento>Inclusao Condutor</descEvento><condutor><xNome>ANTERIOR</xNome><CPF>"
              "71428793860</CPF></condutor></evIncCondutorMDFe>";
        const QByteArray evento = "<eventoMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\">"
                                  "<infEvento Id=\"ID" + id + "\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>"
            + QByteArray(TPkiTeste::kCnpjCliente) + "</CNPJ><chMDFe>" + chave.toUtf8()
            + "</chMDFe><dhEvento>2024-03-06T09:00:00-03:00</dhEvento><tpEvento>" + codigo.toUtf8()
            + "</tpEvento><nSeqEvento>" + QByteArray::number(seq) + "</nSeqEvento><detEvento versaoEvento=\"3.00\">"
            + detalhe + "</detEvento></infEvento></eventoMDFe>";
        const auto certificado = TCertificado::DePfx(TPkiTeste::Instancia().ClientePfx, TPkiTeste::kSenha);
        const QByteArray resposta = "<retEventoMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\">"
                                    "<infEvento Id=\"ID935240000000001\"><tpAmb>2</tpAmb><verAplic>SP-MDFe</verAplic>"
                                    "<cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e vinculado a "
                                    "MDF-e</xMotivo><chMDFe>" + chave.toUtf8() + "</chMDFe><tpEvento>" + codigo.toUtf8()
            + "</tpEvento><xEvento>Inclusao</xEvento><nSeqEvento>" + QByteArray::number(seq)
            + "</nSeqEvento><dhRegEvento>2024-03-06T09:00:01-03:00</dhRegEvento><nProt>935240000000001</nProt>"
              "</infEvento></retEventoMDFe>";
        QFile f(ArquivoEvento(codigo, chave, seq));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_GT(f.write("<procEventoMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\">"
                          + AssinarXml(evento, *certificado, u"eventoMDFe"_s, u"infEvento"_s) + resposta
                          + "</procEventoMDFe>"),
                  0);
    }
    // From now on the issuer is a person, TPkiTeste::kCpfPessoa, whose e-CPF signs, with the
    // manifest in series 920 (a person issuer's key holds "000" and the CPF); the manifest is
    // built anew on its next transmission.
    void EmitentePessoa()
    {
        using namespace Qt::StringLiterals;
        Executa(u"UPDATE emitente SET cnpjcpf = '%1'; UPDATE modeloserie SET serie = '920' WHERE codmodeloserie = %2"_s
                    .arg(QString::fromLatin1(TPkiTeste::kCpfPessoa))
                    .arg(k.codmodeloserie));
        const TDadosCertificado dados =
            TRepositorioCertificados().Importar(TPkiTeste::Instancia().PessoaPfx, TPkiTeste::kSenha);
        QFile ini(PastaBaseTeste() + u"/configmdfe.ini"_s);
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ASSERT_GT(ini.write(QByteArray(TPkiTeste::kCpfPessoa) + '=' + dados.NumeroSerie.toUtf8() + '\n'), 0);
    }
    QList<TRequisicaoSefaz> Pedidos(const QString &servico) const
    {
        QList<TRequisicaoSefaz> r;
        for (const TRequisicaoSefaz &q : sefaz->Requisicoes())
            if (q.Servico == servico)
                r << q;
        return r;
    }
    // Authorisations the peer gave: every reception answered 100.
    int Autorizacoes() const
    {
        using namespace Qt::StringLiterals;
        int n = 0;
        for (const TRequisicaoSefaz &q : Pedidos(u"MDFeRecepcaoSinc"_s))
            n += q.cStat == 100;
        return n;
    }

    // Queues the situation answer the peer gives for the authorised key, with `eventos` (processed
    // events as the peer keeps them) in place of the events it holds.
    void EnfileiraSituacao(const QString &chave, const QByteArray &eventos)
    {
        const auto noPeer = sefaz->Manifesto(chave);
        ASSERT_TRUE(noPeer);
        sefaz->Servidor().Enfileirar(TRespostaFalsa::Soap(
            "<mdfeConsultaMDFResult xmlns=\"http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeConsulta\"><retConsSitMDFe "
            "xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"><tpAmb>2</tpAmb><verAplic>SP-MDFe</verAplic>"
            "<cStat>100</cStat><xMotivo>Autorizado o uso do MDF-e</xMotivo><cUF>35</cUF>"
            + noPeer->ProtMDFe + eventos + "</retConsSitMDFe></mdfeConsultaMDFResult>"));
    }
    // The same, the newest event of that type left out: the authority's answer not showing it yet.
    void EnfileiraSituacaoSemAMaisNova(const QString &chave, const QString &tpEvento)
    {
        const auto noPeer = sefaz->Manifesto(chave);
        ASSERT_TRUE(noPeer);
        QByteArray eventos;
        for (const TEventoSefaz &e : noPeer->Eventos)
            if (e.tpEvento != tpEvento || e.nSeqEvento != noPeer->UltimaSequencia.value(tpEvento))
                eventos += e.ProcEvento;
        EnfileiraSituacao(chave, eventos);
    }

    // This program again as a second workstation: `variavelModo` set to `modo`, and the base
    // folder, database, CAs and manifest in PANDRIVEL_<prefixo>_... for FilhoMotorMDFe; its own
    // temporary folders go with this test's base folder (it cannot clean up).
    void PreparaFilho(QProcess &filho, const char *prefixo, const char *variavelModo, const QString &modo)
    {
        using namespace Qt::StringLiterals;
        const ServidorTeste &s = Banco().Servidor();
        const QString p = u"PANDRIVEL_"_s + QString::fromLatin1(prefixo) + u'_';
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(variavelModo), modo);
        env.insert(p + u"BASE"_s, PastaBaseTeste());
        env.insert(p + u"BANCO"_s, Banco().Nome());
        env.insert(p + u"CA"_s, TPkiTeste::Instancia().ArquivoCA);
        env.insert(p + u"CASEFAZ"_s, TPkiTeste::Instancia().ArquivoCASefaz);
        env.insert(p + u"SERVIDOR"_s, u"%1:%2"_s.arg(s.host).arg(s.porta));
        env.insert(p + u"USUARIO"_s, s.usuario);
        env.insert(p + u"SENHA"_s, s.senha);
        env.insert(p + u"CODMDFE"_s, QString::number(k.codmdfe));
        const QString temporaria = PastaBaseTeste() + u"/tmp-filho"_s;
        EXPECT_TRUE(QDir().mkpath(temporaria));
        env.insert(u"TMPDIR"_s, temporaria);
        env.remove(u"GTEST_TOTAL_SHARDS"_s);
        env.remove(u"GTEST_SHARD_INDEX"_s);
        filho.setProcessEnvironment(env);
        filho.setProcessChannelMode(QProcess::MergedChannels);
    }

    std::unique_ptr<TSefazMDFeFalsa> sefaz;
    TDAMDFeGravador impressao;
    QString pastaXml, lista;

private:
    bool m_rascunho;
};

// What a child process sets up first: the base folder its parent put in PANDRIVEL_<prefixo>_BASE,
// the times by the issuer's state and the document conversions.
struct AmbienteFilhoMotorMDFe
{
    explicit AmbienteFilhoMotorMDFe(const char *prefixo) : m_prefixo(QByteArray("PANDRIVEL_") + prefixo + '_')
    {
        qputenv("PANDRIVEL_HOME", qgetenv((m_prefixo + "BASE").constData()));
        DefinirFusoHorario({TModoFusoHorario::tmPorUF, {}});
        RegistrarConversoesMDFe();
    }
    QString Variavel(const char *nome) const { return qEnvironmentVariable((m_prefixo + nome).constData()); }

    QByteArray m_prefixo;
};

// A child process's engine with the recording print, on the database and CAs its parent put in
// PANDRIVEL_<prefixo>_SERVIDOR ("host:port"), _USUARIO, _SENHA, _BANCO, _CA and _CASEFAZ.
struct FilhoMotorMDFe : AmbienteFilhoMotorMDFe
{
    using AmbienteFilhoMotorMDFe::AmbienteFilhoMotorMDFe;

    // Fails the test when the database refuses the connection.
    void Conecta()
    {
        using namespace Qt::StringLiterals;
        const QStringList servidor = Variavel("SERVIDOR").split(u':');
        dm.DBPostgres.SetServer(servidor.value(0));
        dm.DBPostgres.SetPort(servidor.value(1).toInt());
        dm.DBPostgres.SetUsername(Variavel("USUARIO"));
        dm.DBPostgres.SetPassword(Variavel("SENHA"));
        dm.DBPostgres.SetDatabase(Variavel("BANCO"));
        ASSERT_NO_THROW(dm.DBPostgres.Connect());
        motor.emplace(0, false);
        ApontaMotorParaSefazFalsa(*motor, CaminhoBase(u"servicos-falsos.ini"_s), Variavel("CA"), false,
                                  Variavel("CASEFAZ"));
        motor->Componente().SetDAMDFE(&impressao);
    }

    TDM1 dm1;
    TDMConexao dm;
    std::optional<TqxMDFe> motor;
    TDAMDFeGravador impressao;
};
