#pragma once

#include <QString>
#include <QtGlobal>

#include <chrono>

// The error log: a text file named after the program in the base folder, one older
// generation beside it (".1"), and screen captures in the folder "LOG".

inline constexpr qint64 TamanhoMaximoLogErro = 20971520;  // 20 MiB: rotated at this size
// The longest an entry waits for another holder of the log's lock (of the user's own: another
// user's is not waited on); then the held log is moved to its ".1" name, as the rotation does, and
// the entry goes to a new one. Only the file found held is moved: when other writers find it held
// at once, one moves it, and the others write to the new log it began.
inline constexpr std::chrono::milliseconds EsperaTravaLogErro{2000};

QString CaminhoLogErro();      // <base>/pandrivel-mdfe.log
QString PastaCapturasTela();   // <base>/LOG

// Appends one entry (UTF-8, CR LF lines). Lines for a blank Modulo, Tabela or Funcao are
// left out; with CapturarTela a capture of the whole desktop is saved under "LOG" and
// named in the entry, unless it cannot be taken. With ExibeMensagem, Erro is shown
// (TAPressioneESC) after the entry is on disk. The log is opened as the user's own file
// (ArquivoProprio.h): never through a link, never waiting on a named pipe or another holder's
// lock past EsperaTravaLogErro, nor at all on another user's (the log held is then moved aside). A log that cannot be written throws nothing: the entry goes to
// standard error, why is said there once (until a write succeeds again), and the message is
// still shown.
void GravaLogErro(const QString &Modulo, const QString &Tabela, const QString &Funcao,
                  const QString &Erro, bool ExibeMensagem, bool CapturarTela);
void GravaLogErro(const QString &Funcao, const QString &Erro, bool ExibeMensagem,
                  bool CapturarTela);
// Log only: nothing is shown.
void GravaLogFuncao(const QString &Funcao, const QString &Erro, bool CapturarTela);

// Moves a log of TamanhoMaximoLogErro bytes or more (a plain file of the user's) to its ".1"
// name, replacing what is there; links at either name are never followed. Looked at and moved
// under the lock of the log's folder, as a held log is moved aside: of two writers that find it
// full, the second finds the new log the first began, and leaves it. Failures are ignored: logging
// goes on with the file unchanged.
void VerificaTamanhoLog(const QString &caminhoLog);

// Saves the whole virtual desktop (every screen) as a 24-bit BMP file, creating its folder.
// False when no capture can be taken; throws Exception when the file cannot be saved.
bool CapturaTela(const QString &caminhoBmp);
