#pragma once

#include "uListaPadrao.h"

#include <QDate>

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;

// The list of every CIOT row of a period ("CIOTs gerados"), filtered by status, document
// type, route and provider, on the module's data module (DMCIOT must exist). A row belongs to
// the period by its generation moment, or its registration while it has none; the period's
// last day counts to its last microsecond.
class TFListaCIOT : public TFListaPadrao
{
    Q_OBJECT

public:
    explicit TFListaCIOT(QWidget *parent = nullptr);

    QGroupBox *cbPeriodo() const { return m_cbPeriodo; }
    QButtonGroup *GrupoPeriodo() const { return m_grupoPeriodo; }
    QDateEdit *dtIni() const { return m_dtIni; }
    QDateEdit *dtFim() const { return m_dtFim; }
    QComboBox *cbStatus() const { return m_cbStatus; }
    QComboBox *cbTipoDoc() const { return m_cbTipoDoc; }
    QComboBox *cbVia() const { return m_cbVia; }
    QComboBox *cbIpef() const { return m_cbIpef; }
    QPushButton *btnConsultar() const { return m_btnConsultar; }
    QPushButton *btnEncerrar() const { return m_btnEncerrar; }
    QPushButton *btnCancelarCiot() const { return m_btnCancelarCiot; }
    // Shown while the list is empty: where a CIOT comes from.
    QLabel *lblSemCiot() const { return m_lblSemCiot; }

    // The period's dates for an item of cbPeriodo (0 to 3) on the day given.
    static std::pair<QDate, QDate> PeriodoCIOT(int item, const QDate &hoje);

    // Writes the six filter parameters and reloads the list.
    void AplicaFiltros();
    void FormShow() override;
    void cbPeriodoClick();
    void FiltroMudou();
    void BtnApagarClick() override;
    void BtnPesquisaClick() override;
    void btnConsultarClick();
    void btnEncerrarClick();
    void btnCancelarCiotClick();

private:
    void EscreveParametros();
    void MostraSemCiot();
    QComboBox *CriaLista(const QString &nome, const QString &rotulo, const QStringList &itens);
    QPushButton *CriaBotaoCIOT(const QString &nome, const QString &texto, void (TFListaCIOT::*handler)());

    bool FLoadingFilters = false;
    QWidget *m_painelFiltros;
    QGroupBox *m_cbPeriodo;
    QButtonGroup *m_grupoPeriodo;
    QDateEdit *m_dtIni;
    QDateEdit *m_dtFim;
    QComboBox *m_cbStatus = nullptr;
    QComboBox *m_cbTipoDoc = nullptr;
    QComboBox *m_cbVia = nullptr;
    QComboBox *m_cbIpef = nullptr;
    QPushButton *m_btnConsultar;
    QPushButton *m_btnEncerrar;
    QPushButton *m_btnCancelarCiot;
    QLabel *m_lblSemCiot;
};
