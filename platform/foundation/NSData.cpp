#include "NSData.h"

QString NSData::description() const {
    QString text = QStringLiteral("<");
    const QByteArray hex = bytes_.toHex();
    for (qsizetype i = 0; i < hex.size(); i += 8) {
        if (i) text += QLatin1Char(' ');
        text += QString::fromLatin1(hex.mid(i, 8));
    }
    return text + QLatin1Char('>');
}

bool NSData::isEqual(const NSObject& other) const {
    const auto* d = dynamic_cast<const NSData*>(&other);
    return d && d->bytes_ == bytes_;
}
