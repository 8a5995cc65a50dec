#pragma once

#include "REZaVOv.Conversao.h"
#include "documento/ROZaZEDo.Conversao.h"
#include "util/DateTime.h"

#include <QString>

class TMDFe;

// A few of the authority's rejection rules, checked on the document before sending, with the
// authority's numbers and wording.
class TMDFeValidarRegras
{
public:
    explicit TMDFeValidarRegras(TMDFe *mdfe) : m_mdfe(mdfe) { }

    TVersaoMDFe VersaoDF = TVersaoMDFe::ve300;
    TZORoTipoAmbiente Ambiente = taHomologacao;
    int CodigoUF = 0;
    QString UF;
    const QString &Erros() const { return m_erros; }

    // True when no rule failed; the failures go to Erros behind a header line. agora is not
    // used by any rule. The rules on the first unloading municipality's documents pass when the
    // document has none.
    bool Validar(TDateTime agora);

private:
    TMDFe *m_mdfe;
    QString m_erros;
};
