// Throughput of the request client against the recording HTTP server on 127.0.0.1 (its own
// thread): requests per second, one at a time and several in flight, with and without the
// signed parameter dictionary; and the cost of the signature alone.

#include "HttpClient.h"
#include "TTRequestOperationManager.h"
#include "RecordingHttpServer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>

namespace {

RecordingHttpServer* server = nullptr;

// Starts `count` requests with `start` and runs the event loop until all of them have answered.
template <class Start>
void runBatch(benchmark::State& state, int count, Start start) {
    int pending = count;
    int failures = 0;
    QEventLoop loop;
    auto done = [&](bool ok) {
        if (!ok) ++failures;
        if (--pending == 0) loop.quit();
    };
    for (int i = 0; i < count; ++i) start(done);
    if (pending > 0) loop.exec();
    if (failures) state.SkipWithError("a request failed");
}

Ref<NSMutableDictionary> callerParameters() {
    auto d = NSMutableDictionary::dictionary();
    d->setObject(NSStr(QStringLiteral("2")), QStringLiteral("page"));
    d->setObject(NSStr(QStringLiteral("20")), QStringLiteral("size"));
    d->setObject(NSStr(QStringLiteral("微信 加粉")), QStringLiteral("keyword"));
    return d;
}

void BM_HttpClientPost(benchmark::State& state) {
    const int inFlight = static_cast<int>(state.range(0));
    const auto url = NSStr(server->url(QStringLiteral("/index.php?r=article/App")));
    for (auto _ : state) {
        runBatch(state, inFlight, [&](auto& done) {
            auto client = HttpClient::manager();
            client->setResponseSerialization(HttpResponseSerialization::RawData);
            client->POST(
                url, nullptr, [&done](const id&) { done(true); }, [&done](const Ref<NSError>&) { done(false); });
        });
    }
    state.SetItemsProcessed(state.iterations() * inFlight);
}

void BM_RequestClientUnsigned(benchmark::State& state) {
    const int inFlight = static_cast<int>(state.range(0));
    const auto url = NSStr(server->url(QStringLiteral("/index.php?r=article/App")));
    for (auto _ : state) {
        runBatch(state, inFlight, [&](auto& done) {
            TTRequestOperationManager::POST(
                url, nullptr, [&done](const id&) { done(true); }, [&done](const Ref<NSError>&) { done(false); });
        });
    }
    state.SetItemsProcessed(state.iterations() * inFlight);
}

void BM_RequestClientSigned(benchmark::State& state) {
    const int inFlight = static_cast<int>(state.range(0));
    const auto url = NSStr(server->url(QStringLiteral("/api")));
    for (auto _ : state) {
        runBatch(state, inFlight, [&](auto& done) {
            TTRequestOperationManager::POST(
                url, callerParameters(), [&done](const id&) { done(true); },
                [&done](const Ref<NSError>&) { done(false); });
        });
    }
    state.SetItemsProcessed(state.iterations() * inFlight);
}

void BM_SignatureOnly(benchmark::State& state) {
    for (auto _ : state) {
        auto d = callerParameters();
        d->setObject(NSStr(QStringLiteral("ios")), QStringLiteral("client"));
        d->setObject(NSStr(QStringLiteral("1700000000")), QStringLiteral("timestamp"));
        d->setObject(NSStr(NSBundle::mainBundle().stringForKey(QStringLiteral("RequestAppKey"))),
                     QStringLiteral("app_key"));
        d->setObject(NSStr(QStringLiteral("v1")), QStringLiteral("v"));
        d->setObject(NSStr(QStringLiteral("md5")), QStringLiteral("sign_method"));
        benchmark::DoNotOptimize(TTRequestOperationManager::serializeDictionary(d));
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_HttpClientPost)->Arg(1)->Arg(6)->UseRealTime();
BENCHMARK(BM_RequestClientUnsigned)->Arg(1)->Arg(6)->UseRealTime();
BENCHMARK(BM_RequestClientSigned)->Arg(1)->Arg(6)->UseRealTime();
BENCHMARK(BM_SignatureOnly);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dataDir;
    qputenv("QUORVEL_DATA_DIR", dataDir.path().toUtf8());
    QApplication app(argc, argv);
    RecordingHttpServer local;
    local.setRecording(false);
    HttpReply reply;
    reply.body =
        R"([{"title":"加粉教程","urltitle":"http://127.0.0.1/a/1.html"},{"title":"b","urltitle":"http://127.0.0.1/a/2.html"}])";
    local.setReply(reply);
    server = &local;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    server = nullptr;
    return 0;
}
