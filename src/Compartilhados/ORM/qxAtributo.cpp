/*
 * Builds size limits from a range and zero masks from size and precision.
 */
#include "qxAtributo.h"
#include <algorithm>

FormatField FormatField::Range(std::initializer_list<int> range)
{
    FormatField f;
    if (range.size() > 0) {
        f.MinSize = *range.begin();
        f.MaxSize = *(range.end() - 1);
    }
    return f;
}

QString FormatField::GetNumericMask() const
{
    // Size 10 with precision 2 gives "00000000.00".
    const int inteiros = MaxSize - Precision;
    return QString(std::max(inteiros, 0), u'0') + u'.' + QString(std::max(Precision, 0), u'0');
}
