#pragma once

#include "uModulos.h"

#include <QMainWindow>

class QAction;
class QPushButton;

// The main window: a strip along the top of the screen with one button per module and the
// menu. Every entry runs a registered module routine (TRotinaModulo); an entry whose routine
// is not registered is disabled. Closing asks first, then backs up according to the backup
// settings of the company database and saves the window's layout.
class TFPrincipal : public QMainWindow
{
    Q_OBJECT

public:
    explicit TFPrincipal(QWidget *parent = nullptr);

    // The program's major version shown in the caption; 0 when the build carries none.
    int Versao = 0;
    // The last list ordering used; loaded and saved with the layout.
    int CodigoUltimaOrdenacao = 0;

    // The caption: title, version, employee, company and the server as configured.
    static QString Titulo(int versao, const QString &funcionario, const QString &empresa, const QString &servidor);
    // Enables the entries whose routines are registered now.
    void AtualizaRotinas();

Q_SIGNALS:
    // The close was accepted: the program may end.
    void Fechada();

protected:
    void showEvent(QShowEvent *evento) override;
    void closeEvent(QCloseEvent *evento) override;

private:
    void CriaBotoes();
    void CriaMenu();
    QAction *CriaAcao(const QString &nome, const QString &texto, TRotinaModulo rotina);
    void FormShow();
    bool FormClose();
    void ExecutaCopiaAoFechar();
    void MenuEmitenteClick();

    QList<std::pair<QAction *, TRotinaModulo>> m_acoes;
    bool m_mostrada = false;
};

// The program's major version from the compiled-in version; 0 when there is none.
int VersaoMaiorPrograma();
