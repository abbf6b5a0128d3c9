#pragma once
// Compressed response bodies for tests and benchmarks, made with zlib as servers make them.

#include <QByteArray>

namespace CompressedBody {

enum class Format {
    Gzip,     // Content-Encoding: gzip
    Deflate,  // Content-Encoding: deflate, which HTTP defines as zlib's format
};

// `size` bytes made of `unit` repeated, compressed. Repeated bytes shrink about a thousandfold,
// so a gigabyte of them (a "gzip bomb") is about a megabyte on the wire.
QByteArray repeated(const QByteArray& unit, qint64 size, Format format = Format::Gzip);

// The text itself, compressed.
QByteArray of(const QByteArray& text, Format format = Format::Gzip);

}  // namespace CompressedBody
