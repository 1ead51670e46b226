#include "LaunchAtLoginSwitchState.h"

#include "LaunchAtLoginKit/LaunchAtLogin.h"

using namespace Dorvale;

LaunchAtLoginSwitchState::LaunchAtLoginSwitchState(QObject* parent)
    : QObject(parent)
    // The title is the view's; the kit keeps one only for its own views.
    , m_toggle(std::make_unique<LaunchAtLoginKit::LaunchAtLoginToggle>(std::string(), LaunchAtLoginKit::LaunchAtLogin::mainApp()))
{
    // Always told: a flip that did not take snaps the switch back.
    m_toggle->setChangeHandler([this](bool) { Q_EMIT isOnChanged(); });
}

LaunchAtLoginSwitchState::~LaunchAtLoginSwitchState() = default;

void LaunchAtLoginSwitchState::setOn(bool wanted)
{
    m_toggle->setOn(wanted);
}

void LaunchAtLoginSwitchState::refresh()
{
    m_toggle->refresh();
}
