import QtQuick
import QtQuick.Controls
import TavrelPlayer

// A form in the grouped style: sections one under the other inside the form
// margin, scrolling when they are taller than the tab.
Flickable {
    id: form

    default property alias sections: column.data

    clip: true
    contentWidth: width
    contentHeight: column.implicitHeight + 2 * Theme.formMargin
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    Column {
        id: column
        x: Theme.formMargin
        y: Theme.formMargin
        width: form.width - 2 * Theme.formMargin
        spacing: 18
    }
}
