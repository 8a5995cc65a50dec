#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QWidget>

// The progress window shown while the dump runs: centred on the desktop, modal, no buttons on
// its title bar; it paints while the dump runs and only the end of the copy takes it away.
class TFCopiaSeguranca : public QWidget
{
    Q_OBJECT

public:
    explicit TFCopiaSeguranca(QWidget *parent = nullptr);

protected:
    void closeEvent(QCloseEvent *evento) override;
};

struct TOpcoesCopiaSeguranca
{
    int esperaInicialMs = 5000;   // pause after the progress window appears
    QDateTime momento;            // the time that names the dump; invalid: now
};

// Backs up the company database of `conexao` (the main connection: its host, user, password
// and database) with pg_dump in custom format into <base>/BACKUP, records the time in
// configuracao.horabackup and a row in copiadeseguranca. Every step's failure is shown
// through ExibeAlerta and ends the backup; a failure reading the issuing company or
// recording the row throws Exception to the caller. Blocks until the dump ends.
void EfetuaCopiaSeguranca(const QSqlDatabase &conexao, int codFuncionarioLogado,
                          const TOpcoesCopiaSeguranca &opcoes = {});

// True when the backup may go on. With a carried folder <base>/POSTGRESQL it must hold at
// least 14,000,000 bytes, and each file named in <base>/Arquivos.txt is checked (a missing
// one is only a warning). Without that folder the system's pg_dump must be found.
bool VerificaArquivosBackup();

// The pg_dump to run: <base>/POSTGRESQL/pg_dump when present, else the one on PATH;
// empty when there is none.
QString ProgramaPgDump();

// Total size of the files in the folder and its subfolders (0 when it does not exist).
qint64 TamanhoPasta(const QString &pasta);
// Size of the file, 0 when it does not exist.
qint64 TamanhoArquivo(const QString &caminho);

// IPv4 address of the host as text. Throws Exception when the lookup fails.
QString ResolveIPServidor(const QString &host);

// Dump file name: the company name with blanks (and path separators) as "_", then
// "_dd-mm-yyyy_hh-mm-ss.sql".
QString NomeArquivoCopiaSeguranca(const QString &razaoSocial, const QDateTime &momento);
