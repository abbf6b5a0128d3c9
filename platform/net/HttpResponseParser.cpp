/*
 * Parses an HTTP/1.x response incrementally. feed takes bytes as they arrive, keeps unfinished
 * head lines across calls, and walks a step machine from the status line through the fields to one
 * of three body framings: by length, chunked, or until close. Interim 1xx heads are skipped. The
 * first failure records a problem text, marks the state Malformed and stops all parsing. finish,
 * called when the connection ends, decides whether the answer is complete or was cut short.
 */
#include "HttpResponseParser.h"

#include <limits>

namespace {

// Case-insensitive; names of different lengths never match.
bool sameName(QByteArrayView a, QByteArrayView b) { return qstrnicmp(a.data(), a.size(), b.data(), b.size()) == 0; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The characters of a field name (a token).
bool isTokenChar(char c) {
    if (isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    // The literal's terminating NUL is part of the loop's range, so it is skipped explicitly.
    for (const char t : "!#$%&'*+-.^_`|~")
        if (t != '\0' && c == t) return true;
    return false;
}

QByteArrayView trimmedSpace(QByteArrayView text) {
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t')) text = text.sliced(1);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t')) text.chop(1);
    return text;
}

// Calls each(element) for every non-empty element of a comma-separated field value; stops and
// answers false when each does.
template <class Each>
bool forEachElement(QByteArrayView list, Each each) {
    // Elements are split at every comma and trimmed, so " close , ,keep-alive" yields "close" and
    // "keep-alive"; the empty middle element is skipped.
    while (!list.isEmpty()) {
        const qsizetype comma = list.indexOf(',');
        const QByteArrayView element = trimmedSpace(comma < 0 ? list : list.first(comma));
        list = comma < 0 ? QByteArrayView() : list.sliced(comma + 1);
        if (!element.isEmpty() && !each(element)) return false;
    }
    return true;
}

}  // namespace

// Repeated fields are joined with ", " in the order they arrived; an absent field and an empty one
// both give an empty value.
QByteArray HttpResponseParser::header(QByteArrayView name) const {
    QByteArray value;
    bool found = false;
    for (const auto& [fieldName, fieldValue] : fields_) {
        if (!sameName(fieldName, name)) continue;
        if (found) value += ", ";
        value += fieldValue;
        found = true;
    }
    return value;
}

// Returns false so that callers can return its result; setting the step to Done makes feed stop
// consuming.
bool HttpResponseParser::fail(const char* problem) {
    problem_ = problem;
    state_ = State::Malformed;
    step_ = Step::Done;
    return false;
}

void HttpResponseParser::complete() {
    state_ = State::Complete;
    step_ = Step::Done;
}

// Without a line end, the bytes are kept in partial_ and all input counts as consumed; the length
// limit is checked on what is kept too, so a line that never ends cannot grow without bound.
bool HttpResponseParser::takeLine(QByteArrayView& bytes, QByteArrayView& line) {
    const qsizetype end = bytes.indexOf('\n');
    if (end < 0) {
        if (partial_.size() + bytes.size() > kMaxLineLength) return fail("a line of the head is too long");
        partial_.append(bytes);
        bytes = {};
        return false;
    }
    QByteArrayView whole = bytes.first(end);
    bytes = bytes.sliced(end + 1);
    if (!partial_.isEmpty()) {
        partial_.append(whole);
        whole = partial_;
    }
    if (whole.size() > kMaxLineLength) return fail("a line of the head is too long");
    // A lone LF ends a line just as CRLF does; a CR anywhere else is refused.
    if (whole.endsWith('\r')) whole.chop(1);
    if (whole.contains('\r') || whole.contains('\0')) return fail("a line of the head holds a CR or a NUL");
    line = whole;
    return true;
}

// Take "HTTP/1.1 200 OK": line[7] is '1', the digits at positions 9 to 11 give 200, line[12] is
// the space, and the reason is "OK". "HTTP/1.1 204", exactly 12 bytes with no reason, passes too.
bool HttpResponseParser::statusLine(QByteArrayView line) {
    // HTTP/1.x SP 3DIGIT [SP reason-phrase]
    if (line.size() < 12 || !line.startsWith("HTTP/1.") || !isDigit(line[7]) || line[8] != ' ' ||
        (line.size() > 12 && line[12] != ' '))
        return fail("not an HTTP/1.x status line");
    int status = 0;
    for (qsizetype i = 9; i < 12; ++i) {
        if (!isDigit(line[i])) return fail("the status is not three digits");
        status = status * 10 + (line[i] - '0');
    }
    if (status < 100) return fail("the status is not three digits");
    status_ = status;
    minorVersion_ = line[7] - '0';
    reason_ = line.size() > 13 ? line.sliced(13).toByteArray() : QByteArray();
    fields_.clear();
    step_ = Step::Field;
    return true;
}

bool HttpResponseParser::field(QByteArrayView line) {
    // The count covers head and trailer together, since it is reset only after an interim head.
    if (++fieldCount_ > kMaxFieldCount) return fail("too many header fields");
    if (line.front() == ' ' || line.front() == '\t') return fail("a folded header line");
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) return fail("a header line without a name and a colon");
    const QByteArrayView name = line.first(colon);
    for (const char c : name)
        if (!isTokenChar(c)) return fail("a header name with a character no name may hold");
    // In the trailer a field is checked but not kept, so header() sees only the head's fields.
    if (step_ == Step::Field)
        fields_.emplace_back(name.toByteArray(), trimmedSpace(line.sliced(colon + 1)).toByteArray());
    return true;
}

bool HttpResponseParser::headEnded() {
    if (status_ < 200) {
        // Interim answers (100 Continue, 103 Early Hints) come before the real one; a protocol
        // switch was never asked for, and what follows it is no longer HTTP.
        if (status_ == 101) return fail("a protocol switch that was never asked for");
        step_ = Step::StatusLine;
        fieldCount_ = 0;
        headSize_ = 0;
        fields_.clear();
        return true;
    }
    state_ = State::Body;

    bool close = false;
    bool keepAliveAsked = false;
    forEachElement(header("Connection"), [&](QByteArrayView token) {
        close = close || sameName(token, "close");
        keepAliveAsked = keepAliveAsked || sameName(token, "keep-alive");
        return true;
    });
    // HTTP/1.0 stays open only when keep-alive is asked for, and HTTP/1.1 unless close is listed;
    // close wins over both.
    keepAlive_ = !close && (minorVersion_ >= 1 || keepAliveAsked);

    // These answers never have a body, whatever their length fields say.
    if (headRequest_ || status_ == 204 || status_ == 304) {
        complete();
        return true;
    }

    // Every Content-Length field, and every element of each, must give the same number.
    qint64 length = -1;
    bool lengthAgrees = true;
    for (const auto& [name, value] : fields_) {
        if (!sameName(name, "Content-Length")) continue;
        // "5, 5" gives 5, while "5, 6", "5x" or an empty value, which lists no element, leaves the
        // length disagreeing.
        const bool listed = forEachElement(value, [&](QByteArrayView digits) {
            // 18 digits cannot overflow a 64-bit length.
            if (digits.size() > 18) return false;
            qint64 n = 0;
            for (const char c : digits) {
                if (!isDigit(c)) return false;
                n = n * 10 + (c - '0');
            }
            if (length >= 0 && n != length) return false;
            length = n;
            return true;
        });
        if (!listed || trimmedSpace(value).isEmpty()) lengthAgrees = false;
    }

    const QByteArray transferCoding = header("Transfer-Encoding");
    if (!transferCoding.isEmpty()) {
        // Only chunked, once: any other transfer coding would have to be undone before the body's
        // own encoding, and no server of ours sends one.
        int codings = 0;
        bool chunked = true;
        forEachElement(transferCoding, [&](QByteArrayView coding) {
            ++codings;
            chunked = chunked && sameName(coding, "chunked");
            return true;
        });
        if (!chunked || codings != 1) return fail("a transfer coding other than chunked");
        // A length beside chunked coding is a sign of a confused server or a smuggled message:
        // the coding frames this body, and the connection is not used again.
        if (length >= 0 || !lengthAgrees) keepAlive_ = false;
        framing_ = Framing::Chunked;
        step_ = Step::ChunkSize;
        return true;
    }
    if (!lengthAgrees) return fail("a Content-Length that is no number, too large, or given differently twice");
    if (length >= 0) {
        framing_ = Framing::Length;
        contentLength_ = length;
        remaining_ = length;
        step_ = Step::LengthBody;
        // A zero length ends the answer right where the head ends, with no body bytes awaited.
        if (length == 0) complete();
        return true;
    }
    // With neither framing, the body runs until the server closes, so the connection cannot be
    // reused.
    framing_ = Framing::Close;
    keepAlive_ = false;
    step_ = Step::CloseBody;
    return true;
}

// Reads hex digits up to the first other character, so "1a;name=v" gives 26 and the extension is
// ignored. The check before each digit keeps size times 16 plus 15 within qint64.
bool HttpResponseParser::chunkSize(QByteArrayView line) {
    qint64 size = 0;
    qsizetype i = 0;
    for (; i < line.size() && hexValue(line[i]) >= 0; ++i) {
        if (size > (std::numeric_limits<qint64>::max() >> 4)) return fail("a chunk size that overflows");
        size = size * 16 + hexValue(line[i]);
    }
    if (i == 0) return fail("a chunk without its size");
    const QByteArrayView rest = trimmedSpace(line.sliced(i));
    if (!rest.isEmpty() && rest.front() != ';') return fail("a chunk size followed by something other than extensions");
    // A zero-size chunk is the last one; trailer fields and an empty line follow it.
    if (size == 0) {
        step_ = Step::Trailer;
    } else {
        remaining_ = size;
        step_ = Step::ChunkData;
    }
    return true;
}

// Returns how many bytes it consumed: once the answer is complete or malformed it stops, and
// whatever follows is left for the caller. Body bytes reach the sink as views into the given
// bytes, not as copies.
qsizetype HttpResponseParser::feed(QByteArrayView bytes, const BodySink& sink) {
    const qsizetype total = bytes.size();
    if (step_ == Step::Done) return 0;
    received_ += total;
    while (!bytes.isEmpty() && step_ != Step::Done) {
        switch (step_) {
            case Step::StatusLine:
            case Step::Field:
            case Step::ChunkSize:
            case Step::Trailer: {
                // Garbage in place of a status line is known at its first byte.
                if (step_ == Step::StatusLine && partial_.isEmpty() && bytes.front() != 'H' && bytes.front() != '\r' &&
                    bytes.front() != '\n') {
                    fail("not an HTTP response");
                    break;
                }
                QByteArrayView line;
                if (!takeLine(bytes, line)) break;
                if (step_ != Step::ChunkSize) {
                    // Head and trailer lines count two bytes for their line end, even when it was
                    // a lone LF; chunk-size lines are not counted.
                    headSize_ += line.size() + 2;
                    if (headSize_ > kMaxHeadSize) fail("the head is too large");
                }
                if (step_ == Step::Done) {
                } else if (step_ == Step::StatusLine) {
                    // Stray line ends before a status line (after an earlier body) are skipped.
                    if (!line.isEmpty()) statusLine(line);
                } else if (step_ == Step::ChunkSize) {
                    chunkSize(line);
                } else if (line.isEmpty()) {
                    // An empty line ends the head; in the trailer it ends the whole answer.
                    if (step_ == Step::Field) {
                        headEnded();
                    } else {
                        complete();
                    }
                } else {
                    field(line);
                }
                partial_.clear();
                break;
            }
            case Step::ChunkEnd:
                // The CRLF (or LF) that ends a chunk's data, and nothing else.
                if (bytes.front() == '\r' && !sawCR_) {
                    sawCR_ = true;
                } else if (bytes.front() == '\n') {
                    sawCR_ = false;
                    step_ = Step::ChunkSize;
                } else {
                    // A second CR, or any other byte here, means the data ran on past the chunk's
                    // size.
                    fail("a chunk that does not end where its size says");
                }
                bytes = bytes.sliced(1);
                break;
            case Step::LengthBody:
            case Step::ChunkData: {
                // Never more than the chunk or body still needs, so the bytes after it are parsed
                // as whatever comes next.
                const qsizetype n = qsizetype(std::min<qint64>(remaining_, bytes.size()));
                sink(bytes.first(n));
                bytes = bytes.sliced(n);
                remaining_ -= n;
                if (remaining_ == 0) {
                    if (step_ == Step::LengthBody) {
                        complete();
                    } else {
                        step_ = Step::ChunkEnd;
                    }
                }
                break;
            }
            case Step::CloseBody:
                sink(bytes);
                bytes = {};
                break;
            case Step::Done:
                break;
        }
    }
    return total - bytes.size();
}

// Only a body framed by the connection's end counts as complete here; any other unfinished step
// means the answer was cut short, and an earlier failure stays Malformed.
HttpResponseParser::State HttpResponseParser::finish() {
    if (step_ == Step::CloseBody) complete();
    if (step_ != Step::Done) {
        state_ = State::CutShort;
        step_ = Step::Done;
    }
    return state_;
}
