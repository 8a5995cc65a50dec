/*
 * Passes a dataset's events on to controls as signals and their edit requests back to the dataset.
 * SetDataSet and the destructor keep the registration in step through Anexa and Desanexa;
 * DataSetDestruido only drops the pointer, since the dataset is already going away. Recebe
 * discards events while the source is disabled.
 */
#include "DataSource.h"

DataSource::DataSource(QObject *parent) : QObject(parent) {}

DataSource::~DataSource()
{
    if (m_dataSet)
        m_dataSet->Desanexa(this);
}

void DataSource::SetDataSet(DataSet *dataSet)
{
    if (dataSet == m_dataSet)
        return;
    if (m_dataSet)
        m_dataSet->Desanexa(this);
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->Anexa(this);
    // Emitted after the pointer and the registration have changed, so a slot that reads State() or
    // GetDataSet() sees the new dataset.
    Q_EMIT StateChange();
    Q_EMIT DataSetChange();
    Q_EMIT DataChange(nullptr);
}

void DataSource::SetEnabled(bool habilitado)
{
    if (habilitado == m_habilitado)
        return;
    m_habilitado = habilitado;
    Q_EMIT StateChange();
    Q_EMIT DataSetChange();
    Q_EMIT DataChange(nullptr);
}

TDataSetState DataSource::State() const
{
    return m_dataSet && m_habilitado ? m_dataSet->State() : TDataSetState::Inactive;
}

bool DataSource::Edit()
{
    // State() gives Inactive without a dataset, so m_dataSet is not null in the Browse case.
    switch (State()) {
    case TDataSetState::Edit:
    case TDataSetState::Insert: return true;
    case TDataSetState::Browse:
        if (!m_autoEdit)
            return false;
        m_dataSet->Edit();
        return true;
    case TDataSetState::Inactive: break;
    }
    return false;
}

void DataSource::Recebe(TEventoDados evento, TField *campo)
{
    if (!m_habilitado)
        return;
    switch (evento) {
    case TEventoDados::Estado: Q_EMIT StateChange(); break;
    case TEventoDados::Registro: Q_EMIT DataChange(nullptr); break;
    case TEventoDados::Campo: Q_EMIT DataChange(campo); break;
    case TEventoDados::Conjunto:
        Q_EMIT DataSetChange();
        Q_EMIT DataChange(nullptr);
        break;
    case TEventoDados::Atualiza: Q_EMIT UpdateData(); break;
    }
}

void DataSource::DataSetDestruido()
{
    m_dataSet = nullptr;
    Q_EMIT StateChange();
    Q_EMIT DataSetChange();
    Q_EMIT DataChange(nullptr);
}
