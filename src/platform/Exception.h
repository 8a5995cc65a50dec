#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// Base of every exception of the system. The message is in the user's words.
class Exception : public std::exception
{
public:
    explicit Exception(const QString &mensagem);
    ~Exception() override;

    const QString &Message() const { return m_mensagem; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_mensagem;
    QByteArray m_utf8;
};
