/*
 * Decides whether a new compile should wait, by comparing the number of running compiler front
 * ends with the number of processors. The snapshot without arguments measures the host and passes
 * the numbers to the one with arguments, which holds the whole rule. The load average is reported
 * but has no say in the decision.
 */
#include "CommandKit/HostCompileGate.h"

#include "PlatformKit/HostSystem.h"
#include "PlatformKit/JsonDecoder.h"

#include <algorithm>

using namespace CommandKit;

PlatformKit::JsonValue HostCompileGate::Snapshot::toJson() const
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["load1"] = load1;
    object["ncpu"] = ncpu;
    object["loadPerCore"] = loadPerCore;
    object["frontendCount"] = frontendCount;
    object["hold"] = hold;
    object["reason"] = reason;
    return object;
}

// The values are passed by position, so their order matters as much as the key names, which must
// match those toJson writes.
HostCompileGate::Snapshot HostCompileGate::Snapshot::fromJson(const nlohmann::json& object)
{
    const PlatformKit::JsonDecoder decoder(object);
    return {decoder.requiredDouble("load1"),       decoder.requiredInt("ncpu"),
            decoder.requiredDouble("loadPerCore"), decoder.requiredInt("frontendCount"),
            decoder.requiredBool("hold"),          decoder.requiredString("reason")};
}

HostCompileGate::Snapshot HostCompileGate::snapshot(double load1, std::int64_t frontendCount, std::int64_t ncpu)
{
    if (ncpu < 1)
        ncpu = PlatformKit::HostSystem::configuredProcessorCount();
    // The configured count could itself be below 1; this keeps the division valid and stops zero
    // front ends from causing a hold.
    const std::int64_t processors = std::max<std::int64_t>(ncpu, 1);
    Snapshot result;
    result.load1 = load1;
    result.ncpu = processors;
    result.loadPerCore = load1 / static_cast<double>(processors);
    result.frontendCount = frontendCount;
    // Reaching the processor count is enough: with 8 processors, 7 front ends give "ok" and 8 give
    // a hold.
    result.hold = frontendCount >= processors;
    result.reason = result.hold ? std::string(frontendProcessName) + " " + std::to_string(frontendCount) + "\u2265" +
                                      std::to_string(processors)
                                : "ok";
    return result;
}

HostCompileGate::Snapshot HostCompileGate::snapshot()
{
    const double load = readLoad1();
    const std::int64_t frontends = countTarkoFrontend();
    return snapshot(load, frontends, PlatformKit::HostSystem::configuredProcessorCount());
}

bool HostCompileGate::shouldHold()
{
    return snapshot().hold;
}

double HostCompileGate::readLoad1()
{
    // An unreadable load counts as 0.0, which leaves the hold decision unchanged.
    return PlatformKit::HostSystem::oneMinuteLoadAverage().value_or(0.0);
}

std::int64_t HostCompileGate::countTarkoFrontend(const std::string& procRoot)
{
    const std::vector<std::string> names = PlatformKit::HostSystem::processCommandNames(procRoot);
    // Counts whole-name matches only; a longer name that contains this one is not counted.
    return std::count(names.begin(), names.end(), frontendProcessName);
}
