#pragma once

// What a window program launched by a benchmark reports back: the monotonic clock at the
// first frame that shows what the benchmark waits for, and the resident size once the
// window has gone quiet. The clock is the one the launching process reads before it
// starts the program, so the difference is the time from launch to that frame, process
// start, library loading and all. Before it, the moments the program noted on the way
// there (entering main, the window built …), one "mark <name> <clock>" line each, tell
// where that time went.

#include <QEventLoop>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace FirstFrameProbe {

inline std::int64_t monotonicNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

/// A field of /proc/self/status in megabytes, 0 when it cannot be read.
inline double statusMegabytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            std::istringstream value(line.substr(field.size() + 1));
            double kilobytes = 0;
            value >> kilobytes;
            return kilobytes / 1024.0;
        }
    }
    return 0;
}

/// The moments a launched program notes on its way to its first frame, each name once:
/// the first time it is noted counts.
class Milestones {
public:
    void note(const std::string& name)
    {
        for (const auto& [noted, at] : m_marks) {
            if (noted == name) {
                return;
            }
        }
        m_marks.emplace_back(name, monotonicNanoseconds());
    }

    void print() const
    {
        for (const auto& [name, at] : m_marks) {
            std::printf("mark %s %lld\n", name.c_str(), static_cast<long long>(at));
        }
    }

private:
    std::vector<std::pair<std::string, std::int64_t>> m_marks;
};

/// The first item under `item` (itself included) named `name`, depth first.
inline QQuickItem* findItem(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name) {
        return item;
    }
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findItem(child, name)) {
            return found;
        }
    }
    return nullptr;
}

/// Runs the event loop until `window` swaps a frame for which `shows` holds, then until
/// it has swapped none for a second, and prints `milestones`, then "<clock at that frame,
/// ns> <resident MB>" on standard output. Returns 0, or 2 (printing nothing) when no such
/// frame came within half a minute. Checked as each frame is swapped: with the software
/// renderer that happens on this thread, before anything changes what the frame showed.
inline int reportFirstFrame(QQuickWindow& window, const std::function<bool()>& shows,
                            const Milestones& milestones)
{
    constexpr int quietMs = 1000;
    constexpr int limitMs = 30000;
    std::int64_t shownAt = 0;
    QEventLoop loop;
    QTimer quiet;
    quiet.setSingleShot(true);
    quiet.setInterval(quietMs);
    QObject::connect(&quiet, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
        if (shownAt == 0 && shows()) {
            shownAt = monotonicNanoseconds();
        }
        if (shownAt != 0) {
            quiet.start();
        }
    });
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    loop.exec();
    if (shownAt == 0) {
        return 2;
    }
    milestones.print();
    std::printf("%lld %.1f\n", static_cast<long long>(shownAt), statusMegabytes("VmRSS"));
    std::fflush(stdout);
    return 0;
}

}  // namespace FirstFrameProbe
