// Reading an article list as the request client does (JSON text -> our objects -> noNullObject),
// beside nlohmann::json::parse of the same bytes as the baseline.
//
// Documents: article lists of about 1 and 20 MB, mostly long strings, and an 18 MB node-heavy
// list of small objects, numbers and nulls (argument 18). A third case builds our objects from
// nlohmann's SAX parser, to compare our reader with that packaged one.
//
// Steady loops: json_bench [Google Benchmark flags]. One read per fresh process, page faults and
// all: json_bench --read-once=ours|nlohmann, run in pairs by bench/json_read_once.sh.

#include "MyCustomObject.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// An article list like the content server's, with nulls, nesting and Chinese text, grown to
// about targetBytes. Deterministic, so runs compare.
QByteArray articleList(std::size_t targetBytes) {
    static const char* const titles[] = {"朋友圈加粉的十个技巧", "微商如何写出吸引人的文案", "通讯录营销入门",
                                         "Weekly tips: 如何提高转化率", "客户维护与复购"};
    static const char* const paragraph =
        "微信营销的核心是信任。每天在朋友圈分享有价值的内容，回复每一条评论，"
        "让客户感到被重视。Tips: keep posts short, add a picture, post at 8 pm. "
        "\\\"引号\\\" 与换行\\n也要正确处理。";
    QByteArray out = "[";
    unsigned seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    for (int i = 0; static_cast<std::size_t>(out.size()) < targetBytes; ++i) {
        if (i) out += ',';
        out += "{\"id\":" + QByteArray::number(100000 + i);
        out += ",\"title\":\"" + QByteArray(titles[i % 5]) + " 第" + QByteArray::number(i) + "篇\"";
        out +=
            ",\"urltitle\":\"http:\\/\\/127.0.0.1:8917\\/index.php?r=article\\/view&id=" + QByteArray::number(i) + "\"";
        out += ",\"summary\":\"";
        for (unsigned p = 0, n = 1 + next() % 3; p < n; ++p) out += paragraph;
        out += "\"";
        out += ",\"cover\":" +
               (i % 3 ? "\"http:\\/\\/127.0.0.1:8917\\/img\\/" + QByteArray::number(i) + ".png\"" : QByteArray("null"));
        out += ",\"author\":{\"name\":\"作者" + QByteArray::number(next() % 50) +
               "\",\"avatar\":null,\"level\":" + QByteArray::number(next() % 10) + "}";
        out += ",\"tags\":[\"营销\",\"微信\"," + QByteArray(i % 4 ? "\"加粉\"" : "null") + "]";
        out += ",\"views\":" + QByteArray::number(next() * 37);
        out += ",\"score\":" + QByteArray::number(next() % 500 / 100.0);
        out += ",\"top\":" + QByteArray(i % 7 ? "false" : "true");
        out += ",\"extra\":null";
        out += ",\"comments\":[";
        for (unsigned c = 0, n = next() % 4; c < n; ++c) {
            if (c) out += ',';
            out += "{\"user\":\"用户" + QByteArray::number(next()) + "\",\"text\":\"写得很好，学习了！\",\"reply\":" +
                   QByteArray(c % 2 ? "{\"user\":\"作者\",\"text\":\"谢谢\"}" : "null") + "}";
        }
        out += "]}";
    }
    out += "]";
    return out;
}

// A node-heavy list: 60,000 small items of numbers, nulls and short nested containers (360,000
// containers, about 260,000 nulls, 18 MB), the shape where the cost per node decides.
QByteArray nodeHeavyList() {
    static const char* const titles[] = {"朋友圈加粉的十个技巧", "微商如何写出吸引人的文案", "通讯录营销入门",
                                         "Weekly tips: 如何提高转化率", "客户维护与复购"};
    QByteArray out = "[";
    out.reserve(20 << 20);
    unsigned seed = 54321;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    for (int i = 0; i < 60000; ++i) {
        if (i) out += ',';
        out += "{\"id\":" + QByteArray::number(1000000 + i);
        out += ",\"title\":\"" + QByteArray(titles[i % 5]) + " 第" + QByteArray::number(i) + "篇：从零开始做微商\"";
        out += ",\"urltitle\":\"http:\\/\\/127.0.0.1:8917\\/index.php?r=article\\/view&id=" + QByteArray::number(i) +
               "&from=timeline&share=wechat\"";
        out += ",\"author\":" + (i % 3 ? "\"作者" + QByteArray::number(next() % 50) + "\"" : QByteArray("null"));
        out += ",\"tags\":[\"微信\",null," + QByteArray::number(next() % 1000) + ",true]";
        out += ",\"meta\":{\"views\":" + QByteArray::number(next() * 37) +
               ",\"score\":" + QByteArray::number(next() % 500 / 100.0) +
               ",\"extra\":null,\"nested\":{\"a\":[null,{\"b\":null}]}}}";
    }
    out += "]";
    return out;
}

// 1 and 20: article lists of about that many megabytes, mostly long strings; 18: the node-heavy list.
const QByteArray& document(int code) {
    switch (code) {
        case 1: {
            static const QByteArray one = articleList(1u << 20);
            return one;
        }
        case 18: {
            static const QByteArray nodes = nodeHeavyList();
            return nodes;
        }
        default: {
            static const QByteArray twenty = articleList(20u << 20);
            return twenty;
        }
    }
}

void BM_Ours_ReadAndClean(benchmark::State& state) {
    const QByteArray& bytes = document(static_cast<int>(state.range(0)));
    const auto data = NSData::dataWithBytes(bytes);
    for (auto _ : state) {
        id parsed = NSJSONSerialization::JSONObjectWithData(data, 0, nullptr);
        id clean = MyCustomObject::noNullObject(std::move(parsed));
        if (!clean) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(clean.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}

void BM_Ours_ReadOnly(benchmark::State& state) {
    const QByteArray& bytes = document(static_cast<int>(state.range(0)));
    const auto data = NSData::dataWithBytes(bytes);
    for (auto _ : state) {
        id parsed = NSJSONSerialization::JSONObjectWithData(data, 0, nullptr);
        benchmark::DoNotOptimize(parsed.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}

void BM_Nlohmann_Parse(benchmark::State& state) {
    const QByteArray& bytes = document(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        nlohmann::json j = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size());
        benchmark::DoNotOptimize(j);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}

// Our objects from nlohmann's SAX events: the other candidate parser for the object tree.
class NlohmannTreeBuilder : public nlohmann::json_sax<nlohmann::json> {
public:
    id root() { return values_.empty() ? nullptr : values_.back(); }

    bool null() override { return push(NSNull::null()); }
    bool boolean(bool b) override { return push(NSNumber::numberWithBool(b)); }
    bool number_integer(number_integer_t i) override { return push(NSNumber::numberWithLongLong(i)); }
    bool number_unsigned(number_unsigned_t u) override { return push(NSNumber::numberWithUnsignedLongLong(u)); }
    bool number_float(number_float_t d, const string_t&) override { return push(NSNumber::numberWithDouble(d)); }
    bool string(string_t& s) override {
        return push(NSStr(QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()))));
    }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return open(); }
    bool key(string_t& s) override { return string(s); }
    bool end_object() override {
        const std::size_t start = starts_.back();
        starts_.pop_back();
        std::vector<std::pair<id, id>> entries;
        entries.reserve((values_.size() - start) / 2);
        for (std::size_t i = start; i + 1 < values_.size(); i += 2)
            entries.emplace_back(std::move(values_[i]), std::move(values_[i + 1]));
        values_.resize(start);
        values_.push_back(std::make_shared<NSDictionary>(std::move(entries), NSDictionary::DistinctKeys{}));
        return true;
    }
    bool start_array(std::size_t) override { return open(); }
    bool end_array() override {
        const std::size_t start = starts_.back();
        starts_.pop_back();
        std::vector<id> items(std::make_move_iterator(values_.begin() + static_cast<std::ptrdiff_t>(start)),
                              std::make_move_iterator(values_.end()));
        values_.resize(start);
        values_.push_back(std::make_shared<NSArray>(std::move(items)));
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool push(id v) {
        values_.push_back(std::move(v));
        return true;
    }
    bool open() {
        if (starts_.size() >= 512) return false;
        starts_.push_back(values_.size());
        return true;
    }
    std::vector<id> values_;
    std::vector<std::size_t> starts_;
};

void BM_NlohmannSaxIntoOurs_ReadAndClean(benchmark::State& state) {
    const QByteArray& bytes = document(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        NlohmannTreeBuilder builder;
        const bool ok = nlohmann::json::sax_parse(bytes.constData(), bytes.constData() + bytes.size(), &builder);
        id clean = MyCustomObject::noNullObject(ok ? builder.root() : nullptr);
        if (!clean) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(clean.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}

}  // namespace

BENCHMARK(BM_Nlohmann_Parse)->Arg(1)->Arg(20)->Arg(18)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_ReadAndClean)->Arg(1)->Arg(20)->Arg(18)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_ReadOnly)->Arg(1)->Arg(20)->Arg(18)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannSaxIntoOurs_ReadAndClean)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);

namespace {

// The peak resident memory (VmHWM) in kB; resetPeak starts a new peak from the current size.
long peakKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}
long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// One read in a fresh process, as the application does it once per article list: page faults and
// all. Prints the read's wall time and how far the resident memory rose above what it was before.
int readOnce(const std::string& reader, int code) {
    const QByteArray& bytes = document(code);
    const auto data = NSData::dataWithBytes(bytes);
    resetPeak();
    const long before = residentKilobytes();
    const auto start = std::chrono::steady_clock::now();
    bool ok = false;
    if (reader == "ours") {
        id clean = MyCustomObject::noNullObject(NSJSONSerialization::JSONObjectWithData(data, 0, nullptr));
        ok = clean != nullptr;
    } else if (reader == "nlohmann") {
        nlohmann::json j = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size());
        ok = !j.is_discarded();
    } else {
        std::fprintf(stderr, "--read-once takes ours or nlohmann\n");
        return 2;
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s document=%d read_ms=%.2f peak_rise_kb=%ld ok=%d\n", reader.c_str(), code, ms,
                peakKilobytes() - before, ok);
    return ok ? 0 : 1;
}

}  // namespace

// json_bench [benchmark flags]: the steady loops above.
// json_bench --read-once=ours|nlohmann [--document=18]: one read in this process (see readOnce).
int main(int argc, char** argv) {
    std::string once;
    int code = 18;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--read-once=", 0) == 0) once = arg.substr(12);
        if (arg.rfind("--document=", 0) == 0) code = std::stoi(arg.substr(11));
    }
    if (!once.empty()) return readOnce(once, code);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
