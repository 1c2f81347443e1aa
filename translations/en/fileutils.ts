<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- English texts of the fileutils subsystem. -->
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>VAutoSaveFile</name>
    <message>
        <source>no managed file</source>
        <translation>no managed file</translation>
    </message>
    <message>
        <source>the application name cannot name a directory</source>
        <translation>the application name cannot name a directory</translation>
    </message>
    <message>
        <source>cannot create the directory %1</source>
        <translation>cannot create the directory %1</translation>
    </message>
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
