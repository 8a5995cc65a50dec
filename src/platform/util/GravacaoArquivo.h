#pragma once

#include "Descritor.h"
#include "Exception.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <sys/types.h>

// Every file the program keeps is written here. The bytes go to a temporary file beside the
// target, are checked as landed (every write whole, flushed to the disk, closed, read back),
// and only then is the temporary file renamed over the target and the folder synced. On any
// failure the old file is left byte for byte, the temporary file is removed and the reason
// names the file. A target that already holds exactly these bytes is not touched.
//
// The bytes go only where the caller named. The whole path is judged, walked from "/" one name at
// a time inside the folder opened before it: a folder of the way that is a symbolic link is
// followed only when the link and the folder it leads to belong to the user running the program
// or to the system (root); a link at the file's own name only when it (each link of a chain) and
// the file it names belong to the user. Otherwise the write is refused and nothing is written
// anywhere. A folder of the way inside one that others may write (a shared folder, with the
// sticky bit or not, or any folder of another user's, which its owner may change whatever its
// mode) is used only when it is the user's or root's, link or not. A write is
// reported done only when, after the rename, the target's name holds the file written (another
// user who can write the folder may swap names): the file stays open until then, so its number
// is its own. The file at the target is never opened for writing: the rename replaces its name,
// so a hard link or another user's file there keeps its own bytes. The new file is the
// program's user's; it keeps the mode of the file it replaces only when that one was the user's
// own. A file new at its name gets, unless asked otherwise, what the system gives a file made in
// its folder (as `touch` makes one there: the folder's default access list, or else the umask, so
// the group's writing where they give it), never writable by others nor wider than the folder; in
// a folder of the program's own (0700) that is 0600, and directly in the base folder it is 0600
// whatever the folder.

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
    // The mode of a new file; a target of the user's own keeps its own. -1: as its folder gives it
    // (above).
    int permissoes = -1;
    // The file holds a secret: it is made 0600 whatever stood at the path.
    bool soDoDono = false;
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

// For a file another program or a stream fills (a dump, a download): `preencher` receives a
// path that opens the temporary file the routine made (through the descriptor it holds, not by
// the file's name in the folder, so nothing done in the folder meanwhile changes what it opens)
// and must leave it complete; it returns false (with the reason) when it could not. The file is
// then synced and put in place like the others; on failure the temporary file is removed and the
// target kept. `tamanhoEsperado` >= 0 is checked against the file's size.
ResultadoGravacao GravaArquivoPor(const QString &caminho,
                                  const std::function<bool(const QString &temporario, QString &motivo)> &preencher,
                                  qint64 tamanhoEsperado = -1, const OpcoesGravacao &opcoes = {});

// Whom a folder the program makes is for. What is made directly in the base folder is the
// program's own whatever the role asked: every name there is the program's choice.
enum class PapelDaPasta {
    // The program's own, for the running user alone (copies, logs, captures, certificates, kept
    // answers, its downloads): 0700 whatever the umask.
    DoPrograma,
    // The clerk's documents, inside a folder the clerk configured (XML, events, PDF): made as the
    // system makes a folder there (its default access list, or else the umask, gives the access),
    // with that folder's group, never writable by others nor open wider than the folder it is in
    // (inside a folder of the program's own, 0700).
    DeDocumentos,
};

// Makes the folder `caminho` where it is missing, with the folders missing on its way, each as
// `papel` says. The path is walked and judged as a write's above, and each missing folder is made
// inside the folder judged before it: no folder is made through another user's link nor inside
// another user's folder that others may write. Empty when the folder stands; otherwise why not,
// naming the folder where the path stopped. Every folder the program makes for its files is made
// here.
QString CriaPastaGravacao(const QString &caminho, PapelDaPasta papel);

// The same for a folder of the program's own (PapelDaPasta::DoPrograma) for the clerk's data alone
// (copies, captures): one that stands, of the user's, open to others (made under an older umask), is
// closed to 0700.
QString CriaPastaReservada(const QString &caminho);

// The folder open at `pasta`, when the user's, made 0700 unless it is. Empty when so; otherwise
// why not ("não pôde ser fechada aos outros usuários: ...").
QString FechaPastaDoUsuario(int pasta);

// The folder `caminho`, made where missing as above, opened as the walk reached it (for reading,
// as a folder). What the caller then does to it or in it (its mode, a folder made or opened
// inside it) goes through this descriptor, never by the folder's path again: a name of the way
// swapped after the walk changes nothing. Not open, with `motivo` saying why, when refused.
Descritor AbrePastaGravacao(const QString &caminho, PapelDaPasta papel, QString &motivo);

// "Não foi possível criar a pasta "<folder>": <reason>."
QString MensagemPastaNaoCriada(const QString &caminho, const QString &motivo);

// Whether `e` is a file not written or a folder refused (EArquivoNaoGravado, or an exception
// carrying MensagemPastaNaoCriada): the same action fails the same way until the path is mended.
bool FalhaDeGravacao(const std::exception &e);
// Why a write or a folder failed, as its message (DescricaoErroSistema's words in it) tells:
// a permission refused, the disk or the user's quota full (a file cut at the size the system
// allows counts too), or another reason.
enum class CausaFalhaDeGravacao { Permissao, Espaco, Outra };
CausaFalhaDeGravacao CausaDaFalhaDeGravacao(const QString &Falha);
// What the clerk mends after such a failure, by its cause, in place of trying again.
QString ConselhoFalhaDeGravacao(const QString &Falha);
QString ConselhoFalhaDeGravacao(const std::exception &e);

// The system's reason for an errno, in the user's words.
QString DescricaoErroSistema(int codigo);

// The message a failed write carries.
QString MensagemArquivoNaoGravado(const QString &caminho, const QString &motivo);

// True for the name of a temporary file of the routine above: "." and the target's name (of a
// long one, its first bytes and a digest of the whole, so any name the system takes fits), a mark
// no person types with the number of the process that made it, and a random part. Listings of
// kept documents skip them. A write removes the ones of its target that a process which no
// longer runs left behind, once they are an hour old.
bool EhArquivoTemporarioGravacao(const QString &nomeArquivo);

// The files of `pasta` whose names match `filtros` (all when empty), by name, without the
// temporary files above. Every listing of kept files goes through it.
QStringList ArquivosDaPasta(const QString &pasta, const QStringList &filtros = {});

// How the temporary file is synced to the disk (fsync); a test puts one that fails in its
// place. Returns the one it replaced.
using FuncaoSincronizacao = int (*)(int descritor);
FuncaoSincronizacao DefineSincronizacaoGravacao(FuncaoSincronizacao funcao);

// The moments of a write where a test puts what another user who can write the folder would do
// there (swap the temporary file's name). The hook receives a path that names the temporary file
// inside the folder the routine holds.
enum class MomentoGravacao {
    Fechado,         // right after the temporary file's close, before its name is looked at again
    AntesDeRenomear, // between the last look at the temporary file and its rename
    PastaAberta,     // right after AbrePastaGravacao walked and opened the folder (the path names it)
};
using GanchoGravacao = std::function<void(const QString &temporario)>;
// Puts `funcao` at `momento`; returns the one it replaced.
GanchoGravacao DefineGanchoGravacao(MomentoGravacao momento, GanchoGravacao funcao);
