import QtQuick
import QtQuick.Controls

// Hands the keyboard on when the control that holds it leaves the screen. Qt Quick takes
// the focus off a control that is disabled or destroyed, but one hidden with the block
// that held it (a form that gives way to another) keeps it and goes on taking keys that
// nobody sees. The keeper gives the keyboard to the first control now drawn in `area`
// that does no harm: a key pressed right after the change (the second Return of a double
// press) must never sign out or delete. A ring shows where it went unless a pointer had
// put the keyboard on the hidden control.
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

    /// Whether `held` is no control: nothing, or an item Tab never stops at (the window's
    /// root, where the keyboard sits before anything takes it, or a loader or a view left
    /// holding it when what it held went away).
    function onNothing(held) {
        return !held || !held.activeFocusOnTab
    }

    /// Whether the control acts at once and for good (Sign out, Delete, Move to Trash): it
    /// carries the destructive role, as the confirmation dialogs' answers of that kind do.
    function isDestructive(item) {
        return item !== null && item.DialogButtonBox.buttonRole === DialogButtonBox.DestructiveRole
    }

    /// The area's first control in the Tab order that is not destructive, or the first
    /// such after the area when the area shows none.
    function firstControl() {
        if (!keeper.area)
            return null
        const first = keeper.area.nextItemInFocusChain(true)
        for (let at = first; at && at !== keeper.area; ) {
            if (!keeper.isDestructive(at))
                return at
            at = at.nextItemInFocusChain(true)
            if (at === first)
                break
        }
        return null
    }

    /// Gives the keyboard to the area's first harmless control.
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

    /// The window that shows `area`, for handOverWhenActive.
    property Window window: null
    property bool handOverDue: false
    /// The control handOverWhenActive was given, if it was given one; gone once destroyed.
    property bool toDueControl: false
    property Item dueControl: null

    /// Gives the keyboard to `control`, or without one to the area's first harmless
    /// control, once the window is active: a window manager activates a window after it
    /// is shown or after the window over it closes, and focus given before that comes back
    /// with the activation as its reason, without a ring. Without a control it only
    /// starts the keyboard: where anything holds it by then, it stays. A control the person
    /// clicked on the way in keeps the keyboard; a control since gone or hidden, or a
    /// destructive one, takes none.
    function handOverWhenActive(control) {
        keeper.toDueControl = control !== undefined
        keeper.dueControl = keeper.toDueControl ? control : null
        keeper.handOverDue = true
        keeper.handOverIfDue()
    }

    function handOverIfDue() {
        if (!keeper.handOverDue || !keeper.window || !keeper.window.active)
            return
        keeper.handOverDue = false
        // Once the window is laid out, and after the click that may have activated it.
        Qt.callLater(() => {
            const control = keeper.dueControl
            const toControl = keeper.toDueControl
            keeper.dueControl = null
            keeper.toDueControl = false
            const held = keeper.window.activeFocusItem
            // The start only gives the keyboard a place: a key, a click or an action that
            // came before the activation was handled has put it somewhere already.
            if (!toControl) {
                if (keeper.onNothing(held))
                    keeper.handOver(Qt.TabFocusReason)
                return
            }
            const reached = held && held !== keeper.area && keeper.inArea(held)
            if (reached && held.focusReason === Qt.MouseFocusReason)
                return
            if (control && control.visible && !keeper.isDestructive(control)) {
                control.forceActiveFocus(Qt.TabFocusReason)
                // One given the keyboard back already, as what lay over it closed, keeps the
                // reason it got it with, which shows no ring.
                if (control.activeFocus && control.focusReason !== undefined)
                    control.focusReason = Qt.TabFocusReason
            }
        })
    }

    property Connections activation: Connections {
        target: keeper.window
        function onActiveChanged() { keeper.handOverIfDue() }
    }

    property Connections watch: Connections {
        target: keeper.holder
        ignoreUnknownSignals: true
        function onVisibleChanged() { Qt.callLater(keeper.check) }
    }
}
