/*
 * Starts three programs in turn as child processes and reduces what they print to medians. Each
 * launch takes a clock reading just before the process starts, waits for it to exit, then turns
 * the clock values on its standard output into milliseconds since that reading. The per-launch
 * reports are gathered in three lists, one for each kind of launch, and become medians only after
 * the last round. One failed launch ends the whole run and leaves the medians at zero.
 */
#include "HubLaunchTiming.h"

#include "BenchmarkCatalogue.h"
#include "BenchmarkSupport.h"
#include "FirstFrameProbe.h"

#include "LoopbackServer.h"
#include "TempHome.h"

#include <QProcess>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Report {
    double ms = 0;
    double mb = 0;
    HubLaunchTiming::Milestones milestones;  ///< one launch's, in milliseconds from launch
};

/// Reads what FirstFrameProbe printed: "mark <name> <clock>" lines, then "<clock> <MB>".
std::optional<Report> parseReport(const QByteArray& output, std::int64_t startedAt)
{
    Report report;
    for (const QByteArray& line : output.split('\n')) {
        // Collapsing whitespace first makes the field count reliable; a blank line gives one empty
        // field and matches neither form.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() == 3 && fields[0] == "mark") {
            // With a start at 4,939,000,000 ns, a mark at 5,000,000,000 becomes 61 ms.
            const double ms = static_cast<double>(fields[2].toLongLong() - startedAt) / 1e6;
            report.milestones.emplace_back(fields[1].toStdString(), ms);
        } else if (fields.size() == 2) {
            // The two-field line ends the report, so marks must be printed before it; later output
            // is ignored.
            report.ms = static_cast<double>(fields[0].toLongLong() - startedAt) / 1e6;
            report.mb = fields[1].toDouble();
            return report;
        }
    }
    // Without that closing line the launch counts as failed, even if the program exited with 0.
    return std::nullopt;
}

/// Each milestone's median over `reports`, in the order of the first report's.
HubLaunchTiming::Milestones medianMilestones(const std::vector<Report>& reports)
{
    HubLaunchTiming::Milestones medians;
    if (reports.empty()) {
        return medians;
    }
    // The first report decides the names. One that another launch lacks gets a median over fewer
    // values, and one that only later launches noted is dropped.
    for (const auto& [name, ms] : reports.front().milestones) {
        std::vector<double> values;
        for (const Report& report : reports) {
            for (const auto& [otherName, otherMs] : report.milestones) {
                if (otherName == name) {
                    values.push_back(otherMs);
                }
            }
        }
        medians.emplace_back(name, BenchmarkSupport::median(values));
    }
    return medians;
}

/// One launch of `program`: the time from starting it to the frame it reports.
std::optional<Report> launch(const QString& program, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Read before start(), so creating the process and loading its libraries count. The
    // subtraction holds only if the child reads the same system-wide clock.
    const std::int64_t startedAt = FirstFrameProbe::monotonicNanoseconds();
    process.start(program, {});
    // A program that cannot be started also makes the wait return false. The exit code means
    // something only after a normal exit, hence the order of the tests.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished();
        std::fprintf(stderr, "%s did not report a frame\n", qPrintable(program));
        return std::nullopt;
    }
    return parseReport(process.readAllStandardOutput(), startedAt);
}

}  // namespace

HubLaunchTiming::Launches HubLaunchTiming::timeLaunches(const QString& hubProgram, const QString& bareWindowProgram,
                                                        int rounds)
{
    Launches launches;
    launches.fewProducts = 4;
    launches.manyProducts = 500;
    TestSupport::TempHome home;
    // Set before the environment is copied below, so that the launched programs inherit it.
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

    std::vector<Report> bareReports, fewReports, manyReports;
    launches.complete = true;
    // Round 0 is the extra one: with 7 rounds the loop runs 8 times, starts 24 processes and keeps
    // 7 reports of each kind.
    for (int round = 0; round <= rounds; ++round) {
        const std::optional<Report> bare = launch(bareWindowProgram, environment);
        const std::optional<Report> few = launch(hubProgram, fewEnvironment);
        const std::optional<Report> many = launch(hubProgram, manyEnvironment);
        if (!bare || !few || !many) {
            // The caller needs this flag, since medians left at 0 would pass ratio limits such as
            // 0 <= 2.0 * 0.
            launches.complete = false;
            return launches;
        }
        if (round == 0) {
            continue;  // the files come into the page cache
        }
        bareReports.push_back(*bare);
        fewReports.push_back(*few);
        manyReports.push_back(*many);
    }
    // The member pointer selects time or memory, so the two medians of one kind may come from
    // different launches.
    const auto median = [](const std::vector<Report>& reports, double Report::*field) {
        std::vector<double> values;
        for (const Report& report : reports) {
            values.push_back(report.*field);
        }
        return BenchmarkSupport::median(values);
    };
    launches.bareMs = median(bareReports, &Report::ms);
    launches.fewMs = median(fewReports, &Report::ms);
    launches.manyMs = median(manyReports, &Report::ms);
    launches.bareMb = median(bareReports, &Report::mb);
    launches.fewMb = median(fewReports, &Report::mb);
    launches.manyMb = median(manyReports, &Report::mb);
    launches.bareMilestones = medianMilestones(bareReports);
    launches.fewMilestones = medianMilestones(fewReports);
    launches.manyMilestones = medianMilestones(manyReports);
    return launches;
}
