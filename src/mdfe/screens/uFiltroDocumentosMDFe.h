#pragma once

#include <QDate>
#include <QString>
#include <QWidget>

class QButtonGroup;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Filters a pick list of documents by issue date or by number.
class TPainelFiltroDocumentos : public QWidget
{
    Q_OBJECT

public:
    // TituloNumero: " Filtro Por Número NF " / " Filtro Por Número CT-e "; ItemNumero: "Número NF-e" /
    // "Número CT-e".
    TPainelFiltroDocumentos(const QString &TituloNumero, const QString &ItemNumero, QWidget *parent = nullptr);

    QGroupBox *GBFiltroData;
    QDateEdit *edtDataInicial;
    QDateEdit *edtDataFinal;
    QPushButton *btnFiltroData;
    QGroupBox *GBFiltroNumero;
    QLineEdit *edtNumeroInicial;
    QLineEdit *edtNumeroFinal;
    QPushButton *btnFiltroNumero;
    // " Tipo Filtro ": "Data" (0) or the number item (1).
    QGroupBox *RGTipoFiltro;
    QRadioButton *rbData;
    QRadioButton *rbNumero;

    bool PorData() const;
    // Chooses the filter and shows its group only.
    void SetPorData(bool PorData);
    QDate DataInicial() const;
    QDate DataFinal() const;
    void SetDatas(const QDate &Inicial, const QDate &Final);
    // "Data" chosen, Monday to Sunday of Hoje's week, the number group hidden.
    void SemanaAtual(const QDate &Hoje = QDate::currentDate());
    // The condition on the chosen filter: "<CampoData> >= '<d1>' and <CampoData> <= '<d2>'" or
    // "<CampoNumero> >= '<n1>' and <CampoNumero> <= '<n2>'", texts quoted, dates dd/MM/yyyy.
    // With FimDoDia the end bound takes in the whole end day ("< '<d2 + 1>'"), for a date-time
    // column. An empty number leaves its bound out.
    QString TextoFiltro(const QString &CampoData, const QString &CampoNumero, bool FimDoDia) const;

signals:
    // Either filter button.
    void Filtrar();

private:
    QButtonGroup *m_grupoTipo;
};
