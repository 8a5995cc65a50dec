#include "DBCheckBoxC.h"

#include "db/DataSource.h"

#include <QFocusEvent>

TDBCheckBoxC::TDBCheckBoxC(const QString &texto, QWidget *parent)
    : QCheckBox(texto, parent), m_ligacao(new TLigacaoCampo(this))
{
    connect(m_ligacao, &TLigacaoCampo::DadosMudaram, this, &TDBCheckBoxC::MostraCampo);
    connect(this, &QCheckBox::clicked, this, &TDBCheckBoxC::Marcou);
    MostraCampo();
}

void TDBCheckBoxC::MostraCampo()
{
    const TField *campo = Field();
    const QSignalBlocker bloqueio(this);
    setChecked(campo && !campo->IsNull() && campo->AsBoolean());
}

void TDBCheckBoxC::Marcou(bool marcado)
{
    if (!m_ligacao->ComecaEdicao()) {
        MostraCampo();
        return;
    }
    TField *campo = Field();
    if (!campo)
        return;
    if (!ExecutaMostrandoErro([&] { campo->SetAsBoolean(marcado); }))
        MostraCampo();
}

void TDBCheckBoxC::focusInEvent(QFocusEvent *evento)
{
    QCheckBox::focusInEvent(evento);
    Entrou(this);
}

void TDBCheckBoxC::focusOutEvent(QFocusEvent *evento)
{
    QCheckBox::focusOutEvent(evento);
    Saiu(this);
}
