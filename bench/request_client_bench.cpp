// Throughput of the request client against the recording HTTP server on 127.0.0.1 (its own
// thread): requests per second, one at a time and several in flight, with and without the
// signed parameter dictionary; the cost of the signature's parts alone; and the CPU time of a
// signed request against an unsigned one, in alternating batches of the same run (the goal: a
// signed request within 1.2 times an unsigned one).
// With --requests=KIND:N it only sends N requests of one kind, one at a time, and exits: for
// counting instructions under callgrind (bench/request_instructions.sh), which a busy machine
// does not skew as it skews CPU time.

#include "HttpClient.h"
#include "MyCustomString.h"
#include "RecordingHttpServer.h"
#include "TTRequestOperationManager.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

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

// CPU time of this thread, where the request client, Qt's handling of the reply and the handlers
// run; the server's thread and Qt's network thread are not counted.
double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Two kinds of request, one at a time, in alternating batches so that both meet the same load of
// the machine: the CPU time per request of each (medians over the batches) and the median of the
// batches' ratios b / a.
template <class StartA, class StartB>
void comparePairs(benchmark::State& state, StartA startA, StartB startB) {
    constexpr int kBatch = 40;
    std::vector<double> a, b, ratios;
    auto timeBatch = [&state](auto& start) {
        const double begin = threadCpuSeconds();
        for (int i = 0; i < kBatch; ++i) runBatch(state, 1, start);
        return (threadCpuSeconds() - begin) / kBatch;
    };
    for (auto _ : state) {
        a.push_back(timeBatch(startA));
        b.push_back(timeBatch(startB));
        ratios.push_back(b.back() / a.back());
    }
    state.counters["a_us"] = median(a) * 1e6;
    state.counters["b_us"] = median(b) * 1e6;
    state.counters["ratio"] = median(ratios);
}

// a: an unsigned request (no dictionary, no body); b: a signed one (the caller's three entries,
// the common ones and "sign", as a form body).
void BM_SignedAgainstUnsigned(benchmark::State& state) {
    const auto unsignedURL = NSStr(server->url(QStringLiteral("/index.php?r=article/App")));
    const auto signedURL = NSStr(server->url(QStringLiteral("/api")));
    comparePairs(
        state,
        [&](auto& done) {
            TTRequestOperationManager::POST(
                unsignedURL, nullptr, [&done](const id&) { done(true); },
                [&done](const Ref<NSError>&) { done(false); });
        },
        [&](auto& done) {
            TTRequestOperationManager::POST(
                signedURL, callerParameters(), [&done](const id&) { done(true); },
                [&done](const Ref<NSError>&) { done(false); });
        });
}

// The same two requests on the HTTP client alone, the form body made beforehand: what a body
// costs the transfer itself.
void BM_FormBodyAgainstNone(benchmark::State& state) {
    const auto url = NSStr(server->url(QStringLiteral("/api")));
    auto parameters = callerParameters();
    for (const char* key : {"client", "timestamp", "app_key", "v", "sign_method", "sign"})
        parameters->setObject(NSStr(QStringLiteral("0123456789")), QString::fromLatin1(key));
    auto post = [&url](const Ref<NSDictionary>& form) {
        return [&url, form](auto& done) {
            auto client = HttpClient::manager();
            client->setResponseSerialization(HttpResponseSerialization::RawData);
            client->POST(
                url, form, [&done](const id&) { done(true); }, [&done](const Ref<NSError>&) { done(false); });
        };
    };
    comparePairs(state, post(nullptr), post(parameters));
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

// The rest of the signing: absoluteString, MD5 and its hex digits.
void BM_SignatureDigest(benchmark::State& state) {
    auto d = callerParameters();
    const auto base = TTRequestOperationManager::serializeDictionary(d);
    for (auto _ : state)
        benchmark::DoNotOptimize(MyCustomString::md5_32Bit_String(MyCustomString::absoluteString(base)));
    state.SetItemsProcessed(state.iterations());
}

// The form body of a signed request.
void BM_FormEncoding(benchmark::State& state) {
    auto d = callerParameters();
    for (const char* key : {"client", "timestamp", "app_key", "v", "sign_method", "sign"})
        d->setObject(NSStr(QStringLiteral("0123456789")), QString::fromLatin1(key));
    for (auto _ : state) benchmark::DoNotOptimize(HttpClient::queryStringFromParameters(d));
    state.SetItemsProcessed(state.iterations());
}

// The four requests of the comparisons above: "unsigned" and "signed" through the request
// client, "bare" and "form" (the form body made beforehand) on the HTTP client alone.
bool sendRequests(const QString& kind, int count) {
    const auto plainURL = NSStr(server->url(QStringLiteral("/index.php?r=article/App")));
    const auto apiURL = NSStr(server->url(QStringLiteral("/api")));
    auto form = callerParameters();
    for (const char* key : {"client", "timestamp", "app_key", "v", "sign_method", "sign"})
        form->setObject(NSStr(QStringLiteral("0123456789")), QString::fromLatin1(key));
    if (kind != u"unsigned" && kind != u"signed" && kind != u"bare" && kind != u"form") return false;
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        bool answered = false;
        QEventLoop loop;
        auto success = [&](const id&) {
            answered = true;
            loop.quit();
        };
        auto failure = [&](const Ref<NSError>&) {
            answered = true;
            ++failures;
            loop.quit();
        };
        if (kind == u"unsigned") {
            TTRequestOperationManager::POST(plainURL, nullptr, success, failure);
        } else if (kind == u"signed") {
            TTRequestOperationManager::POST(apiURL, callerParameters(), success, failure);
        } else {
            auto client = HttpClient::manager();
            client->setResponseSerialization(HttpResponseSerialization::RawData);
            client->POST(apiURL, kind == u"form" ? Ref<NSDictionary>(form) : nullptr, success, failure);
        }
        if (!answered) loop.exec();
    }
    return failures == 0;
}

BENCHMARK(BM_HttpClientPost)->Arg(1)->Arg(6)->UseRealTime();
BENCHMARK(BM_RequestClientUnsigned)->Arg(1)->Arg(6)->UseRealTime();
BENCHMARK(BM_RequestClientSigned)->Arg(1)->Arg(6)->UseRealTime();
BENCHMARK(BM_SignatureOnly);
BENCHMARK(BM_SignatureDigest);
BENCHMARK(BM_FormEncoding);
BENCHMARK(BM_SignedAgainstUnsigned)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormBodyAgainstNone)->Iterations(30)->Unit(benchmark::kMillisecond);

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
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (!arg.startsWith(u"--requests=")) continue;
        const QStringList parts = arg.mid(11).split(u':');
        bool ok = parts.size() == 2;
        const int count = ok ? parts[1].toInt(&ok) : 0;
        if (!ok || count < 0 || !sendRequests(parts[0], count)) {
            fprintf(stderr, "usage: --requests=unsigned|signed|bare|form:COUNT (or a request failed)\n");
            return 1;
        }
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    server = nullptr;
    return 0;
}
