// Reads any bytes as the answer of an HTTP server and checks:
// - the parser never takes more bytes than it was given, nor gives more body than it took;
// - fed in pieces it reaches the same end as fed whole (state, status, body, keep-alive and the
//   bytes taken), since a connection may cut an answer anywhere;
// - once the connection ends, the answer is complete, malformed or cut short, never still open.
// The input's length picks the piece size and whether the request was a HEAD, so that every
// input replays the same way and the seeds are plain answers.

#include "FuzzCheck.h"
#include "HttpResponseParser.h"

#include <algorithm>

namespace {

struct Outcome {
    HttpResponseParser::State state;
    int status;
    QByteArray body;
    bool keepAlive;
    qsizetype taken;
};

Outcome parse(QByteArrayView answer, bool head, qsizetype piece) {
    HttpResponseParser parser(head);
    QByteArray body;
    const HttpResponseParser::BodySink sink = [&body](QByteArrayView bytes) { body += bytes; };
    qsizetype taken = 0;
    for (qsizetype at = 0; at < answer.size(); at += piece) {
        const QByteArrayView bytes = answer.sliced(at, std::min(piece, answer.size() - at));
        const qsizetype used = parser.feed(bytes, sink);
        FUZZ_REQUIRE(used >= 0 && used <= bytes.size(), "the parser took more bytes than it was given");
        taken += used;
        if (used < bytes.size()) break;
    }
    FUZZ_REQUIRE(body.size() <= taken, "the parser gave more body than it took");
    const auto state = parser.finish();
    FUZZ_REQUIRE(state == HttpResponseParser::State::Complete || state == HttpResponseParser::State::Malformed ||
                     state == HttpResponseParser::State::CutShort,
                 "an answer is still open after the connection ended");
    return {state, parser.status(), body, parser.keepAlive(), taken};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView answer(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const bool head = size % 5 == 0;
    const Outcome whole = parse(answer, head, std::max<qsizetype>(answer.size(), 1));
    const Outcome pieces = parse(answer, head, 1 + static_cast<qsizetype>(size % 13));
    if (whole.state != pieces.state) FUZZ_FAIL("fed in pieces the answer ends otherwise");
    if (whole.state == HttpResponseParser::State::Malformed) return 0;
    if (whole.status != pieces.status || whole.body != pieces.body || whole.taken != pieces.taken ||
        (whole.state == HttpResponseParser::State::Complete && whole.keepAlive != pieces.keepAlive))
        FUZZ_FAIL("fed in pieces the answer reads otherwise");
    return 0;
}
