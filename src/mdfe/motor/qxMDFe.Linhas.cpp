/*
 * Writes selected columns of manifest rows, ranks stored statuses and wraps the main connection's
 * transaction calls. The engine passes a row with the names of the properties it changed, and an
 * empty list writes nothing to a row that already has its key.
 */
#include "motor/qxMDFe.Linhas.h"

#include "Controller.Mdfe.h"
#include "Controller.MdfeXml.h"
#include "DTO.Mdfe.h"
#include "DTO.MdfeXml.h"
#include "uControllerBase.h"
#include "uDM1.h"

#include "db/Connection.h"

using namespace Qt::StringLiterals;

namespace LinhasMDFe {

void GravarColunas(TMdfeXml &linha, const QStringList &propriedades)
{
    if (linha.Codxmlmdfe <= 0) {
        ControllerMdfeXml::Gravar(linha);
        return;
    }
    if (!propriedades.isEmpty())
        ControllerBase::DAO<TMdfeXml>()->Update(propriedades, linha);
}

void GravarColunas(const TMdfe &mdfe, const QStringList &propriedades)
{
    if (mdfe.Codmdfe > 0 && !propriedades.isEmpty())
        ControllerBase::DAO<TMdfe>()->Update(propriedades, mdfe);
}

int OrdemStatus(const QString &status)
{
    const QString s = status.trimmed();
    if (s.compare(u"Autorizado"_s, Qt::CaseInsensitive) == 0)
        return 1;
    if (s.compare(u"Cancelado"_s, Qt::CaseInsensitive) == 0 || s.compare(u"Encerrado"_s, Qt::CaseInsensitive) == 0)
        return 2;
    return 0;
}

bool StatusAvanca(const QString &atual, const QString &novo)
{
    if (novo.trimmed().compare(atual.trimmed(), Qt::CaseInsensitive) == 0)
        return false;
    // Cancelado to Encerrado passes, as 2 >= 2, while Encerrado to Autorizado fails, as 1 < 2. An
    // unknown status ranks 0 and is refused.
    return OrdemStatus(novo) >= OrdemStatus(atual) && OrdemStatus(novo) > 0;
}

void IniciarTransacao()
{
    TDM1::GetConn()->StartTransaction();
}

void ConfirmarTransacao()
{
    TDM1::GetConn()->Commit();
}

void DesfazerTransacao()
{
    // Errors are swallowed so that NumaTransacao can rethrow the exception that caused the
    // rollback.
    try {
        TDM1::GetConn()->Rollback();
    } catch (...) {
    }
}

} // namespace LinhasMDFe
