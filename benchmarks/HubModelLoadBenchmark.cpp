// The GUI model against a slow store: 500 products, every answer of the loopback store
// 300 ms late. Measures the longest delay of the GUI thread's event loop while a token
// sign-in, a refresh and the hero loading that follows it run, and how many picture
// fetches were in flight at once. Exits 1 when the loop stalled for more than 50 ms (not
// counting time the thread only waited for a CPU of a busy machine) or one GUI-thread
// event took longer, when more than six fetches overlapped, or when a picture was decoded
// on the GUI thread.
//
//   cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DDORVALE_BUILD_GUI=ON
//   cmake --build build/release --target hub_model_load_benchmark
//   QT_QPA_PLATFORM=offscreen build/release/benchmarks/hub_model_load_benchmark

#include "Dorvale/AppIconResolver.h"
#include "Dorvale/AppModel.h"

#include "LoopbackServer.h"
#include "TempHome.h"

#include "KeychainKit/MemoryKeychainBackend.h"
#include "LocalizationKit/Bundle.h"

#include "PlatformKit/Workspace.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace {

constexpr int productCount = 500;
constexpr auto answerDelay = std::chrono::milliseconds(300);
constexpr double stallLimitMs = 50;

class NoWorkspace final : public PlatformKit::Workspace {
public:
    void open(const std::string& /*target*/, std::optional<double> /*timeout*/) override {}
};

/// Nanoseconds this thread has spent runnable but waiting for a CPU (Linux schedstat).
long long runQueueWaitNs()
{
    std::ifstream stat("/proc/thread-self/schedstat");
    long long onCpu = 0;
    long long waiting = 0;
    stat >> onCpu >> waiting;
    return waiting;
}

/// The longest gap between two ticks of a 5 ms timer beyond its interval: how long the
/// GUI thread was kept from its events. On a loaded machine part of a gap is only the
/// wait for a CPU; that part is measured too and reported apart.
class StallMeter final {
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const double gap = static_cast<double>(m_clock.nsecsElapsed()) / 1e6 - 5;
            const long long waited = runQueueWaitNs();
            const double cpuWait = static_cast<double>(waited - m_waited) / 1e6;
            m_clock.restart();
            m_waited = waited;
            longest = std::max(longest, gap);
            longestOwn = std::max(longestOwn, gap - cpuWait);
        });
    }
    void start()
    {
        longest = 0;
        longestOwn = 0;
        m_waited = runQueueWaitNs();
        m_clock.start();
        m_timer.start();
    }
    void stop() { m_timer.stop(); }

    double longest = 0;     ///< the longest delay, ms
    double longestOwn = 0;  ///< the longest delay less the time spent waiting for a CPU, ms

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    long long m_waited = 0;
};

QByteArray heroPicture()
{
    QImage image(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, ((x + y) * 3) % 256));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

/// Times every event the GUI thread dispatches: a long event is work of ours on the GUI
/// thread, while a long loop delay with short events means the thread was not scheduled.
class TimedApplication final : public QGuiApplication {
public:
    using QGuiApplication::QGuiApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        QElapsedTimer clock;
        clock.start();
        const bool handled = QGuiApplication::notify(receiver, event);
        longestEventMs = std::max(longestEventMs, static_cast<double>(clock.nsecsElapsed()) / 1e6);
        return handled;
    }

    double longestEventMs = 0;
};

/// Runs the event loop until the condition holds; answers the milliseconds it took.
double runUntil(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv)
{
    const TestSupport::TempHome home;
    TimedApplication application(argc, argv);

    std::atomic<int> inFlight = 0;
    std::atomic<int> peakInFlight = 0;
    std::atomic<int> heroAnswers = 0;
    TestSupport::LoopbackServer server;
    server.reserveWorkers(16);
    const auto slowly = [&](TestSupport::ScriptedReply reply, bool hero) {
        const int now = ++inFlight;
        int seen = peakInFlight.load();
        while (now > seen && !peakInFlight.compare_exchange_weak(seen, now)) {
        }
        std::this_thread::sleep_for(answerDelay);
        --inFlight;
        heroAnswers += hero ? 1 : 0;
        return reply;
    };
    std::string items;
    for (int id = 1; id <= productCount; ++id) {
        items += std::string(items.empty() ? "" : ",") + R"({"product":{"id":)" + std::to_string(id) +
                 R"(,"name":"Product )" + std::to_string(id) +
                 R"(","platforms":["mac"]},"bundle":{"available":true,"sha256":"aa","size":10},"hero_path":"hero.png"})";
    }
    const std::string catalogue = R"({"items":[)" + items + "]}";
    server.handle("GET", "/api/library", [&](const TestSupport::RecordedRequest&) {
        return slowly({.body = catalogue}, false);
    });
    const std::string picture = heroPicture().toStdString();
    for (int id = 1; id <= productCount; ++id) {
        server.handle("GET", "/api/products/" + std::to_string(id) + "/content-assets/hero.png",
                      [&](const TestSupport::RecordedRequest&) {
                          return slowly({.body = picture, .contentType = "image/png"}, true);
                      });
    }
    ::setenv("VARN_BASE_URL", server.baseURL().c_str(), 1);

    KeychainKit::MemoryKeychainBackend keychain;
    NoWorkspace workspace;
    Dorvale::AppModelSetup setup;
    setup.home = home.path();
    setup.applicationRoot = home.file("Applications");
    setup.localizationBundle = LocalizationKit::Bundle::open(DORVALE_LOCALIZATION_BUNDLE);
    setup.keychain = &keychain;
    setup.workspace = &workspace;
    Dorvale::AppModel model(setup);
    StallMeter meter;
    bool ok = true;
    const auto report = [&](const char* phase, double milliseconds) {
        meter.stop();
        std::printf("%-8s %7.0f ms | longest event-loop delay %6.1f ms, %6.1f ms without waiting for a CPU"
                    " | longest GUI-thread event %5.1f ms\n",
                    phase, milliseconds, meter.longest, meter.longestOwn, application.longestEventMs);
        application.longestEventMs = 0;
        ok = ok && meter.longestOwn <= stallLimitMs && application.longestEventMs <= stallLimitMs;
    };

    // Sign-in: the token sign-in's store call through the busy gate, as the account pane
    // starts it; the catalogue answer is parsed on the worker.
    meter.start();
    std::size_t signedInRows = 0;
    model.runBusy(QStringLiteral("signing in"), [&model, &signedInRows] {
        signedInRows = model.service().software().signInWithAccountToken("benchmark-token").size();
        return std::function<void()>([] {});
    });
    double took = runUntil([&] { return !model.isBusy(); });
    report("sign-in", took);

    // Refresh: status, the product list and the publication; hero loading starts at its end.
    meter.start();
    bool refreshed = false;
    QObject::connect(&model, &Dorvale::AppModel::refreshed, [&refreshed] { refreshed = true; });
    model.refresh();
    took = runUntil([&] { return refreshed; });
    report("refresh", took);

    meter.start();
    took = runUntil([&] { return model.heroLoadingIDs().empty(); });
    report("heroes", took);

    const std::size_t guiDecodes = Dorvale::AppIconResolver::guiThreadDecodes();
    std::printf("products %zu (sign-in) / %zu (refresh), pictures cached %zu (%lld bytes), hero answers %d\n",
                signedInRows, model.softwareProducts().size(), model.heroImages().count(),
                static_cast<long long>(model.heroImages().byteCount()), heroAnswers.load());
    std::printf("requests in flight at once: at most %d; fetch queue peak %d; decodes on the GUI thread %zu\n",
                peakInFlight.load(), model.heroFetches().peakRunning(), guiDecodes);
    ok = ok && peakInFlight.load() <= Dorvale::HeroFetchQueue::defaultLimit &&
         model.heroFetches().peakRunning() <= Dorvale::HeroFetchQueue::defaultLimit && guiDecodes == 0 &&
         model.heroImages().count() == static_cast<std::size_t>(productCount);
    return ok ? 0 : 1;
}
