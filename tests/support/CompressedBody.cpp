#include "CompressedBody.h"

#include <zlib.h>

#include <algorithm>

namespace CompressedBody {

QByteArray repeated(const QByteArray& unit, qint64 size, Format format) {
    if (unit.isEmpty()) return {};
    z_stream z{};
    const int window = format == Format::Gzip ? MAX_WBITS + 16 : MAX_WBITS;
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, window, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // Whole units, so that every step of input continues the pattern where the last one ended.
    QByteArray block = unit.repeated(std::max<qsizetype>(1, (1 << 20) / unit.size()));
    QByteArray out;
    char buffer[1 << 16];
    for (qint64 left = size;;) {
        const qint64 n = std::min<qint64>(left, block.size());
        left -= n;
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = reinterpret_cast<Bytef*>(block.data());
        z.avail_in = static_cast<uInt>(n);
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            out.append(buffer, static_cast<qsizetype>(sizeof buffer - z.avail_out));
        } while (z.avail_out == 0);
        if (flush == Z_FINISH) break;
    }
    deflateEnd(&z);
    return out;
}

QByteArray of(const QByteArray& text, Format format) {
    if (text.isEmpty()) return repeated(QByteArray(1, ' '), 0, format);
    return repeated(text, text.size(), format);
}

}  // namespace CompressedBody
