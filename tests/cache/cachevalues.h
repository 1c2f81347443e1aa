// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef CACHEVALUES_H
#define CACHEVALUES_H

// Values derived from their key and a version, so that a torn value, or another key's, shows.

#include <QtCore/qbytearray.h>
#include <QtCore/qstring.h>

#include <cstring>

inline quint32 keyDigest(const QString &key)
{
    quint32 h = 2166136261u;
    for (QChar c : key)
        h = (h ^ c.unicode()) * 16777619u;
    return h;
}

// From @p shortest to 6,000 bytes longer.
inline qsizetype valueLength(const QString &key, qsizetype shortest = 16)
{
    return shortest + keyDigest(key) % 6000;
}

inline QByteArray valueFor(const QString &key, quint32 version, qsizetype shortest = 16)
{
    const quint32 digest = keyDigest(key);
    QByteArray value(valueLength(key, shortest), Qt::Uninitialized);
    memcpy(value.data(), &version, 4);
    memcpy(value.data() + 4, &digest, 4);
    for (qsizetype i = 8; i < value.size(); ++i)
        value[i] = char((digest >> (i % 24)) + version * 131 + i * 7);
    return value;
}

inline bool isValueOf(const QString &key, const QByteArray &value, qsizetype shortest = 16)
{
    if (value.size() != valueLength(key, shortest))
        return false;
    quint32 version;
    memcpy(&version, value.constData(), 4);
    return value == valueFor(key, version, shortest);
}

#endif
