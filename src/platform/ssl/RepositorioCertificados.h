#pragma once

#include "ArquivoSenhas.h"
#include "Certificado.h"

#include <QList>
#include <QString>

#include <memory>

// The certificate store: a folder of PKCS#12 files named after their serial numbers, with
// their passwords in "senhas.ini" of the same folder, readable by the owner only. The
// default folder is "Certificados" in the base folder.
class TRepositorioCertificados
{
public:
    explicit TRepositorioCertificados(const QString &pasta = {});

    const QString &Pasta() const { return m_pasta; }

    // Opens the file with the password, copies it into the store and returns its facts.
    // Throws what TCertificado::DePfx throws, or ESSLException naming the file and the reason
    // when the file or its password cannot be written whole; the store is then left as it was.
    TDadosCertificado Importar(const QByteArray &pfx, const QByteArray &senha);
    // The certificate with that serial number (spaces and letter case ignored); null when
    // the store has none. Throws when the stored file no longer opens.
    [[nodiscard]] std::unique_ptr<TCertificado> Localizar(const QString &numeroSerie) const;
    // Facts of every certificate that opens; files that do not are left out.
    QList<TDadosCertificado> Listar() const;
    void Remover(const QString &numeroSerie);

    static QString NormalizarSerie(const QString &numeroSerie);
    // The store's owner-only password file, which other settings' passwords share.
    TArquivoSenhas Senhas() const;

private:
    // Makes the store's folder where missing and closes the user's own to 0700, through the
    // folder as walked.
    void FechaPasta() const;

    QString m_pasta;
};
