#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QListWidget;

// "Alterar Coluna": the columns of a grid to tick visible, its font size and bold type, and
// "Restaurar Padrão". The caller fills it, shows it and reads it back; closing it in any way
// applies what it shows unless Restaurar is set.
class TFEditarLista : public QDialog
{
    Q_OBJECT

public:
    explicit TFEditarLista(QWidget *parent = nullptr);

    // One checkable item per column caption; ticked = visible.
    QListWidget *ListaColunas() const { return m_lista; }
    QLineEdit *EdtFonte() const { return m_edtFonte; }
    QCheckBox *CBNegrito() const { return m_cbNegrito; }

    // True when the user asked for the default layout.
    bool Restaurar = false;

protected:
    void showEvent(QShowEvent *evento) override;

private:
    QListWidget *m_lista;
    QLineEdit *m_edtFonte;
    QCheckBox *m_cbNegrito;
};
