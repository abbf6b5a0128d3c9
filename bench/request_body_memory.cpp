// Peak memory of reading a large JSON answer (about 100 MB of article items) through the request
// client, against the recording HTTP server on 127.0.0.1. Peak RSS only rises, so every case runs
// in a fresh process (this program started again with --probe) and prints how far its peak rose
// above what it held before the request; the driver prints each case as a multiple of the body.
//
//   request   TTRequestOperationManager POST: transfer, JSON read, null cleaning, success block
//   transfer  HttpClient with raw data: the transfer alone
//   parse     NSJSONSerialization and noNullObject on the same bytes already in memory: the
//             anchor, what the object tree itself needs
//
// Usage: request_body_memory [megabytes]   (default 100)

#include "HttpClient.h"
#include "MyCustomObject.h"
#include "NSJSONSerialization.h"
#include "RecordingHttpServer.h"
#include "TTRequestOperationManager.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// An article list as the content server sends it, with the nulls and numbers of real lists.
QByteArray articleList(qint64 bytes) {
    QByteArray out;
    out.reserve(bytes + 512);
    out += '[';
    for (qint64 i = 0; out.size() < bytes; ++i) {
        if (i > 0) out += ',';
        const QByteArray n = QByteArray::number(i);
        out += R"({"id":)" + n + R"(,"title":")" + QStringLiteral("微信加粉教程第%1篇").arg(i).toUtf8() +
               R"(","urltitle":"http://127.0.0.1:8917/a/)" + n + R"(.html","author":)" +
               (i % 3 ? QByteArray("null") : QByteArray(R"("小编")")) + R"(,"tags":["微信",null,)" + n +
               R"(,true],"views":)" + QByteArray::number(i * 7 % 100000) + R"(,"score":4.5})";
    }
    out += ']';
    return out;
}

// Kilobytes of a /proc/self/status line: VmRSS (now) or VmHWM (peak).
qint64 statusKilobytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(static_cast<qsizetype>(qstrlen(field))).trimmed().split(' ')[0].toLongLong();
    }
    return -1;
}

// Runs one case and prints "<peak rise in bytes> <ok>".
int probe(const QString& mode, const QString& url, qint64 bodyBytes) {
    QByteArray body;
    if (mode.startsWith(QLatin1String("parse"))) body = articleList(bodyBytes);
    const qint64 before = statusKilobytes("VmRSS:");
    bool ok = false;
    if (mode == QLatin1String("parseonly")) {
        ok = static_cast<bool>(NSJSONSerialization::JSONObjectWithData(body, 0, nullptr));
    } else if (mode == QLatin1String("parse")) {
        const id tree = MyCustomObject::noNullObject(NSJSONSerialization::JSONObjectWithData(body, 0, nullptr));
        ok = static_cast<bool>(tree);
    } else {
        QEventLoop loop;
        auto failure = [&](const Ref<NSError>&) { loop.quit(); };
        if (mode == QLatin1String("request")) {
            TTRequestOperationManager::POST(
                NSStr(url), nullptr,
                [&](const id& tree) {
                    ok = static_cast<bool>(tree);
                    loop.quit();
                },
                failure);
        } else {
            auto client = HttpClient::manager();
            client->setResponseSerialization(HttpResponseSerialization::RawData);
            client->POST(
                NSStr(url), nullptr,
                [&](const id& data) {
                    ok = static_cast<bool>(data);
                    loop.quit();
                },
                failure);
        }
        loop.exec();
    }
    const qint64 peak = statusKilobytes("VmHWM:");
    std::printf("%lld %d\n", (peak - before) * 1024, ok ? 1 : 0);
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dataDir;
    qputenv("QUORVEL_DATA_DIR", dataDir.path().toUtf8());
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == QLatin1String("--probe")) return probe(args[2], args[3], args[4].toLongLong());

    const qint64 megabytes = args.size() > 1 ? args[1].toLongLong() : 100;
    RecordingHttpServer server;
    server.setRecording(false);
    HttpReply reply;
    reply.body = articleList(megabytes * 1000 * 1000);
    server.setReply(reply);
    const qint64 size = reply.body.size();
    std::printf("body: %lld bytes of JSON\n%-10s %14s %10s\n", size, "case", "peak rise", "x body");
    int failures = 0;
    for (const QString& mode : {QStringLiteral("parseonly"), QStringLiteral("parse"), QStringLiteral("transfer"),
                                QStringLiteral("request")}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--probe"), mode, server.url(QStringLiteral("/list")), QString::number(size)});
        // The server answers from this process's event loop thread of its own; just wait.
        if (!child.waitForFinished(600000) || child.exitCode() != 0) {
            std::printf("%-10s failed\n", qPrintable(mode));
            ++failures;
            continue;
        }
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        const double rise = figures.value(0).toDouble();
        std::printf("%-10s %11.1f MB %9.2fx\n", qPrintable(mode), rise / 1e6, rise / static_cast<double>(size));
    }
    return failures == 0 ? 0 : 1;
}
