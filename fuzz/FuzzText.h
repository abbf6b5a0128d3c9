#pragma once
// Fuzz input as text, and the white space that the trimming helpers remove, defined here on
// their own so that the targets check the helpers against something other than themselves.

#include <QChar>
#include <QString>

#include <cstddef>
#include <cstdint>

// UTF-8 (invalid sequences become U+FFFD) unless the first byte is 0xFF; then the bytes after it
// are raw UTF-16 code units, so that unpaired surrogates and U+0000 reach the code as well.
// 0xFF never stands in UTF-8, so plain-text seeds read as themselves.
inline QString fuzzText(const std::uint8_t* data, std::size_t size) {
    if (size > 0 && data[0] == 0xFF) {
        QString text;
        for (std::size_t i = 1; i + 1 < size; i += 2)
            text.append(QChar(static_cast<char16_t>(data[i] | data[i + 1] << 8)));
        return text;
    }
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// The platform's white-space-and-newline set: tab, U+000A to U+000D, U+0085 and the Unicode
// space, line and paragraph separators.
inline bool isWhiteSpaceOrNewline(char16_t c) {
    if (c == u'\t' || (c >= 0x0A && c <= 0x0D) || c == 0x85) return true;
    const QChar::Category category = QChar(c).category();
    return category == QChar::Separator_Space || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

// The text without those characters at either end.
inline QString trimmedOfWhiteSpace(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isWhiteSpaceOrNewline(text[first].unicode())) ++first;
    while (last > first && isWhiteSpaceOrNewline(text[last - 1].unicode())) --last;
    return text.sliced(first, last - first);
}
