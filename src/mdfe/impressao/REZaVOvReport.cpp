/*
 * Holds the settings of a printed report: the PDF's folder and name, the number of copies and how
 * numbers are written. Folder and name are separate fields, yet either setter accepts a full path
 * and splits it between the two. PathPDF works out the final folder on each call and stores
 * nothing. The number formatters follow either a mask or a count of decimals, as
 * CasasDecimais.Formato says.
 */
#include "impressao/REZaVOvReport.h"

#include "report/FormatoRelatorio.h"
#include "uVerificaVersao.h"
#include "util/PastaBase.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

int LimitaCasasReport(int valor, int maximo)
{
    return valor < 0 ? 0 : (valor > maximo ? maximo : valor);
}

QString ComSeparadorReport(const QString &pasta)
{
    if (pasta.isEmpty() || pasta.endsWith(u'/'))
        return pasta;
    return pasta + u'/';
}

} // namespace

void TCasasDecimais::SetqCom(int valor)
{
    // Counts out of range are clamped, not refused: -1 is stored as 0 and 7 as 4.
    m_qCom = LimitaCasasReport(valor, 4);
}

void TCasasDecimais::SetvUnCom(int valor)
{
    m_vUnCom = LimitaCasasReport(valor, 10);
}

void TCasasDecimais::SetAliquota(int valor)
{
    m_aliquota = LimitaCasasReport(valor, 4);
}

TREZaVOvReport::TREZaVOvReport()
{
    const QString versao = VersaoPrograma();
    Sistema = versao.isEmpty() ? u"Pandrivel MDF-e"_s : u"Pandrivel MDF-e - versão %1"_s.arg(versao);
}

QString TREZaVOvReport::PathPDF() const
{
    QString pasta = m_pathPDF.trimmed();
    if (pasta.isEmpty())
        pasta = QDir(PastaBase()).filePath(u"pdf"_s);
    pasta = ComSeparadorReport(pasta);
    // CompletarPathPDF returns a new text, so the final slash is ensured once more.
    if (UsaSeparadorPathPDF)
        pasta = ComSeparadorReport(CompletarPathPDF(pasta));
    return pasta;
}

void TREZaVOvReport::SetPathPDF(const QString &valor)
{
    if (valor == m_pathPDF)
        return;
    QString pasta = valor.trimmed();
    const QFileInfo info(pasta);
    // A suffix in the last part marks a file name unless the text ends in a slash:
    // /tmp/saida/nota.pdf gives the name nota.pdf and the folder /tmp/saida/.
    if (!info.suffix().isEmpty() && !pasta.endsWith(u'/')) {
        SetNomeDocumento(info.fileName());
        pasta = pasta.left(pasta.size() - info.fileName().size());
    }
    // A bare file name leaves no folder here, and the one already set stays.
    if (!pasta.isEmpty())
        m_pathPDF = ComSeparadorReport(pasta);
}

void TREZaVOvReport::SetNomeDocumento(const QString &valor)
{
    if (valor == m_nomeDocumento)
        return;
    QString nome = valor.trimmed();
    const int barra = nome.lastIndexOf(u'/');
    // The folder is stored before the name is checked, so text ending in a slash changes the
    // folder and keeps the old name.
    if (barra >= 0) {
        m_pathPDF = nome.left(barra + 1);
        nome = nome.mid(barra + 1);
    }
    if (nome.isEmpty())
        return;
    if (QFileInfo(nome).suffix().isEmpty())
        nome += u".pdf"_s;
    m_nomeDocumento = nome;
}

void TREZaVOvReport::SetNumCopias(int valor)
{
    // A negative count is ignored and the previous one stays; zero is accepted.
    if (valor >= 0)
        m_numCopias = valor;
}

QString FormatarComMascaraRelatorio(double valor, const QString &mascara)
{
    // The mask is measured, not applied: #,##0.00 has two characters after its last point and a
    // comma before it, which gives two decimals and thousands separators.
    const int ponto = mascara.lastIndexOf(u'.');
    const int casas = ponto < 0 ? 0 : int(mascara.size() - ponto - 1);
    const bool milhares = mascara.indexOf(u',') >= 0 && (ponto < 0 || mascara.indexOf(u',') < ponto);
    return FormatoRelatorio::Numero(valor, casas, milhares);
}

QString TREZaVOvReport::FormatarQuantidade(double dValor, bool dForcarDecimais) const
{
    double inteira = 0;
    // dForcarDecimais brings whole numbers into this branch too, so that 3 is written with the
    // configured decimals.
    if (std::modf(dValor, &inteira) > 0 || dForcarDecimais) {
        if (CasasDecimais.Formato == TDetFormato::tdetMascara)
            return FormatarComMascaraRelatorio(dValor, CasasDecimais.MaskqCom);
        return FormatoRelatorio::Numero(dValor, CasasDecimais.qCom(), true);
    }
    // A whole number, or a negative one with a fraction, goes as it is: no rounding.
    return QString::number(dValor, 'g', 15).replace(u'.', u',');
}

QString TREZaVOvReport::FormatarValorUnitario(double dValor) const
{
    if (CasasDecimais.Formato == TDetFormato::tdetMascara)
        return FormatarComMascaraRelatorio(dValor, CasasDecimais.MaskvUnCom);
    return FormatoRelatorio::Numero(dValor, CasasDecimais.vUnCom(), true);
}

QString TREZaVOvReport::FormatarAliquota(double dValor) const
{
    if (CasasDecimais.Formato == TDetFormato::tdetMascara)
        return FormatarComMascaraRelatorio(dValor, CasasDecimais.MaskAliquota);
    return FormatoRelatorio::Numero(dValor, CasasDecimais.Aliquota(), true);
}
