/*
 * Shows a Boolean field through MostraCampo and writes user clicks back through Clicou.
 */
#include "DBCheckBoxC.h"

#include "db/DataSource.h"

TDBCheckBoxC::TDBCheckBoxC(const QString &texto, QWidget *parent)
    : QCheckBox(texto, parent), m_ligacao(new TLigacaoCampo(this))
{
    connect(m_ligacao, &TLigacaoCampo::DadosMudaram, this, &TDBCheckBoxC::MostraCampo);
    connect(this, &QCheckBox::clicked, this, &TDBCheckBoxC::Clicou);
    MostraCampo();
}

void TDBCheckBoxC::MostraCampo()
{
    const TField *campo = Field();
    // Following the data is no user action, so listeners of toggled must not hear of it.
    const QSignalBlocker bloqueio(this);
    setChecked(campo && !campo->IsNull() && campo->AsBoolean());
}

void TDBCheckBoxC::Clicou(bool marcado)
{
    TField *campo = Field();
    if (!campo)
        return; // an unbound box holds only itself
    const bool gravou =
        m_ligacao->ComecaEdicao() && ExecutaMostrandoErro([campo, marcado] { campo->SetAsBoolean(marcado); });
    // Qt has already flipped the box by now, so a refused edit or a failed write must bring the
    // field's value back.
    if (!gravou)
        MostraCampo();
}
