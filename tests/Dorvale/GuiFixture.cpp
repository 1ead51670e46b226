#include "GuiFixture.h"

#include "LocalizationKit/Bundle.h"

using namespace DorvaleTest;

Dorvale::AppModelSetup GuiFixture::setup() const
{
    Dorvale::AppModelSetup setup;
    setup.home = m_home.path();
    setup.applicationRoot = m_home.file("Applications");
    setup.localizationBundle = LocalizationKit::Bundle::open(DORVALE_LOCALIZATION_BUNDLE);
    return setup;
}
