/*
 * Supplies the base behaviour of the MDF-e print classes. The six print methods only throw an
 * Exception that carries their name; TROZaZEDoDAMDFeRL has the working ones. The other two methods
 * read the settings of the attached component and have a fallback for when there is none.
 */
#include "servicos/ROZaZEDo.Manifestos.h"
#include "servicos/ROZaZEDo.h"
#include "util/Relogio.h"

using namespace Qt::Literals::StringLiterals;

void TROZaZEDoDAMDFeClass::ImprimirDAMDFe(TMDFe *)
{
    throw Exception(u"ImprimirDAMDFe"_s);
}

void TROZaZEDoDAMDFeClass::ImprimirDAMDFePDF(TMDFe *)
{
    throw Exception(u"ImprimirDAMDFePDF"_s);
}

void TROZaZEDoDAMDFeClass::ImprimirDAMDFePDF(QIODevice &, TMDFe *)
{
    throw Exception(u"ImprimirDAMDFePDF"_s);
}

void TROZaZEDoDAMDFeClass::ImprimirEVENTO(TMDFe *)
{
    throw Exception(u"ImprimirEVENTO"_s);
}

void TROZaZEDoDAMDFeClass::ImprimirEVENTOPDF(TMDFe *)
{
    throw Exception(u"ImprimirEVENTOPDF"_s);
}

void TROZaZEDoDAMDFeClass::ImprimirEVENTOPDF(QIODevice &, TMDFe *)
{
    throw Exception(u"ImprimirEVENTOPDF"_s);
}

QString TROZaZEDoDAMDFeClass::CaractereQuebraDeLinha() const
{
    if (!m_componente)
        return u"|"_s;
    return m_componente->Configuracoes().WebServices().QuebradeLinha;
}

QString TROZaZEDoDAMDFeClass::CompletarPathPDF(const QString &pasta) const
{
    // Without a manifest there is no issuer or date to build a folder from, so the folder is
    // returned as it came; otherwise the first manifest supplies them.
    if (!m_componente || m_componente->Manifestos().Count() == 0)
        return pasta;
    const TMDFe &mdfe = m_componente->Manifestos().Items(0).MDFe();
    auto &arquivos = m_componente->Configuracoes().Arquivos();
    const TDateTime data = arquivos.EmissaoPathMDFe ? mdfe.Ide.dhEmi : TDateTime::FromDateTime(AgoraLocal());
    return arquivos.GetPath(pasta, u"MDFe"_s, mdfe.emit_.CNPJCPF, mdfe.emit_.IE, data, u"MDFe"_s);
}
