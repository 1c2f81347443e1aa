// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef FORMATTYPES_H
#define FORMATTYPES_H

#include <VFormat>

#include <QtQml/qqml.h>

// The QML type FormatTypes: the enumerations of VFormat, not creatable.
namespace FormatTypes {
Q_NAMESPACE
QML_ELEMENT
QML_NAMESPACE_EXTENDED(VFormat)
} // namespace FormatTypes

#endif
