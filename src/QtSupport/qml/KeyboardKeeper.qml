import QtQuick

// Hands the keyboard on when the control that holds it leaves the screen. Qt Quick takes
// the focus off a control that is disabled or destroyed, but one hidden with the block
// that held it (a form that gives way to another) keeps it and goes on taking keys that
// nobody sees. The keeper gives the keyboard to the first control now drawn in `area`:
// what took the hidden control's place, else the area's first. A ring shows where it
// went unless a pointer had put the keyboard on the hidden control.
QtObject {
    id: keeper

    /// The part of the window whose controls hand the keyboard on: the pane shown.
    property Item area: null
    /// The window's keyboard holder (its activeFocusItem).
    property Item holder: null

    function inArea(item) {
        for (let at = item; at; at = at.parent) {
            if (at === keeper.area)
                return true
        }
        return false
    }

    /// The area's first control in the Tab order, or the first after the area when it
    /// shows none.
    function firstControl() {
        const first = keeper.area ? keeper.area.nextItemInFocusChain(true) : null
        return first && first !== keeper.area ? first : null
    }

    /// Gives the keyboard to the area's first control.
    function handOver(reason) {
        const target = keeper.firstControl()
        if (target)
            target.forceActiveFocus(reason)
        else if (keeper.area)
            keeper.area.forceActiveFocus(reason)
    }

    // Looked at once the change has run its course: whatever was hidden with it may
    // still hand the keyboard on by itself meanwhile.
    function check() {
        const held = keeper.holder
        if (!held || held.visible || !keeper.inArea(held))
            return
        keeper.handOver(held.focusReason === Qt.MouseFocusReason ? Qt.MouseFocusReason : Qt.TabFocusReason)
    }

    property Connections watch: Connections {
        target: keeper.holder
        ignoreUnknownSignals: true
        function onVisibleChanged() { Qt.callLater(keeper.check) }
    }
}
