tessel_library_sources(
    SOURCES vshell.cpp vmacroexpander.cpp vmacroexpander_p.h
    HEADERS vshell.h vmacroexpander.h
    FORWARDERS VShell=vshell.h VMacroExpanderBase=vmacroexpander.h
               VWordMacroExpander=vmacroexpander.h VCharMacroExpander=vmacroexpander.h
               VMacroExpander=vmacroexpander.h)
