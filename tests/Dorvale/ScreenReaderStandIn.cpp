// What a screen reader does on the desktop's accessibility bus, and no more: it registers
// for every object, window and focus event, then writes one line per event it hears, its
// type, first detail and the name of its source, apart by tabs. The name is asked of the
// application, as a screen reader asks it to speak it, for what takes the focus, becomes a
// window or is named anew; other events' sources go unnamed, as asking for each would leave
// the listener far behind a window being torn down. The first line, "ready", comes once
// the registry holds the registration, so an application started after it sends its
// events here from its first window on.

#include <atspi/atspi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

std::FILE* heardLog = nullptr;

bool startsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

void heard(AtspiEvent* event, void* /*unused*/)
{
    gchar* name = nullptr;
    if (event->source != nullptr
        && (startsWith(event->type, "object:state-changed:focused") || startsWith(event->type, "window:")
            || startsWith(event->type, "object:property-change:accessible-name"))) {
        name = atspi_accessible_get_name(event->source, nullptr);
    }
    std::fprintf(heardLog, "%s\t%d\t%s\n", event->type, event->detail1, name != nullptr ? name : "");
    std::fflush(heardLog);
    g_free(name);
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <file the heard events are written to>\n", argv[0]);
        return 2;
    }
    heardLog = std::fopen(argv[1], "w");
    if (heardLog == nullptr || atspi_init() != 0) {
        std::fprintf(stderr, "no log file or no accessibility bus\n");
        return 1;
    }
    AtspiEventListener* listener = atspi_event_listener_new(heard, nullptr, nullptr);
    for (const char* kind : {"object:", "window:", "focus:"}) {
        GError* error = nullptr;
        if (!atspi_event_listener_register(listener, kind, &error)) {
            std::fprintf(stderr, "cannot listen for %s: %s\n", kind, error != nullptr ? error->message : "?");
            return 1;
        }
    }
    // A call answered by the registry: the registrations sent before it have arrived.
    AtspiAccessible* desktop = atspi_get_desktop(0);
    (void)atspi_accessible_get_child_count(desktop, nullptr);
    g_object_unref(desktop);
    std::fprintf(heardLog, "ready\n");
    std::fflush(heardLog);
    atspi_event_main();
    return EXIT_SUCCESS;
}
