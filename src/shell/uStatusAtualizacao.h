#pragma once

#include <QWidget>

class QColor;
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
    // Without painting at once, for handlers of events that come anyway. A negative maximum
    // keeps the bar's size; a size past the bar's range is scaled down with its position.
    void DefineBarra(qint64 posicao, qint64 maximo);
    void DefineStatus(const QString &texto);

protected:
    TFStatusAtualizacao(const QString &nome, const QColor &fundo, QWidget *parent);

private:
    QLabel *m_lbStatus = nullptr;
    QProgressBar *m_progresso = nullptr;
    qint64 m_escala = 1;
};

// The updater's status window: the same window in the updater's colour. Created on the first
// download of the updater and kept until the end; its bar and status line follow the download.
class TFStatusAtualizacaoAPI : public TFStatusAtualizacao
{
    Q_OBJECT

public:
    explicit TFStatusAtualizacaoAPI(QWidget *parent = nullptr);
};
