#pragma once

#include "FennexUpdateKit/FennexUpdater.h"

#include <functional>
#include <thread>

namespace FennexUpdateKit {

/// The updater's automatic checks: on a worker of its own, one check at start and one
/// at each interval while the switch is on (both settings read anew each round). Each
/// outcome goes to the report (on the worker; the GUI hands it to its main thread).
/// Stops and joins on destruction.
class AutomaticUpdateChecks final {
public:
    using Report = std::function<void(const FennexUpdater::CheckOutcome&)>;

    AutomaticUpdateChecks(const FennexUpdater& updater, Report report);
    ~AutomaticUpdateChecks();
    AutomaticUpdateChecks(const AutomaticUpdateChecks&) = delete;
    AutomaticUpdateChecks& operator=(const AutomaticUpdateChecks&) = delete;

private:
    void run(std::stop_token stop);

    const FennexUpdater& m_updater;
    Report m_report;
    std::jthread m_worker;  // last: joins before the members it uses go away
};

}  // namespace FennexUpdateKit
