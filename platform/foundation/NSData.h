#pragma once
#include "NSObject.h"

#include <QByteArray>

class NSData : public NSObject {
public:
    explicit NSData(QByteArray bytes = {}) : bytes_(std::move(bytes)) {}
    static Ref<NSData> dataWithBytes(QByteArray bytes) { return std::make_shared<NSData>(std::move(bytes)); }

    const QByteArray& bytes() const { return bytes_; }
    NSUInteger length() const { return static_cast<NSUInteger>(bytes_.size()); }

    QString className() const override { return QStringLiteral("NSConcreteData"); }
    QString description() const override;  // "<68656c6c 6f>" style hex
    bool isEqual(const NSObject& other) const override;
    std::size_t hash() const override { return static_cast<std::size_t>(bytes_.size()); }

protected:
    QByteArray bytes_;
};

class NSMutableData : public NSData {
public:
    using NSData::NSData;
    static Ref<NSMutableData> data() { return std::make_shared<NSMutableData>(); }
    void appendData(const QByteArray& bytes) { bytes_.append(bytes); }
    void appendData(const Ref<NSData>& data) {
        if (data) bytes_.append(data->bytes());
    }
    QString className() const override { return QStringLiteral("NSConcreteMutableData"); }
};
