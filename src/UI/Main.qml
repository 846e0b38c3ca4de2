import QtQuick

Window {
    width: 960
    height: 540
    minimumWidth: 480
    minimumHeight: 270
    visible: true
    color: "black"
    title: "TavrelPlayer"
}
