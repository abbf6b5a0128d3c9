// Reads any text as a hex colour and checks:
// - the result is never nil, and is either white or an opaque RGB colour whose components are
//   whole numbers from 0 to 255 divided by 255 in single precision;
// - text that is "#RRGGBB" or "RRGGBB" in ASCII hex digits after trimming gives exactly those
//   components, and other ASCII text of the wrong length gives white.

#include "FuzzCheck.h"
#include "FuzzText.h"
#include "MyColor.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

CGFloat component(unsigned value) { return static_cast<CGFloat>(static_cast<float>(value) / 255.0f); }

bool isByteComponent(CGFloat c) {
    const long k = std::lround(c * 255);
    if (k < 0 || k > 255) return false;
    const CGFloat expected = component(static_cast<unsigned>(k));
    return std::memcmp(&c, &expected, sizeof c) == 0;
}

bool isAsciiHexDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f');
}

// The three fields of text that is a well-formed colour after trimming; nullopt for any other
// text, and *ascii says whether the trimmed text was ASCII.
struct Fields {
    unsigned red, green, blue;
};
std::optional<Fields> wellFormed(const QString& input, bool* ascii) {
    const QString text = trimmedOfWhiteSpace(input);
    *ascii = true;
    for (QChar c : text) *ascii = *ascii && c.unicode() < 0x80;
    if (!*ascii) return std::nullopt;
    const QString digits = text.startsWith(u'#') && text.size() > 5 ? text.sliced(1) : text;
    if (digits.size() != 6) return std::nullopt;
    for (QChar c : digits)
        if (!isAsciiHexDigit(c)) return std::nullopt;
    const auto field = [&](int at) {
        return static_cast<unsigned>(std::strtoul(qPrintable(digits.mid(at, 2)), nullptr, 16));
    };
    return Fields{field(0), field(2), field(4)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Ref<UIColor> white = UIColor::whiteColor();
    static const bool nilIsWhite = [] {
        const auto color = MyColor::colorWithHexString(nullptr);
        return color && color->isEqual(*white);
    }();
    FUZZ_REQUIRE(nilIsWhite, "nil text does not give white");

    const QString text = fuzzText(data, size);
    const auto color = MyColor::colorWithHexString(NSStr(text));
    FUZZ_REQUIRE(color != nullptr, "a colour from text is nil");

    const bool isWhite = color->isEqual(*white);
    CGFloat red = -1, green = -1, blue = -1, alpha = -1;
    color->getRed(&red, &green, &blue, &alpha);
    if (!isWhite)
        FUZZ_REQUIRE(alpha == 1 && isByteComponent(red) && isByteComponent(green) && isByteComponent(blue),
                     "a colour from text is not opaque with components of n / 255");

    bool ascii = false;
    const auto fields = wellFormed(text, &ascii);
    if (fields) {
        const Ref<UIColor> expected =
            UIColor::colorWithRed(component(fields->red), component(fields->green), component(fields->blue), 1);
        if (!color->isEqual(*expected))
            FUZZ_FAIL("\"%s\" gave %s, expected %s", qPrintable(text), qPrintable(color->description()),
                      qPrintable(expected->description()));
    } else if (ascii) {
        // ASCII text that is no colour: white when its length is wrong; with the right length but
        // other characters the scanner reads what hex digits it finds, which any colour may be.
        QString digits = trimmedOfWhiteSpace(text);
        if (digits.size() > 5 && digits.startsWith(u'#')) digits = digits.sliced(1);
        if (digits.size() != 6) FUZZ_REQUIRE(isWhite, "ASCII text of the wrong length does not give white");
    }
    return 0;
}
