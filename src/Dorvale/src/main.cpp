#include "Dorvale/LaunchCheck.h"

#include "DualEntryKit/DualEntryRules.h"
#include "LocalizationKit/Bundle.h"
#include "PlatformKit/Environment.h"
#include "PlatformKit/StandardStreams.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QtQml/QQmlExtensionPlugin>

#include <string>
#include <vector>

Q_IMPORT_QML_PLUGIN(DorvalePlugin)

int main(int argc, char* argv[])
{
    const std::vector<std::string> commandLine(argv, argv + argc);
    // Misuse is a usage error whatever the display: the guard runs before anything else.
    DualEntryKit::DualEntryRules::exitIfMisusedFromIdentity(LocalizationKit::Bundle::main(), commandLine,
                                                           Dorvale::LaunchCheck::misuseExitCode);
    if (!Dorvale::LaunchCheck::hasGraphicalDisplay(PlatformKit::currentEnvironment())) {
        PlatformKit::writeToStandardError(Dorvale::LaunchCheck::noDisplayMessage());
        return Dorvale::LaunchCheck::noDisplayExitCode;
    }

    QGuiApplication application(argc, argv);
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/Dorvale/qml/DorvaleHubView.qml")));
    if (engine.rootObjects().isEmpty()) {
        return 1;
    }
    return QGuiApplication::exec();
}
