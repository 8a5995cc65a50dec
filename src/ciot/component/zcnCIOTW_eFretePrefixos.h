#pragma once

#include <QString>

// Namespace prefixes and texts the eFrete request files share.
namespace eFretePrefixos {
inline const QString kAdic = QStringLiteral("adic:");
inline const QString kAdic1 = QStringLiteral("adic1:");
inline const QString kEnc = QStringLiteral("enc:");
inline const QString kReg = QStringLiteral("reg:");
inline const QString kObj = QStringLiteral("obj:");
inline const QString kObj1 = QStringLiteral("obj1:");
inline const QString kObj2 = QStringLiteral("obj2:");
inline const QString kDescIdPagamento = QStringLiteral("Identificador do pagamento no sistema do Cliente.");
// The "AP<n>" identifier of a field or group.
inline QString IdAP(int n)
{
    return QStringLiteral("AP%1").arg(n);
}
} // namespace eFretePrefixos
