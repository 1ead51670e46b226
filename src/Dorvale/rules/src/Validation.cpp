/*
 * Chooses what the validation pane shows and which of its controls are available, from the running
 * flags and the latest report; a null pointer means there is no report yet.
 */
#include "DorvaleViewRules/Validation.h"

using namespace DorvaleViewRules;
using DorvaleCore::PreShipValidationReport;

Validation::Body Validation::body(bool validationRunning, const PreShipValidationReport* report)
{
    // A running check hides an older report.
    if (validationRunning) {
        return Body::running;
    }
    return report ? Body::report : Body::runButton;
}

bool Validation::validatesOnAppearance(const PreShipValidationReport* report)
{
    return report == nullptr;
}

bool Validation::recheckEnabled(bool validationRunning, bool busy)
{
    return !validationRunning && !busy;
}

bool Validation::offersInstallMissingTools(const PreShipValidationReport& report)
{
    return !report.missingRequiredTools.empty();
}

const char* Validation::verdictKey(const PreShipValidationReport& report)
{
    return report.canShip ? "DorvaleHubValidationPane.label" : "DorvaleHubValidationPane.label-2";
}
