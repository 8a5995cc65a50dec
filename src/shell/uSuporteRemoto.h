#pragma once

#include <QString>

// Starts the maker's remote-support tool: ends running copies, downloads the tool over
// verified HTTPS when it is not in the base folder, and starts it by its absolute path.
// The tool's file name, its address and a CA file come from the section [Suporte] of
// arquivo.ini (keys Programa, Endereco, ArquivoCA; the maker's values are the defaults).
// Never shows an error.
void IniciaSuporteRemoto();

// The tool's file in the base folder.
QString CaminhoSuporteRemoto();
