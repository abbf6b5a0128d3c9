// Start-up: from starting the process to the first painted frame, for the application's home
// screen and for an empty Qt window of the same size, both offscreen with a fresh data folder.
// Goal: the application takes at most twice the empty window's time (see "ratio" below).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <map>

namespace {

std::map<std::string, double> medians;

void runProbe(benchmark::State& state, const char* program) {
    QTemporaryDir data;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QUORVEL_DATA_DIR"), data.path());
    env.insert(QStringLiteral("QUORVEL_ContentServerRoot"), QStringLiteral("http://127.0.0.1:1/"));
    for (auto _ : state) {
        QProcess probe;
        probe.setProcessEnvironment(env);
        probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer timer;
        timer.start();
        probe.start(QString::fromLocal8Bit(program), {});
        if (!probe.waitForFinished(60000) || probe.exitCode() != 0) {
            state.SkipWithError("the probe did not reach its first frame");
            return;
        }
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
}

void BM_StartupEmptyWindow(benchmark::State& state) { runProbe(state, STARTUP_PROBE_EMPTY); }
void BM_StartupHomeScreen(benchmark::State& state) { runProbe(state, STARTUP_PROBE_HOME); }

class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs)
            if (run.aggregate_name == "median") medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

BENCHMARK(BM_StartupEmptyWindow)->UseManualTime()->Iterations(10)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupHomeScreen)->UseManualTime()->Iterations(10)->Repetitions(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double empty = medians["BM_StartupEmptyWindow"];
    const double home = medians["BM_StartupHomeScreen"];
    if (empty > 0 && home > 0)
        std::printf("\nstart-up ratio, home screen / empty window (medians): %.2f (goal <= 2)\n", home / empty);
    return 0;
}
