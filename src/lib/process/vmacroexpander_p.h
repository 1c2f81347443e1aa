// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VMACROEXPANDER_P_H
#define VMACROEXPANDER_P_H

//  W A R N I N G: not API. Internal to the library and its tests; may change at any time.

#include "vmacroexpander.h"

class VMacroExpanderBasePrivate
{
public:
    QChar escapeChar;
    // Where expandMacrosShellQuote() refused, and why; -1 and empty when it did not.
    int refusedAt = -1;
    int refusedLength = 0;
    QString refusal;
};

inline void vAppendMacroValue(QStringList &ret, const QString &value)
{
    ret.append(value);
}

inline void vAppendMacroValue(QStringList &ret, const QStringList &value)
{
    ret.append(value);
}

// Answers lookups from a map; QChar keys give one-character macros, QString keys word macros.
template <typename Key, typename Value> class VMacroMapExpander;

template <typename Value> class VMacroMapExpander<QChar, Value> : public VCharMacroExpander
{
public:
    VMacroMapExpander(const QHash<QChar, Value> &map, QChar c) : VCharMacroExpander(c), map(map) { }

protected:
    bool lookupMacro(QChar name, QStringList &ret) override
    {
        const auto it = map.constFind(name);
        if (it == map.constEnd())
            return false;
        vAppendMacroValue(ret, *it);
        return true;
    }

private:
    const QHash<QChar, Value> map;
};

template <typename Value> class VMacroMapExpander<QString, Value> : public VWordMacroExpander
{
public:
    VMacroMapExpander(const QHash<QString, Value> &map, QChar c) : VWordMacroExpander(c), map(map)
    {
    }

protected:
    bool lookupMacro(const QString &name, QStringList &ret) override
    {
        const auto it = map.constFind(name);
        if (it == map.constEnd())
            return false;
        vAppendMacroValue(ret, *it);
        return true;
    }

private:
    const QHash<QString, Value> map;
};

#endif
