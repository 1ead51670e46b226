// What a screen reader does on the desktop's accessibility bus, and no more: it registers
// for every object, window and focus event, then writes one line per event it hears, its
// type, first detail, the name of its source, its role and its parent's role, apart by
// tabs. The name and role are asked of the application, as a screen reader asks them to
// speak them, for what takes the focus, becomes a window or is named anew; what takes the focus, is shown or
// moves is also asked, first and at once as a magnifier that follows it asks, where it is
// (x, y, width, height on the screen, four more fields), and its name. Other events'
// sources (what is hidden, most of all) go unnamed, as asking for each would leave the
// listener far behind a window being torn down. What interfaces an object has is asked
// once, at the first event that names it, whatever the event, and kept for the object's
// life, as clients built on the usual AT-SPI library do: an object first met without a
// place (no Component interface) is never placed. Asked with --parents before the file,
// it also asks every source's role and its parent's role, as a reader does that re-reads
// whatever it was told had changed; otherwise the parent's role is left empty. Asked
// with --reviews, it also walks every application's tree whenever it is sent SIGUSR1, as
// a reader reviewing the screen does, and keeps what it learns of each object it meets,
// shown or not, the same way (then writes "reviewed"). Asked with --late, it turns late
// at each SIGUSR2 and prompt again at the next (writing "late" and 1 or 0): while late,
// it comes to each event 0.4 s after it arrived, as a reader still busy with what it was
// saying, and always in the order they arrived. The first line, "ready", comes
// once the registry holds the registration, so an application started after it sends
// its events here from its first window on.
//
// Asked with --extents and names instead, it does what a magnifier does once: it looks
// through the applications' trees for showing objects of those names and writes, per
// name found, the name and the place the application reports for it (x, y, width,
// height on the screen), apart by tabs. It leaves status bars unasked.

#include <atspi/atspi.h>
#include <glib-unix.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <deque>
#include <set>
#include <string>

namespace {

std::FILE* heardLog = nullptr;
bool askParents = false;
// How long a late reader takes over each event.
constexpr gint64 lateMicroseconds = 400000;

bool startsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

/// Whether `object` has a place on the screen, as the application answered when an event
/// first named it: the answer is kept, never asked again.
bool placedWhenMet(AtspiAccessible* object)
{
    static std::map<std::string, bool> placed;
    const AtspiObject* reference = ATSPI_OBJECT(object);
    const std::string key = std::string(reference->app != nullptr ? reference->app->bus_name : "") + reference->path;
    const auto known = placed.find(key);
    if (known != placed.end()) {
        return known->second;
    }
    // Answered from the object's interfaces, which are asked of the application.
    AtspiComponent* asked = atspi_accessible_get_component_iface(object);
    const bool component = asked != nullptr;
    if (asked != nullptr) {
        g_object_unref(asked);
    }
    placed.emplace(key, component);
    return component;
}

/// The place on the screen the application reports for `object`, apart by tabs.
std::string placeOf(AtspiAccessible* object)
{
    std::string place;
    AtspiComponent* component = atspi_accessible_get_component_iface(object);
    if (component == nullptr) {
        return place;
    }
    AtspiRect* extents = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr);
    if (extents != nullptr) {
        place = std::to_string(extents->x) + "\t" + std::to_string(extents->y) + "\t" + std::to_string(extents->width)
                + "\t" + std::to_string(extents->height);
        g_free(extents);
    }
    g_object_unref(component);
    return place;
}

/// Writes what the reader makes of `event`, asking the application now; frees the event.
void readOut(AtspiEvent* event)
{
    gchar* name = nullptr;
    gchar* role = nullptr;
    std::string place;
    // What a magnifier follows: a focus gained, an object shown, an object moved.
    const bool followed = (startsWith(event->type, "object:state-changed:focused")
                           || startsWith(event->type, "object:state-changed:showing"))
                              ? event->detail1 == 1
                              : startsWith(event->type, "object:bounds-changed");
    const bool placed = event->source != nullptr && placedWhenMet(event->source);
    // Asked first, at once, as a magnifier moves before anything is spoken.
    if (placed && followed) {
        place = placeOf(event->source);
    }
    if (event->source != nullptr
        && (followed || startsWith(event->type, "object:state-changed:focused") || startsWith(event->type, "window:")
            || startsWith(event->type, "object:property-change:accessible-name"))) {
        name = atspi_accessible_get_name(event->source, nullptr);
        role = atspi_accessible_get_role_name(event->source, nullptr);
    }
    gchar* parentRole = nullptr;
    if (askParents && event->source != nullptr) {
        if (role == nullptr) {
            role = atspi_accessible_get_role_name(event->source, nullptr);
        }
        AtspiAccessible* parent = atspi_accessible_get_parent(event->source, nullptr);
        if (parent != nullptr) {
            parentRole = atspi_accessible_get_role_name(parent, nullptr);
            g_object_unref(parent);
        }
    }
    std::fprintf(heardLog, "%s\t%d\t%s\t%s\t%s%s%s\n", event->type, event->detail1, name != nullptr ? name : "",
                 role != nullptr ? role : "", parentRole != nullptr ? parentRole : "", place.empty() ? "" : "\t",
                 place.c_str());
    std::fflush(heardLog);
    g_free(name);
    g_free(role);
    g_free(parentRole);
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

/// The events a late reader has not come to yet, each with when it arrived.
struct Unread {
    AtspiEvent* event;
    gint64 arrived;
};
std::deque<Unread> unread;
guint lateTimer = 0;

gboolean readNextLate(void* /*unused*/);

/// Sets the late reader's timer for the next event it comes to, if any.
void awaitNextLate()
{
    if (lateTimer != 0 || unread.empty()) {
        return;
    }
    const gint64 due = unread.front().arrived + lateMicroseconds;
    const gint64 now = g_get_monotonic_time();
    lateTimer = g_timeout_add(static_cast<guint>(std::max<gint64>(due - now, 0) / 1000), readNextLate, nullptr);
}

gboolean readNextLate(void* /*unused*/)
{
    lateTimer = 0;
    AtspiEvent* event = unread.front().event;
    unread.pop_front();
    readOut(event);
    awaitNextLate();
    return G_SOURCE_REMOVE;
}

bool late = false;

gboolean turnLate(void* /*unused*/)
{
    late = !late;
    std::fprintf(heardLog, "late\t%d\n", late ? 1 : 0);
    std::fflush(heardLog);
    return G_SOURCE_CONTINUE;
}

void heard(AtspiEvent* event, void* /*unused*/)
{
    if (!late && unread.empty()) {
        readOut(event);
        return;
    }
    unread.push_back({event, g_get_monotonic_time()});
    awaitNextLate();
}

/// Meets `object` and everything below it, keeping whether each has a place; counts them.
void review(AtspiAccessible* object, int depth, int& met)
{
    (void)placedWhenMet(object);
    ++met;
    const gint children = atspi_accessible_get_child_count(object, nullptr);
    for (gint index = 0; index < children && depth < 60; ++index) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(object, index, nullptr);
        if (child != nullptr) {
            review(child, depth + 1, met);
            g_object_unref(child);
        }
    }
}

gboolean reviewScreen(void* /*unused*/)
{
    int met = 0;
    AtspiAccessible* desktop = atspi_get_desktop(0);
    const gint applications = atspi_accessible_get_child_count(desktop, nullptr);
    for (gint index = 0; index < applications; ++index) {
        AtspiAccessible* application = atspi_accessible_get_child_at_index(desktop, index, nullptr);
        if (application != nullptr) {
            review(application, 0, met);
            g_object_unref(application);
        }
    }
    g_object_unref(desktop);
    std::fprintf(heardLog, "reviewed\t%d\n", met);
    std::fflush(heardLog);
    return G_SOURCE_CONTINUE;
}

bool showing(AtspiAccessible* object)
{
    AtspiStateSet* states = atspi_accessible_get_state_set(object);
    const bool shown = states != nullptr && atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
    if (states != nullptr) {
        g_object_unref(states);
    }
    return shown;
}

/// Writes the place of each showing object below `object` whose name is still wanted.
void place(AtspiAccessible* object, std::set<std::string>& wanted, int depth)
{
    // A status bar is left to the reader it tells its lines to: asking its name here
    // would answer for that reader.
    gchar* name = atspi_accessible_get_role(object, nullptr) != ATSPI_ROLE_STATUS_BAR
                      ? atspi_accessible_get_name(object, nullptr)
                      : nullptr;
    if (name != nullptr && wanted.contains(name) && showing(object)) {
        const std::string where = placeOf(object);
        if (!where.empty()) {
            std::printf("%s\t%s\n", name, where.c_str());
            wanted.erase(name);
        }
    }
    g_free(name);
    const gint children = atspi_accessible_get_child_count(object, nullptr);
    for (gint index = 0; index < children && !wanted.empty() && depth < 60; ++index) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(object, index, nullptr);
        if (child != nullptr) {
            place(child, wanted, depth + 1);
            g_object_unref(child);
        }
    }
}

int placesOf(int count, char* names[])
{
    if (atspi_init() != 0) {
        std::fprintf(stderr, "no accessibility bus\n");
        return 1;
    }
    std::set<std::string> wanted(names, names + count);
    AtspiAccessible* desktop = atspi_get_desktop(0);
    place(desktop, wanted, 0);
    g_object_unref(desktop);
    std::fflush(stdout);
    return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc >= 3 && std::strcmp(argv[1], "--extents") == 0) {
        return placesOf(argc - 2, argv + 2);
    }
    bool reviews = false;
    bool turnsLate = false;
    int at = 1;
    for (; at < argc - 1; ++at) {
        if (std::strcmp(argv[at], "--parents") == 0) {
            askParents = true;
        } else if (std::strcmp(argv[at], "--reviews") == 0) {
            reviews = true;
        } else if (std::strcmp(argv[at], "--late") == 0) {
            turnsLate = true;
        } else {
            break;
        }
    }
    if (at != argc - 1) {
        std::fprintf(stderr, "usage: %s [--parents] [--reviews] [--late] <file the heard events are written to>\n"
                             "       %s --extents <name>...\n", argv[0], argv[0]);
        return 2;
    }
    heardLog = std::fopen(argv[at], "w");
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
    if (reviews) {
        (void)g_unix_signal_add(SIGUSR1, reviewScreen, nullptr);
    }
    if (turnsLate) {
        (void)g_unix_signal_add(SIGUSR2, turnLate, nullptr);
    }
    std::fprintf(heardLog, "ready\n");
    std::fflush(heardLog);
    atspi_event_main();
    return EXIT_SUCCESS;
}
