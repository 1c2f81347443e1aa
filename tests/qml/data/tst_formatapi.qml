// SPDX-License-Identifier: LGPL-2.1-or-later
import QtQuick
import QtTest
import vorn.tessel

// The Format functions take what the C++ API takes, with its defaults.
TestCase {
    name: "FormatApi"

    Item {
        id: bound
        property string text: Format.formatSpelloutDuration(3720000)
    }

    function test_defaults() {
        compare(Format.formatRelativeDate(new Date()), "Today")
        compare(Format.formatRelativeDateTime(new Date()), "Just now")
        compare(Format.formatDecimalDuration(5400000), "1.50 hours")
    }

    function test_byteSize_data() {
        return [
            { tag: "metric", args: [1536, 2, FormatTypes.MetricBinaryDialect], expected: "1.54 kB" },
            { tag: "jedec", args: [1536, 1, FormatTypes.JEDECBinaryDialect], expected: "1.5 KB" },
            { tag: "fixed unit", args: [1536, 2, FormatTypes.IECBinaryDialect, FormatTypes.SizeKilo],
              expected: "1.50 KiB" },
            { tag: "bytes", args: [512, 3, FormatTypes.IECBinaryDialect, FormatTypes.SizeByte],
              expected: "512 B" },
        ]
    }

    function test_byteSize(data) {
        compare(Format.formatByteSize(...data.args), data.expected)
    }

    // NaN is no size: nothing is shown rather than "nan B", and the call is reported.
    function test_byteSizeOfNaN() {
        ignoreWarning("Format.formatByteSize: nan is not a size; formatting nothing")
        compare(Format.formatByteSize(NaN), "")
        compare(Format.formatByteSize(Infinity), "inf YiB")
    }

    function test_value_data() {
        return [
            { tag: "unit", args: [1500, FormatTypes.Hertz], expected: "1.5 kHz" },
            { tag: "unit, precision, prefix", args: [150, FormatTypes.Meter, 2, FormatTypes.NoPrefix],
              expected: "150.00 m" },
            { tag: "unit and dialect", args: [2048, FormatTypes.Bit, 1, FormatTypes.AutoPrefix,
                                               FormatTypes.IECBinaryDialect], expected: "2.0 Kibit" },
            { tag: "own unit", args: [1500, "m/s"], expected: "1.5 km/s" },
            { tag: "own unit and dialect", args: [2048, "b", 1, FormatTypes.AutoPrefix,
                                                  FormatTypes.IECBinaryDialect], expected: "2.0 Kib" },
        ]
    }

    function test_value(data) {
        compare(Format.formatValue(...data.args), data.expected)
    }

    // Durations that are no number of milliseconds give the texts for 0.
    function test_badDurations_data() {
        return [
            { tag: "-1", msecs: -1, warns: false },
            { tag: "-1e30", msecs: -1e30, warns: false },
            { tag: "NaN", msecs: NaN, warns: true, shown: "nan" },
            { tag: "-Infinity", msecs: -Infinity, warns: true, shown: "-inf" },
            { tag: "Infinity", msecs: Infinity, warns: true, shown: "inf" },
        ]
    }

    function test_badDurations(data) {
        const calls = [
            { f: "formatDuration", call: () => Format.formatDuration(data.msecs), zero: "0:00:00" },
            { f: "formatDuration", call: () => Format.formatDuration(data.msecs, FormatTypes.InitialDuration),
              zero: "0h00m00s" },
            { f: "formatDecimalDuration", call: () => Format.formatDecimalDuration(data.msecs),
              zero: "0 milliseconds" },
            { f: "formatSpelloutDuration", call: () => Format.formatSpelloutDuration(data.msecs),
              zero: "0 seconds" },
        ]
        for (const c of calls) {
            if (data.warns)
                ignoreWarning("Format." + c.f + ": " + data.shown + " is not a duration; formatting 0")
            compare(c.call(), c.zero, c.f)
        }
    }

    function test_hugeDuration() {
        // Beyond 2^64 ms: the largest duration, not a wrapped-around one.
        compare(Format.formatSpelloutDuration(1e30), "213503982334 days and 14 hours")
    }

    function test_negativePrecision() {
        compare(Format.formatByteSize(1536, -1), cppByteSizeMinusOne)
        compare(Format.formatByteSize(1536, -128), "1.5 KiB") // the shortest exact form
    }

    function test_invalidFormatType_data() {
        return [
            { tag: "99", format: 99 },
            { tag: "-1", format: -1 },
            { tag: "3", format: 3 },
        ]
    }

    function test_invalidFormatType(data) {
        const past = new Date(2001, 0, 2, 3, 4)
        ignoreWarning("Format.formatRelativeDateTime: " + data.format
                      + " is not a Locale format; using Locale.ShortFormat")
        compare(Format.formatRelativeDateTime(past, data.format),
                Format.formatRelativeDateTime(past, Locale.ShortFormat))
        ignoreWarning("Format.formatRelativeDate: " + data.format
                      + " is not a Locale format; using Locale.ShortFormat")
        compare(Format.formatRelativeDate(past, data.format),
                Format.formatRelativeDate(past, Locale.ShortFormat))
    }

    // A catalog installed later re-evaluates the bindings that show Format texts.
    function test_laterCatalogRetranslates() {
        compare(bound.text, "1 hour and 2 minutes")
        catalogs.installShouting()
        compare(bound.text, "1 HOUR and 2 minutes")
        catalogs.removeShouting()
        compare(bound.text, "1 hour and 2 minutes")
    }

    // The value records of the library arrive as read-only objects.
    function test_records() {
        compare(currentUser.loginName, expectedLoginName)
        verify(currentUser.valid)
        verify(currentUser.groupNames.indexOf(expectedGroupName) >= 0)
        compare(currentGroup.name, expectedGroupName)
        compare(ownProcess.pid, expectedPid)
        compare(ownProcess.name, "tst_qml")
        verify(memory.totalPhysical > 0)
        verify(memory.freePhysical <= memory.totalPhysical)
        let refused = false
        try {
            currentUser.loginName = "intruder"
        } catch (e) {
            refused = true
        }
        verify(refused || currentUser.loginName === expectedLoginName)
        compare(currentUser.loginName, expectedLoginName)
    }
}
