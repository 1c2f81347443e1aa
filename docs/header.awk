# Doxygen's view of a public header: signals without the QPrivateSignal tag, and every exported
# class's description ending with how to use the library. Line numbers stay as in the source.
{
    gsub(/, *QPrivateSignal\)/, ")")
    gsub(/\(QPrivateSignal\)/, "()")
    if (NR > 1) {
        if ($0 ~ /^class TESSEL_EXPORT / && prev ~ /^ \*\/$/)
            prev = " * @tesselusage */"
        print prev
    }
    prev = $0
}
END { if (NR > 0) print prev }
