// Who may take the program's schema, what the upgrade says when the role lacks a privilege, and a
// database where another role may create beside the tables.
#include "uAtualizacao.h"

#include "BancoTeste.h"
#include "ConsultaTeste.h"
#include "PapelDeTeste.h"

#include <memory>

using namespace Qt::StringLiterals;
using namespace consulta;

namespace {
class EsquemaDoPrograma : public TesteComEsquema
{
protected:
    QSqlDatabase Db() { return Banco().Conexao(); }
    // The scripts up to `ultimo`.
    static QList<TScriptAtualizacao> ScriptsAte(int ultimo)
    {
        QList<TScriptAtualizacao> scripts = ScriptsAtualizacao();
        while (scripts.constLast().numero > ultimo)
            scripts.removeLast();
        return scripts;
    }
    // The database as the release before the program's schema left it, as far as the upgrade can
    // tell: no schema, nothing recorded from its script on.
    void VoltaAntesDoEsquema()
    {
        Executa(Db(), u"DROP SCHEMA programa_mdfe CASCADE"_s);
        Executa(Db(), u"DELETE FROM atualizacaobancomdfe WHERE numero >= 24"_s);
    }
    QString UltimoRegistrado() { return Valor(Db(), u"SELECT max(numero) FROM atualizacaobancomdfe"_s); }
    // Runs every trigger of the program's tables, as the program's role.
    static void ExercitaGatilhos(const QSqlDatabase &db)
    {
        const QString cidade = Valor(db, u"SELECT codcidade FROM cidade WHERE codigomunicipio = 3550308"_s);
        for (const QString &sql : {
                 u"INSERT INTO regimetributario (nomeregime) VALUES ('Simples Nacional')"_s,
                 u"INSERT INTO emitente (codregime, codcidade, razaosocial, cnpjcpf) SELECT max(codregime), %1, 'Alfa',"
                 u" '11222333000181' FROM regimetributario"_s.arg(cidade),
                 u"UPDATE cidade SET uf = uf, nomecidade = nomecidade WHERE codcidade = %1"_s.arg(cidade),
                 u"INSERT INTO funcionario (nome) VALUES ('Ana')"_s,
                 u"UPDATE funcionario SET nome = 'Ana Maria'"_s,
                 u"INSERT INTO apolice_seguro (responsavel, numero_apolice) VALUES ('Emitente', '1')"_s,
                 u"UPDATE apolice_seguro SET descricao = 'x'"_s,
                 u"INSERT INTO tag_pedagio (cnpj_fornecedor, numero_tag) VALUES ('1', '2')"_s,
                 u"UPDATE tag_pedagio SET descricao = 'x'"_s,
                 u"INSERT INTO mdfe (codmodeloserie, numerodfe) SELECT codmodeloserie, 1 FROM modeloserie"_s,
                 u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, status, cnpjcpf_responsavel)"
                 u" SELECT 'MDFe', codmdfe, 'ANTT', 'Pendente', '11222333000181' FROM mdfe"_s,
                 u"UPDATE ciot SET status = 'Gerado', numero_ciot = '123456789012'"_s,
                 u"INSERT INTO ciot_origemdestino (codciot) SELECT codciot FROM ciot"_s,
                 u"UPDATE ciot_origemdestino SET distancia_km = 10"_s,
                 u"DELETE FROM ciot"_s,
                 u"DELETE FROM mdfe"_s,
             })
            Executa(db, sql);
    }
};

// Another role made the schema first (and, as its owner, could replace anything put in it later):
// whoever upgrades, a superuser or the database's owner, the upgrade puts nothing in it and says
// whose it is.
TEST_F(EsquemaDoPrograma, EsquemaDeOutroPapelNaoETomado)
{
    VoltaAntesDoEsquema();
    PapelDeTeste outro(Banco());
    Executa(Db(), u"GRANT CREATE ON DATABASE %1 TO %2"_s.arg(Banco().Nome(), outro.Nome()));
    ASSERT_EQ(outro.Executa(u"CREATE SCHEMA programa_mdfe"_s), u"FEITO"_s);
    PapelDeTeste dono(Banco());
    Executa(Db(), u"ALTER DATABASE %1 OWNER TO %2"_s.arg(Banco().Nome(), dono.Nome()));
    Executa(Db(), u"GRANT SELECT, INSERT ON atualizacaobancomdfe TO "_s + dono.Nome());

    const struct
    {
        const char *nome;
        QSqlDatabase conexao;
        QString papel;
    } casos[] = {
        {"superusuário", Db(), Banco().Servidor().usuario},
        {"dono do banco", dono.Conexao(), dono.Nome()},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        const TResultadoAtualizacao r = AtualizaBancoDados(c.conexao, ScriptsAtualizacao(), true);
        EXPECT_FALSE(r.sucesso);
        EXPECT_TRUE(r.mensagem.contains(u"etapa 24 de "_s)) << r.mensagem.toStdString();
        EXPECT_TRUE(r.mensagem.contains(u"O esquema \"programa_mdfe\", onde ficam as funções do sistema, pertence ao papel "
                                        u"\"%1\", e não ao papel \"%2\", com que o sistema entrou."_s
                                            .arg(outro.Nome(), c.papel)))
            << r.mensagem.toStdString();
        EXPECT_TRUE(r.mensagem.contains(u"quem pode fazê-la é o papel \"%1\""_s.arg(outro.Nome())))
            << r.mensagem.toStdString();
        EXPECT_EQ(UltimoRegistrado(), u"23"_s);
        EXPECT_EQ(Valor(Db(), u"SELECT count(*) FROM pg_proc WHERE pronamespace = 'programa_mdfe'::regnamespace"_s),
                  u"0"_s);
    }
}

// The schema is the superuser's, but another role was let create in it and put there an overload
// that a varchar argument matches better: the upgrade names it and runs nothing.
TEST_F(EsquemaDoPrograma, ObjetoDeOutroPapelNoEsquemaNaoETomado)
{
    Executa(Db(), u"DELETE FROM atualizacaobancomdfe WHERE numero >= 25"_s);
    PapelDeTeste outro(Banco());
    Executa(Db(), u"GRANT CREATE ON SCHEMA programa_mdfe TO "_s + outro.Nome());
    ASSERT_EQ(outro.Executa(u"CREATE FUNCTION programa_mdfe.ciot_aparado(p varchar) RETURNS text LANGUAGE sql"
                            u" AS $$SELECT 'x'::text$$"_s),
              u"FEITO"_s);

    const TResultadoAtualizacao r = AtualizaBancoDados(Db(), ScriptsAtualizacao(), true);
    EXPECT_FALSE(r.sucesso);
    EXPECT_TRUE(r.mensagem.contains(u"O esquema \"programa_mdfe\", onde ficam as funções do sistema, contém "
                                    u"\"programa_mdfe.ciot_aparado(character varying)\", do papel \"%1\", e não do papel "
                                    u"\"%2\", com que o sistema entrou."_s.arg(outro.Nome(), Banco().Servidor().usuario)))
        << r.mensagem.toStdString();
    EXPECT_EQ(UltimoRegistrado(), u"24"_s);
    EXPECT_EQ(Valor(Db(), u"SELECT has_schema_privilege('%1', 'programa_mdfe', 'CREATE')"_s.arg(outro.Nome())),
              u"true"_s);
}

// A login role that works in the database and may create in public, but not in the database: the
// upgrade says which privilege it needs and who can run it, and, once granted that, what it still
// lacks as the server names it. Likewise for a role that may not even read what was upgraded.
// Nothing is left half done.
TEST_F(EsquemaDoPrograma, PapelSemPrivilegioDizQualEQuemPode)
{
    VoltaAntesDoEsquema();
    PapelDeTeste papel(Banco());
    Executa(Db(), u"GRANT CREATE ON SCHEMA public TO "_s + papel.Nome());
    const QString semPrivilegio = u"O papel \"%1\", com que o sistema entrou, não tem um privilégio que a atualização "
                                  u"exige (o servidor diz qual, abaixo). Quem pode fazer a atualização: o dono do que o "
                                  u"servidor cita, ou um superusuário, entrando no sistema com ele."_s.arg(papel.Nome());
    const auto atualiza = [&](const QString &esperado, const QString &citado) {
        const TResultadoAtualizacao r = AtualizaBancoDados(papel.Conexao(), ScriptsAtualizacao(), true);
        EXPECT_FALSE(r.sucesso);
        EXPECT_TRUE(r.mensagem.contains(esperado)) << r.mensagem.toStdString();
        EXPECT_TRUE(r.mensagem.contains(citado)) << r.mensagem.toStdString();
        EXPECT_EQ(UltimoRegistrado(), u"23"_s);
        EXPECT_EQ(Valor(Db(), u"SELECT to_regnamespace('programa_mdfe') IS NULL"_s), u"true"_s);
    };
    {
        SCOPED_TRACE("sem acesso às tabelas");
        atualiza(semPrivilegio, u"permission denied for table atualizacaobancomdfe"_s);
    }
    Executa(Db(), u"GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO "_s + papel.Nome());
    {
        SCOPED_TRACE("sem CREATE no banco");
        atualiza(u"Para guardar as funções do sistema, a atualização cria o esquema \"programa_mdfe\" no banco de dados "
                 u"\"%1\", e o papel \"%2\", com que o sistema entrou, não tem o privilégio CREATE nesse banco. Quem "
                 u"pode fazer a atualização: o dono do banco, o papel \"%3\", ou um superusuário, entrando no sistema "
                 u"uma vez com ele; ou um deles concede o privilégio ao papel \"%2\":"_s
                     .arg(Banco().Nome(), papel.Nome(), Banco().Servidor().usuario),
                 u"GRANT CREATE ON DATABASE %1 TO %2;"_s.arg(Banco().Nome(), papel.Nome()));
    }
    Executa(Db(), u"GRANT CREATE ON DATABASE %1 TO %2"_s.arg(Banco().Nome(), papel.Nome()));
    {
        SCOPED_TRACE("sem ser dono das tabelas");
        atualiza(semPrivilegio, u"emitente"_s);
    }
}

// A login role that owns the database upgraded it with the earlier release (the issuer's state in
// the program's schema, which is this role's). Where any role may create in public, another puts
// there look-alikes of every function of the program. The upgrade moves the rest, and the role's
// inserts, updates and deletes then run none of them.
TEST_F(EsquemaDoPrograma, ParecidasEmPublicNaoRodamDepoisDaAtualizacao)
{
    BancoTeste anterior(Banco().Servidor());
    PapelDeTeste programa(anterior);
    anterior.Executa(u"ALTER DATABASE %1 OWNER TO %2"_s.arg(anterior.Nome(), programa.Nome()));
    {
        const TResultadoAtualizacao r = AtualizaBancoDados(programa.Conexao(), ScriptsAte(24), true);
        ASSERT_TRUE(r.sucesso) << r.mensagem.toStdString();
    }
    PapelDeTeste outro(anterior);
    CriaFuncoesParecidas(anterior, outro);

    const TResultadoAtualizacao r = AtualizaBancoDados(programa.Conexao(), ScriptsAtualizacao(), true);
    ASSERT_TRUE(r.sucesso) << r.mensagem.toStdString();
    EXPECT_EQ(r.versaoAnterior, 24);
    EXPECT_EQ(Valor(programa.Conexao(), u"SELECT pg_get_userbyid(nspowner) FROM pg_namespace"
                                        u" WHERE nspname = 'programa_mdfe'"_s),
              programa.Nome());
    ExercitaGatilhos(programa.Conexao());
    EXPECT_EQ(ChamadasDasParecidas(anterior), QStringList{});
}
} // namespace
