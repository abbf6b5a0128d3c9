// The home grid with 100 to 10,000 articles, offscreen: reloadData until laid out, and one
// frame of scrolling (a step of the offset, the visible cells placed, the window repainted),
// top to bottom and round again. The cost of a frame should not grow with the list; the number
// of live cell and header views should stay what fits on screen.

#include "AppDelegate.h"
#include "MainViewController.h"
#include "ProgressIndicator.h"
#include "UICollectionView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

namespace {

Ref<NSArray> articleList(std::int64_t n) {
    std::vector<id> items;
    items.reserve(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        auto item = NSMutableDictionary::dictionary();
        item->setObject(NSStr(QStringLiteral("第%1篇 朋友圈文案怎么写").arg(i)), QStringLiteral("title"));
        item->setObject(NSStr(QStringLiteral("http://127.0.0.1:1/articles/%1.html").arg(i)),
                        QStringLiteral("urltitle"));
        items.push_back(item);
    }
    return NSArray::arrayWithObjects(std::move(items));
}

struct Screen {
    Ref<UIWindow> window;
    Ref<MainViewController> home;
};

Screen& screen() {
    static Screen s = [] {
        Screen made;
        made.window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
        made.home = std::make_shared<MainViewController>();
        made.window->setRootViewController(std::make_shared<UINavigationController>(made.home));
        made.window->makeKeyAndVisible();
        QCoreApplication::processEvents();
        ProgressIndicator::dismiss();  // the list request has no server here
        return made;
    }();
    return s;
}

void BM_HomeReloadData(benchmark::State& state) {
    auto& s = screen();
    const auto list = articleList(state.range(0));
    const auto grid = s.home->collectionView();
    for (auto _ : state) {
        s.home->setDataArray(list);
        grid->reloadData();
        grid->layoutIfNeeded();
    }
    state.counters["live views"] = static_cast<double>(grid->liveReusableViewCount());
}

void BM_HomeScrollFrame(benchmark::State& state) {
    auto& s = screen();
    const auto grid = s.home->collectionView();
    s.home->setDataArray(articleList(state.range(0)));
    grid->reloadData();
    grid->layoutIfNeeded();
    grid->setContentOffset(CGPointMake(0, grid->minimumContentOffsetY()));
    QWidget* surface = s.window->widget();
    std::size_t mostLive = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        CGFloat y = grid->contentOffset().y + 37;
        if (y > grid->maximumContentOffsetY()) y = grid->minimumContentOffsetY();
        grid->setContentOffset(CGPointMake(0, y));
        surface->repaint();
        mostLive = std::max(mostLive, grid->liveReusableViewCount());
        ++frames;
    }
    state.counters["live views (most)"] = static_cast<double>(mostLive);
    state.counters["rows passed"] = static_cast<double>(frames);
}

}  // namespace

BENCHMARK(BM_HomeReloadData)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HomeScrollFrame)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir data;
    qputenv("QUORVEL_DATA_DIR", data.path().toUtf8());
    qputenv("QUORVEL_ContentServerRoot", "http://127.0.0.1:1/");
    QApplication app(argc, argv);
    UIView::setAnimationsEnabled(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    screen().home.reset();
    screen().window.reset();
    return 0;
}
