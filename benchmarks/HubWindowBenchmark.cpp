// Times the hub window. First as a person starts it: fresh processes, signed in, against a
// loopback store of 4 and of 500 products, from launch to the first frame that shows a
// card, and the resident size once quiet, against a bare QML window launched in turn
// (HubLaunchTiming), with the moments on the way (main entered, the window built, the
// products arrived) that tell where the time went. Then over the real model with a
// 500-product catalogue already loaded, against an empty catalogue and a screenful of
// products: from opening another window to its first frame (heroes already cached), a
// search keystroke until the next frame, how often the shelf policy file is read per
// filter pass, the longest gap between frames while the grid is scrolled end to end and
// back, and how much resident memory each window costs. Exits 1 when a budget is missed:
// the launched hub's first card 2 × the bare window's first frame with 4 products and
// 1.2 × that with 500, its settled size 1.3 × the bare window's; a reopened window's first
// frame 1,000 ms and 1.5 × a screenful's, keystroke 50 ms, one policy read, frame gap
// 50 ms, no picture decoded on the GUI thread, peak growth 150 MB over the empty
// catalogue's, and later scroll passes that leave no more memory resident than the first
// (within 4 MB).
//
// A reopened window's first frame is judged against a screenful, not against the empty
// catalogue: an empty catalogue shows a notice where a full one shows the filters and
// the visible cards, whatever the number of products. What must not grow with the
// catalogue is the rest, and a screenful against 500 products shows that. Both ratios
// are printed.
//
//   cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DDORVALE_BUILD_GUI=ON -DDORVALE_BUILD_BENCHMARKS=ON
//   cmake --build build/release --target hub_window_benchmark bare_qml_window
//   build/release/benchmarks/hub_window_benchmark [launch rounds, 7 by default]

#include "Dorvale/AppIconResolver.h"
#include "Dorvale/DorvaleApp.h"

#include "DeviceSignInKit/DeviceAccountManager.h"
#include "KeychainKit/MemoryKeychainBackend.h"
#include "LocalizationKit/Bundle.h"

#include "BenchmarkCatalogue.h"
#include "FirstFrameProbe.h"
#include "HubLaunchTiming.h"

#include "LoopbackServer.h"
#include "TempHome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

Q_IMPORT_QML_PLUGIN(DorvalePlugin)

namespace {

/// More products than the opening window shows cards for.
constexpr int screenfulOfProducts = 12;
/// How often the grid is scrolled end to end and back.
constexpr int scrollPasses = 4;

void processUntil(const std::function<bool()>& done, int milliseconds = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Outside exec() nothing deletes what deleteLater() hands back, as the
        // application's own event loop does.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

/// Lets the window settle, has the QML engine collect its garbage and hands freed heap
/// pages back, so that the resident size measured next is what the window keeps, not
/// what awaits the next collection or lies free in the allocator.
void settleAndCollect(QQuickWindow* window)
{
    processUntil([] { return false; }, 500);
    if (QQmlEngine* engine = qmlEngine(window)) {
        engine->collectGarbage();
    }
    processUntil([] { return false; }, 50);
    malloc_trim(0);
}

/// Both runs share one process, so the peak is reset where a run starts; without that
/// the full run's peak would include whatever the empty run left behind.
void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Run {
    double firstFrameMs = 0;
    double keystrokeMs = 0;
    int policyReadsPerKeystroke = 0;
    int cards = 0;
    double filterPassMs = 0;  ///< the model's filter pass alone, slowest of the typed texts
    int scrollFrames = 0;
    double longestFrameGapMs = 0;  ///< between two frames while the grid scrolls
    std::size_t scrollGuiDecodes = 0;
    double peakGrowthMb = 0;          ///< peak resident size over the run's start, until the last scroll pass
    double laterPassesKeptMb = 0;     ///< lowest settled residency of the later scroll passes over the first's
    double secondPassPeakRiseMb = 0;  ///< how far the second pass lifts the peak
};

/// Scrolls the grid from its top to its end and back, a wheel notch per frame, and
/// returns the longest gap between two frames on the way.
double scrollEndToEnd(QQuickWindow* window, QQuickItem* grid, int& frames)
{
    const double top = grid->property("originY").toDouble() - grid->property("topMargin").toDouble();
    const double end = grid->property("originY").toDouble() + grid->property("contentHeight").toDouble() +
                       grid->property("bottomMargin").toDouble() - grid->height();
    if (end <= top) {
        return 0;
    }
    constexpr double notch = 120;
    std::vector<double> stops;
    for (double y = top + notch; y < end; y += notch) {
        stops.push_back(y);
    }
    stops.push_back(end);
    for (double y = end - notch; y > top; y -= notch) {
        stops.push_back(y);
    }
    stops.push_back(top);

    QElapsedTimer clock;
    clock.start();
    qint64 lastFrame = -1;
    double longest = 0;
    const QMetaObject::Connection counting = QObject::connect(window, &QQuickWindow::frameSwapped, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (lastFrame >= 0) {
            longest = std::max(longest, static_cast<double>(now - lastFrame) / 1e6);
        }
        lastFrame = now;
        ++frames;
    });
    // The gap is counted from a frame of the scroll itself, not from the settled window.
    grid->setProperty("contentY", top);
    processUntil([] { return false; }, 50);
    lastFrame = -1;
    for (const double y : stops) {
        const int before = frames;
        grid->setProperty("contentY", y);
        processUntil([&] { return frames > before; }, 2000);
    }
    QObject::disconnect(counting);
    return longest;
}

/// Opens hub windows until `openings` have shown a first frame and returns the median
/// time from opening to that frame (a single opening varies by tens of milliseconds
/// here). The app's first window, which compiles the hub's QML for its engine, is not
/// counted. Every window but the last is closed and deleted; the last is returned.
QQuickWindow* openTimed(Dorvale::DorvaleApp& app, int openings, double& medianMs)
{
    std::vector<double> times;
    QQuickWindow* window = nullptr;
    for (int i = 0; i <= openings; ++i) {
        if (window != nullptr) {
            window->close();
            delete window;
            processUntil([] { return false; }, 20);
        }
        QElapsedTimer timer;
        timer.start();
        window = app.openHubWindow();
        bool framed = false;
        const QMetaObject::Connection counting =
            QObject::connect(window, &QQuickWindow::frameSwapped, [&] { framed = true; });
        processUntil([&] { return framed; });
        if (i > 0) {
            times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
        QObject::disconnect(counting);
        // Showing a window refreshes the model; that result must not land in the next opening.
        processUntil([&] { return !app.model().isBusy(); });
        app.model().waitForWorkers();
        processUntil([] { return false; }, 50);
    }
    std::sort(times.begin(), times.end());
    medianMs = times[times.size() / 2];
    return window;
}

/// One window over a signed-in model holding `count` products with cached heroes.
Run measure(int count)
{
    resetPeakMemory();
    const double residentAtStart = FirstFrameProbe::statusMegabytes("VmRSS");
    TestSupport::TempHome home;
    TestSupport::LoopbackServer server;
    home.setEnv("VARN_BASE_URL", server.baseURL());
    home.setEnv("PATH", home.file("no-tools"));
    server.reply("GET", "/api/library", TestSupport::ScriptedReply{.body = BenchmarkCatalogue::library(count, false)});
    KeychainKit::MemoryKeychainBackend keychain;
    (void)keychain.add(std::string(DeviceSignInKit::DeviceAccountManager::keychainService),
                       std::string(DeviceSignInKit::DeviceAccountManager::account), "token", "aku", std::nullopt);

    Dorvale::AppModelSetup setup;
    setup.home = home.path();
    setup.applicationRoot = home.file("Applications");
    setup.localizationBundle = LocalizationKit::Bundle::open(DORVALE_LOCALIZATION_BUNDLE);
    setup.keychain = &keychain;
    Dorvale::DorvaleApp app(setup);
    Dorvale::AppModel& model = app.model();

    // The catalogue and its pictures are there before the window opens.
    bool loaded = false;
    QObject::connect(&model, &Dorvale::AppModel::refreshed, [&] { loaded = true; });
    model.refresh();
    processUntil([&] { return loaded; });
    model.waitForWorkers();
    QCoreApplication::processEvents();
    for (int i = 0; i < count; ++i) {
        model.heroImages().insert(BenchmarkCatalogue::firstProductId + i, BenchmarkCatalogue::heroPng(i));
    }

    Run run;
    QQuickWindow* window = openTimed(app, 9, run.firstFrameMs);
    bool framed = false;
    QObject::connect(window, &QQuickWindow::frameSwapped, [&] { framed = true; });
    QElapsedTimer timer;
    // Let the first refresh of the window and the pictures settle.
    processUntil([] { return false; }, 1500);

    QQuickItem* grid = FirstFrameProbe::findItem(window->contentItem(), QStringLiteral("softwareGrid"));
    if (grid != nullptr) {
        const auto countCards = [&] {
            int cards = 0;
            for (QQuickItem* child : grid->childItems().front()->childItems()) {
                cards += child->isVisible() ? 1 : 0;
            }
            return cards;
        };
        run.cards = countCards();

        // All heroes pass through the picture cache on the first pass; later passes find
        // them there and must keep nothing more. Even settled, the residency moves by
        // several megabytes with when Qt lets go of memory it has freed, so the later
        // passes are judged by the lowest residency among them: a cache that does not
        // bound itself raises every one.
        const std::size_t decodesBefore = Dorvale::AppIconResolver::guiThreadDecodes();
        run.longestFrameGapMs = scrollEndToEnd(window, grid, run.scrollFrames);
        settleAndCollect(window);
        const double peakAfterFirst = FirstFrameProbe::statusMegabytes("VmHWM");
        const double residentAfterFirst = FirstFrameProbe::statusMegabytes("VmRSS");
        double lowestLater = std::numeric_limits<double>::max();
        for (int pass = 2; pass <= scrollPasses; ++pass) {
            run.longestFrameGapMs = std::max(run.longestFrameGapMs, scrollEndToEnd(window, grid, run.scrollFrames));
            settleAndCollect(window);
            lowestLater = std::min(lowestLater, FirstFrameProbe::statusMegabytes("VmRSS"));
            if (pass == 2) {
                run.secondPassPeakRiseMb = FirstFrameProbe::statusMegabytes("VmHWM") - peakAfterFirst;
            }
        }
        run.scrollGuiDecodes = Dorvale::AppIconResolver::guiThreadDecodes() - decodesBefore;
        run.laterPassesKeptMb = lowestLater - residentAfterFirst;
    }
    run.peakGrowthMb = FirstFrameProbe::statusMegabytes("VmHWM") - residentAtStart;

    std::vector<double> keystrokes;
    const std::vector<QString> typed{"l", "le", "led", "ledg", "ledger", "ledger 4", "cli", ""};
    for (const QString& text : typed) {
        timer.restart();
        (void)model.softwareCatalog({{QStringLiteral("search"), text}});
        run.filterPassMs = std::max(run.filterPassMs, static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    const int readsBefore = model.shelfPolicyReads();
    for (const QString& text : typed) {
        framed = false;
        timer.restart();
        window->setProperty("storeFilter", text);
        processUntil([&] { return framed; });
        keystrokes.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    run.policyReadsPerKeystroke = (model.shelfPolicyReads() - readsBefore) / static_cast<int>(typed.size());
    std::sort(keystrokes.begin(), keystrokes.end());
    run.keystrokeMs = keystrokes.back();
    window->close();
    QCoreApplication::processEvents();
    model.waitForWorkers();
    return run;
}

/// "main 61, window 98, frame 102": a launch's milestones, then the frame it waited for.
std::string describe(const HubLaunchTiming::Milestones& milestones, double frameMs, const char* frameName)
{
    std::string text;
    char number[32];
    for (const auto& [name, ms] : milestones) {
        std::snprintf(number, sizeof number, " %.0f, ", ms);
        text += name + number;
    }
    std::snprintf(number, sizeof number, " %.0f", frameMs);
    return text + frameName + number;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    const int launchRounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 7;
    // Only the launches, for a quicker look while working on the start-up.
    const bool launchesOnly = argc > 2 && std::strcmp(argv[2], "--launches-only") == 0;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication application(argc, argv);

    const HubLaunchTiming::Launches launches =
        HubLaunchTiming::timeLaunches(DORVALE_HUB_LAUNCH_PROBE, DORVALE_BARE_QML_WINDOW, launchRounds);
    std::printf("launched, to the first card (median of %d launches): bare QML window %.1f ms, hub with %d products "
                "%.1f ms (%.2f × bare), with %d products %.1f ms (%.2f × %d)%s\n",
                launchRounds, launches.bareMs, launches.fewProducts, launches.fewMs,
                launches.fewMs / std::max(launches.bareMs, 1.0), launches.manyProducts, launches.manyMs,
                launches.manyMs / std::max(launches.fewMs, 1.0), launches.fewProducts,
                launches.complete ? "" : "; a launch did not report its frame");
    std::printf("launched, resident once quiet: bare QML window %.1f MB, hub with %d products %.1f MB (%.2f × bare), "
                "with %d products %.1f MB (%.2f × bare)\n",
                launches.bareMb, launches.fewProducts, launches.fewMb, launches.fewMb / std::max(launches.bareMb, 1.0),
                launches.manyProducts, launches.manyMb, launches.manyMb / std::max(launches.bareMb, 1.0));
    std::printf("launched, where the time went (median ms from launch): bare QML window %s; hub with %d products %s; "
                "with %d products %s\n",
                describe(launches.bareMilestones, launches.bareMs, "frame").c_str(), launches.fewProducts,
                describe(launches.fewMilestones, launches.fewMs, "card").c_str(), launches.manyProducts,
                describe(launches.manyMilestones, launches.manyMs, "card").c_str());
    const bool launchOk = launches.complete && launches.fewMs <= 2.0 * launches.bareMs &&
                          launches.manyMs <= 1.2 * launches.fewMs &&
                          std::max(launches.fewMb, launches.manyMb) <= 1.3 * launches.bareMb;
    if (launchesOnly) {
        return launchOk ? 0 : 1;
    }

    const std::size_t guiDecodesBefore = Dorvale::AppIconResolver::guiThreadDecodes();
    // The process's first window loads the QML types, the style and the fonts, whatever
    // the catalogue holds; that run is not counted, so both runs compare like with like.
    (void)measure(0);
    const Run empty = measure(0);
    const Run screenful = measure(screenfulOfProducts);
    const Run full = measure(500);
    const bool offGui = Dorvale::AppIconResolver::guiThreadDecodes() == guiDecodesBefore;

    std::printf("first frame (median of 9 openings): empty %.1f ms, a screenful (%d products) %.1f ms, "
                "500 products %.1f ms; 500 over empty %.2f, 500 over a screenful %.2f; cards built %d\n",
                empty.firstFrameMs, screenfulOfProducts, screenful.firstFrameMs, full.firstFrameMs,
                full.firstFrameMs / std::max(empty.firstFrameMs, 1.0),
                full.firstFrameMs / std::max(screenful.firstFrameMs, 1.0), full.cards);
    std::printf("search keystroke with 500 products: slowest %.1f ms until the next frame\n", full.keystrokeMs);
    std::printf("of which the model's filter pass: slowest %.1f ms\n", full.filterPassMs);
    std::printf("shelf policy reads per keystroke: %d\n", full.policyReadsPerKeystroke);
    std::printf("pictures decoded on the GUI thread: %s\n", offGui ? "none" : "some");
    std::printf("grid scrolled end to end and back %d times with 500 products: %d frames, longest gap %.1f ms, "
                "%zu pictures decoded on the GUI thread\n",
                scrollPasses, full.scrollFrames, full.longestFrameGapMs, full.scrollGuiDecodes);
    std::printf("peak resident growth: empty %.1f MB, 500 products %.1f MB (difference %.1f MB), "
                "later scroll passes keep %.1f MB more (the second's peak %.1f MB higher)\n",
                empty.peakGrowthMb, full.peakGrowthMb, full.peakGrowthMb - empty.peakGrowthMb,
                full.laterPassesKeptMb, full.secondPassPeakRiseMb);

    // Settled residencies still differ by a megabyte or two from pass to pass. A cache
    // that keeps what a pass shows grows by at least the pass's decoded heroes, 500 ×
    // 52 × 52 × 4 bytes ≈ 5.4 MB, so that is what the slack must stay under. The second
    // pass's peak is reported, not judged: it rises or not with when the QML engine
    // collects the garbage the pass leaves.
    constexpr double laterPassSlackMb = 4.0;
    const bool ok = launchOk && full.firstFrameMs < 1000 && full.firstFrameMs <= 1.5 * std::max(screenful.firstFrameMs, 1.0) &&
                    full.keystrokeMs < 50 && full.policyReadsPerKeystroke <= 1 && offGui && full.scrollFrames > 0 &&
                    full.longestFrameGapMs < 50 && full.scrollGuiDecodes == 0 &&
                    full.peakGrowthMb - empty.peakGrowthMb <= 150 && full.laterPassesKeptMb <= laterPassSlackMb;
    return ok ? 0 : 1;
}
