#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class BancoTeste;

// A login role of the PostgreSQL test server beside the suite's own, connected to one database
// of it. The suite's own login (a superuser) makes it and, when this goes, takes over the
// databases it owns and drops it with what it owns and was granted in that database.
class PapelDeTeste
{
public:
    // atributos: more options of CREATE ROLE ("SUPERUSER"). The name is the server's only one.
    explicit PapelDeTeste(BancoTeste &banco, const QString &atributos = {});
    ~PapelDeTeste();
    PapelDeTeste(const PapelDeTeste &) = delete;
    PapelDeTeste &operator=(const PapelDeTeste &) = delete;

    const QString &Nome() const { return m_nome; }
    // The role's open connection to the database.
    QSqlDatabase Conexao() const;
    // Runs one statement as the role: "FEITO", else the server's error.
    QString Executa(const QString &sql);

private:
    BancoTeste &m_banco;
    QString m_nome;
    QString m_nomeConexao;
};

// Where every role may create in public (an older server's default, or a database carried over),
// `papel` puts there look-alikes of every function of the company database's program (its schema's
// and the earlier ones in public), each recording its call in public.chamadas_parecidas: one of the
// same arguments where that name is free, one taking varchar where ours takes text (a better match
// for a varchar column), one with one more argument that has a default (a call by name then finds
// two). Fails the test when a function other than a trigger's is left without one.
void CriaFuncoesParecidas(BancoTeste &banco, PapelDeTeste &papel);
// The look-alikes that ran.
QStringList ChamadasDasParecidas(BancoTeste &banco);

// The program's schema given to `donoDoEsquema` and every function and table in it to `papel`, who may also read
// and add to the record of the scripts: `papel` is the program's login role of a database the upgrade
// reached.
void EsquemaDoProgramaPara(BancoTeste &banco, const QString &donoDoEsquema, const PapelDeTeste &papel);
