// The hub as the launch benchmark starts it: the program's own start-up (the model, the
// window, the launch chores) over the store that VARN_BASE_URL names, with an account
// token in an in-memory keychain. Reports as FirstFrameProbe does once a product card
// is drawn. Linked as the program is, so it loads the same libraries and nothing of the
// benchmark's own (the loopback store, the test helpers).

#include "Dorvale/AppModel.h"
#include "Dorvale/DorvaleApp.h"
#include "Dorvale/QmlPlugins.h"

#include "DeviceSignInKit/DeviceAccountManager.h"
#include "KeychainKit/MemoryKeychainBackend.h"
#include "LocalizationKit/Bundle.h"

#include "FirstFrameProbe.h"

#include <QGuiApplication>
#include <QQuickItem>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

/// A product card ("card-<id>") with a size, shown under `item`.
bool holdsCard(const QQuickItem& item)
{
    for (const QQuickItem* child : item.childItems()) {
        if (!child->isVisible()) {
            continue;
        }
        const QString name = child->objectName();
        if (name.startsWith(QStringLiteral("card-")) && name.size() > 5 && name[5].isDigit() && child->width() > 0 &&
            child->height() > 0) {
            return true;
        }
        if (holdsCard(*child)) {
            return true;
        }
    }
    return false;
}

/// The catalogue's grid is shown with a card in it.
bool showsCard(QQuickWindow& window)
{
    const QQuickItem* grid = FirstFrameProbe::findItem(window.contentItem(), QStringLiteral("softwareGrid"));
    return grid != nullptr && grid->isVisible() && holdsCard(*grid);
}

}  // namespace

int main(int argc, char* argv[])
{
    FirstFrameProbe::Milestones milestones;
    milestones.note("main");
    QGuiApplication application(argc, argv);
    KeychainKit::MemoryKeychainBackend keychain;
    (void)keychain.add(std::string(DeviceSignInKit::DeviceAccountManager::keychainService),
                       std::string(DeviceSignInKit::DeviceAccountManager::account), "token", "aku", std::nullopt);
    const char* home = std::getenv("HOME");
    Dorvale::AppModelSetup setup;
    setup.home = home != nullptr ? home : "";
    setup.applicationRoot = setup.home + "/Applications";
    setup.localizationBundle = LocalizationKit::Bundle::open(DORVALE_LOCALIZATION_BUNDLE);
    setup.keychain = &keychain;
    Dorvale::DorvaleApp app(setup);
    milestones.note("app");
    QQuickWindow* window = app.openFirstWindow();
    if (window == nullptr) {
        return 2;
    }
    milestones.note("window");
    QObject::connect(&app.model(), &Dorvale::AppModel::softwareProductsChanged,
                     [&milestones] { milestones.note("products"); });
    app.finishLaunching();
    const int status =
        FirstFrameProbe::reportFirstFrame(*window, [window] { return showsCard(*window); }, milestones);
    (void)app.model().shutDown(std::chrono::milliseconds(1000));
    // Like the program, the launched hub does not wait for the store's stragglers.
    std::_Exit(status);
}
