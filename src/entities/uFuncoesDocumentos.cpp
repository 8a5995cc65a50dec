/*
 * Validates and formats CPF and CNPJ text by cleaning it and handing it to the shared document
 * routines. The combined versions choose the type from the cleaned length, then pass on the raw
 * text, which the specific version cleans again. ValidaCampoCnpjCpf applies both steps to a
 * dataset field and shows the message itself.
 */
#include "uFuncoesDocumentos.h"

#include "db/DataSet.h"
#include "util/FiltroTexto.h"
#include "util/Respondedor.h"

QString LimpaCnpjCpf(const QString &texto)
{
    return SomenteLetrasENumeros(texto).toUpper();
}

TTipoDocto TipoDocumentoCnpjCpf(const QString &texto)
{
    // Eleven characters give docCPF and twelve give docCNPJ, so a CNPJ cut to 11 characters is
    // judged as a CPF.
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

bool ValidaCampoCnpjCpf(TField &campo)
{
    const QString mensagem = ValidaCnpjCpf(campo.AsString());
    if (!mensagem.isEmpty()) {
        ExibeAlerta(mensagem, TTipoAlerta::TAPressioneESC);
        return false;
    }
    // A valid field is rewritten only while its record is being edited or inserted; in other
    // states it keeps its text and still counts as valid.
    const TDataSetState estado = campo.GetDataSet().State();
    if (estado == TDataSetState::Edit || estado == TDataSetState::Insert)
        campo.SetAsString(FormataCnpjCpf(campo.AsString()));
    return true;
}
