#pragma once
// Internal to the foundation library: UTF-8 JSON text to our object tree, for NSJSONSerialization.
//
// Our own reader rather than a packaged one: the packaged RapidJSON refuses valid numbers such as
// 0e400 and, in its full-precision path, reads others as garbage; here every number goes through
// std::from_chars (correctly rounded), integers stay exact where they fit 64 bits, and the tree is
// built straight from the text. Nesting is kept on the heap, so no input can exhaust the stack.
#ifndef QUORVEL_FOUNDATION_INTERNAL
#error "This header is internal to the foundation library; other layers use its public headers."
#endif

#include "NSJSONSerialization.h"

#include <cstdint>
#include <string>
#include <vector>

class JSONReader {
public:
    explicit JSONReader(NSJSONReadingOptions options);

    // The value of the JSON text [begin, end); nil, with *problem saying why, when it is none.
    // Any top-level value is given; the caller decides whether fragments are allowed.
    id read(const char* begin, const char* end, QString* problem);

private:
    struct Frame {
        std::size_t start;  // index in values_ of the container's first key or element
        bool object;
    };

    // Short strings repeat (the keys of every item of a list, tags), and strings are immutable,
    // so equal ones share one object; a direct-mapped table keeps the memory bounded.
    struct InternSlot {
        Ref<NSString> string;
        std::uint32_t length = 0;
        char bytes[24];
    };

    bool parse();
    bool openContainer(bool object);
    void closeObject();
    void closeArray();
    bool key();
    bool string(bool isKey);
    bool number();
    bool literal(const char* word, std::size_t length, id value);
    Ref<NSString> makeString(const char* bytes, std::size_t length, bool ascii, bool intern);
    bool fail(const QString& why);

    char peek() const { return p_ < end_ ? *p_ : '\0'; }
    void skipSpace() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }
    qint64 offset() const { return static_cast<qint64>(p_ - begin_); }

    const bool mutableContainers_;
    const bool mutableLeaves_;
    const char* begin_ = nullptr;
    const char* p_ = nullptr;
    const char* end_ = nullptr;
    QString problem_;
    std::vector<id> values_;
    std::vector<Frame> frames_;
    std::string unescaped_;
    std::vector<InternSlot> interned_;
};
