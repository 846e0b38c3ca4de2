import QtQuick

// A loader that makes its item the first time it shows and keeps it from
// then on, for parts that cost memory to make and show only now and then.
Loader {
    id: loader

    function build() {
        if (visible)
            active = true
    }

    active: false
    Component.onCompleted: build()
    onVisibleChanged: build()
}
