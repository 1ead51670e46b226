/*
 * Adapts the kit's copy button to QML properties. Each setter that sees a changed value stores it
 * and rebuilds the button, while a press copies the text and schedules the end of the
 * confirmation. The getters read the current button, so every change to it is followed by a signal
 * that makes the view read again.
 */
#include "CopyButtonState.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <climits>

using namespace Dorvale;

// The duration member is declared before the button, so its default of 1.5 is already set here.
CopyButtonState::CopyButtonState(QObject* parent)
    : QObject(parent), m_button(std::string(), std::nullopt, false, m_successDuration)
{
}

void CopyButtonState::setText(const QString& text)
{
    // Assigning the same text again keeps a confirmation that is still showing.
    if (text != m_text) {
        m_text = text;
        rebuild();
    }
}

void CopyButtonState::setLabel(const QString& label)
{
    if (label != m_label) {
        m_label = label;
        rebuild();
    }
}

void CopyButtonState::setHasLabel(bool hasLabel)
{
    if (hasLabel != m_hasLabel) {
        m_hasLabel = hasLabel;
        rebuild();
    }
}

void CopyButtonState::setIconOnly(bool iconOnly)
{
    if (iconOnly != m_iconOnly) {
        m_iconOnly = iconOnly;
        rebuild();
    }
}

void CopyButtonState::setSuccessDuration(double seconds)
{
    if (seconds != m_successDuration) {
        m_successDuration = seconds;
        rebuild();
    }
}

void CopyButtonState::rebuild()
{
    // The new button starts uncopied, so a confirmation on show ends here; hence stateChanged as
    // well as inputsChanged.
    m_button = ClipboardActionUIKit::CopyButton(m_text.toStdString(),
                                                m_hasLabel ? std::optional(m_label.toStdString()) : std::nullopt,
                                                m_iconOnly, m_successDuration);
    Q_EMIT inputsChanged();
    Q_EMIT stateChanged();
}

QString CopyButtonState::symbol() const
{
    return QString::fromUtf8(m_button.symbol().data(), static_cast<qsizetype>(m_button.symbol().size()));
}

QString CopyButtonState::caption() const
{
    return QString::fromStdString(m_button.caption().value_or(std::string()));
}

QString CopyButtonState::helpKey() const
{
    return QString::fromUtf8(m_button.helpKey().data(), static_cast<qsizetype>(m_button.helpKey().size()));
}

void CopyButtonState::press()
{
    const std::chrono::nanoseconds delay = m_button.press(m_pasteboard);
    Q_EMIT stateChanged();
    // Every press has its own timer and none is cancelled: the first to end ends the
    // confirmation. A rebuild in between makes the old timer's end harmless.
    const auto milliseconds =
        std::min(std::chrono::duration_cast<std::chrono::milliseconds>(delay), std::chrono::milliseconds(INT_MAX));
    // With this object as context, the timer's callback is dropped if the object is destroyed
    // first.
    QTimer::singleShot(milliseconds, this, [this] {
        m_button.timerEnded();
        Q_EMIT stateChanged();
    });
}
