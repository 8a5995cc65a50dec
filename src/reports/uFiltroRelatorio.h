#pragma once

#include <QDialog>

class QPushButton;
class QScrollArea;
class TEditFiltroC;

// The filter prompt of a report ("Filtro Relatório"): a scroll box (`ScrollBox`, children at
// fixed places) above "Confirmar", "Cancelar" and "Suporte". Confirmar first builds every
// condition: a value that does not parse shows its message and the prompt stays.
class TFFiltroRelatorio : public QDialog
{
    Q_OBJECT

public:
    explicit TFFiltroRelatorio(QWidget *parent = nullptr);

    QWidget *ScrollBox() const { return m_conteudo; }
    QScrollArea *AreaRolagem() const { return m_area; }
    QPushButton *BtnConfirmar() const { return m_btnConfirmar; }
    QPushButton *BtnCancelar() const { return m_btnCancelar; }
    // The filter edits in creation order.
    QList<TEditFiltroC *> Edits() const;

    bool Confirmou = false;

    int exec() override;

private:
    void Confirmar();

    QScrollArea *m_area;
    QWidget *m_conteudo;
    QPushButton *m_btnConfirmar;
    QPushButton *m_btnCancelar;
};
