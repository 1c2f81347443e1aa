// SPDX-License-Identifier: LGPL-2.1-or-later
import QtQuick
import QtTest
import vorn.tessel

// The first component that uses the module: its texts are translated from the start.
TestCase {
    name: "FirstUse"

    Item {
        id: first
        property string atCompletion
        property string bound: Format.formatSpelloutDuration(3720000)
        Component.onCompleted: atCompletion = Format.formatSpelloutDuration(3720000)
    }

    function test_pluralFormsFromTheStart() {
        compare(first.atCompletion, "1 hour and 2 minutes")
        compare(first.bound, "1 hour and 2 minutes")
        compare(Format.formatDecimalDuration(1), "1 millisecond")
    }
}
