/*
 * Keeps one replaceable clock function, read at each request for the time; while it is empty the
 * system clock answers.
 */
#include "Relogio.h"

namespace {
std::function<QDateTime()> &Relogio()
{
    static std::function<QDateTime()> relogio;
    return relogio;
}
} // namespace

QDateTime AgoraLocal()
{
    return Relogio() ? Relogio()() : QDateTime::currentDateTime();
}

void DefineRelogio(std::function<QDateTime()> relogio)
{
    Relogio() = std::move(relogio);
}
