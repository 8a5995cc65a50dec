#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QTextEdit;

// The notice about the new CIOT rules shown when the main window appears, until the user
// ticks "Não exibir mais este aviso" (section Avisos, key CIOT_NaoExibirAteVersao of
// arquivo.ini: shown while the value is 0 or less).
class TFAvisoCIOT : public QDialog
{
    Q_OBJECT

public:
    explicit TFAvisoCIOT(QWidget *parent = nullptr);

    // Clears the text and adds every paragraph again.
    void FormCreate();
    bool NaoExibirMais() const;

    static QString EnderecoCiot();

private:
    void btnAbrirANTTClick();

    QTextEdit *m_reConteudo = nullptr;
    QCheckBox *m_chkNaoExibir = nullptr;
};

// Shows the notice modally unless the setting says not to; stores 1 when the box was ticked.
void ExibirAvisoCiot();
// The setting; 0 when arquivo.ini does not exist or has no such key.
int LerAvisoCiot();
// Writes the setting, creating arquivo.ini when missing. Throws Exception when it cannot.
void GravarAvisoCiot(int valor);
// <base>/arquivo.ini
QString CaminhoArquivoIni();
