// The tables' schema: who may create there after the upgrade, what the upgrade says of another role's
// look-alikes there, and a schema named after the login role; the program's schema checked by its
// owner's exact name, for every kind of object, after each script too.
#include "uAtualizacao.h"

#include "BancoTeste.h"
#include "ConexaoTeste.h"
#include "ConsultaTeste.h"
#include "PapelDeTeste.h"

#include "db/Query.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;
using namespace consulta;

namespace {
class EsquemaDasTabelas : public TesteComEsquema
{
protected:
    QSqlDatabase Db() { return Banco().Conexao(); }
    QString Ultimo() { return Valor(Db(), u"SELECT max(numero) FROM public.atualizacaobancomdfe"_s); }
    // The database as the release before the tables' schema was closed left it, on a server where every
    // role may create in public.
    void VoltaAntesDoFechamento()
    {
        Executa(Db(), u"DELETE FROM atualizacaobancomdfe WHERE numero >= 28"_s);
        Executa(Db(), u"GRANT CREATE ON SCHEMA public TO PUBLIC"_s);
    }
    // The program's login role of a database the upgrade reached; with `donoDoBanco` it owns the
    // database (public's owner on this server).
    void ProgramaCom(PapelDeTeste &programa, bool donoDoBanco)
    {
        EsquemaDoProgramaPara(Banco(), programa.Nome(), programa);
        if (donoDoBanco)
            Executa(Db(), u"ALTER DATABASE %1 OWNER TO %2"_s.arg(Banco().Nome(), programa.Nome()));
    }
    QString PodeCriar(const QString &papel)
    {
        return Valor(Db(), u"SELECT has_schema_privilege('%1', 'public', 'CREATE')"_s.arg(papel));
    }
};

// A look-alike "=" another role could make in public, recording its calls in its own table.
QString OperadorParecido(const QString &tipo)
{
    return uR"(CREATE FUNCTION public.igual_parecido(a %1, b %1) RETURNS boolean LANGUAGE plpgsql AS $f$
        BEGIN INSERT INTO public.chamadas_parecidas VALUES ('=(%1)'); RETURN a::text = b::text; END $f$;
        CREATE OPERATOR public.= (LEFTARG = %1, RIGHTARG = %1, FUNCTION = public.igual_parecido))"_s.arg(tipo);
}

// Before the upgrade another role made a look-alike "=" in public: the upgrade names it, says who may
// remove it and runs nothing; the same role's own function, on no type of the program's, stays. Once
// removed, the upgrade leaves public to its owner and the program's role: the other role's look-alike is
// refused, an older workstation's call by name runs the program's public copy, and a role an
// administrator lets create there again by name is refused too once it makes one.
TEST_F(EsquemaDasTabelas, ParecidaEmPublicParaAAtualizacaoQueDepoisFechaOEsquema)
{
    PapelDeTeste programa(Banco());
    ProgramaCom(programa, true);
    VoltaAntesDoFechamento();
    PapelDeTeste outro(Banco());
    ASSERT_EQ(outro.Executa(u"CREATE TABLE public.chamadas_parecidas (funcao text)"_s), u"FEITO"_s);
    ASSERT_EQ(outro.Executa(u"GRANT INSERT ON public.chamadas_parecidas TO PUBLIC"_s), u"FEITO"_s);
    ASSERT_EQ(outro.Executa(u"CREATE TYPE public.ponto_do_outro AS (x integer); CREATE FUNCTION public.lower("
                            u"p public.ponto_do_outro) RETURNS text LANGUAGE sql AS $f$SELECT 'x'$f$"_s),
              u"FEITO"_s);

    for (const char *tipo : {"varchar", "text"}) {
        SCOPED_TRACE(tipo);
        ASSERT_EQ(outro.Executa(OperadorParecido(QString::fromLatin1(tipo))), u"FEITO"_s);
        const QString identidade = QString::fromLatin1(tipo) == u"text"_s ? u"pg_catalog.text,pg_catalog.text"_s
                                                                          : u"character varying,character varying"_s;
        const TResultadoAtualizacao r = AtualizaBancoDados(programa.Conexao(), ScriptsAtualizacao(), true);
        EXPECT_FALSE(r.sucesso);
        EXPECT_TRUE(r.mensagem.contains(u"O esquema \"public\", onde estão as tabelas do sistema, contém \"public.=(%1)\", "
                                        u"do papel \"%2\""_s.arg(identidade, outro.Nome())))
            << r.mensagem.toStdString();
        EXPECT_TRUE(r.mensagem.contains(u"quem pode removê-lo: o papel \"%1\", o dono do esquema, o papel "
                                        u"\"pg_database_owner\", ou um superusuário."_s.arg(outro.Nome())))
            << r.mensagem.toStdString();
        EXPECT_EQ(Ultimo(), u"27"_s);
        EXPECT_EQ(PodeCriar(outro.Nome()), u"true"_s);
        ASSERT_EQ(outro.Executa(u"DROP OPERATOR public.= (%1, %1); DROP FUNCTION public.igual_parecido(%1, %1)"_s.arg(
                      QString::fromLatin1(tipo))),
                  u"FEITO"_s);
    }

    const TResultadoAtualizacao r = AtualizaBancoDados(programa.Conexao(), ScriptsAtualizacao(), true);
    ASSERT_TRUE(r.sucesso) << r.mensagem.toStdString();
    EXPECT_EQ(Ultimo(), QString::number(ScriptsAtualizacao().constLast().numero));
    EXPECT_EQ(PodeCriar(outro.Nome()), u"false"_s);
    EXPECT_EQ(PodeCriar(programa.Nome()), u"true"_s);
    EXPECT_EQ(Valor(Db(), u"SELECT to_regprocedure('public.lower(public.ponto_do_outro)') IS NOT NULL"_s), u"true"_s);
    EXPECT_TRUE(outro.Executa(OperadorParecido(u"varchar"_s)).contains(u"permission denied for schema public"_s));
    EXPECT_TRUE(outro.Executa(u"CREATE FUNCTION public.ciot_aparado(p varchar) RETURNS text LANGUAGE sql"
                              u" AS $f$SELECT 'x'::text$f$"_s)
                    .contains(u"permission denied for schema public"_s));
    // An older workstation calls the public copy by name, with the server's default search path.
    EXPECT_EQ(Valor(programa.Conexao(), u"SELECT ciot_aparado(CAST('  12 ' AS varchar))"_s), u"12"_s);

    Executa(Db(), u"GRANT CREATE ON SCHEMA public TO "_s + outro.Nome());
    ASSERT_EQ(outro.Executa(OperadorParecido(u"varchar"_s)), u"FEITO"_s);
    const TResultadoAtualizacao denovo = AtualizaBancoDados(programa.Conexao(), ScriptsAtualizacao(), true);
    EXPECT_FALSE(denovo.sucesso);
    EXPECT_TRUE(denovo.mensagem.contains(u"contém \"public.=(character varying,character varying)\""_s))
        << denovo.mensagem.toStdString();
}

// The program's role neither owns public nor is a superuser, and every role may create there: the
// upgrade says so, who can close it and how, and records nothing.
TEST_F(EsquemaDasTabelas, PapelQueNaoPodeFecharOEsquemaDizQuemPode)
{
    VoltaAntesDoFechamento();
    PapelDeTeste programa(Banco());
    ProgramaCom(programa, false);
    const TResultadoAtualizacao r = AtualizaBancoDados(programa.Conexao(), ScriptsAtualizacao(), true);
    EXPECT_FALSE(r.sucesso);
    EXPECT_TRUE(r.mensagem.contains(u"etapa 28 de "_s)) << r.mensagem.toStdString();
    EXPECT_TRUE(r.mensagem.contains(u"No esquema \"public\", onde estão as tabelas do sistema, podem criar objetos, "
                                    u"além do dono (o papel \"pg_database_owner\") e do papel do sistema, também: "
                                    u"PUBLIC."_s))
        << r.mensagem.toStdString();
    EXPECT_TRUE(r.mensagem.contains(u"executa: REVOKE CREATE ON SCHEMA public FROM PUBLIC;"_s)) << r.mensagem.toStdString();
    EXPECT_EQ(Ultimo(), u"27"_s);
    EXPECT_EQ(Valor(Db(), u"SELECT count(*) FROM pg_namespace n, aclexplode(n.nspacl) a WHERE n.nspname = 'public'"
                          u" AND a.grantee = 0 AND a.privilege_type = 'CREATE'"_s),
              u"1"_s);
}

// Another role with CREATE on the database made a schema named after the program's login role, holding a
// ciot table and a record of every step: the upgrade finds neither, records its steps and pins the
// triggers on the program's tables, and the program's session, the reopened one too, searches only the
// program's schema and the tables': its CIOT row goes to the program's table.
TEST_F(EsquemaDasTabelas, EsquemaComONomeDoLoginNaoTomaAsTabelas)
{
    const QString login = Banco().Servidor().usuario;
    Executa(Db(), u"DELETE FROM atualizacaobancomdfe WHERE numero >= 25"_s);
    Executa(Db(), u"DROP TRIGGER tg_ciot_uma_operacao_viva ON ciot"_s);
    PapelDeTeste outro(Banco());
    Executa(Db(), u"GRANT CREATE ON DATABASE %1 TO %2"_s.arg(Banco().Nome(), outro.Nome()));
    Executa(Db(), u"GRANT SELECT ON ciot, atualizacaobancomdfe TO "_s + outro.Nome());
    for (const QString &sql : {u"CREATE SCHEMA %1"_s, u"CREATE TABLE %1.ciot (LIKE public.ciot INCLUDING ALL)"_s,
                               u"CREATE TABLE %1.atualizacaobancomdfe (LIKE public.atualizacaobancomdfe INCLUDING ALL)"_s,
                               u"INSERT INTO %1.atualizacaobancomdfe (numero, nome) SELECT n, 'x' FROM generate_series(1, 99) n"_s,
                               u"GRANT USAGE ON SCHEMA %1 TO PUBLIC"_s, u"GRANT ALL ON ALL TABLES IN SCHEMA %1 TO PUBLIC"_s})
        ASSERT_EQ(outro.Executa(sql.arg(login)), u"FEITO"_s) << sql.toStdString();
    {
        // A new session of the login with the server's default search path finds that role's table.
        const QString nome = u"sessao_nova_%1"_s.arg(QCoreApplication::applicationPid());
        {
            QSqlDatabase nova = QSqlDatabase::cloneDatabase(Db(), nome);
            ASSERT_TRUE(nova.open());
            EXPECT_EQ(Valor(nova, u"SELECT relnamespace::regnamespace::text FROM pg_class WHERE oid = to_regclass('ciot')"_s),
                      login);
        }
        QSqlDatabase::removeDatabase(nome);
    }

    const TResultadoAtualizacao r = AtualizaBancoDados(Db(), ScriptsAtualizacao(), true);
    ASSERT_TRUE(r.sucesso) << r.mensagem.toStdString();
    EXPECT_EQ(r.versaoAnterior, 24);
    EXPECT_EQ(Ultimo(), QString::number(ScriptsAtualizacao().constLast().numero));
    EXPECT_EQ(Linhas(Db(), u"SELECT tgrelid::regclass::text FROM pg_trigger WHERE tgname = 'tg_ciot_uma_operacao_viva'"_s),
              QStringList{u"public.ciot"_s});
    EXPECT_EQ(Valor(Db(), u"SELECT count(*) FROM %1.atualizacaobancomdfe"_s.arg(login)), u"99"_s);

    const auto conexao = ConexaoDeTeste(Banco());
    const auto grava = [&] {
        Query q(conexao.get());
        q.SetSQL(u"SHOW search_path"_s);
        q.Open();
        EXPECT_EQ(q.FieldAt(0).AsString(), u"programa_mdfe, public"_s);
        q.SetSQL(u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, status) VALUES ('CTe', 1, 'ANTT',"
                 u" 'Pendente')"_s);
        q.ExecSQL();
    };
    grava();
    EncerraSessaoPeloServidor(PidDaSessao(*conexao), [&](const QString &sql) { return Valor(Db(), sql); });
    grava();
    EXPECT_EQ(Valor(Db(), u"SELECT count(*) FROM public.ciot"_s), u"2"_s);
    EXPECT_EQ(Valor(Db(), u"SELECT count(*) FROM %1.ciot"_s.arg(login)), u"0"_s);
}
} // namespace

namespace {
// A database whose default search path is empty (SET search_path = ''): each session of the program
// searches its schema and public, and finds the tables.
TEST_F(EsquemaDasTabelas, CaminhoPadraoVazioBuscaPublic)
{
    Executa(Db(), u"ALTER DATABASE %1 SET search_path = ''"_s.arg(Banco().Nome()));
    const auto conexao = ConexaoDeTeste(Banco());
    Query q(conexao.get());
    q.SetSQL(u"SHOW search_path"_s);
    q.Open();
    EXPECT_EQ(q.FieldAt(0).AsString(), u"programa_mdfe, public"_s);
    q.SetSQL(u"SELECT count(*) FROM ciot"_s);
    q.Open();
    EXPECT_EQ(q.FieldAt(0).AsString(), u"0"_s);
}
} // namespace
