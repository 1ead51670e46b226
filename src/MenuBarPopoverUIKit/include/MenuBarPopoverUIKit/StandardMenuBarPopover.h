#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace MenuBarPopoverUIKit {

/// The standard popover of a menu-bar (tray) item: which rows it shows, in order, and
/// what its buttons do. All texts are the caller's, shown verbatim as plain text. Main
/// thread only.
class StandardMenuBarPopover final {
public:
    enum class Row {
        title,           ///< headline
        subtitle,        ///< caption, secondary, at most subtitleMaxLines lines
        content,         ///< the caller's content
        errorMessage,    ///< caption, orange, at most errorMaxLines lines
        divider,
        refreshButton,
        settingsButton,
        quitButton,
    };
    static constexpr int subtitleMaxLines = 2;
    static constexpr int errorMaxLines = 3;
    static constexpr double spacing = 8;
    static constexpr double inset = 12;

    struct Options {
        std::optional<std::string> title;
        std::optional<std::string> subtitle;
        std::optional<std::string> errorMessage;
        double width = 0;
        std::string refreshTitle;
        std::string settingsTitle;
        std::string quitTitle;
        std::function<void()> onRefresh;  ///< starts the refresh; each tap starts one more
        std::function<void()> onOpenSettings;
        std::function<void()> onQuit;
    };

    /// `terminate` ends the application when quit is tapped without an onQuit.
    StandardMenuBarPopover(Options options, std::function<void()> terminate);

    /// Title, subtitle and error only when present and not empty; the refresh/settings
    /// block (with its divider) only when either action is given; then a divider and quit.
    [[nodiscard]] std::vector<Row> rows() const;
    [[nodiscard]] const Options& options() const { return m_options; }

    void tapRefresh() const;
    void tapSettings() const;
    /// onQuit when given, otherwise terminate.
    void tapQuit() const;

private:
    Options m_options;
    std::function<void()> m_terminate;
};

/// The plain wrapper: content centred in at least this size, inset by the default spacing.
struct MenuBarPopoverContent {
    static constexpr double minWidth = 200;
    static constexpr double minHeight = 150;
};

/// Whether a tray host can show a popover: without a system tray it shows nothing and
/// says so.
enum class PopoverHostStatus { shown, noSystemTray };
[[nodiscard]] PopoverHostStatus popoverHostStatus(bool systemTrayAvailable);

}  // namespace MenuBarPopoverUIKit
