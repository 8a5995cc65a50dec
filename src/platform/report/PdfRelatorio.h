#pragma once

#include "report/ListaExibicao.h"

class QIODevice;

// Writes the display list as PDF 1.7: text as text in the embedded report fonts, the title in
// the document information and the keywords in its XMP metadata. Throws Exception when it
// cannot be written.
void GravaPdfRelatorio(const TListaExibicao &lista, QIODevice &destino);

// To a file; returns its full path. An empty name throws "Erro ao gerar PDF. Arquivo não
// informado"; a relative name goes under the base folder; a folder that cannot be created
// throws "Erro ao gerar PDF. Diretório: <folder> não pode ser criado"; a file that cannot be
// written whole throws "Erro ao gerar PDF. " + the reason naming it, and an older file of that
// name stays as it was.
QString GravaPdfRelatorioArquivo(const TListaExibicao &lista, const QString &arquivo);
