#include "HubLaunchTiming.h"

#include "BenchmarkCatalogue.h"
#include "BenchmarkSupport.h"
#include "FirstFrameProbe.h"

#include "Dorvale/DorvaleApp.h"

#include "DeviceSignInKit/DeviceAccountManager.h"
#include "KeychainKit/MemoryKeychainBackend.h"
#include "LocalizationKit/Bundle.h"

#include "LoopbackServer.h"
#include "TempHome.h"

#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

/// A product card ("card-<id>") with a size, shown under `item`.
bool holdsCard(const QQuickItem& item)
{
    for (const QQuickItem* child : item.childItems()) {
        if (!child->isVisible()) {
            continue;
        }
        const QString name = child->objectName();
        if (name.startsWith(QStringLiteral("card-")) && name.size() > 5 && name[5].isDigit() && child->width() > 0 &&
            child->height() > 0) {
            return true;
        }
        if (holdsCard(*child)) {
            return true;
        }
    }
    return false;
}

/// The catalogue's grid is shown with a card in it.
bool showsCard(QQuickWindow& window)
{
    const QQuickItem* grid = FirstFrameProbe::findItem(window.contentItem(), QStringLiteral("softwareGrid"));
    return grid != nullptr && grid->isVisible() && holdsCard(*grid);
}

struct Report {
    double ms = 0;
    double mb = 0;
};

/// One launch of `program`: the time from starting it to the frame it reports.
std::optional<Report> launch(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const std::int64_t startedAt = FirstFrameProbe::monotonicNanoseconds();
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished();
        std::fprintf(stderr, "%s did not report a frame\n", qPrintable(program));
        return std::nullopt;
    }
    long long shownAt = 0;
    double mb = 0;
    if (std::sscanf(process.readAllStandardOutput().constData(), "%lld %lf", &shownAt, &mb) != 2) {
        return std::nullopt;
    }
    return Report{static_cast<double>(shownAt - startedAt) / 1e6, mb};
}

}  // namespace

int HubLaunchTiming::runLaunchedHub(int argc, char* argv[])
{
    QGuiApplication application(argc, argv);
    KeychainKit::MemoryKeychainBackend keychain;
    (void)keychain.add(std::string(DeviceSignInKit::DeviceAccountManager::keychainService),
                       std::string(DeviceSignInKit::DeviceAccountManager::account), "token", "aku", std::nullopt);
    const char* home = std::getenv("HOME");
    Dorvale::AppModelSetup setup;
    setup.home = home != nullptr ? home : "";
    setup.applicationRoot = setup.home + "/Applications";
    setup.localizationBundle = LocalizationKit::Bundle::open(DORVALE_LOCALIZATION_BUNDLE);
    setup.keychain = &keychain;
    Dorvale::DorvaleApp app(setup);
    QQuickWindow* window = app.openFirstWindow();
    if (window == nullptr) {
        return 2;
    }
    app.finishLaunching();
    const int status = FirstFrameProbe::reportFirstFrame(*window, [window] { return showsCard(*window); });
    (void)app.model().shutDown(std::chrono::milliseconds(1000));
    // Like the program, the launched hub does not wait for the store's stragglers.
    std::_Exit(status);
}

HubLaunchTiming::Launches HubLaunchTiming::timeLaunches(const QString& benchmarkProgram,
                                                        const QString& bareWindowProgram, int rounds)
{
    Launches launches;
    launches.fewProducts = 4;
    launches.manyProducts = 500;
    TestSupport::TempHome home;
    home.setEnv("PATH", home.file("no-tools"));
    TestSupport::LoopbackServer fewStore;
    TestSupport::LoopbackServer manyStore;
    BenchmarkCatalogue::serveWithHeroes(fewStore, launches.fewProducts);
    BenchmarkCatalogue::serveWithHeroes(manyStore, launches.manyProducts);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    QProcessEnvironment fewEnvironment = environment;
    fewEnvironment.insert(QStringLiteral("VARN_BASE_URL"), QString::fromStdString(fewStore.baseURL()));
    QProcessEnvironment manyEnvironment = environment;
    manyEnvironment.insert(QStringLiteral("VARN_BASE_URL"), QString::fromStdString(manyStore.baseURL()));
    const QStringList hubArguments{QString::fromLatin1(launchedHubArgument)};

    std::vector<double> bareMs, fewMs, manyMs, bareMb, fewMb, manyMb;
    launches.complete = true;
    for (int round = 0; round <= rounds; ++round) {
        const std::optional<Report> bare = launch(bareWindowProgram, {}, environment);
        const std::optional<Report> few = launch(benchmarkProgram, hubArguments, fewEnvironment);
        const std::optional<Report> many = launch(benchmarkProgram, hubArguments, manyEnvironment);
        if (!bare || !few || !many) {
            launches.complete = false;
            return launches;
        }
        if (round == 0) {
            continue;  // the files come into the page cache
        }
        for (auto [report, ms, mb] : {std::tuple{*bare, &bareMs, &bareMb}, std::tuple{*few, &fewMs, &fewMb},
                                      std::tuple{*many, &manyMs, &manyMb}}) {
            ms->push_back(report.ms);
            mb->push_back(report.mb);
        }
    }
    launches.bareMs = BenchmarkSupport::median(bareMs);
    launches.fewMs = BenchmarkSupport::median(fewMs);
    launches.manyMs = BenchmarkSupport::median(manyMs);
    launches.bareMb = BenchmarkSupport::median(bareMb);
    launches.fewMb = BenchmarkSupport::median(fewMb);
    launches.manyMb = BenchmarkSupport::median(manyMb);
    return launches;
}
