/*
 * Encodes the message as UTF-8 once, so the pointer what() returns lasts as long as the exception.
 */
#include "Exception.h"

Exception::Exception(const QString &mensagem)
    : m_mensagem(mensagem)
    , m_utf8(mensagem.toUtf8())
{
}

Exception::~Exception() = default;
