// quorvel-sample-server: the sample content server that the application is run and tested against.
//
//   quorvel-sample-server [--host 127.0.0.1] [--port 8917] [--content DIR] [--verbose]

#include "SampleContentServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

// Parses the options, checks them, starts the server and runs the event loop; exit code 2 means
// bad arguments and 1 a failed listen.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvel-sample-server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Serves Quorvel's sample tutorial articles and answers the application's article-list request\n"
                       "(POST /index.php?r=article/App)."));
    parser.addHelpOption();
    const QCommandLineOption hostOption(QStringLiteral("host"),
                                        QStringLiteral("Address to listen on (default 127.0.0.1)."),
                                        QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption portOption({QStringLiteral("p"), QStringLiteral("port")},
                                        QStringLiteral("Port to listen on; 0 picks a free one (default 8917)."),
                                        QStringLiteral("port"), QStringLiteral("8917"));
    const QCommandLineOption contentOption(
        QStringLiteral("content"),
        QStringLiteral("Folder to serve instead of the built-in articles (its articles/*.html are listed)."),
        QStringLiteral("dir"));
    const QCommandLineOption verboseOption({QStringLiteral("v"), QStringLiteral("verbose")},
                                           QStringLiteral("Print one line per answered request."));
    parser.addOptions({hostOption, portOption, contentOption, verboseOption});
    // Handles --help itself and exits on unknown options before the checks below run.
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);

    bool portOk = false;
    // toUInt fails on non-numeric text; the range check is needed because the cast to quint16
    // further down would otherwise wrap, turning 70000 into 4464.
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        err << "quorvel-sample-server: invalid port \"" << parser.value(portOption) << "\" (0-65535)\n";
        return 2;
    }
    // QHostAddress parses only numeric addresses, so a host name such as "localhost" gives a null
    // address and is refused.
    const QHostAddress address(parser.value(hostOption));
    if (address.isNull()) {
        err << "quorvel-sample-server: invalid address \"" << parser.value(hostOption)
            << "\" (give a numeric IPv4 or IPv6 address)\n";
        return 2;
    }
    QString contentDir = SampleContentServer::builtInContentDir();
    if (parser.isSet(contentOption)) {
        const QFileInfo info(parser.value(contentOption));
        if (!info.isDir()) {
            err << "quorvel-sample-server: no such folder: " << parser.value(contentOption) << "\n";
            return 2;
        }
        // The folder is stored as an absolute path, so the one printed in the banner and the one
        // served don't depend on the working directory.
        contentDir = info.absoluteFilePath();
    }

    SampleContentServer server(contentDir);
    if (parser.isSet(verboseOption)) {
        // The logger holds a reference to out, which is declared before server and so outlives it.
        server.setRequestLogger([&out](const QString& line) { out << line << Qt::endl; });
    }
    if (!server.listen(address, static_cast<quint16>(port))) {
        err << "quorvel-sample-server: cannot listen on " << parser.value(hostOption) << " port " << port << ": "
            << server.errorString() << "\n";
        return 1;
    }

    // Read after listen() so that a requested port of 0 shows the port actually chosen.
    const QString root = server.rootUrl().toString();
    out << "Quorvel sample content server: " << server.articles().size() << " articles from "
        << (parser.isSet(contentOption) ? QDir::toNativeSeparators(contentDir) : QStringLiteral("the built-in folder"))
        << "\n  listening on " << root << "\n  article list: POST " << root << "index.php?r=article/App"
        << "\n  point the application at it with QUORVEL_ContentServerRoot=" << root << "\n  (Ctrl+C stops it)"
        << Qt::endl;

    // Runs until the process is stopped; every connection is served from this event loop.
    return app.exec();
}
