import QtQuick

// An invisible backing behind controls: it takes every press that reaches it,
// so a drag that starts on the controls never reaches the window's
// background, which would move the window. It acts on nothing itself.
MouseArea {
    objectName: "nonDraggableArea"
    acceptedButtons: Qt.AllButtons
    preventStealing: true
}
