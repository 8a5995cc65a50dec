#pragma once

#include "Exception.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <sys/types.h>

// Every file the program keeps is written here. The bytes go to a temporary file beside the
// target, are checked as landed (every write whole, flushed to the disk, closed, read back),
// and only then is the temporary file renamed over the target and the folder synced. On any
// failure the old file is left byte for byte, the temporary file is removed and the reason
// names the file. A target that already holds exactly these bytes is not touched.

class EArquivoNaoGravado : public Exception
{
public:
    using Exception::Exception;
};

enum class ResultadoGravacao {
    Gravado,    // the target now holds the new bytes
    Inalterado, // the target already held them; nothing was written
};

struct OpcoesGravacao {
    // The mode of a new file; an existing target keeps its own. -1: the usual 0666 less the umask.
    int permissoes = -1;
    // Compare with what the target holds and leave it alone when equal.
    bool pularSeIgual = true;
    // What is at the path and is not a plain file nor a folder (a link, a FIFO) is replaced by
    // the new file, never written through (a link's target is left alone). Without it a link is
    // followed, and the file it names is the one kept, and anything else is refused.
    bool substituiNaoComum = false;
};

// Writes `bytes` to `caminho` as described above. The folder must exist.
// Throws EArquivoNaoGravado with "Não foi possível gravar o arquivo "<file>": <reason>".
ResultadoGravacao GravaArquivo(const QString &caminho, const QByteArray &bytes, const OpcoesGravacao &opcoes = {});

// The same, for callers that report by a flag: false with `erro` holding the message.
bool GravaArquivo(const QString &caminho, const QByteArray &bytes, QString &erro,
                  const OpcoesGravacao &opcoes = {});

// For a file another program or a stream fills (a dump, a download): `preencher` receives the
// temporary file's path and must leave it complete; it returns false (with the reason) when it
// could not. The file is then synced and put in place like the others; on failure the temporary
// file is removed and the target kept. `tamanhoEsperado` >= 0 is checked against the file's size.
ResultadoGravacao GravaArquivoPor(const QString &caminho,
                                  const std::function<bool(const QString &temporario, QString &motivo)> &preencher,
                                  qint64 tamanhoEsperado = -1, const OpcoesGravacao &opcoes = {});

// The system's reason for an errno, in the user's words.
QString DescricaoErroSistema(int codigo);

// The message a failed write carries.
QString MensagemArquivoNaoGravado(const QString &caminho, const QString &motivo);

// True for the name of a temporary file of the routine above; listings of kept documents skip them.
bool EhArquivoTemporarioGravacao(const QString &nomeArquivo);
