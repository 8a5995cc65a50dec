/*
 * Reads and writes TCiot rows and settles which one counts when a document has several.
 * ListarPorDocumento feeds both single-row lookups, which hand their list to EscolhePorStatus with
 * opposite status orders, so the same rows can give a different answer.
 */
#include "Controller.Ciot.h"

#include "uControllerBase.h"

using namespace Qt::StringLiterals;

namespace ControllerCiot {

std::shared_ptr<iqxDAO<TCiot>> DAO()
{
    return ControllerBase::DAO<TCiot>();
}

std::unique_ptr<TCiot> Obter(qint32 codciot)
{
    return ControllerBase::ObterPor<TCiot>(u"codciot"_s, codciot);
}

std::unique_ptr<TObjectList<TCiot>> ListarPorDocumento(const QString &tipoDocumento, qint32 codDocumento)
{
    return ControllerBase::ListarPor<TCiot>(
        {NovoCampoValor(u"tipo_documento"_s, tipoDocumento, twIgual), NovoCampoValor(u"cod_documento"_s, codDocumento, twIgual)});
}

std::unique_ptr<TCiot> EscolhePorStatus(TObjectList<TCiot> &linhas, const QStringList &ordemStatus)
{
    if (linhas.IsEmpty())
        return nullptr;
    // A status outside the list ranks below all of them and never replaces the chosen row.
    const auto rank = [&](const TCiot &c) {
        const qsizetype i = ordemStatus.indexOf(c.Status);
        return i < 0 ? ordemStatus.size() : i;
    };
    // Row 0 is the starting choice even with an unlisted status, so a non-empty list always yields
    // a row.
    int escolhida = 0;
    for (int i = 1; i < linhas.Count(); ++i) {
        const qsizetype r = rank(*linhas[i]);
        // With the order Encerrado, Retificado, Gerado, rows Gerado, Encerrado, Encerrado rank 2,
        // 0, 0: index 1 wins by 0 <= 2, then index 2 by 0 <= 0.
        if (r < ordemStatus.size() && r <= rank(*linhas[escolhida]))
            escolhida = i;
    }
    return linhas.Extract(escolhida);
}

std::unique_ptr<TCiot> ObterAtualPorDocumento(const QString &tipoDocumento, qint32 codDocumento)
{
    const std::unique_ptr<TObjectList<TCiot>> linhas = ListarPorDocumento(tipoDocumento, codDocumento);
    return EscolhePorStatus(*linhas, {u"Encerrado"_s, u"Retificado"_s, u"Gerado"_s});
}

std::unique_ptr<TObjectList<TCiot>> ListarPorNumero(const QString &tipoDocumento, qint32 codDocumento,
                                                    const QString &numeroCiot)
{
    // Trimming comes before the cut, so leading blanks do not use up the 16 characters.
    const QString numero = numeroCiot.trimmed().left(16);
    std::unique_ptr<TObjectList<TCiot>> linhas = ListarPorDocumento(tipoDocumento, codDocumento);
    // Walking backwards keeps the indexes still to visit valid after each Extract; a blank number
    // removes every row.
    for (int i = linhas->Count() - 1; i >= 0; --i)
        if (numero.isEmpty() || (*linhas)[i]->Numero_ciot.trimmed() != numero)
            linhas->Extract(i);
    return linhas;
}

std::unique_ptr<TCiot> ObterPorNumero(const QString &tipoDocumento, qint32 codDocumento, const QString &numeroCiot)
{
    const std::unique_ptr<TObjectList<TCiot>> linhas = ListarPorNumero(tipoDocumento, codDocumento, numeroCiot);
    return EscolhePorStatus(*linhas, {u"Gerado"_s, u"Retificado"_s, u"Encerrado"_s});
}

void Gravar(TCiot &entidade)
{
    ControllerBase::Gravar(entidade);
}

} // namespace ControllerCiot
