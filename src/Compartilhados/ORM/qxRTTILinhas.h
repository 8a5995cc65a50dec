#pragma once

#include "qxRTTIChaves.h"

#include <QMap>
#include <QString>

#include <memory>

class Query;
class TqxExcelReader;
class TqxLinhaEdicao;

// The whole entity mapper: clause and value texts, keys, and the moves between entities and
// the rows of a dataset or a spreadsheet. A property's field is the one named by its result
// name (found without case); a property without a field is left alone.
class TqxRTTILinhas : public TqxRTTIChaves
{
public:
    using TqxRTTIChaves::TqxRTTIChaves;

    // Empties aList and adds one new entity per row of the open query, from its first row.
    // When a value cannot be stored the error propagates; the rows read before stay.
    const TqxRTTILinhas &DataSetToEntityList(Query &aDataSet, TqxListaObjetos &aList) const;
    // The current row into the entity.
    const TqxRTTILinhas &DataSetToEntity(const Query &aDataSet, TqxObjeto &aEntity) const;
    // The entity into the edit buffer: NULL for empty VazioNull texts, DoubleZeroNull zeros,
    // foreign keys of 0, zero dates and times, and false BooleanFalseNull flags. With
    // IgnorePKPg the PKPg columns are left as they are, on either dialect.
    const TqxRTTILinhas &EntityToDataSet(TqxLinhaEdicao &aDataSet, const TqxObjeto &aEntity, bool IgnorePKPg) const;

    // aMapFields: property (result) name -> spreadsheet column title. Names and titles that
    // find nothing are skipped. Failures to store a value carry the property's name.
    const TqxRTTILinhas &ExcelToEntityList(TqxExcelReader &Excel, const QMap<QString, QString> &aMapFields,
                                           TqxListaObjetos &aList) const;
    const TqxRTTILinhas &ExcelToEntity(TqxExcelReader &Excel, const QMap<QString, QString> &aMapFields,
                                       TqxObjeto &aEntity) const;

private:
    // A new entity of the mapped class.
    std::unique_ptr<TqxObjeto> NovaEntidade() const;
};
