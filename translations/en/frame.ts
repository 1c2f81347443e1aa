<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- English plural forms of the library's "%n" texts; each subsystem keeps its own file here. -->
<TS version="2.1" language="en" sourcelanguage="en">
</TS>
