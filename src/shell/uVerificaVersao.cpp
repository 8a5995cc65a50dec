#include "uVerificaVersao.h"

#include "uArquivoInfo.h"

#include <QCoreApplication>

QString VersaoPrograma()
{
    const int versao = TArquivoInfo(QCoreApplication::applicationFilePath()).Versao();
    return versao > 0 ? QString::number(versao) : QString();
}
