import QtQuick
import QtQuick.Controls

// A menu of the title strip's menu bar, as wide as its widest item. Escape is
// handled by the menu bar's title, which closes the menu as a click on the
// title does (a menu closing itself on Escape leaves the bar opening menus on
// hover, so the next click on a title would close what the hover opened).
Menu {
    id: menu

    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnReleaseOutside
    width: {
        let widest = implicitBackgroundWidth
        for (let i = 0; i < count; ++i) {
            const item = itemAt(i)
            if (item)
                widest = Math.max(widest, item.implicitWidth)
        }
        return widest + leftPadding + rightPadding
    }
}
