// SPDX-License-Identifier: LGPL-2.1-or-later
// Helper of tst_vmacroexpander: an expander that overrides neither hook.
#include <VMacroExpander>

#include <cstring>

class Bare : public VMacroExpanderBase
{
public:
    using VMacroExpanderBase::VMacroExpanderBase;
};

int main(int argc, char **argv)
{
    Bare e(argc > 1 && std::strcmp(argv[1], "plain") == 0 ? QChar() : QLatin1Char('%'));
    QString text = QStringLiteral("a %b");
    e.expandMacros(text);
    return 0;
}
