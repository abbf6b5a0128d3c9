// Start-up: from starting the process to its first painted frame, for the application's home
// screen and for an empty Qt window of the same size, both offscreen (or on the display given by
// --platform) with a fresh data folder. The two run in turn (home, empty, home, empty ...) and
// the figure is the median of the pairwise ratios, so that a noisy moment of the machine moves
// one pair, not the result. Goal: the home screen takes at most twice the empty window's time.
//   startup_bench [--pairs N] [--platform offscreen|xcb]

#include <QCoreApplication>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

namespace {

long long monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Milliseconds from starting the program to the frame it reports, or nothing when it failed.
std::optional<double> timeToFirstFrame(const char* program, const QProcessEnvironment& env) {
    QProcess probe;
    probe.setProcessEnvironment(env);
    probe.setProcessChannelMode(QProcess::SeparateChannels);
    probe.setStandardErrorFile(QProcess::nullDevice());
    const long long started = monotonicNs();
    probe.start(QString::fromLocal8Bit(program), {});
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return std::nullopt;
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n'))
        if (line.startsWith("frame ")) return static_cast<double>(line.mid(6).toLongLong() - started) / 1e6;
    return std::nullopt;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int pairs = 20;
    QString platform = QStringLiteral("offscreen");
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--pairs") pairs = std::max(1, args[i + 1].toInt());
        if (args[i] == u"--platform") platform = args[i + 1];
    }

    QTemporaryDir data;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    env.insert(QStringLiteral("QUORVEL_DATA_DIR"), data.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), data.path());
    // A content server that takes the article request and never answers, as a real one has not
    // answered yet by the first frame. (A refused connection fails at once, and the home probe
    // would show its error before its first frame: work the real start does not do.)
    QTcpServer silent;
    if (!silent.listen(QHostAddress::LocalHost)) {
        std::fprintf(stderr, "startup_bench: cannot listen on 127.0.0.1: %s\n", qPrintable(silent.errorString()));
        return 1;
    }
    env.insert(QStringLiteral("QUORVEL_ContentServerRoot"),
               QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()));

    // One pair first, not counted: it brings the libraries into the page cache.
    std::vector<double> home, empty, ratios;
    for (int i = -1; i < pairs; ++i) {
        const auto h = timeToFirstFrame(STARTUP_PROBE_HOME, env);
        const auto e = timeToFirstFrame(STARTUP_PROBE_EMPTY, env);
        if (!h || !e) {
            std::fprintf(stderr, "startup_bench: the %s probe did not report its first frame\n",
                         !h ? "home-screen" : "empty-window");
            return 1;
        }
        if (i < 0) continue;
        home.push_back(*h);
        empty.push_back(*e);
        ratios.push_back(*h / *e);
    }
    std::printf("platform %s, %d pairs (home, empty, home, empty ...)\n", qPrintable(platform), pairs);
    std::printf("home screen  : median %7.1f ms (%.1f .. %.1f)\n", median(home),
                *std::min_element(home.begin(), home.end()), *std::max_element(home.begin(), home.end()));
    std::printf("empty window : median %7.1f ms (%.1f .. %.1f)\n", median(empty),
                *std::min_element(empty.begin(), empty.end()), *std::max_element(empty.begin(), empty.end()));
    std::printf("start-up ratio, home / empty, median of the pairs: %.2f (%.2f .. %.2f; goal <= 2.0, aim 1.5)\n",
                median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
    return 0;
}
