#pragma once

#include <QString>

class DataSet;
class DataSource;
class TTelaPadrao;

// The standard save and cancel of a register screen. Class-level operations only: modules
// derive their routine classes from it and call these without an object.
class TCadastro
{
public:
    // Writes the audit row of an insert or edit and applies the register query, both in one
    // transaction of the main connection (a refused change leaves no audit row, the record
    // pending); then closes the screen with "Operação realizada com sucesso!" when asked, and
    // puts the calling list on the saved record. Failures are logged under "Gravar" and shown.
    // True when the record was saved (or there was nothing to save).
    static bool GravaCadastro(DataSource *ListaChamada, const QString &Modulo, const QString &Tabela,
                              DataSet &TabCadastro, const QString &CampoCodigo, TTelaPadrao *Formulario,
                              bool FecharCadastro);
    // For a record being inserted, gives the key it drew back to the sequence when no one drew
    // another since; then "Operação Cancelada Com Sucesso!". Failures are logged under "Cancelar".
    static void CancelarCadastro(const QString &Modulo, const QString &Tabela, DataSet &TabCadastro,
                                 const QString &CampoCodigo);
};
