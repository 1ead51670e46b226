// Times the hub window over the real model with a 500-product catalogue served by a
// loopback store, against an empty one: from opening the window to its first frame
// (heroes already cached), a search keystroke until the next frame, and how often the
// shelf policy file is read per filter pass. Exits 1 when a budget is missed: first
// frame 1,000 ms and 1.5 × the empty catalogue's, keystroke 50 ms, one policy read.
//
//   cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DDORVALE_BUILD_GUI=ON -DDORVALE_BUILD_BENCHMARKS=ON
//   cmake --build build/release --target hub_window_benchmark
//   build/release/benchmarks/hub_window_benchmark

#include "Dorvale/AppIconResolver.h"
#include "Dorvale/DorvaleApp.h"

#include "DeviceSignInKit/DeviceAccountManager.h"
#include "KeychainKit/MemoryKeychainBackend.h"
#include "LocalizationKit/Bundle.h"

#include "LoopbackServer.h"
#include "TempHome.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

Q_IMPORT_QML_PLUGIN(DorvalePlugin)

namespace {

QByteArray heroPng(int seed)
{
    QImage image(128, 96, QImage::Format_RGB32);
    image.fill(qRgb(seed % 256, (seed * 7) % 256, (seed * 13) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

std::string library(int count)
{
    nlohmann::json items = nlohmann::json::array();
    for (int i = 0; i < count; ++i) {
        const int id = 1000 + i;
        items.push_back({{"product",
                          {{"id", id},
                           {"name", (i % 2 ? "Ledger " : "노트 ") + std::to_string(i)},
                           {"description", "A product for the benchmark, number " + std::to_string(i * 7)},
                           {"runtime", i % 3 == 0 ? "rust-cli" : "native"},
                           {"platforms", {"mac"}}}},
                         {"bundle", {{"available", true}, {"sha256", "aa"}, {"size", 10}}}});
    }
    return nlohmann::json{{"items", items}}.dump();
}

void processUntil(const std::function<bool()>& done, int milliseconds = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

QQuickItem* find(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name) {
        return item;
    }
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = find(child, name)) {
            return found;
        }
    }
    return nullptr;
}

struct Run {
    double firstFrameMs = 0;
    double keystrokeMs = 0;
    int policyReadsPerKeystroke = 0;
    int cards = 0;
    double filterPassMs = 0;  ///< the model's filter pass alone, slowest of the typed texts
};

/// One window over a signed-in model holding `count` products with cached heroes.
Run measure(int count)
{
    TestSupport::TempHome home;
    TestSupport::LoopbackServer server;
    home.setEnv("VARN_BASE_URL", server.baseURL());
    home.setEnv("PATH", home.file("no-tools"));
    server.reply("GET", "/api/library", TestSupport::ScriptedReply{.body = library(count)});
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
        model.heroImages().insert(1000 + i, heroPng(i));
    }

    Run run;
    QElapsedTimer timer;
    timer.start();
    QQuickWindow* window = app.openHubWindow();
    bool framed = false;
    QObject::connect(window, &QQuickWindow::frameSwapped, [&] { framed = true; });
    processUntil([&] { return framed; });
    run.firstFrameMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    // Let the first refresh of the window and the pictures settle.
    processUntil([] { return false; }, 1500);

    QQuickItem* grid = find(window->contentItem(), QStringLiteral("softwareGrid"));
    if (grid != nullptr) {
        const auto countCards = [&] {
            int cards = 0;
            for (QQuickItem* child : grid->childItems().front()->childItems()) {
                cards += child->isVisible() ? 1 : 0;
            }
            return cards;
        };
        run.cards = countCards();
    }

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

}  // namespace

int main(int argc, char* argv[])
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication application(argc, argv);

    const std::size_t guiDecodesBefore = Dorvale::AppIconResolver::guiThreadDecodes();
    const Run empty = measure(0);
    const Run full = measure(500);
    const bool offGui = Dorvale::AppIconResolver::guiThreadDecodes() == guiDecodesBefore;

    std::printf("first frame: empty %.1f ms, 500 products %.1f ms (ratio %.2f), cards built %d\n", empty.firstFrameMs,
                full.firstFrameMs, full.firstFrameMs / std::max(empty.firstFrameMs, 1.0), full.cards);
    std::printf("search keystroke with 500 products: slowest %.1f ms until the next frame\n", full.keystrokeMs);
    std::printf("of which the model's filter pass: slowest %.1f ms\n", full.filterPassMs);
    std::printf("shelf policy reads per keystroke: %d\n", full.policyReadsPerKeystroke);
    std::printf("pictures decoded on the GUI thread: %s\n", offGui ? "none" : "some");

    const bool ok = full.firstFrameMs < 1000 && full.firstFrameMs <= 1.5 * std::max(empty.firstFrameMs, 1.0) &&
                    full.keystrokeMs < 50 && full.policyReadsPerKeystroke <= 1 && offGui;
    return ok ? 0 : 1;
}
