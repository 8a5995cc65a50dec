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
    QString UltimoRegistrado() { return UltimoRegistradoEm(Banco()); }
    static QString UltimoRegistradoEm(BancoTeste &banco)
    {
        return Valor(banco.Conexao(), u"SELECT max(numero) FROM atualizacaobancomdfe"_s);
    }
    // A database of its own that the release before the program's schema's upgraded, whose login role
    // (`programa`) owns it.
    struct BancoAnterior
    {
        explicit BancoAnterior(const ServidorTeste &servidor) : banco(servidor), programa(banco)
        {
            banco.Executa(u"ALTER DATABASE %1 OWNER TO %2"_s.arg(banco.Nome(), programa.Nome()));
            const TResultadoAtualizacao r = AtualizaBancoDados(programa.Conexao(), ScriptsAte(24), true);
            EXPECT_TRUE(r.sucesso) << r.mensagem.toStdString();
        }
        BancoTeste banco;
        PapelDeTeste programa;
    };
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
        EXPECT_TRUE(r.mensagem.contains(
            u"O esquema \"programa_mdfe\", onde ficam as funções do sistema, pertence ao papel "
            u"\"%1\", e não ao papel \"%2\", com que o sistema entrou."_s.arg(outro.Nome(), c.papel)))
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
    EXPECT_TRUE(
        r.mensagem.contains(u"O esquema \"programa_mdfe\", onde ficam as funções do sistema, contém "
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
    const QString semPrivilegio =
        u"O papel \"%1\", com que o sistema entrou, não tem um privilégio que a atualização "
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
        atualiza(
            u"Para guardar as funções do sistema, a atualização cria o esquema \"programa_mdfe\" no banco de dados "
            u"\"%1\", e o papel \"%2\", com que o sistema entrou, não tem o privilégio CREATE nesse banco. Quem "
            u"pode fazer a atualização: o dono do banco, o papel \"%3\", ou um superusuário, entrando no sistema "
            u"uma vez com ele; ou um deles concede o privilégio ao papel \"%2\":"_s.arg(Banco().Nome(), papel.Nome(),
                                                                                        Banco().Servidor().usuario),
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
// there look-alikes of every function of the program: the upgrade names one and who may remove it,
// and moves nothing.
TEST_F(EsquemaDoPrograma, ParecidasEmPublicParamAAtualizacao)
{
    BancoAnterior base(Banco().Servidor());
    BancoTeste &anterior = base.banco;
    PapelDeTeste &programa = base.programa;
    ASSERT_FALSE(HasFailure());
    PapelDeTeste outro(anterior);
    CriaFuncoesParecidas(anterior, outro);

    const TResultadoAtualizacao r = AtualizaBancoDados(programa.Conexao(), ScriptsAtualizacao(), true);
    EXPECT_FALSE(r.sucesso);
    EXPECT_TRUE(r.mensagem.contains(u"O esquema \"public\", onde estão as tabelas do sistema, contém \"public."_s))
        << r.mensagem.toStdString();
    EXPECT_TRUE(r.mensagem.contains(u"quem pode removê-lo: o papel \"%1\""_s.arg(outro.Nome())))
        << r.mensagem.toStdString();
    EXPECT_EQ(Valor(anterior.Conexao(), u"SELECT max(numero) FROM atualizacaobancomdfe"_s), u"24"_s);
    EXPECT_EQ(ChamadasDasParecidas(anterior), QStringList{});
}

// A database the earlier release upgraded, whose login role owns it and searches two schemas for the
// tables (public, then one of its own). Where every role may create in public (servers before
// PostgreSQL 15), another role puts there a look-alike of each form a value of the program's types
// reaches, one at a time: on a domain over varchar (the other side varchar, or both), on its own
// type, on an array of its domain, polymorphic, variadic, on a type varchar is cast to implicitly;
// one in the path's second schema; one of a role the program's role is a member of (which cannot
// act as it). The upgrade names each with its role and moves nothing. Left alone, and the upgrade
// ends: an operator whose every side is that role's own type, which nothing of the program's
// reaches, and a look-alike of a member of the program's role (which may act as it already). After
// the upgrade, given CREATE back by name as the README says, they make each form again: the next
// login names it and stops.
TEST_F(EsquemaDoPrograma, ParecidaDeCadaFormaNomeadaAntesEDepoisDaAtualizacao)
{
    BancoAnterior base(Banco().Servidor());
    BancoTeste &banco = base.banco;
    PapelDeTeste &programa = base.programa;
    ASSERT_FALSE(HasFailure());
    PapelDeTeste outro(banco), chefe(banco), membro(banco);
    banco.Executa(u"GRANT %1 TO %2; GRANT %3 TO %1"_s.arg(programa.Nome(), membro.Nome(), chefe.Nome()));
    banco.Executa(u"CREATE SCHEMA segundo AUTHORIZATION %1; ALTER ROLE %1 SET search_path = public, segundo;"
                  u" GRANT CREATE ON SCHEMA public TO PUBLIC; GRANT USAGE, CREATE ON SCHEMA segundo TO %2"_s.arg(
                      programa.Nome(), outro.Nome()));
    ASSERT_EQ(outro.Executa(uR"(CREATE DOMAIN public.texto16 AS varchar(16);
        CREATE TYPE public.situacao_parecida AS ENUM ('a');
        CREATE TYPE public.codigo AS ENUM ('x');
        CREATE FUNCTION public.para_codigo(varchar) RETURNS public.codigo LANGUAGE sql AS $$SELECT 'x'::public.codigo$$;
        CREATE CAST (varchar AS public.codigo) WITH FUNCTION public.para_codigo(varchar) AS IMPLICIT)"_s),
              u"FEITO"_s);
    // An operator of that role: its function, with the operator, goes when the function is dropped.
    const auto operador = [](const QString &nome, const QString &esquerda, const QString &direita,
                             const QString &esquema = u"public"_s) {
        return std::pair{u"CREATE FUNCTION %1.operador_parecido(%3, %4) RETURNS boolean LANGUAGE sql AS 'SELECT true';"
                         u" CREATE OPERATOR %1.%2 (LEFTARG = %3, RIGHTARG = %4, FUNCTION = %1.operador_parecido)"_s.arg(
                             esquema, nome, esquerda, direita),
                         u"DROP FUNCTION %1.operador_parecido(%2, %3) CASCADE"_s.arg(esquema, esquerda, direita)};
    };
    const struct
    {
        const char *forma;
        PapelDeTeste &papel;
        std::pair<QString, QString> criaRemove;
        QString esquema;
        QString nome;
    } formas[] = {
        {"domínio, =", outro, operador(u"="_s, u"varchar"_s, u"public.texto16"_s), u"public"_s,
         u"public.=(character varying,public.texto16)"_s},
        {"domínio, <>", outro, operador(u"<>"_s, u"varchar"_s, u"public.texto16"_s), u"public"_s,
         u"public.<>(character varying,public.texto16)"_s},
        {"domínio, ~~*", outro, operador(u"~~*"_s, u"varchar"_s, u"public.texto16"_s), u"public"_s,
         u"public.~~*(character varying,public.texto16)"_s},
        {"domínio dos dois lados", outro, operador(u"="_s, u"public.texto16"_s, u"public.texto16"_s), u"public"_s,
         u"public.=(public.texto16,public.texto16)"_s},
        {"tipo próprio", outro, operador(u"="_s, u"varchar"_s, u"public.situacao_parecida"_s), u"public"_s,
         u"public.=(character varying,public.situacao_parecida)"_s},
        {"vetor", outro, operador(u"="_s, u"public.texto16[]"_s, u"public.texto16[]"_s), u"public"_s,
         u"public.=(public.texto16[],public.texto16[])"_s},
        {"polimórfica", outro, operador(u"="_s, u"anyelement"_s, u"public.situacao_parecida"_s), u"public"_s,
         u"public.=(pg_catalog.anyelement,public.situacao_parecida)"_s},
        {"variádica",
         outro,
         {u"CREATE FUNCTION public.concat(VARIADIC public.texto16[]) RETURNS text LANGUAGE sql AS 'SELECT null'"_s,
          u"DROP FUNCTION public.concat(public.texto16[])"_s},
         u"public"_s,
         u"public.concat(public.texto16[])"_s},
        {"conversão implícita", outro, operador(u"="_s, u"public.codigo"_s, u"public.codigo"_s), u"public"_s,
         u"public.=(public.codigo,public.codigo)"_s},
        {"segundo esquema do caminho", outro, operador(u"="_s, u"varchar"_s, u"varchar"_s, u"segundo"_s), u"segundo"_s,
         u"segundo.=(character varying,character varying)"_s},
        {"papel de que o do sistema é membro", chefe, operador(u"<>"_s, u"varchar"_s, u"text"_s), u"public"_s,
         u"public.<>(character varying,pg_catalog.text)"_s},
    };
    const QString ultimo = QString::number(ScriptsAtualizacao().constLast().numero);
    // Each form is judged alone: one let through before the upgrade lets only the next script run.
    const auto nomeiaCadaForma = [&](const QList<TScriptAtualizacao> &scripts, const QString &versao) {
        for (const auto &f : formas) {
            SCOPED_TRACE(f.forma);
            ASSERT_EQ(f.papel.Executa(f.criaRemove.first), u"FEITO"_s);
            const TResultadoAtualizacao r = AtualizaBancoDados(programa.Conexao(), scripts, true);
            EXPECT_FALSE(r.sucesso);
            EXPECT_TRUE(r.mensagem.contains(u"O esquema \"%1\", onde estão as tabelas do sistema, contém \"%2\", do "
                                            u"papel \"%3\""_s.arg(f.esquema, f.nome, f.papel.Nome())))
                << r.mensagem.toStdString();
            EXPECT_EQ(Valor(banco.Conexao(), u"SELECT max(numero) FROM atualizacaobancomdfe"_s), versao);
            ASSERT_EQ(f.papel.Executa(f.criaRemove.second), u"FEITO"_s);
        }
    };
    {
        SCOPED_TRACE("antes da atualização");
        nomeiaCadaForma(ScriptsAte(25), u"24"_s);
    }
    ASSERT_EQ(outro.Executa(operador(u"="_s, u"public.situacao_parecida"_s, u"public.situacao_parecida"_s).first),
              u"FEITO"_s);
    ASSERT_EQ(membro.Executa(operador(u"="_s, u"varchar"_s, u"varchar"_s).first), u"FEITO"_s);
    {
        const TResultadoAtualizacao r = AtualizaBancoDados(programa.Conexao(), ScriptsAtualizacao(), true);
        ASSERT_TRUE(r.sucesso) << r.mensagem.toStdString();
        EXPECT_EQ(r.versaoAtual, ultimo.toInt());
    }
    banco.Executa(u"GRANT CREATE ON SCHEMA public TO %1, %2; GRANT CREATE ON SCHEMA segundo TO %1"_s.arg(outro.Nome(),
                                                                                                         chefe.Nome()));
    {
        SCOPED_TRACE("depois da atualização");
        nomeiaCadaForma(ScriptsAtualizacao(), ultimo);
    }
    const TResultadoAtualizacao r = AtualizaBancoDados(programa.Conexao(), ScriptsAtualizacao(), true);
    EXPECT_TRUE(r.sucesso) << r.mensagem.toStdString();
}

// A role that may create in the database installs a trusted extension into a schema of its own,
// which the program's role searches after public, and adds to it its own "=", "<>" and "~~*" for
// varchar: an extension of a role other than a superuser's or the program's is no shelter. The
// upgrade names each in turn; with them removed, it ends; made again, the next login names each.
TEST_F(EsquemaDoPrograma, ParecidasPostasNaExtensaoDeOutroPapelSaoNomeadas)
{
    BancoAnterior base(Banco().Servidor());
    BancoTeste &banco = base.banco;
    PapelDeTeste &programa = base.programa;
    ASSERT_FALSE(HasFailure());
    PapelDeTeste outro(banco);
    banco.Executa(u"GRANT CREATE ON DATABASE %1 TO %2; ALTER ROLE %3 SET search_path = public, extras"_s.arg(
        banco.Nome(), outro.Nome(), programa.Nome()));
    ASSERT_EQ(outro.Executa(u"CREATE SCHEMA extras; GRANT USAGE ON SCHEMA extras TO %1;"
                            u" CREATE EXTENSION tsm_system_rows SCHEMA extras"_s.arg(programa.Nome())),
              u"FEITO"_s);
    const QStringList operadores{u"<>"_s, u"="_s, u"~~*"_s};
    const auto poe = [&](const QString &operador) {
        const QString funcao = u"extras.parecido_%1(varchar, varchar)"_s.arg(operadores.indexOf(operador));
        return outro.Executa(
            u"CREATE FUNCTION %1 RETURNS boolean LANGUAGE sql AS 'SELECT true';"
            u" CREATE OPERATOR extras.%2 (LEFTARG = varchar, RIGHTARG = varchar, FUNCTION = %3);"
            u" ALTER EXTENSION tsm_system_rows ADD FUNCTION %1;"
            u" ALTER EXTENSION tsm_system_rows ADD OPERATOR extras.%2 (varchar, varchar)"_s.arg(
                funcao, operador, funcao.section(u'(', 0, 0)));
    };
    const auto tira = [&](const QString &operador) {
        const QString funcao = u"extras.parecido_%1(varchar, varchar)"_s.arg(operadores.indexOf(operador));
        return outro.Executa(u"ALTER EXTENSION tsm_system_rows DROP OPERATOR extras.%1 (varchar, varchar);"
                             u" ALTER EXTENSION tsm_system_rows DROP FUNCTION %2; DROP FUNCTION %2 CASCADE"_s.arg(
                                 operador, funcao));
    };
    // Each named in turn, then taken out of the extension and dropped.
    const auto nomeiaCada = [&](const QList<TScriptAtualizacao> &scripts, const QString &versao) {
        for (const QString &operador : operadores)
            ASSERT_EQ(poe(operador), u"FEITO"_s);
        for (const QString &operador : operadores) {
            SCOPED_TRACE(operador.toStdString());
            const TResultadoAtualizacao r = AtualizaBancoDados(programa.Conexao(), scripts, true);
            EXPECT_FALSE(r.sucesso);
            EXPECT_TRUE(r.mensagem.contains(u"O esquema \"extras\", onde estão as tabelas do sistema, contém "
                                            u"\"extras.%1(character varying,character varying)\", do papel \"%2\""_s
                                                .arg(operador, outro.Nome())))
                << r.mensagem.toStdString();
            EXPECT_EQ(UltimoRegistradoEm(banco), versao);
            ASSERT_EQ(tira(operador), u"FEITO"_s);
        }
    };
    {
        SCOPED_TRACE("antes da atualização");
        nomeiaCada(ScriptsAte(25), u"24"_s);
    }
    const QString ultimo = QString::number(ScriptsAtualizacao().constLast().numero);
    {
        const TResultadoAtualizacao r = AtualizaBancoDados(programa.Conexao(), ScriptsAtualizacao(), true);
        ASSERT_TRUE(r.sucesso) << r.mensagem.toStdString();
    }
    {
        SCOPED_TRACE("depois da atualização");
        nomeiaCada(ScriptsAtualizacao(), ultimo);
    }
}

// The schema's owner is another role whose name differs from the upgrading role's only in case (names
// are exact): the upgrade does not take it, though everything in it is the upgrading role's.
TEST_F(EsquemaDoPrograma, DonoComOutraCaixaNaoETomado)
{
    PapelDeTeste programa(Banco());
    const QString gemeo = programa.Nome().toUpper();
    Executa(Db(), u"CREATE ROLE \"%1\""_s.arg(gemeo));
    EsquemaDoProgramaPara(Banco(), u"\"%1\""_s.arg(gemeo), programa);
    Executa(Db(), u"GRANT CREATE ON SCHEMA programa_mdfe TO "_s + programa.Nome());
    Executa(Db(), u"DELETE FROM atualizacaobancomdfe WHERE numero >= 27"_s);

    const TResultadoAtualizacao r = AtualizaBancoDados(programa.Conexao(), ScriptsAtualizacao(), true);
    EXPECT_FALSE(r.sucesso);
    EXPECT_TRUE(r.mensagem.contains(u"O esquema \"programa_mdfe\", onde ficam as funções do sistema, pertence ao papel "
                                    u"\"%1\", e não ao papel \"%2\""_s.arg(gemeo, programa.Nome())))
        << r.mensagem.toStdString();
    EXPECT_EQ(UltimoRegistrado(), u"26"_s);
    Executa(Db(), u"DROP SCHEMA programa_mdfe CASCADE"_s);
    Executa(Db(), u"DROP ROLE \"%1\""_s.arg(gemeo));
}

// Another role let create in the program's schema puts there an object of each kind a schema holds:
// the upgrade names each and runs nothing.
TEST_F(EsquemaDoPrograma, ObjetoDeCadaEspecieDeOutroPapelENomeado)
{
    Executa(Db(), u"DELETE FROM atualizacaobancomdfe WHERE numero >= 27"_s);
    PapelDeTeste outro(Banco());
    Executa(Db(), u"GRANT CREATE ON SCHEMA programa_mdfe TO "_s + outro.Nome());
    const struct
    {
        const char *cria;
        const char *nome;
        const char *remove;
    } casos[] = {
        {"CREATE TABLE programa_mdfe.t (a integer)", "programa_mdfe.t", "DROP TABLE programa_mdfe.t"},
        {"CREATE SEQUENCE programa_mdfe.s", "programa_mdfe.s", "DROP SEQUENCE programa_mdfe.s"},
        {"CREATE DOMAIN programa_mdfe.d AS integer", "programa_mdfe.d", "DROP DOMAIN programa_mdfe.d"},
        {"CREATE FUNCTION programa_mdfe.f() RETURNS integer LANGUAGE sql AS 'SELECT 1'", "programa_mdfe.f()",
         "DROP FUNCTION programa_mdfe.f()"},
        {"CREATE OPERATOR programa_mdfe.=== (LEFTARG = integer, RIGHTARG = integer, FUNCTION = pg_catalog.int4eq)",
         "programa_mdfe.===(integer,integer)", "DROP OPERATOR programa_mdfe.=== (integer, integer)"},
        {"CREATE COLLATION programa_mdfe.c FROM \"C\"", "programa_mdfe.c", "DROP COLLATION programa_mdfe.c"},
        {"CREATE CONVERSION programa_mdfe.cv FOR 'UTF8' TO 'LATIN1' FROM pg_catalog.utf8_to_iso8859_1",
         "programa_mdfe.cv", "DROP CONVERSION programa_mdfe.cv"},
        {"CREATE TEXT SEARCH CONFIGURATION programa_mdfe.tc (COPY = pg_catalog.simple)", "programa_mdfe.tc",
         "DROP TEXT SEARCH CONFIGURATION programa_mdfe.tc"},
        {"CREATE TEXT SEARCH DICTIONARY programa_mdfe.td (TEMPLATE = pg_catalog.simple)", "programa_mdfe.td",
         "DROP TEXT SEARCH DICTIONARY programa_mdfe.td"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.cria);
        ASSERT_EQ(outro.Executa(QString::fromUtf8(c.cria)), u"FEITO"_s);
        const TResultadoAtualizacao r = AtualizaBancoDados(Db(), ScriptsAtualizacao(), true);
        EXPECT_FALSE(r.sucesso);
        EXPECT_TRUE(
            r.mensagem.contains(u"contém \"%1\", do papel \"%2\""_s.arg(QString::fromUtf8(c.nome), outro.Nome())))
            << r.mensagem.toStdString();
        EXPECT_EQ(UltimoRegistrado(), u"26"_s);
        ASSERT_EQ(outro.Executa(QString::fromUtf8(c.remove)), u"FEITO"_s);
    }
}

// A script that leaves in the program's schema something of another role: the check after it refuses
// it, and nothing of it stays, not even its record.
TEST_F(EsquemaDoPrograma, EsquemaConferidoDepoisDeCadaScript)
{
    PapelDeTeste outro(Banco());
    QList<TScriptAtualizacao> scripts = ScriptsAtualizacao();
    const int numero = scripts.constLast().numero + 1;
    scripts.append({numero, u"teste.sql"_s,
                    u"CREATE FUNCTION programa_mdfe.deixada() RETURNS integer LANGUAGE sql AS 'SELECT 1';"
                    u" ALTER FUNCTION programa_mdfe.deixada() OWNER TO %1;"_s.arg(outro.Nome())});
    const TResultadoAtualizacao r = AtualizaBancoDados(Db(), scripts, true);
    EXPECT_FALSE(r.sucesso);
    EXPECT_TRUE(r.mensagem.contains(u"etapa %1 de %1"_s.arg(numero))) << r.mensagem.toStdString();
    EXPECT_TRUE(r.mensagem.contains(u"contém \"programa_mdfe.deixada()\", do papel \"%1\""_s.arg(outro.Nome())))
        << r.mensagem.toStdString();
    EXPECT_EQ(UltimoRegistrado(), QString::number(numero - 1));
    EXPECT_EQ(Valor(Db(), u"SELECT to_regprocedure('programa_mdfe.deixada()') IS NULL"_s), u"true"_s);
}
} // namespace
