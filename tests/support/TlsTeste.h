#pragma once

#include <QByteArray>
#include <QString>

#include <openssl/ssl.h>

// Pieces the fake servers share. Both throw std::runtime_error naming the step that failed.

// A TCP socket listening on 127.0.0.1 at a port the system picks; `porta` receives it.
int EscutaLocal(int &porta);

// A TLS server context presenting the certificate (followed by its chain) and key in PEM.
SSL_CTX *ContextoServidorTls(const QByteArray &certPem, const QByteArray &chavePem);
// A TLS client context trusting the CAs of the PEM file and presenting that certificate and key.
SSL_CTX *ContextoClienteTls(const QString &arquivoCa, const QByteArray &certPem, const QByteArray &chavePem);
