#include "HttpBodyDecoder.h"

#include <QList>

#include <zlib.h>

struct HttpBodyDecoder::Inflater {
    z_stream stream{};
    bool ready = false;
    ~Inflater() {
        if (ready) inflateEnd(&stream);
    }
};

namespace {

// Decoded bytes are taken in steps of this size, so the limit is never passed by more than one.
constexpr qsizetype kInflateStep = 64 * 1024;

// zlib's "detect gzip or zlib header" window: serves gzip, x-gzip and deflate (which HTTP
// defines as the zlib format) alike.
constexpr int kGzipOrZlibWindow = MAX_WBITS + 32;

}  // namespace

HttpBodyDecoder::HttpBodyDecoder(QByteArrayView contentEncoding, qint64 limit) : limit_(limit) {
    int compressions = 0;
    bool unknown = false;
    for (const QByteArray& listed : contentEncoding.toByteArray().split(',')) {
        const QByteArray coding = listed.trimmed().toLower();
        if (coding.isEmpty() || coding == "identity") continue;
        if (coding == "gzip" || coding == "x-gzip" || coding == "deflate") {
            ++compressions;
        } else {
            unknown = true;
        }
    }
    // We ask for gzip and deflate, once; anything else cannot be read as what the server meant.
    if (unknown || compressions > 1) {
        coding_ = Coding::Unknown;
        status_ = Status::Undecodable;
        return;
    }
    if (compressions == 0) return;
    coding_ = Coding::Zlib;
    inflater_ = std::make_unique<Inflater>();
    if (inflateInit2(&inflater_->stream, kGzipOrZlibWindow) != Z_OK) {
        fail(Status::Undecodable);
        return;
    }
    inflater_->ready = true;
}

HttpBodyDecoder::~HttpBodyDecoder() = default;

HttpBodyDecoder::Status HttpBodyDecoder::fail(Status status) {
    status_ = status;
    body_ = QByteArray();
    inflater_.reset();
    return status_;
}

HttpBodyDecoder::Status HttpBodyDecoder::expectLength(qint64 length) {
    if (status_ != Status::Ok || coding_ != Coding::Identity || length < 0) return status_;
    if (length > limit_) return fail(Status::TooLarge);
    // One allocation of the right size instead of a chain of growing copies.
    body_.reserve(static_cast<qsizetype>(length));
    return status_;
}

HttpBodyDecoder::Status HttpBodyDecoder::append(QByteArrayView bytes) {
    if (status_ != Status::Ok || bytes.isEmpty()) return status_;
    if (coding_ == Coding::Zlib) return inflateInto(bytes);
    if (bytes.size() > limit_ - body_.size()) return fail(Status::TooLarge);
    body_.append(bytes);
    return status_;
}

HttpBodyDecoder::Status HttpBodyDecoder::inflateInto(QByteArrayView bytes) {
    z_stream& z = inflater_->stream;
    started_ = true;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    char step[kInflateStep];
    for (bool more = true; more;) {
        if (ended_ && z.avail_in > 0) {
            // More after the end of a gzip member: the next member of the same body.
            if (inflateReset(&z) != Z_OK) return fail(Status::Undecodable);
            ended_ = false;
        }
        z.next_out = reinterpret_cast<Bytef*>(step);
        z.avail_out = sizeof step;
        const int result = inflate(&z, Z_NO_FLUSH);
        const qsizetype produced = static_cast<qsizetype>(sizeof step - z.avail_out);
        if (produced > limit_ - body_.size()) return fail(Status::TooLarge);
        body_.append(step, produced);
        if (result == Z_STREAM_END) {
            ended_ = true;
        } else if (result != Z_OK && !(result == Z_BUF_ERROR && z.avail_in == 0)) {
            return fail(Status::Undecodable);
        }
        // A full step may leave decoded bytes inside zlib even when the input is used up.
        more = z.avail_in > 0 || (!ended_ && z.avail_out == 0);
    }
    return status_;
}

HttpBodyDecoder::Status HttpBodyDecoder::finish() {
    if (status_ != Status::Ok) return status_;
    // A compressed body that stops before its stream's end is cut short, not complete.
    if (coding_ == Coding::Zlib && started_ && !ended_) return fail(Status::Undecodable);
    inflater_.reset();
    return status_;
}
