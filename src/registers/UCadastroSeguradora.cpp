/*
 * Adds nothing to the shared company form beyond its title and two field names.
 */
#include "UCadastroSeguradora.h"

using namespace Qt::StringLiterals;

TFCadastroSeguradora::TFCadastroSeguradora(TModuloRegistro &Modulo, QWidget *parent)
    : TFCadastroEmpresaTelefones(Modulo, u"Cadastro Seguradora"_s, u"codseguradora"_s, u"cnpj"_s, parent)
{ }
