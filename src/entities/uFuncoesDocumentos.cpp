#include "uFuncoesDocumentos.h"

QString LimpaCnpjCpf(const QString &texto)
{
    QString limpo;
    limpo.reserve(texto.size());
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        if ((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z'))
            limpo.append(c);
    }
    return limpo.toUpper();
}

TTipoDocto TipoDocumentoCnpjCpf(const QString &texto)
{
    return texto.size() >= 12 ? docCNPJ : docCPF;
}

QString ValidaDocumento(TTipoDocto tipo, const QString &texto)
{
    return ValidarDocumento(tipo, texto);
}

QString FormataDocumento(TTipoDocto tipo, const QString &texto)
{
    return FormatarDocumento(tipo, texto);
}

QString ValidaCnpj(const QString &texto)
{
    return ValidaDocumento(docCNPJ, LimpaCnpjCpf(texto));
}

QString ValidaCpf(const QString &texto)
{
    return ValidaDocumento(docCPF, LimpaCnpjCpf(texto));
}

QString ValidaCnpjCpf(const QString &texto)
{
    return TipoDocumentoCnpjCpf(LimpaCnpjCpf(texto)) == docCNPJ ? ValidaCnpj(texto) : ValidaCpf(texto);
}

QString FormataCnpj(const QString &texto)
{
    return FormataDocumento(docCNPJ, LimpaCnpjCpf(texto));
}

QString FormataCpf(const QString &texto)
{
    return FormataDocumento(docCPF, LimpaCnpjCpf(texto));
}

QString FormataCnpjCpf(const QString &texto)
{
    return TipoDocumentoCnpjCpf(LimpaCnpjCpf(texto)) == docCNPJ ? FormataCnpj(texto) : FormataCpf(texto);
}
