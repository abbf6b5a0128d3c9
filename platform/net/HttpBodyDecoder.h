#pragma once
// HttpBodyDecoder: takes a response body piece by piece as it arrives and keeps it decoded
// (Content-Encoding gzip, x-gzip or deflate, or none), never holding more than a limit.
//
// The limit applies to the decoded bytes and is checked while decoding, in small steps, so a
// body that expands a thousandfold (a "gzip bomb") stops at the limit instead of filling memory.
// Once a piece fails, the decoder stays failed.

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

class HttpBodyDecoder {
public:
    enum class Status {
        Ok,
        TooLarge,     // the decoded body passed the limit
        Undecodable,  // an encoding we do not know, or bytes that do not decode
    };

    // contentEncoding: the response's Content-Encoding header as sent (may be empty).
    HttpBodyDecoder(QByteArrayView contentEncoding, qint64 limit);
    ~HttpBodyDecoder();
    HttpBodyDecoder(const HttpBodyDecoder&) = delete;
    HttpBodyDecoder& operator=(const HttpBodyDecoder&) = delete;

    // The body's announced size on the wire, when known: a body that cannot fit fails at once,
    // and one that can is given its room in one piece.
    Status expectLength(qint64 length);
    Status append(QByteArrayView bytes);
    // The body has ended: a compressed stream cut short does not decode.
    Status finish();

    Status status() const { return status_; }
    QByteArray takeBody() { return std::move(body_); }

private:
    Status inflateInto(QByteArrayView bytes);
    Status fail(Status status);

    enum class Coding { Identity, Zlib, Unknown };
    Coding coding_ = Coding::Identity;
    qint64 limit_;
    Status status_ = Status::Ok;
    QByteArray body_;
    struct Inflater;
    std::unique_ptr<Inflater> inflater_;
    bool started_ = false;  // any compressed byte seen
    bool ended_ = false;    // the compressed stream (its last member) ended
};
