#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QStringList>

class DataSource;
class QButtonGroup;
class TLigacaoCampo;

// A radio group bound to a text field: the checked button's caption is the field's value.
class TGrupoOpcoesRelatorio : public QGroupBox
{
    Q_OBJECT

public:
    TGrupoOpcoesRelatorio(const QString &titulo, const QStringList &opcoes, QWidget *parent = nullptr);
    void Liga(DataSource *fonte, const QString &campo);
    QString Valor() const;

private:
    void Mostra();
    void Escolheu(int indice);

    QButtonGroup *m_grupo;
    QStringList m_opcoes;
    TLigacaoCampo *m_ligacao;
    bool m_mostrando = false;
};

// A check box bound to a Boolean field.
class TCaixaRelatorio : public QCheckBox
{
    Q_OBJECT

public:
    explicit TCaixaRelatorio(const QString &texto, QWidget *parent = nullptr);
    void Liga(DataSource *fonte, const QString &campo);

private:
    void Mostra();
    void Marcou(bool marcada);

    TLigacaoCampo *m_ligacao;
    bool m_mostrando = false;
};
