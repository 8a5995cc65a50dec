/*
 * Supplies the contractor's title and column names; the base form does the rest.
 */
#include "UCadastroContratante.h"

using namespace Qt::StringLiterals;

TFCadastroContratante::TFCadastroContratante(TModuloRegistro &Modulo, QWidget *parent)
    : TFCadastroEmpresaTelefones(Modulo, u"Cadastro Contratante"_s, u"codcontratante"_s, u"cnpjcpf"_s, parent)
{ }
