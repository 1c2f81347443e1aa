<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- English texts of the fileutils subsystem. -->
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>VAutoSaveFile</name>
    <message>
        <source>locked by another process</source>
        <translation>locked by another process</translation>
    </message>
    <message>
        <source>locked by process %1 on %2</source>
        <translation>locked by process %1 on %2</translation>
    </message>
    <message>
        <source>locked by process %1</source>
        <translation>locked by process %1</translation>
    </message>
    <message>
        <source>cannot create the lock file: permission denied</source>
        <translation>cannot create the lock file: permission denied</translation>
    </message>
    <message>
        <source>cannot create the lock file</source>
        <translation>cannot create the lock file</translation>
    </message>
</context>
</TS>
