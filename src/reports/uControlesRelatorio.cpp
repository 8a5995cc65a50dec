/*
 * Keeps a radio group and a check box in step with a dataset field through a TLigacaoCampo. Its
 * DadosMudaram signal leads to Mostra, which copies the field to the control; a user's choice
 * leads to Escolheu or Marcou, which write the field and call Mostra again. m_mostrando is true
 * while Mostra runs, so that its own changes are not written back as edits.
 */
#include "uControlesRelatorio.h"

#include "DBControlesC.h"

#include "db/DataSetField.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

TGrupoOpcoesRelatorio::TGrupoOpcoesRelatorio(const QString &titulo, const QStringList &opcoes, QWidget *parent)
    : QGroupBox(titulo, parent), m_grupo(new QButtonGroup(this)), m_opcoes(opcoes), m_ligacao(new TLigacaoCampo(this))
{
    auto *layout = new QVBoxLayout(this);
    for (int i = 0; i < opcoes.size(); ++i) {
        auto *botao = new QRadioButton(opcoes.at(i), this);
        // Spaces and "$" are dropped from the name: "R$ 2 Casas Decimais" gives
        // "rbR2CasasDecimais".
        botao->setObjectName(QStringLiteral("rb") + QString(opcoes.at(i)).remove(QChar(u' ')).remove(QChar(u'$')));
        // The button's id is its index in m_opcoes; Valor, Mostra and Escolheu rely on that.
        m_grupo->addButton(botao, i);
        layout->addWidget(botao);
    }
    connect(m_grupo, &QButtonGroup::idClicked, this, &TGrupoOpcoesRelatorio::Escolheu);
    connect(m_ligacao, &TLigacaoCampo::DadosMudaram, this, &TGrupoOpcoesRelatorio::Mostra);
}

void TGrupoOpcoesRelatorio::Liga(DataSource *fonte, const QString &campo)
{
    m_ligacao->SetFonte(fonte);
    m_ligacao->SetNomeCampo(campo);
    Mostra();
}

QString TGrupoOpcoesRelatorio::Valor() const
{
    return m_grupo->checkedId() >= 0 ? m_opcoes.at(m_grupo->checkedId()) : QString();
}

void TGrupoOpcoesRelatorio::Mostra()
{
    m_mostrando = true;
    const TField *campo = m_ligacao->Campo();
    // The match is exact, case included. No field or an unlisted text gives -1, an id no button
    // has, so none is checked.
    const int indice = campo ? int(m_opcoes.indexOf(campo->AsString())) : -1;
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // while the marks are set.
    m_grupo->setExclusive(false);
    for (QAbstractButton *b : m_grupo->buttons())
        b->setChecked(m_grupo->id(b) == indice);
    m_grupo->setExclusive(true);
    m_mostrando = false;
}

void TGrupoOpcoesRelatorio::Escolheu(int indice)
{
    if (m_mostrando)
        return;
    ExecutaMostrandoErro([&] {
        if (m_ligacao->ComecaEdicao())
            if (TField *campo = m_ligacao->Campo())
                campo->SetAsString(m_opcoes.at(indice));
    });
    // Reads the field back, so a refused edit does not leave the clicked button marked.
    Mostra();
}

TCaixaRelatorio::TCaixaRelatorio(const QString &texto, QWidget *parent)
    : QCheckBox(texto, parent), m_ligacao(new TLigacaoCampo(this))
{
    // toggled also fires on setChecked, unlike idClicked in the radio group, so the m_mostrando
    // guard is essential here.
    connect(this, &QCheckBox::toggled, this, &TCaixaRelatorio::Marcou);
    connect(m_ligacao, &TLigacaoCampo::DadosMudaram, this, &TCaixaRelatorio::Mostra);
}

void TCaixaRelatorio::Liga(DataSource *fonte, const QString &campo)
{
    m_ligacao->SetFonte(fonte);
    m_ligacao->SetNomeCampo(campo);
    Mostra();
}

void TCaixaRelatorio::Mostra()
{
    m_mostrando = true;
    const TField *campo = m_ligacao->Campo();
    setChecked(campo && campo->AsBoolean());
    m_mostrando = false;
}

void TCaixaRelatorio::Marcou(bool marcada)
{
    if (m_mostrando)
        return;
    ExecutaMostrandoErro([&] {
        if (m_ligacao->ComecaEdicao())
            if (TField *campo = m_ligacao->Campo())
                campo->SetValue(marcada);
    });
    Mostra();
}
