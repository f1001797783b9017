pragma Singleton
import QtQuick

// The one place QML turns a text key into the shown text (see ui_text.h).
QtObject {
    function t(key) { return key }
}
