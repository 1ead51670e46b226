#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

// Kills a change of an installed tree at chosen moments: the change runs in a forked
// child, which reports each step it reaches; the child is killed with SIGKILL while it
// waits at one, or a random moment after it.
namespace TestSupport {

struct KillPoint {
    std::string name;
    int step;         ///< the step (a road's step enumeration, as int) the kill is timed from
    bool holdThere;   ///< killed while it waits at the step
    int maxDelayMs;   ///< otherwise killed up to this long after the step
};

/// Calls `reached(step)` at every step of the change.
using StepReport = std::function<void(int)>;

/// Runs `change` in a child and kills it at the point; answers false when the child never
/// reached the step (it failed or ended first), with its exit already reaped.
inline bool runAndKill(const std::function<void(const StepReport&)>& change, const KillPoint& point,
                       std::mt19937& random)
{
    int report[2];
    if (::pipe(report) != 0) {
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        ::close(report[0]);
        const StepReport reached = [&](int step) {
            if (step != point.step) {
                return;
            }
            const char byte = 1;
            [[maybe_unused]] const ssize_t written = ::write(report[1], &byte, 1);
            while (point.holdThere) {
                ::pause();
            }
        };
        try {
            change(reached);
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    ::close(report[1]);
    char byte = 0;
    const bool atStep = ::read(report[0], &byte, 1) == 1;
    ::close(report[0]);
    if (atStep) {
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, point.maxDelayMs * 1000)(random)));
        ::kill(child, SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return atStep && (WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0));
}

/// The four kinds of kill every road is soaked with, given its steps.
inline std::vector<KillPoint> standardKillPoints(int staging, int exchanged, int deletingOld)
{
    return {
        {"during staging", staging, false, 30},
        {"right after the exchange", exchanged, true, 0},
        {"during the old tree's deletion", deletingOld, false, 3},
        {"at a random moment", staging, false, 250},
    };
}

}  // namespace TestSupport
