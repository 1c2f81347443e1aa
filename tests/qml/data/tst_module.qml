// SPDX-License-Identifier: LGPL-2.1-or-later
import QtQuick
import QtTest
import vorn.tessel

TestCase {
    name: "VornTessel"

    VUser {
        id: user
    }

    function test_formatByteSize() {
        // Precision 1 and the configured dialect (IEC without configuration).
        compare(Format.formatByteSize(1536), "1.5 KiB")
        compare(Format.formatByteSize(1536, 2), "1.50 KiB")
    }

    function test_formatDuration_data() {
        return [
            { tag: "no options", options: undefined, expected: "1:02:05" },
            { tag: "initial", options: FormatTypes.InitialDuration, expected: "1h02m05s" },
            { tag: "fold hours", options: FormatTypes.FoldHours, expected: "62:05" },
        ]
    }

    function test_formatDuration(data) {
        const text = data.options === undefined ? Format.formatDuration(3725000)
                                                : Format.formatDuration(3725000, data.options)
        compare(text, data.expected)
    }

    function test_decimalAndSpellout() {
        compare(Format.formatDecimalDuration(5400000), "1.50 hours")
        compare(Format.formatSpelloutDuration(3725000), "1 hour and 2 minutes")
    }

    function test_formatTypesKeys() {
        compare(FormatTypes.DefaultDuration, 0)
        compare(FormatTypes.InitialDuration, 1)
        compare(FormatTypes.ShowMilliseconds, 2)
        compare(FormatTypes.HideSeconds, 4)
        compare(FormatTypes.FoldHours, 8)
    }

    function test_formatTypesUncreatable() {
        let refused = false
        try {
            Qt.createQmlObject("import vorn.tessel; FormatTypes {}", this, "inline")
        } catch (e) {
            refused = true
        }
        verify(refused, "FormatTypes was instantiated")
    }

    function test_user() {
        compare(user.loginName, expectedLoginName)
        verify(user.fullName.length > 0) // the login name when there is no full name
        verify(user.host.length > 0)
    }

    function test_aboutData() {
        compare(AboutData.componentName, "tstqml")
        compare(AboutData.displayName, "QML Test")
        compare(AboutData.version, "2.5.1")
        compare(AboutData.shortDescription, "Checks the vorn.tessel module")
    }
}
