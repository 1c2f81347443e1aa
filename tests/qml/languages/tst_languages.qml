// SPDX-License-Identifier: LGPL-2.1-or-later
import QtQuick
import QtTest
import vorn.tessel

// Format in the language of the system locale the test runs under, from the installed catalogs.
TestCase {
    name: "Languages"

    readonly property string language: Qt.locale().name.split("_")[0]

    // Per language: byte sizes in each dialect, a value with a unit, the duration forms, the
    // minutes at the plural boundaries 1, 2, 5, 21, 22, 25, and the relative date words.
    readonly property var expected: ({
        "de": { iec: "1,5 KiB", jedec: "1,5 KB", metric: "1,5 kB", bytes: "512 B", hertz: "1,5 kHz",
                initial: "1h02m05,042s", decimal: "1,50 Stunden",
                minutes: ["1 Minute", "2 Minuten", "5 Minuten", "21 Minuten", "22 Minuten", "25 Minuten"],
                both: "1 Stunde und 2 Minuten",
                days: ["Vorgestern", "Gestern", "Heute", "Morgen", "Übermorgen"], justNow: "Gerade eben" },
        "fr": { iec: "1,5 Kio", jedec: "1,5 Ko", metric: "1,5 ko", bytes: "512 o", hertz: "1,5 kHz",
                initial: "1 h 02 min 05,042 s", decimal: "1,50 heures",
                minutes: ["1 minute", "2 minutes", "5 minutes", "21 minutes", "22 minutes", "25 minutes"],
                both: "1 heure et 2 minutes",
                days: ["Avant-hier", "Hier", "Aujourd'hui", "Demain", "Après-demain"], justNow: "À l'instant" },
        "es": { iec: "1,5 KiB", jedec: "1,5 KB", metric: "1,5 kB", bytes: "512 B", hertz: "1,5 kHz",
                initial: "1h02m05,042s", decimal: "1,50 horas",
                minutes: ["1 minuto", "2 minutos", "5 minutos", "21 minutos", "22 minutos", "25 minutos"],
                both: "1 hora y 2 minutos",
                days: ["Anteayer", "Ayer", "Hoy", "Mañana", "Pasado mañana"], justNow: "Ahora mismo" },
        "pt": { iec: "1,5 KiB", jedec: "1,5 KB", metric: "1,5 kB", bytes: "512 B", hertz: "1,5 kHz",
                initial: "1h02m05,042s", decimal: "1,50 horas",
                minutes: ["1 minuto", "2 minutos", "5 minutos", "21 minutos", "22 minutos", "25 minutos"],
                both: "1 hora e 2 minutos",
                days: ["Anteontem", "Ontem", "Hoje", "Amanhã", "Depois de amanhã"], justNow: "Agora mesmo" },
        "ru": { iec: "1,5 КиБ", jedec: "1,5 КБ", metric: "1,5 кБ", bytes: "512 Б", hertz: "1,5 кГц",
                initial: "1 ч 02 мин 05,042 с", decimal: "1,50 ч",
                minutes: ["1 минута", "2 минуты", "5 минут", "21 минута", "22 минуты", "25 минут"],
                both: "1 час и 2 минуты",
                days: ["Позавчера", "Вчера", "Сегодня", "Завтра", "Послезавтра"], justNow: "Только что" },
        "ja": { iec: "1.5 KiB", jedec: "1.5 KB", metric: "1.5 kB", bytes: "512 B", hertz: "1.5 kHz",
                initial: "1時間02分05.042秒", decimal: "1.50 時間",
                minutes: ["1 分", "2 分", "5 分", "21 分", "22 分", "25 分"],
                both: "1 時間 2 分",
                days: ["一昨日", "昨日", "今日", "明日", "明後日"], justNow: "たった今" },
        "zh": { iec: "1.5 KiB", jedec: "1.5 KB", metric: "1.5 kB", bytes: "512 B", hertz: "1.5 kHz",
                initial: "1小时02分05.042秒", decimal: "1.50 小时",
                minutes: ["1 分钟", "2 分钟", "5 分钟", "21 分钟", "22 分钟", "25 分钟"],
                both: "1 小时 2 分钟",
                days: ["前天", "昨天", "今天", "明天", "后天"], justNow: "刚刚" },
    })[language]

    Item {
        id: bound
        property string text: Format.formatSpelloutDuration(3725042)
    }

    function initTestCase() {
        verify(expected !== undefined, "no table for " + Qt.locale().name)
    }

    function test_byteSizes() {
        compare(Format.formatByteSize(1536, 1, FormatTypes.IECBinaryDialect), expected.iec)
        compare(Format.formatByteSize(1536, 1, FormatTypes.JEDECBinaryDialect), expected.jedec)
        compare(Format.formatByteSize(1536, 1, FormatTypes.MetricBinaryDialect), expected.metric)
        compare(Format.formatByteSize(512, 1, FormatTypes.IECBinaryDialect), expected.bytes)
    }

    function test_value() {
        compare(Format.formatValue(1500, FormatTypes.Hertz), expected.hertz)
    }

    function test_durations() {
        compare(Format.formatDuration(3725042, FormatTypes.InitialDuration | FormatTypes.ShowMilliseconds),
                expected.initial)
        compare(Format.formatDecimalDuration(5400000), expected.decimal)
        compare(bound.text, expected.both)
        const counts = [1, 2, 5, 21, 22, 25]
        for (let i = 0; i < counts.length; ++i)
            compare(Format.formatSpelloutDuration(counts[i] * 60000), expected.minutes[i], counts[i])
    }

    function test_relativeDates() {
        for (let offset = -2; offset <= 2; ++offset) {
            const day = new Date()
            day.setDate(day.getDate() + offset)
            compare(Format.formatRelativeDate(day), expected.days[offset + 2], offset)
        }
        compare(Format.formatRelativeDateTime(new Date()), expected.justNow)
    }

    function test_noWarnings() {
        compare(warningLog.messages.join("\n"), "")
    }
}
