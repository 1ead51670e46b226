// A stand-in windowed program for the single-instance tests. One argument:
//   first    listen as the running instance; create $APP_FIXTURE_READY; wait up to 10 s
//            for an activation and print "activated" (or "alone")
//   second   run the delegate's will-finish-launching with single instance enforced;
//            print "terminated" when it ends this instance, else "running"
//   lenient  the same without enforcing the single instance
#include "AppWindowKit/SingleInstanceGuard.h"
#include "AppWindowKit/StandardWindowAppDelegate.h"

#include "LocalizationKit/Bundle.h"
#include "PlatformKit/FileSystem.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

using namespace AppWindowKit;

namespace {

class Delegate final : public StandardWindowAppDelegate {
public:
    Delegate(bool enforce, Shell shell) : StandardWindowAppDelegate(std::move(shell)), m_enforce(enforce) {}
    bool enforcesSingleInstance() const override { return m_enforce; }

private:
    bool m_enforce;
};

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "first") {
        std::atomic<bool> activated{false};
        SingleInstanceGuard::Listener listener(LocalizationKit::Bundle::main().bundleIdentifier(),
                                               [&] { activated = true; });
        if (const char* ready = std::getenv("APP_FIXTURE_READY")) {
            // Atomic, so the waiting test never reads the file before its line is in.
            PlatformKit::writeFileAtomically(ready, listener.isListening() ? "listening\n" : "not listening\n");
        }
        for (int step = 0; step < 500 && !activated; ++step) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::printf("%s\n", activated ? "activated" : "alone");
        return 0;
    }
    if (mode == "second" || mode == "lenient") {
        Delegate delegate(mode == "second", {[] {
                                                 std::printf("terminated\n");
                                                 std::exit(0);
                                             },
                                             {}});
        delegate.applicationWillFinishLaunching();
        std::printf("running\n");
        return 0;
    }
    return 2;
}
