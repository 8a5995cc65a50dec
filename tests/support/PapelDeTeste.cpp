/*
 * Makes a second login role on the test server and, through it, plants functions that a loosely
 * written call could reach instead of the program's own. The look-alikes write their signatures to
 * public.chamadas_parecidas, which CriaFuncoesParecidas creates and ChamadasDasParecidas reads, so
 * the first must have run before the second. The role has to outlive what is done with it: its
 * destructor takes its connection, its grants and the role itself away.
 */
#include "PapelDeTeste.h"

#include "BancoTeste.h"
#include "ConsultaTeste.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {
const QString kSenha = u"senha-do-papel-de-teste"_s;
} // namespace

PapelDeTeste::PapelDeTeste(BancoTeste &banco, const QString &atributos)
    : m_banco(banco)
{
    static std::atomic<int> contador = 0;
    // Roles belong to the whole server, not to one database, so the process id keeps test programs
    // running together apart and the counter keeps apart the roles of one program:
    // papel_teste_4321_1, then papel_teste_4321_2.
    m_nome = u"papel_teste_%1_%2"_s.arg(QCoreApplication::applicationPid()).arg(++contador);
    m_nomeConexao = u"conexao_"_s + m_nome;
    banco.Executa(u"CREATE ROLE %1 LOGIN PASSWORD '%2' %3"_s.arg(m_nome, kSenha, atributos));
    QSqlDatabase db = QSqlDatabase::addDatabase(banco.Servidor().Driver(), m_nomeConexao);
    db.setHostName(banco.Servidor().host);
    db.setPort(banco.Servidor().porta);
    db.setUserName(m_nome);
    db.setPassword(kSenha);
    db.setDatabaseName(banco.Nome());
    EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
}

PapelDeTeste::~PapelDeTeste()
{
    // The handle is a temporary that is gone before removeDatabase, which wants no copy of the
    // connection left in use.
    QSqlDatabase::database(m_nomeConexao, false).close();
    QSqlDatabase::removeDatabase(m_nomeConexao);
    // PostgreSQL refuses to drop a role that still owns something or holds a grant. REASSIGN hands
    // over what it owns, DROP OWNED then takes away its grants, and only after both can DROP ROLE
    // succeed.
    m_banco.Executa(u"REASSIGN OWNED BY %1 TO CURRENT_USER"_s.arg(m_nome));
    m_banco.Executa(u"DROP OWNED BY "_s + m_nome);
    m_banco.Executa(u"DROP ROLE "_s + m_nome);
}

QSqlDatabase PapelDeTeste::Conexao() const
{
    // With false, Qt hands back the connection as it stands and does not try to open it again.
    return QSqlDatabase::database(m_nomeConexao, false);
}

QString PapelDeTeste::Executa(const QString &sql)
{
    QSqlQuery q(Conexao());
    return q.exec(sql) ? u"FEITO"_s : q.lastError().text();
}

void CriaFuncoesParecidas(BancoTeste &banco, PapelDeTeste &papel)
{
    // name | arguments with their names | argument types | trigger or the result
    const QStringList funcoes = consulta::Linhas(banco.Conexao(), uR"(
        SELECT DISTINCT p.proname, pg_get_function_identity_arguments(p.oid), oidvectortypes(p.proargtypes),
               CASE WHEN p.prorettype = 'trigger'::regtype THEN 'trigger'
                    WHEN p.prorettype = 'record'::regtype THEN 'text' ELSE format_type(p.prorettype, NULL) END
          FROM pg_proc p WHERE p.pronamespace IN ('public'::regnamespace, 'programa_mdfe'::regnamespace))"_s);
    // With no function listed, the loop and the last check would both pass having tested nothing.
    EXPECT_FALSE(funcoes.isEmpty());
    banco.Executa(u"GRANT CREATE ON SCHEMA public TO PUBLIC"_s);
    EXPECT_EQ(papel.Executa(u"CREATE TABLE public.chamadas_parecidas (funcao text)"_s), u"FEITO"_s);
    // The look-alikes run with the rights of whoever calls them, so each role needs INSERT here;
    // otherwise the call would end in an error and leave no record.
    EXPECT_EQ(papel.Executa(u"GRANT INSERT ON public.chamadas_parecidas TO PUBLIC"_s), u"FEITO"_s);
    static const QRegularExpression texto(u"\\btext\\b"_s);
    // The whole signature goes into the record, so the variants of one name can be told apart. A
    // trigger look-alike returns NEW, which lets the row through; the others return NULL.
    const auto cria = [&](const QString &nome, const QString &argumentos, const QString &resultado) {
        const QString rotulo = nome + u'(' + argumentos + u')';
        const QString sql = u"CREATE FUNCTION public.%1 RETURNS %2 LANGUAGE plpgsql AS $parecida$BEGIN"
                            u" INSERT INTO public.chamadas_parecidas VALUES ('%1'); RETURN %3; END$parecida$"_s
                                .arg(rotulo, resultado, resultado == u"trigger"_s ? u"NEW"_s : u"NULL"_s);
        EXPECT_EQ(papel.Executa(sql), u"FEITO"_s) << sql.toStdString();
    };
    // Takes OUT arguments off the list: "a integer, OUT b text" becomes "a integer". A function
    // with several of them returns record, which the query above has already turned into text to
    // fit a look-alike without them.
    static const QRegularExpression saida(u"(^|, )OUT [^,]+"_s);
    for (const QString &linha : funcoes) {
        const QStringList f = linha.split(u'|');
        const QString &nome = f[0], &tipos = f[2], &resultado = f[3];
        const QString argumentos = QString(f[1]).remove(saida);
        // to_regprocedure gives NULL for a signature that does not exist, so no row means that the
        // name with these types is free in public.
        const QString existe = u"SELECT 1 FROM pg_proc WHERE oid = to_regprocedure('public.%1(%2)')"_s.arg(nome, tipos);
        if (consulta::Linhas(banco.Conexao(), existe).isEmpty())
            cria(nome, argumentos, resultado);
        if (tipos.contains(texto))
            cria(nome, QString(argumentos).replace(texto, u"varchar"_s), resultado);
        // PostgreSQL does not accept declared arguments on a trigger function, so triggers get no
        // variant with one more.
        if (resultado != u"trigger"_s)
            cria(nome, argumentos + (argumentos.isEmpty() ? u""_s : u", "_s) + u"parecida integer DEFAULT 0"_s,
                 resultado);
    }
    // Look-alikes are told from the real functions by their owner: this lists each name that
    // belongs to someone else and has no namesake of the role's in public.
    EXPECT_EQ(consulta::Linhas(banco.Conexao(), uR"(
        SELECT DISTINCT p.proname FROM pg_proc p
         WHERE p.pronamespace IN ('public'::regnamespace, 'programa_mdfe'::regnamespace)
           AND p.prorettype <> 'trigger'::regtype AND pg_get_userbyid(p.proowner) <> '%1'
           AND NOT EXISTS (SELECT 1 FROM pg_proc q WHERE q.pronamespace = 'public'::regnamespace
                              AND q.proname = p.proname AND pg_get_userbyid(q.proowner) = '%1'))"_s.arg(papel.Nome())),
              QStringList{});
}

QStringList ChamadasDasParecidas(BancoTeste &banco)
{
    // A look-alike that ran twice has two rows, and the query sets no order.
    return consulta::Linhas(banco.Conexao(), u"SELECT funcao FROM public.chamadas_parecidas"_s);
}

void EsquemaDoProgramaPara(BancoTeste &banco, const QString &donoDoEsquema, const PapelDeTeste &papel)
{
    banco.Executa(u"ALTER SCHEMA programa_mdfe OWNER TO "_s + donoDoEsquema);
    banco.Executa(u"DO $$DECLARE f regprocedure; BEGIN FOR f IN SELECT oid FROM pg_proc WHERE pronamespace ="
                  u" 'programa_mdfe'::regnamespace LOOP EXECUTE format('ALTER ROUTINE %s OWNER TO %I', f, '%1');"
                  u" END LOOP; END$$"_s.arg(papel.Nome()));
    banco.Executa(u"DO $$DECLARE t regclass; BEGIN FOR t IN SELECT oid FROM pg_class WHERE relnamespace ="
                  u" 'programa_mdfe'::regnamespace AND relkind = 'r' LOOP EXECUTE format('ALTER TABLE %s OWNER TO %I',"
                  u" t, '%1'); END LOOP; END$$"_s.arg(papel.Nome()));
    banco.Executa(u"GRANT SELECT, INSERT ON atualizacaobancomdfe TO "_s + papel.Nome());
}
