# SPDX-License-Identifier: LGPL-2.1-or-later
tessel_library_sources(
    SOURCES vshell.cpp vmacroexpander.cpp vmacroexpander_p.h vprocess.cpp vsandbox.cpp
            vsandbox_p.h vlibexec.cpp
    HEADERS vshell.h vmacroexpander.h vprocess.h vsandbox.h vlibexec.h
    FORWARDERS VShell=vshell.h VMacroExpanderBase=vmacroexpander.h
               VWordMacroExpander=vmacroexpander.h VCharMacroExpander=vmacroexpander.h
               VMacroExpander=vmacroexpander.h VProcess=vprocess.h VSandbox=vsandbox.h
               VLibexec=vlibexec.h)
