#pragma once

#include "uAcaoAposResposta.h"
#include "uListaPadrao.h"
#include "uPesquisaPadrao.h"

#include <QColor>
#include <QDate>

#include <functional>
#include <optional>

class QAction;
class QButtonGroup;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QPushButton;
class TDBLookupComboBoxC;

// The manifest list: the manifests of one model and series in a period, by status, coloured
// by status; every exchange with the tax authority goes through the engine port.
class TFListaMDFe : public TFListaPadrao
{
    Q_OBJECT

public:
    explicit TFListaMDFe(QWidget *parent = nullptr);
    ~TFListaMDFe() override;

    // How long an action after the clerk's answer waits for another workstation's work on the
    // manifest, in milliseconds.
    inline static int &EsperaTravaMs = cFuncoesModuloMDFe::EsperaTravaMs;

    QGroupBox *gbModeloSerie;
    TDBLookupComboBoxC *dblMoseloSerie;
    QGroupBox *cbPeriodo;
    QButtonGroup *grupoPeriodo;
    QDateTimeEdit *dtIni;
    QDateTimeEdit *dtFim;
    QComboBox *cbStatus;
    QPushButton *BitBtn9;  // "Transmitir"
    QPushButton *BitBtn10; // "Imprimir"
    QPushButton *BitBtn13; // "EMail"
    QPushButton *BitBtn11; // "Consultar"
    QPushButton *BitBtn12; // "Servidor"
    QPushButton *BitBtn15; // "Cancelar"
    QPushButton *PngBitBtn1; // "Encerrar"
    QAction *AdicionarCondutor1;
    QAction *GerarCIOT1;
    QAction *LiberarDocumentos1;
    QAction *SalvarXMLEncerramento1;
    QAction *ImprimirEncerramento1;
    bool FLoadingFilters = true;

    // The manifest the clerk chose in the grid; 0 without rows or when the chosen one went with a
    // reload.
    int CodMdfeSelecionado() const;
    // The font colour of a status ("Cancelado" red, "Autorizado" green, "Encerrado" gray,
    // empty black); none keeps the grid's.
    static std::optional<QColor> CorStatus(const QString &status);
    // The font colour of a grid row by its status.
    std::optional<QColor> CorFonteLinha(int linha) const;
    // The period's first and last day for the item (0 "Mês atual" to 3 "Ano anterior").
    static std::pair<QDate, QDate> DatasPeriodo(int item, const QDate &hoje);

    void FormShow() override;
    void PreencheParametrosFiltro();
    void AplicaFiltros();
    // Reads the list again on the row the clerk chose (none when it went).
    void RecarregaListaMDFe();
    void cbPeriodoClick();
    void dblMoseloSerie_OnChange();

    void BtnNovoClick() override;
    void BtnAlterarClick() override;
    void BtnApagarClick() override;
    void BtnPesquisaClick() override;
    void BitBtn9Click();
    void BitBtn10Click();
    void BitBtn13Click();
    void BitBtn11Click();
    void BitBtn12Click();
    void BitBtn15Click();
    void PngBitBtn1Click();
    void AdicionarCondutor1Click();
    void GerarCIOT1Click();
    void LiberarDocumentos1Click();
    void SalvarXMLEncerramento1Click();
    void ImprimirEncerramento1Click();

private:
    using TManifestoEscolhido = cFuncoesModuloMDFe::TManifestoLido;
    // The manifest the clerk chose, read again from the database (RegistroEscolhido); none after
    // asking for one or saying which one went.
    std::optional<TManifestoEscolhido> ManifestoEscolhido();
    // The engine's action on the manifest the clerk answered about (AgeAposResposta, the engine
    // taking the lock itself); the list read again when it did not act.
    bool AgeNoMotor(const TManifestoEscolhido &Antes, const QString &Acao, const std::function<void()> &Age);
    bool ExigeEncerrado();
    void CorrigeCondutor(int CodMdfe);
};

// The manifest search over the model and series last chosen in the list.
class TFPesquisaMDFe : public TFPesquisaPadrao
{
    Q_OBJECT

public:
    explicit TFPesquisaMDFe(QWidget *parent = nullptr);
    ~TFPesquisaMDFe() override;

    void BtnNovoClick() override;
    void BtnAlterarClick() override;
};
