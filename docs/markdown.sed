# SPDX-License-Identifier: LGPL-2.1-or-later
# Makes the README read in the reference as it does on a forge:
# code spans holding "\|" (a "|" in a table cell) become HTML code, which keeps the escape;
s/`([^`]*\\\|[^`]*)`/<code>\1<\/code>/g
# the QML type VUser is not the C++ class of the same name.
s/(QML type|creatable) `VUser`/\1 `%VUser`/g
# inside that HTML code, "--" stays two dashes;
:dash
s/(<code>[^<]*[^\\])--/\1\\--/
t dash
# "Qt" is the framework, not a link to its namespace.
s/(^|[^%A-Za-z])Qt([^A-Za-z0-9:]|$)/\1%Qt\2/g
