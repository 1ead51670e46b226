#pragma once

// Times the hub as a person starts it: a fresh process, signed in, against a loopback
// store, from launch to the first frame that shows a product card, and the resident size
// once the window is quiet. A bare QML window of the same Qt, launched in turn with it,
// is the yardstick.

#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace HubLaunchTiming {

/// The moments a launched program noted on its way to its frame, each the median time
/// from launch in milliseconds, in the order the program noted them.
using Milestones = std::vector<std::pair<std::string, double>>;

/// Medians over alternating launches.
struct Launches {
    int fewProducts = 0;
    int manyProducts = 0;
    double bareMs = 0;
    double fewMs = 0;   ///< the first card with `fewProducts` in the store
    double manyMs = 0;  ///< the first card with `manyProducts` in the store
    double bareMb = 0;
    double fewMb = 0;
    double manyMb = 0;
    Milestones bareMilestones;
    Milestones fewMilestones;
    Milestones manyMilestones;
    bool complete = false;  ///< every launch reported its frame
};

/// Launches the bare window, the hub (`hubProgram`, the launch probe) over a few and over
/// many products in turn, `rounds` times each after one launch of each that is not counted.
Launches timeLaunches(const QString& hubProgram, const QString& bareWindowProgram, int rounds);

}  // namespace HubLaunchTiming
