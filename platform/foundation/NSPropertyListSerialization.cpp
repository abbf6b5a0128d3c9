#include "NSPropertyListSerialization.h"

#include "NSJSONSerialization.h"  // NSCocoaErrorDomain

#include <QDateTime>
#include <QTimeZone>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace {

constexpr NSInteger kReadCorrupt = 3840;
constexpr NSInteger kWriteInvalid = 3852;

Ref<NSError> plistError(NSInteger code, const QString& debugText) {
    auto info = NSMutableDictionary::dictionary();
    info->setObject(NSStr(debugText), QStringLiteral("NSDebugDescription"));
    return NSError::errorWithDomain(
        NSCocoaErrorDomain, code,
        code == kReadCorrupt ? QStringLiteral("The data couldn’t be read because it isn’t in the correct format.")
                             : QStringLiteral("The data couldn’t be written because it isn’t in the correct format."),
        info);
}

class Reader {
public:
    Reader(const QByteArray& bytes, NSPropertyListMutabilityOptions options) : xml_(bytes), options_(options) {}

    QString problem;

    id read() {
        if (!nextStart() || xml_.name() != QLatin1String("plist")) return fail(QStringLiteral("No <plist> element."));
        if (!nextStart()) return fail(QStringLiteral("Empty <plist> element."));
        id root = value(0);
        if (!root) return nullptr;
        // Only closing tags, white space and comments may follow the value.
        while (!xml_.atEnd()) {
            const auto token = xml_.readNext();
            if (token == QXmlStreamReader::StartElement ||
                (token == QXmlStreamReader::Characters && !xml_.isWhitespace()))
                return fail(QStringLiteral("Unexpected content after the property list's value."));
        }
        if (xml_.hasError()) return fail(xml_.errorString());
        return root;
    }

private:
    id fail(const QString& why) {
        if (problem.isEmpty())
            problem = xml_.hasError() ? xml_.errorString() + QStringLiteral(" (line %1)").arg(xml_.lineNumber()) : why;
        return nullptr;
    }

    // Moves to the next start element; false at an end element or the end of the text.
    bool nextStart() {
        while (!xml_.atEnd()) {
            const auto token = xml_.readNext();
            if (token == QXmlStreamReader::StartElement) return true;
            if (token == QXmlStreamReader::EndElement) return false;
            if (token == QXmlStreamReader::Characters && !xml_.isWhitespace()) {
                problem = QStringLiteral("Unexpected text in a property list (line %1).").arg(xml_.lineNumber());
                return false;
            }
        }
        return false;
    }

    QString text() { return xml_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement); }

    // The value whose start element the reader stands on; it leaves the reader on its end element.
    id value(int depth) {
        const QStringView name = xml_.name();
        if (name == QLatin1String("dict")) {
            if (depth >= NSPropertyListSerialization::kMaximumNestingDepth)
                return fail(QStringLiteral("Nested too deep."));
            auto dict = NSMutableDictionary::dictionary();
            while (nextStart()) {
                if (xml_.name() != QLatin1String("key")) return fail(QStringLiteral("Expected <key> in <dict>."));
                const QString key = text();
                if (xml_.hasError()) return fail({});
                if (!nextStart()) return fail(QStringLiteral("Key \"%1\" has no value.").arg(key));
                id v = value(depth + 1);
                if (!v) return nullptr;
                dict->setObject(std::move(v), NSStr(key));
            }
            if (xml_.hasError() || !problem.isEmpty()) return fail({});
            if (options_ == NSPropertyListImmutable) return NSDictionary::dictionaryWithEntries(dict->entries());
            return dict;
        }
        if (name == QLatin1String("array")) {
            if (depth >= NSPropertyListSerialization::kMaximumNestingDepth)
                return fail(QStringLiteral("Nested too deep."));
            std::vector<id> items;
            while (nextStart()) {
                id v = value(depth + 1);
                if (!v) return nullptr;
                items.push_back(std::move(v));
            }
            if (xml_.hasError() || !problem.isEmpty()) return fail({});
            if (options_ == NSPropertyListImmutable) return NSArray::arrayWithObjects(std::move(items));
            return std::make_shared<NSMutableArray>(std::move(items));
        }
        if (name == QLatin1String("string")) {
            QString s = text();
            if (xml_.hasError()) return fail({});
            if (options_ == NSPropertyListMutableContainersAndLeaves) return NSMutableString::stringWithString(s);
            return NSStr(std::move(s));
        }
        if (name == QLatin1String("integer")) {
            const QString s = text().trimmed();
            bool ok = false;
            const long long i = s.toLongLong(&ok);
            if (ok) return NSNumber::numberWithLongLong(i);
            const unsigned long long u = s.toULongLong(&ok);
            if (ok) return NSNumber::numberWithUnsignedLongLong(u);
            return fail(QStringLiteral("Bad <integer> \"%1\".").arg(s));
        }
        if (name == QLatin1String("real")) {
            const QString s = text().trimmed().toLower();
            if (s == QLatin1String("nan")) return NSNumber::numberWithDouble(std::nan(""));
            if (s == QLatin1String("+infinity") || s == QLatin1String("infinity") || s == QLatin1String("inf"))
                return NSNumber::numberWithDouble(HUGE_VAL);
            if (s == QLatin1String("-infinity") || s == QLatin1String("-inf"))
                return NSNumber::numberWithDouble(-HUGE_VAL);
            bool ok = false;
            const double d = s.toDouble(&ok);
            if (ok) return NSNumber::numberWithDouble(d);
            return fail(QStringLiteral("Bad <real> \"%1\".").arg(s));
        }
        if (name == QLatin1String("true") || name == QLatin1String("false")) {
            const bool b = name == QLatin1String("true");
            if (!text().isEmpty() || xml_.hasError()) return fail(QStringLiteral("<true/> and <false/> hold nothing."));
            return NSNumber::numberWithBool(b);
        }
        if (name == QLatin1String("data")) {
            QByteArray encoded = text().toLatin1();
            encoded.replace(' ', "").replace('\n', "").replace('\t', "").replace('\r', "");
            auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded) return fail(QStringLiteral("Bad base64 in <data>."));
            if (options_ == NSPropertyListImmutable) return NSData::dataWithBytes(std::move(*decoded));
            return std::make_shared<NSMutableData>(std::move(*decoded));
        }
        if (name == QLatin1String("date")) {
            const QString s = text().trimmed();
            const QDateTime dt = QDateTime::fromString(s, Qt::ISODate);
            if (!dt.isValid()) return fail(QStringLiteral("Bad <date> \"%1\".").arg(s));
            return NSDate::dateWithTimeIntervalSince1970(static_cast<double>(dt.toMSecsSinceEpoch()) / 1000.0);
        }
        return fail(QStringLiteral("Unknown element <%1>.").arg(name.toString()));
    }

    QXmlStreamReader xml_;
    NSPropertyListMutabilityOptions options_;
};

// XML 1.0 cannot carry these characters even escaped; writing them would give a file no reader accepts.
bool xmlCanCarry(const QString& s) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') return false;
        if (c == 0xFFFE || c == 0xFFFF) return false;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= s.size() || !QChar::isLowSurrogate(s[i + 1].unicode())) return false;
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

class Writer {
public:
    explicit Writer(QByteArray* out) : xml_(out) {
        xml_.setAutoFormatting(true);
        xml_.setAutoFormattingIndent(-1);  // one tab per level, as plist tools write
    }

    QString problem;

    bool write(const id& plist) {
        xml_.writeStartDocument();
        xml_.writeDTD(
            QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"));
        xml_.writeStartElement(QStringLiteral("plist"));
        xml_.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
        if (!value(plist, 0)) return false;
        xml_.writeEndElement();
        xml_.writeEndDocument();
        return !xml_.hasError();
    }

private:
    bool string(const QString& element, const QString& s) {
        if (!xmlCanCarry(s)) {
            problem = QStringLiteral("A string holds a character that a property list cannot carry.");
            return false;
        }
        if (!s.contains(u'\r')) {
            xml_.writeTextElement(element, s);
            return true;
        }
        // Every XML reader turns a raw carriage return into a line feed, so it goes out as a
        // character reference, which readers keep (Qt's stream writer would write it raw).
        xml_.writeStartElement(element);
        const QStringList pieces = s.split(u'\r');
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (i > 0) xml_.writeEntityReference(QStringLiteral("#13"));
            xml_.writeCharacters(pieces[i]);
        }
        xml_.writeEndElement();
        return true;
    }

    bool value(const id& v, int depth) {
        if (depth > NSPropertyListSerialization::kMaximumNestingDepth) {
            problem = QStringLiteral("Nested too deep (or a container holds itself).");
            return false;
        }
        if (!v) {
            problem = QStringLiteral("nil in a property list.");
            return false;
        }
        if (const auto* s = dynamic_cast<const NSString*>(v.get()))
            return string(QStringLiteral("string"), s->qString());
        if (const auto* n = dynamic_cast<const NSNumber*>(v.get())) {
            switch (n->kind()) {
                case NSNumber::Kind::Bool:
                    xml_.writeEmptyElement(n->boolValue() ? QStringLiteral("true") : QStringLiteral("false"));
                    break;
                case NSNumber::Kind::Int:
                    xml_.writeTextElement(QStringLiteral("integer"), QString::number(n->longLongValue()));
                    break;
                case NSNumber::Kind::UInt:
                    xml_.writeTextElement(QStringLiteral("integer"), QString::number(n->unsignedLongLongValue()));
                    break;
                case NSNumber::Kind::Double: {
                    const double d = n->doubleValue();
                    QString t = std::isnan(d)   ? QStringLiteral("nan")
                                : std::isinf(d) ? (d > 0 ? QStringLiteral("+infinity") : QStringLiteral("-infinity"))
                                                : QString::number(d, 'g', QLocale::FloatingPointShortest);
                    xml_.writeTextElement(QStringLiteral("real"), t);
                    break;
                }
            }
            return true;
        }
        if (const auto* d = dynamic_cast<const NSData*>(v.get())) {
            xml_.writeTextElement(QStringLiteral("data"), QString::fromLatin1(d->bytes().toBase64()));
            return true;
        }
        if (const auto* date = dynamic_cast<const NSDate*>(v.get())) {
            const auto dt = QDateTime::fromMSecsSinceEpoch(
                static_cast<qint64>(std::floor(date->timeIntervalSince1970())) * 1000, QTimeZone::utc());
            xml_.writeTextElement(QStringLiteral("date"), dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")));
            return true;
        }
        if (const auto* dict = dynamic_cast<const NSDictionary*>(v.get())) {
            xml_.writeStartElement(QStringLiteral("dict"));
            for (const auto& [key, val] : dict->entries()) {
                const auto* k = dynamic_cast<const NSString*>(key.get());
                if (!k) {
                    problem = QStringLiteral("Dictionary keys in a property list must be strings.");
                    return false;
                }
                if (!string(QStringLiteral("key"), k->qString()) || !value(val, depth + 1)) return false;
            }
            xml_.writeEndElement();
            return true;
        }
        if (const auto* array = dynamic_cast<const NSArray*>(v.get())) {
            xml_.writeStartElement(QStringLiteral("array"));
            for (const auto& item : array->items())
                if (!value(item, depth + 1)) return false;
            xml_.writeEndElement();
            return true;
        }
        problem = QStringLiteral("Property lists cannot hold objects of class %1.").arg(v->className());
        return false;
    }

    QXmlStreamWriter xml_;
};

}  // namespace

id NSPropertyListSerialization::propertyListWithData(const Ref<NSData>& data, NSPropertyListMutabilityOptions options,
                                                     NSPropertyListFormat* format, Ref<NSError>* error) {
    if (error) *error = nullptr;
    if (!data) {
        if (error) *error = plistError(kReadCorrupt, QStringLiteral("No data."));
        return nullptr;
    }
    if (data->bytes().startsWith("bplist")) {
        if (error) *error = plistError(kReadCorrupt, QStringLiteral("Binary property lists are not read here."));
        return nullptr;
    }
    Reader reader(data->bytes(), options);
    id result = reader.read();
    if (!result) {
        if (error) *error = plistError(kReadCorrupt, reader.problem);
        return nullptr;
    }
    if (format) *format = NSPropertyListXMLFormat_v1_0;
    return result;
}

Ref<NSData> NSPropertyListSerialization::dataWithPropertyList(const id& plist, NSPropertyListFormat format,
                                                              NSPropertyListWriteOptions, Ref<NSError>* error) {
    if (error) *error = nullptr;
    if (format != NSPropertyListXMLFormat_v1_0) {
        if (error) *error = plistError(kWriteInvalid, QStringLiteral("Only the XML format is written."));
        return nullptr;
    }
    QByteArray out;
    Writer writer(&out);
    if (!writer.write(plist)) {
        if (error) *error = plistError(kWriteInvalid, writer.problem);
        return nullptr;
    }
    return NSData::dataWithBytes(std::move(out));
}

bool NSPropertyListSerialization::propertyListIsValidForFormat(const id& plist, NSPropertyListFormat format) {
    return dataWithPropertyList(plist, format, 0, nullptr) != nullptr;
}
