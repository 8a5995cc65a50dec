#pragma once

#include "DataSet.h"

#include <QObject>

class TField;

// Links a dataset to the controls that show it: they follow its state and data through the
// signals, and put it into edit mode through Edit() when they are typed into. The dataset is
// borrowed; when it is destroyed first the source lets it go and says so (StateChange).
class DataSource : public QObject
{
    Q_OBJECT

public:
    explicit DataSource(QObject *parent = nullptr);
    ~DataSource() override;

    DataSet *GetDataSet() const { return m_dataSet; }
    void SetDataSet(DataSet *dataSet);

    // Typing into a control of a browsing dataset starts an edit (on by default).
    bool AutoEdit() const { return m_autoEdit; }
    void SetAutoEdit(bool ligado) { m_autoEdit = ligado; }
    // A disabled source tells its controls nothing and reads as inactive.
    bool Enabled() const { return m_habilitado; }
    void SetEnabled(bool habilitado);

    // The dataset's state; Inactive without a dataset or while disabled.
    TDataSetState State() const;
    // For controls about to change a field: puts a browsing dataset into edit mode when
    // AutoEdit is on. False when the dataset cannot be edited through this source now.
    bool Edit();

Q_SIGNALS:
    void StateChange();
    // A field of the current record changed (campo set), or the current record or the rows did
    // (campo null).
    void DataChange(TField *campo);
    // Rows came, went or moved, or the fields changed (opened, closed, refreshed, filtered).
    void DataSetChange();
    // Before a post: controls write their pending text to the fields now.
    void UpdateData();

private:
    friend class DataSet;
    void Recebe(TEventoDados evento, TField *campo);
    void DataSetDestruido();

    DataSet *m_dataSet = nullptr;
    bool m_autoEdit = true;
    bool m_habilitado = true;
};
