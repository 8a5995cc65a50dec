#pragma once

#include <QString>
#include <QStringList>

class TMdfe;
class TMdfeXml;

// How the engine writes a manifest's rows back: only the columns an exchange changed, on the row
// as it is now, and a status that only moves forward.
namespace LinhasMDFe {

// Updates the named properties of the row found by its key, nothing else; a status row without
// key is inserted whole (its new key read back).
void GravarColunas(TMdfeXml &linha, const QStringList &propriedades);
void GravarColunas(const TMdfe &mdfe, const QStringList &propriedades);

// 0 never authorised, 1 "Autorizado", 2 "Cancelado" or "Encerrado" (as stored: any case, blanks).
int OrdemStatus(const QString &status);
// A closed or cancelled manifest is never written back to authorised, nor an authorised one to
// never authorised.
bool StatusAvanca(const QString &atual, const QString &novo);

// Runs the writes in one transaction of the main connection.
template<class F>
void NumaTransacao(F &&escrever);
void IniciarTransacao();
void ConfirmarTransacao();
void DesfazerTransacao();

template<class F>
void NumaTransacao(F &&escrever)
{
    IniciarTransacao();
    try {
        escrever();
        ConfirmarTransacao();
    } catch (...) {
        DesfazerTransacao();
        throw;
    }
}

} // namespace LinhasMDFe
