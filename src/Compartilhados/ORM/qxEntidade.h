#pragma once

#include "qxReflexao.h"

#include <QString>

// Base of every persisted entity. It holds no data; its classes describe their properties
// with QX_PROPRIEDADES / QX_DESCRITOR (qxReflexao.h). It gives every entity three external
// forms: a JSON text, the same compressed (gzip, base64) and a JSON file in the base folder.
class TqxEntidade : public TqxObjeto
{
public:
    // One JSON object, no class-name key.
    QString ToJSON() const;
    // Sets the properties whose keys occur in the text. Text that is no JSON object changes
    // nothing; a value that cannot be stored raises Exception "Erro no SetValue() da
    // propriedade [Nome]" and leaves the properties stored before it changed.
    void Parse(const QString &json);
    // ToJSON as gzip (level 9) in base64 on one line.
    QString ToGzip() const;
    // Decompresses and parses; text that is not compressed is parsed as it stands, and text
    // that is blank once decompressed changes nothing.
    void ParseGzip(const QString &gzip);
    // Writes ToJSON to nome + "_dd_mm_yyyy-hh_nn.json" in the base folder (UTF-8, CR LF at the
    // end), replacing a file of that name, and returns the name without folder. Properties
    // holding a password or token are left out of the file. Throws Exception when the file
    // cannot be written.
    QString SaveToFile(const QString &nome) const;
    // Parses a JSON file (UTF-8 with or without BOM, UTF-16 with BOM, or Windows-1252).
    // Throws Exception when the file cannot be read; the entity is unchanged then.
    void LoadFromFile(const QString &arquivo);
};

// The file steps of SaveToFile for any JSON text; returns the name without folder.
QString GravaJsonNaPastaBase(const QString &nome, const QString &json);
// The text of a JSON file as LoadFromFile reads it, every line ended by CR LF.
QString LeArquivoJson(const QString &arquivo);
