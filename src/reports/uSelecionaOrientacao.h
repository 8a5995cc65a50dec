#pragma once

#include <QDialog>

class QPushButton;

// The orientation prompt ("Orientação de Impressão"): "Retrato" gives 0, "Paisagem" 1;
// closing it any other way leaves 0.
class TFSelecionaOrientacao : public QDialog
{
    Q_OBJECT

public:
    explicit TFSelecionaOrientacao(QWidget *parent = nullptr);
    int exec() override;

    int orientacao = 0;

private:
    QPushButton *m_btnRetrato;
    QPushButton *m_btnPaisagem;
};
