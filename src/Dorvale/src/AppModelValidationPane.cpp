/*
 * Turns the pre-ship validation state into the map that the validation pane shows. The view rules
 * choose the body, the buttons and each gate's look from the report and the busy flags, and
 * validationPane() translates their answers into strings and plain values. It only reads the
 * model, so it can be called at any time on the thread that owns that state.
 */
#include "Dorvale/AppModel.h"
#include "QtText.h"

#include "DorvaleViewRules/Hub.h"
#include "DorvaleViewRules/Validation.h"

#include <string_view>

using namespace Dorvale;
namespace Hub = DorvaleViewRules::Hub;
namespace Validation = DorvaleViewRules::Validation;

namespace {

QString bodyName(Validation::Body body)
{
    switch (body) {
    case Validation::Body::running:
        return QStringLiteral("running");
    case Validation::Body::report:
        return QStringLiteral("report");
    case Validation::Body::runButton:
        // Leaves the switch to share the return below, so the run button is also the answer for a
        // value outside the enumerators.
        break;
    }
    return QStringLiteral("runButton");
}

}  // namespace

QVariantMap AppModel::validationPane() const
{
    // Null stands for "no report yet", a case that the rules called below accept.
    const DorvaleCore::PreShipValidationReport* report = m_preShipReport ? &*m_preShipReport : nullptr;
    QVariantMap pane{
        {QStringLiteral("body"), bodyName(Validation::body(m_preShipBusy, report))},
        {QStringLiteral("validatesOnAppearance"), Validation::validatesOnAppearance(report)},
        {QStringLiteral("recheckEnabled"), Validation::recheckEnabled(m_preShipBusy, isBusy())},
    };
    // Without a report the keys from canShip to gates are missing, not empty, so a reader must
    // expect them to be undefined.
    if (report == nullptr) {
        return pane;
    }
    QVariantList gates;
    for (const DorvaleCore::PreShipGate& gate : report->gates) {
        const Hub::GateLook look = Hub::gateLook(gate.status);
        gates.append(QVariantMap{
            {QStringLiteral("key"), qText(gate.key)},
            {QStringLiteral("title"), qText(gate.title)},
            {QStringLiteral("tool"), qText(gate.tool)},
            {QStringLiteral("status"), qText(gate.status)},
            {QStringLiteral("summary"), qText(gate.summary)},
            {QStringLiteral("icon"), qText(look.icon)},
            {QStringLiteral("color"), qText(DorvaleViewRules::chipColorName(look.color))},
        });
    }
    pane.insert(QStringLiteral("canShip"), report->canShip);
    pane.insert(QStringLiteral("verdict"), text(QString::fromUtf8(Validation::verdictKey(*report))));
    pane.insert(QStringLiteral("summaryLine"), qText(report->summaryLine()));
    pane.insert(QStringLiteral("offersInstall"), Validation::offersInstallMissingTools(*report));
    pane.insert(QStringLiteral("gates"), gates);
    return pane;
}
