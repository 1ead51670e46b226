/*
 * Turns a set of popover options into an ordered list of rows and routes taps to the handlers in
 * those options. It draws nothing itself: rows() tells a caller what to show, and the tap methods
 * do nothing when no matching handler is set.
 */
#include "MenuBarPopoverUIKit/StandardMenuBarPopover.h"

using namespace MenuBarPopoverUIKit;

namespace {

bool present(const std::optional<std::string>& text)
{
    return text && !text->empty();
}

}  // namespace

StandardMenuBarPopover::StandardMenuBarPopover(Options options, std::function<void()> terminate)
    : m_options(std::move(options)), m_terminate(std::move(terminate))
{
}

std::vector<StandardMenuBarPopover::Row> StandardMenuBarPopover::rows() const
{
    std::vector<Row> result;
    if (present(m_options.title)) {
        result.push_back(Row::title);
    }
    if (present(m_options.subtitle)) {
        result.push_back(Row::subtitle);
    }
    result.push_back(Row::content);
    if (present(m_options.errorMessage)) {
        result.push_back(Row::errorMessage);
    }
    // One divider serves both buttons. With both handlers set the list ends divider,
    // refreshButton, settingsButton, divider, quitButton; with neither, a single divider follows
    // the content.
    if (m_options.onRefresh || m_options.onOpenSettings) {
        result.push_back(Row::divider);
        if (m_options.onRefresh) {
            result.push_back(Row::refreshButton);
        }
        if (m_options.onOpenSettings) {
            result.push_back(Row::settingsButton);
        }
    }
    result.push_back(Row::divider);
    result.push_back(Row::quitButton);
    return result;
}

void StandardMenuBarPopover::tapRefresh() const
{
    if (m_options.onRefresh) {
        m_options.onRefresh();
    }
}

void StandardMenuBarPopover::tapSettings() const
{
    if (m_options.onOpenSettings) {
        m_options.onOpenSettings();
    }
}

void StandardMenuBarPopover::tapQuit() const
{
    // onQuit replaces m_terminate rather than running before it, so a handler set here alone
    // decides what quitting does.
    if (m_options.onQuit) {
        m_options.onQuit();
    } else if (m_terminate) {
        m_terminate();
    }
}

PopoverHostStatus MenuBarPopoverUIKit::popoverHostStatus(bool systemTrayAvailable)
{
    return systemTrayAvailable ? PopoverHostStatus::shown : PopoverHostStatus::noSystemTray;
}
