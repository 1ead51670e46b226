/*
 * Presents the popover to QML by converting its texts and row kinds to Qt strings and passing
 * button taps on to it. The options are fixed at construction and not changed afterwards, which is
 * what lets the properties be declared constant. Refresh is deferred through the event loop, while
 * settings and quit are called directly.
 */
#include "MenuBarPopoverModel.h"

#include <QCoreApplication>
#include <QMetaObject>

using namespace Dorvale;
using MenuBarPopoverUIKit::StandardMenuBarPopover;

namespace {

// An absent text becomes a null QString, which QML sees as an empty string.
QString text(const std::optional<std::string>& value)
{
    return value ? QString::fromStdString(*value) : QString();
}

// QML receives rows by these names, so a new row kind needs a case here; without one it would come
// out as an empty name.
QString rowName(StandardMenuBarPopover::Row row)
{
    switch (row) {
    case StandardMenuBarPopover::Row::title: return QStringLiteral("title");
    case StandardMenuBarPopover::Row::subtitle: return QStringLiteral("subtitle");
    case StandardMenuBarPopover::Row::content: return QStringLiteral("content");
    case StandardMenuBarPopover::Row::errorMessage: return QStringLiteral("errorMessage");
    case StandardMenuBarPopover::Row::divider: return QStringLiteral("divider");
    case StandardMenuBarPopover::Row::refreshButton: return QStringLiteral("refreshButton");
    case StandardMenuBarPopover::Row::settingsButton: return QStringLiteral("settingsButton");
    case StandardMenuBarPopover::Row::quitButton: return QStringLiteral("quitButton");
    }
    return {};
}

}  // namespace

MenuBarPopoverModel::MenuBarPopoverModel(StandardMenuBarPopover::Options options, std::function<void()> terminate,
                                         QObject* parent)
    : QObject(parent)
    , m_popover(std::move(options), terminate ? std::move(terminate) : std::function<void()>([] {
        // Queued, so the tap handler returns to QML before the application begins to quit. The
        // application instance is looked up at the tap, not at construction.
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    }))
{
}

QString MenuBarPopoverModel::title() const
{
    return text(m_popover.options().title);
}

QString MenuBarPopoverModel::subtitle() const
{
    return text(m_popover.options().subtitle);
}

QString MenuBarPopoverModel::errorMessage() const
{
    return text(m_popover.options().errorMessage);
}

QString MenuBarPopoverModel::refreshTitle() const
{
    return QString::fromStdString(m_popover.options().refreshTitle);
}

QString MenuBarPopoverModel::settingsTitle() const
{
    return QString::fromStdString(m_popover.options().settingsTitle);
}

QString MenuBarPopoverModel::quitTitle() const
{
    return QString::fromStdString(m_popover.options().quitTitle);
}

QStringList MenuBarPopoverModel::rows() const
{
    QStringList names;
    for (const StandardMenuBarPopover::Row row : m_popover.rows()) {
        names.push_back(rowName(row));
    }
    return names;
}

void MenuBarPopoverModel::tapRefresh()
{
    // Each tap posts its own call, so three quick taps start three refreshes. With this object as
    // the context, calls still pending when the model is destroyed are dropped.
    QMetaObject::invokeMethod(this, [this] { m_popover.tapRefresh(); }, Qt::QueuedConnection);
}

void MenuBarPopoverModel::tapSettings()
{
    m_popover.tapSettings();
}

void MenuBarPopoverModel::tapQuit()
{
    // Runs a given onQuit before returning; only the default terminate is deferred.
    m_popover.tapQuit();
}
