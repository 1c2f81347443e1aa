// SPDX-License-Identifier: LGPL-2.1-or-later
// Feeds arbitrary numbers, enumeration values and configuration text to VFormat.
// The first byte picks the operation; the rest is its input.

#include <VFormat>

#include "private/vformat_p.h"

#include <QtCore/qcoreapplication.h>

#include <cstring>

namespace {

template <typename T> T take(const uint8_t *&data, size_t &size)
{
    T value {};
    const size_t n = size < sizeof(T) ? size : sizeof(T);
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The application object loads the catalog, so plural forms come from it.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t op = take<uint8_t>(data, size);
    static const VFormat formats[] = { VFormat(QLocale::c()), VFormat(QLocale(QLocale::German)),
        VFormat(QLocale(QLocale::Arabic, QLocale::Egypt)) };
    const VFormat &format = formats[(op >> 4) % 3];

    switch (op % 4) {
    case 0:
        VFormatConfig::dialectValue(
                QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
        break;
    case 1: {
        const double value = take<double>(data, size);
        // Precision up to 2047 checks the bound without making each run slow.
        const int precision = int(take<uint16_t>(data, size) % 2048) - 16;
        const int dialect = take<int8_t>(data, size);
        const int units = take<int8_t>(data, size);
        const int prefix = take<int8_t>(data, size);
        const int unit = take<int8_t>(data, size);
        const QString text =
                QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
        // An out-of-range dialect would read the configuration; keep it explicit.
        format.formatByteSize(value, precision, VFormat::BinaryUnitDialect((dialect & 0xff) % 3),
                VFormat::BinarySizeUnits(units));
        format.formatValue(value, VFormat::Unit(unit), precision, VFormat::UnitPrefix(prefix),
                VFormat::BinaryUnitDialect(dialect));
        format.formatValue(value, text, precision, VFormat::UnitPrefix(prefix),
                VFormat::BinaryUnitDialect(dialect));
        break;
    }
    case 2: {
        const quint64 msecs = take<quint64>(data, size);
        const int options = take<uint8_t>(data, size);
        const int places = int(take<uint16_t>(data, size) % 2048) - 16;
        format.formatDuration(msecs, VFormat::DurationFormatOptions(options));
        format.formatDecimalDuration(msecs, places);
        format.formatSpelloutDuration(msecs);
        break;
    }
    default: {
        const qint64 msecs = take<qint64>(data, size);
        const int type = take<uint8_t>(data, size) % 4;
        const QDateTime moment = QDateTime::fromMSecsSinceEpoch(msecs);
        format.formatRelativeDate(moment.date(), QLocale::FormatType(type));
        format.formatRelativeDateTime(moment, QLocale::FormatType(type));
        break;
    }
    }
    return 0;
}
