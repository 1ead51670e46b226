// A stand-in windowed program for the taskbar tests: the test copies it into an
// application bundle (or elsewhere) and runs it offscreen with commands, one per argument:
//   launch          install the shell's parts, post will-finish-launching, then show a
//                   window; print "wrapped=<0|1> taskbar=<0|1>"
//   apply-regular   FleetDeskMode::applyActivationPolicy(regular), print "taskbar=<0|1>"
//   request-regular ask the setter for regular, print "taskbar=<0|1>"
//   new-window      show one more window, print "new-window taskbar=<0|1>"
//   wait-notice     create $FLEET_FIXTURE_READY, wait up to 60 s for a change notice,
//                   settle, print "taskbar=<0|1> notices=<count>"
// Home candidates come from FLEET_FIXTURE_HOMES ("first:second:third"), so the program
// never looks at the real home folder.
#include "TaskbarPresence.h"

#include "FleetDeskKit/FleetDeskApply.h"
#include "FleetDeskKit/FleetDeskMode.h"

#include "FleetDeskHookC/HomeCandidates.h"

#include "FixtureHomes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace FleetDeskKit;

namespace {

void settle(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

int taskbar(const QWindow& window)
{
    return Dorvale::TaskbarPresence::hasTaskbarEntry(window) ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    FleetDeskHookC::setHomeCandidatesProvider(&TestSupport::fixtureHomes);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication application(argc, argv);
    std::vector<std::unique_ptr<QWindow>> windows;
    for (int index = 1; index < argc; ++index) {
        const std::string command = argv[index];
        if (command == "launch") {
            Dorvale::TaskbarPresence::install();
            FleetDeskApply::postWillFinishLaunching();
            windows.push_back(std::make_unique<QWindow>());
            windows.back()->show();
            settle(50);
            std::printf("wrapped=%d taskbar=%d\n", FleetDeskApply::isSetterWrapped() ? 1 : 0, taskbar(*windows.front()));
        } else if (command == "apply-regular" || command == "request-regular") {
            if (command == "apply-regular") {
                FleetDeskMode::applyActivationPolicy(ActivationPolicy::regular);
            } else {
                FleetDeskApply::requestPolicy(ActivationPolicy::regular);
            }
            settle(50);
            std::printf("taskbar=%d\n", taskbar(*windows.front()));
        } else if (command == "new-window") {
            windows.push_back(std::make_unique<QWindow>());
            windows.back()->show();
            settle(50);
            std::printf("new-window taskbar=%d\n", taskbar(*windows.back()));
        } else if (command == "wait-notice") {
            if (const char* ready = std::getenv("FLEET_FIXTURE_READY")) {
                std::ofstream(ready) << "ready\n";
            }
            QElapsedTimer timer;
            timer.start();
            while (FleetDeskApply::handledChangeNotices() == 0 && timer.elapsed() < 60000) {
                settle(20);
            }
            settle(300);
            std::printf("taskbar=%d notices=%d\n", taskbar(*windows.front()), FleetDeskApply::handledChangeNotices());
        } else {
            std::fprintf(stderr, "unknown command %s\n", command.c_str());
            return 2;
        }
        std::fflush(stdout);
    }
    return 0;
}
