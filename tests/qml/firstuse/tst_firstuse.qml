// SPDX-License-Identifier: LGPL-2.1-or-later
import QtQuick
import QtTest
import vorn.tessel

// The first component that uses the module: its texts are translated from the start, in the
// language of the system locale the test runs under.
TestCase {
    name: "FirstUse"

    readonly property var expected: ({
        "de": { spellout: "1 Stunde und 2 Minuten", decimal: "1 Millisekunde", justNow: "Gerade eben" },
        "ru": { spellout: "1 час и 2 минуты", decimal: "1 миллисекунда", justNow: "Только что" },
    })[Qt.locale().name.split("_")[0]]
            || { spellout: "1 hour and 2 minutes", decimal: "1 millisecond", justNow: "Just now" }

    Item {
        id: first
        property string atCompletion
        property string bound: Format.formatSpelloutDuration(3720000)
        property string relative: Format.formatRelativeDateTime(new Date())
        Component.onCompleted: atCompletion = Format.formatSpelloutDuration(3720000)
    }

    function test_translatedFromTheStart() {
        compare(first.atCompletion, expected.spellout)
        compare(first.bound, expected.spellout)
        compare(first.relative, expected.justNow)
        compare(Format.formatDecimalDuration(1), expected.decimal)
    }

    // The catalogs' first load must not re-evaluate the binding that asked for them.
    function test_noWarningsOnFirstUse() {
        compare(warningLog.messages.join("\n"), "")
    }
}
