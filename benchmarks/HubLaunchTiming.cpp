#include "HubLaunchTiming.h"

#include "BenchmarkCatalogue.h"
#include "BenchmarkSupport.h"
#include "FirstFrameProbe.h"

#include "LoopbackServer.h"
#include "TempHome.h"

#include <QProcess>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Report {
    double ms = 0;
    double mb = 0;
};

/// One launch of `program`: the time from starting it to the frame it reports.
std::optional<Report> launch(const QString& program, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const std::int64_t startedAt = FirstFrameProbe::monotonicNanoseconds();
    process.start(program, {});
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

HubLaunchTiming::Launches HubLaunchTiming::timeLaunches(const QString& hubProgram, const QString& bareWindowProgram,
                                                        int rounds)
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

    std::vector<double> bareMs, fewMs, manyMs, bareMb, fewMb, manyMb;
    launches.complete = true;
    for (int round = 0; round <= rounds; ++round) {
        const std::optional<Report> bare = launch(bareWindowProgram, environment);
        const std::optional<Report> few = launch(hubProgram, fewEnvironment);
        const std::optional<Report> many = launch(hubProgram, manyEnvironment);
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
