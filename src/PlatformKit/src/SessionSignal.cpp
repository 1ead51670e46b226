/*
 * Posts and receives named notices as D-Bus signals on the session bus, through GIO. Posting opens
 * a connection, emits one signal carrying the name as its string argument, flushes and closes. A
 * subscription has a thread with its own main context and loop: the constructor waits until that
 * thread has reported whether it subscribed, and the destructor stops the loop and joins it. The
 * handler runs on that thread, so whatever it shares with others needs its own locking.
 */
#include "PlatformKit/SessionSignal.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/FileSystem.h"

#include <gio/gio.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

using namespace PlatformKit;

namespace {

constexpr const char* memberName = "Posted";

/// The session bus's address, without the library's fallback of starting a bus through
/// X11: DBUS_SESSION_BUS_ADDRESS, else the user's bus socket in XDG_RUNTIME_DIR.
std::optional<std::string> sessionBusAddress()
{
    if (auto address = environmentValue("DBUS_SESSION_BUS_ADDRESS"); address && !address->empty()) {
        return address;
    }
    if (auto runtime = environmentValue("XDG_RUNTIME_DIR"); runtime && !runtime->empty()) {
        const std::string socket = *runtime + "/bus";
        if (fileExists(socket)) {
            return "unix:path=" + socket;
        }
    }
    return std::nullopt;
}

/// A private connection of our own, so closing it never disturbs another user of the bus.
GDBusConnection* connectToSessionBus()
{
    const auto address = sessionBusAddress();
    if (!address) {
        return nullptr;
    }
    GError* error = nullptr;
    // The message bus flag makes the library introduce itself to the bus with the Hello call,
    // without which the bus would not route its messages. The caller gets the reference, or null
    // on failure; the error's text is dropped.
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address->c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (error != nullptr) {
        g_error_free(error);
    }
    return connection;
}

void closeConnection(GDBusConnection* connection)
{
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
}

}  // namespace

// True means that the signal was handed over to the bus, not that anyone was listening.
bool SessionSignal::post(std::string_view name)
{
    GDBusConnection* connection = connectToSessionBus();
    if (connection == nullptr) {
        return false;
    }
    const std::string text(name);
    GError* error = nullptr;
    // The variant is created floating and the call takes it over, so it is not released here. The
    // null destination makes the signal a broadcast.
    bool sent = g_dbus_connection_emit_signal(connection, nullptr, std::string(objectPath).c_str(),
                                              std::string(interfaceName).c_str(), memberName,
                                              g_variant_new("(s)", text.c_str()), &error) != FALSE;
    // Emitting only queues the message, so it must be flushed before the connection closes. The
    // flush is skipped after a failed emit, as GLib requires the error to be null going in.
    if (sent) {
        sent = g_dbus_connection_flush_sync(connection, nullptr, &error) != FALSE;
    }
    if (error != nullptr) {
        g_error_free(error);
    }
    closeConnection(connection);
    return sent;
}

// Owned by the Subscription, while the thread and onSignal hold plain pointers to it, so it must
// live until the thread is joined. The mutex guards started and listening; the name, handler,
// context and loop are set before the thread starts and need no lock.
struct SessionSignal::Subscription::State {
    std::string name;
    std::function<void()> handler;
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    std::mutex mutex;
    std::condition_variable ready;
    bool started = false;
    bool listening = false;
    std::thread thread;

    static void onSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                         GVariant* parameters, gpointer data)
    {
        auto* state = static_cast<State*>(data);
        const gchar* posted = nullptr;
        // The format borrows the string from the parameters, so it is not freed and is valid only
        // during this call.
        g_variant_get(parameters, "(&s)", &posted);
        if (posted != nullptr && state->name == posted) {
            try {
                state->handler();
            } catch (...) {
                // A handler's failure must not unwind through the C library's dispatch.
            }
        }
    }

    void run()
    {
        // GIO delivers signals to the context that is the thread's default at the time of
        // subscribing, so this has to come before the subscription; the loop runs the same
        // context.
        g_main_context_push_thread_default(context);
        GDBusConnection* connection = connectToSessionBus();
        guint subscription = 0;
        if (connection != nullptr) {
            subscription = g_dbus_connection_signal_subscribe(
                connection, nullptr, std::string(interfaceName).c_str(), memberName,
                std::string(objectPath).c_str(), name.c_str(), G_DBUS_SIGNAL_FLAGS_NONE, &State::onSignal, this,
                nullptr);
            // The match rule must be in place at the bus before anyone relies on it.
            GError* error = nullptr;
            // The bus handles the messages of a connection in order, so an answer to this call
            // shows that the match rule sent earlier has been dealt with. The content of the reply
            // is not used, and the wait lasts 5000 milliseconds at most.
            GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                          "org.freedesktop.DBus", "GetId", nullptr, nullptr,
                                                          G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
            if (reply != nullptr) {
                g_variant_unref(reply);
            }
            if (error != nullptr) {
                g_error_free(error);
            }
        }
        {
            // Reported without a connection too, since the constructor would otherwise wait
            // forever.
            std::lock_guard lock(mutex);
            started = true;
            listening = subscription != 0;
        }
        ready.notify_all();
        if (connection != nullptr) {
            g_main_loop_run(loop);
            g_dbus_connection_signal_unsubscribe(connection, subscription);
            closeConnection(connection);
        }
        g_main_context_pop_thread_default(context);
    }
};

// Blocks until the thread has tried to connect and subscribe. A failure does not throw; it shows
// in isListening.
SessionSignal::Subscription::Subscription(std::string name, std::function<void()> handler)
    : m_state(std::make_unique<State>())
{
    m_state->name = std::move(name);
    m_state->handler = std::move(handler);
    m_state->context = g_main_context_new();
    m_state->loop = g_main_loop_new(m_state->context, FALSE);
    m_state->thread = std::thread([state = m_state.get()] { state->run(); });
    std::unique_lock lock(m_state->mutex);
    // The condition is tested under the lock, so a notification sent before the wait begins is not
    // missed.
    m_state->ready.wait(lock, [this] { return m_state->started; });
}

// Must not run from within the handler, because the thread would then join itself. A handler that
// is still running is waited for.
SessionSignal::Subscription::~Subscription()
{
    // Quit from inside the loop: a quit sent before the loop has begun to run is lost.
    GSource* quit = g_idle_source_new();
    g_source_set_callback(
        quit,
        [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        m_state->loop, nullptr);
    // If there was no connection the loop never ran and the thread ends by itself; this source
    // then goes unused and is released with the context.
    g_source_attach(quit, m_state->context);
    g_source_unref(quit);
    m_state->thread.join();
    g_main_loop_unref(m_state->loop);
    g_main_context_unref(m_state->context);
}

// Tells whether subscribing succeeded at the start. The value is set before the constructor
// returns and does not change later, even if the bus goes away.
bool SessionSignal::Subscription::isListening() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->listening;
}
