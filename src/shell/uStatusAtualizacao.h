#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

// The borderless window that shows the steps of a schema upgrade. The step text is drawn over
// the progress bar. Shown without blocking; the upgrade repaints it between steps.
class TFStatusAtualizacao : public QWidget
{
    Q_OBJECT

public:
    explicit TFStatusAtualizacao(QWidget *parent = nullptr);

    // Sets the step text and the bar, and paints them at once.
    void MostraEtapa(const QString &texto, int posicao, int maximo);

private:
    QLabel *m_lbStatus = nullptr;
    QProgressBar *m_progresso = nullptr;
};
