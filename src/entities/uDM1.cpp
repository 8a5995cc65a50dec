/*
 * Looks up the main connection through DMConexao on each call, and lets only the first instance
 * set or clear DM1.
 */
#include "uDM1.h"

#include "uDMConexao.h"

#include "Exception.h"

using namespace Qt::StringLiterals;

TDM1 *DM1 = nullptr;

TDM1::TDM1()
{
    if (!DM1)
        DM1 = this;
}

TDM1::~TDM1()
{
    if (DM1 == this)
        DM1 = nullptr;
}

Connection *TDM1::GetConn()
{
    if (!DMConexao)
        throw Exception(u"A conexão principal com o banco de dados não foi criada."_s);
    return &DMConexao->DBPostgres;
}
