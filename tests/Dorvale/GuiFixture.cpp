#include "GuiFixture.h"

#include "LocalizationKit/Bundle.h"

using namespace DorvaleTest;

void RecordingWorkspace::open(const std::string& target, std::optional<double> /*timeout*/)
{
    const std::lock_guard lock(m_mutex);
    opened.push_back(target);
}

std::vector<std::string> RecordingWorkspace::openedSoFar() const
{
    const std::lock_guard lock(m_mutex);
    return opened;
}

Dorvale::AppModelSetup GuiFixture::setup()
{
    Dorvale::AppModelSetup setup;
    setup.home = m_home.path();
    setup.applicationRoot = m_home.file("Applications");
    setup.localizationBundle = LocalizationKit::Bundle::open(DORVALE_LOCALIZATION_BUNDLE);
    setup.keychain = &m_keychain;
    setup.workspace = &m_workspace;
    return setup;
}
