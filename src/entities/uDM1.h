#pragma once

class Connection;

// The program-wide data module: hands out the main connection and keeps the employee of the
// last administrator authorisation. One instance, created first at start-up; while it lives it
// is DM1.
class TDM1
{
public:
    TDM1();
    ~TDM1();
    TDM1(const TDM1 &) = delete;
    TDM1 &operator=(const TDM1 &) = delete;

    // The main connection (DMConexao->DBPostgres). Throws Exception when the connection module
    // does not exist (before start-up or after shutdown).
    static Connection *GetConn();

    // The employee code of the last administrator authorisation; 0 when none.
    int CodFuncionarioLiberacao = 0;
};

extern TDM1 *DM1;
