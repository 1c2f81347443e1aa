// SPDX-License-Identifier: LGPL-2.1-or-later
// A QML program that does not link the library itself: the library is loaded with the plug-in,
// when the engine first imports the module, as in an application written in QML alone.
#include <QtQuickTest/quicktest.h>

QUICK_TEST_MAIN(tst_qmlfirstuse)
