#pragma once

#include "util/GravacaoArquivo.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// A temporary file left in `pasta` by a process that died while writing `nome` (ended and
// reaped), its time set `idadeSeg` back; null when it could not be made. With `vivo`, the
// process stays (writing, as far as anyone can tell) until the returned object goes.
struct Sobra
{
    QString nome;
    pid_t pid = 0;
    int canal = -1;   // closed: the process ends
    ~Sobra()
    {
        if (canal >= 0) {
            ::close(canal);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

inline std::unique_ptr<Sobra> DeixaSobra(const QString &pasta, const QString &nome, bool vivo, qint64 idadeSeg)
{
    auto sobra = std::make_unique<Sobra>();
    const QStringList antes = QDir(pasta).entryList(QDir::Files | QDir::Hidden | QDir::System);
    int feito[2], fim[2];
    if (::pipe(feito) != 0 || ::pipe(fim) != 0)
        return nullptr;
    const pid_t filho = ::fork();
    if (filho == 0) {
        ::close(feito[0]);
        ::close(fim[1]);
        GravaArquivoPor(QDir(pasta).filePath(nome), [&](const QString &temporario, QString &) {
            QFile f(temporario);
            f.open(QIODevice::WriteOnly);
            f.write("pela metade");
            f.close();
            (void)!::write(feito[1], "x", 1);
            if (vivo) {
                char c;
                (void)!::read(fim[0], &c, 1);
            }
            ::_exit(0);
            return true;
        });
        ::_exit(3);
    }
    ::close(feito[1]);
    ::close(fim[0]);
    char c;
    const bool fez = ::read(feito[0], &c, 1) == 1;
    ::close(feito[0]);
    sobra->pid = filho;
    if (vivo) {
        sobra->canal = fim[1];
    } else {
        ::close(fim[1]);
        ::waitpid(filho, nullptr, 0);
    }
    if (!fez)
        return nullptr;
    QStringList novos = QDir(pasta).entryList(QDir::Files | QDir::Hidden | QDir::System);
    novos.removeIf([&](const QString &n) { return antes.contains(n); });
    if (novos.size() != 1)
        return nullptr;
    sobra->nome = novos.first();
    const QByteArray caminho = QFile::encodeName(QDir(pasta).filePath(sobra->nome));
    const timespec quando[2] = {{::time(nullptr) - idadeSeg, 0}, {::time(nullptr) - idadeSeg, 0}};
    ::utimensat(AT_FDCWD, caminho.constData(), quando, AT_SYMLINK_NOFOLLOW);
    return sobra;
}
