#pragma once
// HttpResponseParser: reads one HTTP/1.x response from the bytes of a connection as they arrive,
// piece by piece: the status line, the header fields, then the body, framed by Content-Length,
// the chunked transfer coding or the end of the connection. Interim answers (1xx) are skipped.
//
// The bytes come from a server we do not control, so every part has a limit, and whatever breaks
// the message's framing (an over-long line, too many fields, a length that overflows or that two
// fields give differently, a chunk without its line end, a transfer coding we cannot undo) ends
// the parse as malformed instead of guessing where the body ends. Line ends may be CRLF or a bare
// LF, as every client accepts; a CR anywhere else in the head is malformed.

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <utility>
#include <vector>

class HttpResponseParser {
public:
    enum class State {
        Head,      // before or inside the status line and header fields
        Body,      // the head is complete; the body goes on
        Complete,  // the whole response has been read
        Malformed,
        CutShort,  // the connection ended before the response did
    };

    // Longest line of the head (status, field, chunk size or trailer field), and of the whole
    // head with all its fields.
    static constexpr qsizetype kMaxLineLength = 64 * 1024;
    static constexpr qsizetype kMaxHeadSize = 256 * 1024;
    static constexpr int kMaxFieldCount = 256;

    // headRequest: the response answers a HEAD request and so has no body, whatever it announces.
    explicit HttpResponseParser(bool headRequest = false) : headRequest_(headRequest) {}

    // Called with each piece of the body as sent, still in its content coding.
    using BodySink = std::function<void(QByteArrayView)>;
    // Takes bytes of the connection; returns how many belong to this response: all of them unless
    // it completes (or fails) among them.
    qsizetype feed(QByteArrayView bytes, const BodySink& sink);
    // The connection has ended: completes a body that runs to the end of the connection; any
    // other response not yet complete is cut short.
    State finish();

    State state() const { return state_; }
    // What made the response malformed, for logs and tests.
    const char* problem() const { return problem_; }
    // No byte of a response has arrived (an empty answer: the connection just ended).
    bool receivedNothing() const { return received_ == 0; }

    int status() const { return status_; }
    const QByteArray& reason() const { return reason_; }
    // The value of a field (case-insensitive name); fields that repeat are joined with ", ".
    QByteArray header(QByteArrayView name) const;
    // The body's length as announced by Content-Length; -1 when the framing is another.
    qint64 contentLength() const { return framing_ == Framing::Length ? contentLength_ : -1; }
    // The connection may carry another request after this response.
    bool keepAlive() const { return keepAlive_; }

private:
    enum class Step { StatusLine, Field, ChunkSize, ChunkData, ChunkEnd, Trailer, LengthBody, CloseBody, Done };
    enum class Framing { None, Length, Chunked, Close };

    // The next whole line of the input, without its line end; false when the input ends before it.
    bool takeLine(QByteArrayView& bytes, QByteArrayView& line);
    bool statusLine(QByteArrayView line);
    bool field(QByteArrayView line);
    bool headEnded();
    bool chunkSize(QByteArrayView line);
    bool fail(const char* problem);
    void complete();

    bool headRequest_;
    State state_ = State::Head;
    Step step_ = Step::StatusLine;
    Framing framing_ = Framing::None;
    const char* problem_ = "";
    qint64 received_ = 0;
    QByteArray partial_;  // a line that has not ended yet
    qsizetype headSize_ = 0;
    int fieldCount_ = 0;

    int status_ = 0;
    int minorVersion_ = 1;
    QByteArray reason_;
    std::vector<std::pair<QByteArray, QByteArray>> fields_;
    qint64 contentLength_ = -1;
    qint64 remaining_ = 0;  // of the length body or of the current chunk
    bool sawCR_ = false;    // of the line end after a chunk
    bool keepAlive_ = false;
};
