// The response parser against answers as a server sends them, well-formed and not: each fed
// whole, and again one byte at a time, since a connection may cut an answer anywhere.

#include "HttpResponseParser.h"

#include <QTest>

using State = HttpResponseParser::State;
// Registering State as a metatype lets it serve as a QTest data column, so addColumn<State> and
// QFETCH(State, ...) can carry it.
Q_DECLARE_METATYPE(HttpResponseParser::State)

namespace {

// A snapshot of one run. consumed adds up what each feed call took; answers() compares it with the
// answer's size only on rows that end Complete.
struct Result {
    State state;
    int status;
    QByteArray body;
    bool keepAlive;
    qsizetype consumed;
};

// Feeds the answer in pieces of `step` bytes (0: whole), then ends the connection when the
// answer is not complete by then.
Result parse(const QByteArray& answer, bool head, qsizetype step, bool endConnection) {
    // The head flag tells the parser that the request was a HEAD, which matters for the "HEAD has
    // no body" row.
    HttpResponseParser parser(head);
    QByteArray body;
    // Each piece the parser hands out is appended, so a run fed byte by byte yields the same body
    // as a run fed whole.
    const HttpResponseParser::BodySink sink = [&body](QByteArrayView bytes) { body += bytes; };
    qsizetype consumed = 0;
    // A step of 0 means the whole answer in one piece. The max with 1 keeps the piece size
    // positive even for an empty answer, where the loop does not run at all.
    const qsizetype piece = step > 0 ? step : std::max<qsizetype>(answer.size(), 1);
    for (qsizetype at = 0; at < answer.size(); at += piece) {
        // The last piece is trimmed to what remains. For example, 20 bytes with a step of 7 go in
        // as 7, 7 and 6: at 14, min(7, 6) gives 6.
        const QByteArrayView bytes = QByteArrayView(answer).sliced(at, std::min(piece, answer.size() - at));
        const qsizetype used = parser.feed(bytes, sink);
        consumed += used;
        // Stops once the parser leaves bytes untaken or reaches a final state. The rest is never
        // fed again, so consumed counts only what the parser accepted.
        if (used < bytes.size() || parser.state() == State::Complete || parser.state() == State::Malformed) break;
    }
    // finish() stands for the server closing. It runs after the loop, so a close-delimited body
    // can end Complete and a short answer can end CutShort.
    if (endConnection) parser.finish();
    // The state is read after finish(), so rows with endConnection see the state that the close
    // produced.
    return {parser.state(), parser.status(), body, parser.keepAlive(), consumed};
}

}  // namespace

class HttpResponseParserTest : public QObject {
    Q_OBJECT

private slots:
    // Every row runs three ways in answers(). On Malformed rows the status, body and keepAlive
    // columns are never checked.
    void answers_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("head");           // the request was a HEAD
        QTest::addColumn<bool>("endConnection");  // the server closes after these bytes
        QTest::addColumn<State>("state");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("keepAlive");

        const QByteArray ok = "HTTP/1.1 200 OK\r\n";
        // This is one byte past the limit, so any line carrying it is over-long.
        const QByteArray longLine(HttpResponseParser::kMaxLineLength + 1, 'a');
        QByteArray manyFields = ok;
        // i runs from 0 through kMaxFieldCount inclusive, which adds kMaxFieldCount + 1 fields:
        // one more than the limit, before Content-Length.
        for (int i = 0; i <= HttpResponseParser::kMaxFieldCount; ++i) manyFields += "X-F: 1\r\n";
        manyFields += "Content-Length: 0\r\n\r\n";
        QByteArray bigHead = ok;
        // Each field line is 5 + 3000 + 2 = 3007 bytes. A hundred of them with the status line and
        // the blank line make 300,719 bytes of head.
        for (int i = 0; i < 100; ++i) bigHead += "X-F: " + QByteArray(3000, 'v') + "\r\n";
        bigHead += "\r\n";

        // Framing that works.
        QTest::newRow("length") << ok + "Content-Length: 5\r\n\r\nhello" << false << false << State::Complete << 200
                                << QByteArray("hello") << true;
        // The extension ";name=v" is skipped and the trailer after the zero chunk is read and
        // dropped. The body is the 5-byte and 6-byte chunks joined: 11 bytes.
        QTest::newRow("chunked, extensions and trailers")
            << ok + "Transfer-Encoding: chunked\r\n\r\n5;name=v\r\nhello\r\n6\r\n world\r\n0\r\nX-T: 1\r\n\r\n"
            << false << false << State::Complete << 200 << QByteArray("hello world") << true;
        // Hex A is 10, which matches the ten digits. The field name is all lower case and the
        // coding is capitalised, and both must still be recognised.
        QTest::newRow("chunked, upper-case hex and capitals")
            << ok + "transfer-encoding: Chunked\r\n\r\nA\r\n0123456789\r\n0\r\n\r\n"
            << false << false << State::Complete << 200 << QByteArray("0123456789") << true;
        // With no length and no chunking, the body runs until the close. keepAlive is false
        // because the connection has ended.
        QTest::newRow("to the end of the connection")
            << ok + "Content-Type: text/plain\r\n\r\nall of it" << false << true << State::Complete << 200
            << QByteArray("all of it") << false;
        // Lines ended by LF alone are still accepted as line ends.
        QTest::newRow("bare line feeds") << QByteArray("HTTP/1.1 200 OK\nContent-Length: 2\n\nhi") << false << false
                                         << State::Complete << 200 << QByteArray("hi") << true;
        QTest::newRow("no reason phrase")
            << QByteArray("HTTP/1.1 204\r\n\r\n") << false << false << State::Complete << 204 << QByteArray() << true;
        // The 100 and 103 heads, fields and all, are passed over. Status and body come from the
        // final 200.
        QTest::newRow("interim answers skipped")
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n") + ok +
                   "Content-Length: 2\r\n\r\nok"
            << false << false << State::Complete << 200 << QByteArray("ok") << true;
        // The length describes a body that a HEAD answer never carries, so the answer is Complete
        // at the end of the head.
        QTest::newRow("HEAD has no body") << ok + "Content-Length: 100\r\n\r\n"
                                          << true << false << State::Complete << 200 << QByteArray() << true;
        // A 204 carries no body even when it declares a length of 9.
        QTest::newRow("204 has no body") << QByteArray("HTTP/1.1 204 No Content\r\nContent-Length: 9\r\n\r\n") << false
                                         << false << State::Complete << 204 << QByteArray() << true;
        QTest::newRow("304 has no body") << QByteArray("HTTP/1.1 304 Not Modified\r\n\r\n") << false << false
                                         << State::Complete << 304 << QByteArray() << true;
        // A list of equal values and a repeated equal field both count as one length.
        QTest::newRow("equal lengths twice") << ok + "Content-Length: 2\r\nContent-Length: 2, 2\r\n\r\nab" << false
                                             << false << State::Complete << 200 << QByteArray("ab") << true;
        QTest::newRow("close asked for") << ok + "Connection: close\r\nContent-Length: 0\r\n\r\n"
                                         << false << false << State::Complete << 200 << QByteArray() << false;
        QTest::newRow("HTTP/1.0 closes") << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n") << false << false
                                         << State::Complete << 200 << QByteArray() << false;
        QTest::newRow("HTTP/1.0 kept alive")
            << QByteArray("HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 0\r\n\r\n") << false << false
            << State::Complete << 200 << QByteArray() << true;
        // With both framings present, chunking wins (2 bytes are read, not 99), and the connection
        // is not to be reused.
        QTest::newRow("chunked beats a length, and closes")
            << ok + "Content-Length: 99\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n"
            << false << false << State::Complete << 200 << QByteArray("ab") << false;
        // A failure status still frames its body normally. The parser does not judge the status.
        QTest::newRow("failure status with body")
            << QByteArray("HTTP/1.1 500 Oops\r\nContent-Length: 1\r\n\r\nx") << false << false << State::Complete << 500
            << QByteArray("x") << true;

        // Answers cut short by the end of the connection.
        QTest::newRow("length body cut") << ok + "Content-Length: 10\r\n\r\nhello" << false << true << State::CutShort
                                         << 200 << QByteArray("hello") << true;
        // The chunk arrived but the zero-size chunk never did. What arrived is kept as the body.
        QTest::newRow("chunked body cut") << ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n"
                                          << false << true << State::CutShort << 200 << QByteArray("hello") << true;
        // The status line was already read, so status is 200, while keepAlive stays false.
        QTest::newRow("head cut") << ok + "Content-Le" << false << true << State::CutShort << 200 << QByteArray()
                                  << false;
        // With no bytes at all, no status was ever read, so status is 0.
        QTest::newRow("nothing at all") << QByteArray() << false << true << State::CutShort << 0 << QByteArray()
                                        << false;

        // Malformed answers.
        QTest::newRow("not HTTP") << QByteArray("<html>hello</html>\r\n") << false << false << State::Malformed << 0
                                  << QByteArray() << false;
        // Only HTTP/1.x status lines are accepted.
        QTest::newRow("HTTP/2 status line")
            << QByteArray("HTTP/2 200\r\n\r\n") << false << false << State::Malformed << 0 << QByteArray() << false;
        // The status must be exactly three digits.
        QTest::newRow("two-digit status")
            << QByteArray("HTTP/1.1 20 OK\r\n\r\n") << false << false << State::Malformed << 0 << QByteArray() << false;
        QTest::newRow("letters in the status") << QByteArray("HTTP/1.1 2x0 OK\r\n\r\n") << false << false
                                               << State::Malformed << 0 << QByteArray() << false;
        // A 101 is rejected; status 101 is listed but not checked.
        QTest::newRow("protocol switch") << QByteArray("HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\n")
                                         << false << false << State::Malformed << 101 << QByteArray() << false;
        // No line end follows, and endConnection is false. The parser must reject on length alone
        // rather than wait for the newline.
        QTest::newRow("status line too long") << QByteArray("HTTP/1.1 200 ") + longLine << false << false
                                              << State::Malformed << 0 << QByteArray() << false;
        // As in the status line case, the field line has no end, so the length limit alone must
        // trigger.
        QTest::newRow("header line too long") << ok + "X-Long: " + longLine + "\r\n\r\n"
                                              << false << false << State::Malformed << 200 << QByteArray() << false;
        QTest::newRow("too many fields") << manyFields << false << false << State::Malformed << 200 << QByteArray()
                                         << false;
        QTest::newRow("head too large") << bigHead << false << false << State::Malformed << 200 << QByteArray()
                                        << false;
        // A line starting with whitespace continues the previous field (folding), which is
        // rejected.
        QTest::newRow("folded field") << ok + "X-A: 1\r\n  2\r\n\r\n"
                                      << false << false << State::Malformed << 200 << QByteArray() << false;
        QTest::newRow("field without colon") << ok + "NoColon\r\n\r\n"
                                             << false << false << State::Malformed << 200 << QByteArray() << false;
        // A space between the field name and its colon is rejected.
        QTest::newRow("space in a field name")
            << ok + "Content-Length : 1\r\n\r\nx" << false << false << State::Malformed << 200 << QByteArray() << false;
        QTest::newRow("CR inside a field") << ok + "X-A: a\rb\r\n\r\n"
                                           << false << false << State::Malformed << 200 << QByteArray() << false;
        // The explicit size of 12 keeps the NUL and the bytes after it. Without it the literal
        // would end at the NUL.
        QTest::newRow("NUL inside a field") << ok + QByteArray("X-A: a\0b\r\n\r\n", 12) << false << false
                                            << State::Malformed << 200 << QByteArray() << false;
        QTest::newRow("length not a number") << ok + "Content-Length: 12abc\r\n\r\n"
                                             << false << false << State::Malformed << 200 << QByteArray() << false;
        QTest::newRow("negative length") << ok + "Content-Length: -1\r\n\r\n"
                                         << false << false << State::Malformed << 200 << QByteArray() << false;
        QTest::newRow("empty length") << ok + "Content-Length: \r\n\r\n"
                                      << false << false << State::Malformed << 200 << QByteArray() << false;
        // Twenty digits exceed the largest qint64, which has 19 digits.
        QTest::newRow("length overflows") << ok + "Content-Length: 99999999999999999999\r\n\r\n"
                                          << false << false << State::Malformed << 200 << QByteArray() << false;
        QTest::newRow("lengths disagree") << ok + "Content-Length: 2\r\nContent-Length: 3\r\n\r\nabc" << false << false
                                          << State::Malformed << 200 << QByteArray() << false;
        // Two different values inside one field disagree just as two fields would.
        QTest::newRow("lengths disagree in one field") << ok + "Content-Length: 2, 3\r\n\r\nabc" << false << false
                                                       << State::Malformed << 200 << QByteArray() << false;
        // Only chunked is known, so gzip before it makes the framing unknown.
        QTest::newRow("unknown transfer coding") << ok + "Transfer-Encoding: gzip, chunked\r\n\r\n"
                                                 << false << false << State::Malformed << 200 << QByteArray() << false;
        // chunked may appear only once in the list.
        QTest::newRow("chunked twice") << ok + "Transfer-Encoding: chunked, chunked\r\n\r\n"
                                       << false << false << State::Malformed << 200 << QByteArray() << false;
        // Seventeen hex digits, 1 followed by sixteen zeros, make 16^16 = 2^64, one past the
        // largest 64-bit value.
        QTest::newRow("chunk size overflows") << ok + "Transfer-Encoding: chunked\r\n\r\n10000000000000000\r\nx"
                                              << false << false << State::Malformed << 200 << QByteArray() << false;
        // A chunk size line that is empty is rejected.
        QTest::newRow("chunk without size") << ok + "Transfer-Encoding: chunked\r\n\r\n\r\nx" << false << false
                                            << State::Malformed << 200 << QByteArray() << false;
        QTest::newRow("chunk size not hex") << ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\nx" << false << false
                                            << State::Malformed << 200 << QByteArray() << false;
        // Size 3 consumes "hel", then CRLF is expected but "lo" is found. "hel" is listed but not
        // checked.
        QTest::newRow("chunk longer than its size")
            << ok + "Transfer-Encoding: chunked\r\n\r\n3\r\nhello\r\n0\r\n\r\n"
            << false << false << State::Malformed << 200 << QByteArray("hel") << false;
        // After the 2 data bytes, a CR followed by X is not a chunk end.
        QTest::newRow("chunk ends with a lone CR")
            << ok + "Transfer-Encoding: chunked\r\n\r\n2\r\nhi\rX0\r\n\r\n"
            << false << false << State::Malformed << 200 << QByteArray("hi") << false;
        // The size line "1;" followed by an over-long extension has no line end, so the length
        // limit alone must reject it.
        QTest::newRow("chunk size line too long") << ok + "Transfer-Encoding: chunked\r\n\r\n1;" + longLine << false
                                                  << false << State::Malformed << 200 << QByteArray() << false;
    }
    // Runs each row whole, one byte at a time, and in 7-byte pieces. Seven divides few of these
    // lengths, so the cuts land inside tokens and line ends.
    void answers() {
        QFETCH(QByteArray, answer);
        QFETCH(bool, head);
        QFETCH(bool, endConnection);
        QFETCH(State, state);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, keepAlive);
        for (const qsizetype step : {qsizetype(0), qsizetype(1), qsizetype(7)}) {
            const Result r = parse(answer, head, step, endConnection);
            // This message names the piece size in any failure report, so a failure that occurs
            // only when fed in pieces is told apart.
            const QByteArray where = "fed in pieces of " + QByteArray::number(step);
            QVERIFY2(r.state == state, where);
            // For Malformed rows only the state is checked.
            if (state == State::Malformed) continue;
            QVERIFY2(r.status == status, where);
            QVERIFY2(r.body == body, where);
            // consumed must equal the answer's size, so each Complete row ends exactly at its last
            // byte.
            if (state == State::Complete) {
                QVERIFY2(r.keepAlive == keepAlive, where);
                QVERIFY2(r.consumed == answer.size(), where);
            }
        }
    }

    // The parser must stop at the end of the first answer and leave the second untouched.
    void bytesAfterTheAnswerAreNotTaken() {
        // A kept-alive connection may carry the next answer right behind this one.
        const QByteArray first = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\none";
        const QByteArray second = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\ntwo";
        HttpResponseParser parser;
        QByteArray body;
        const qsizetype used = parser.feed(first + second, [&body](QByteArrayView b) { body += b; });
        // The first answer is 17 + 19 + 2 + 3 = 41 bytes, so 41 of the 82 given bytes are taken.
        QCOMPARE(used, first.size());
        QCOMPARE(parser.state(), State::Complete);
        QCOMPARE(body, QByteArray("one"));
        // Once Complete, the parser takes no more bytes: each answer needs a fresh parser.
        QCOMPARE(parser.feed(second, [](QByteArrayView) {}), qsizetype(0));
    }

    void fieldsAreFoundByAnyCapitals() {
        HttpResponseParser parser;
        // The head carries two Content-Encoding fields in different cases. header() is expected to
        // join them as "gzip, deflate", in the order they were received.
        parser.feed(
            "HTTP/1.1 302 Found\r\nlocation: /next\r\nContent-Encoding: gzip\r\ncontent-encoding: "
            "deflate\r\nContent-Length: 0\r\n\r\n",
            [](QByteArrayView) {});
        QCOMPARE(parser.state(), State::Complete);
        // reason() returns the status line's text after the code.
        QCOMPARE(parser.reason(), QByteArray("Found"));
        QCOMPARE(parser.header("Location"), QByteArray("/next"));
        QCOMPARE(parser.header("CONTENT-ENCODING"), QByteArray("gzip, deflate"));
        QCOMPARE(parser.contentLength(), qint64(0));
        // An absent field yields an empty value.
        QVERIFY(parser.header("X-Missing").isEmpty());
    }
};

// The tests run under a QCoreApplication without a GUI.
QTEST_GUILESS_MAIN(HttpResponseParserTest)
#include "tst_HttpResponseParser.moc"
