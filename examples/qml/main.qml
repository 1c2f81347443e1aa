// SPDX-License-Identifier: LGPL-2.1-or-later
// Shows what the vorn.tessel module offers: the current user, formatted values and about-data.
// Run from the project's root after a build:  qml -I build/qml examples/qml/main.qml
import QtQuick
import QtQuick.Window
import vorn.tessel

Window {
    id: root
    width: 480
    height: 300
    visible: true
    title: "vorn.tessel"

    //! [window]
    VUser {
        id: user
    }

    Column {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 6

        Text {
            text: "User: " + user.fullName + " (" + user.loginName + ") on " + user.host
        }
        Text {
            text: "System: " + user.os
        }
        Text {
            text: "1536 bytes: " + Format.formatByteSize(1536) + ", "
                  + Format.formatByteSize(1536, 2, FormatTypes.MetricBinaryDialect)
        }
        Text {
            text: "1500 Hz: " + Format.formatValue(1500, FormatTypes.Hertz)
        }
        Text {
            text: "Now: " + Format.formatRelativeDateTime(new Date()) + " ("
                  + Format.formatRelativeDate(new Date()) + ")"
        }
        Text {
            text: "3725000 ms: " + Format.formatDuration(3725000) + ", "
                  + Format.formatDecimalDuration(5400000) + ", "
                  + Format.formatSpelloutDuration(3725000)
        }
        Text {
            text: "Initial form: " + Format.formatDuration(3725000, FormatTypes.InitialDuration)
        }
        Text {
            text: "About: " + (AboutData.displayName || "(no about-data registered)")
                  + " " + AboutData.version
        }
    }
    //! [window]
}
