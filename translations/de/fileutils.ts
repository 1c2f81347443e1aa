<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- German texts of the fileutils subsystem. -->
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>VAutoSaveFile</name>
    <message>
        <source>no managed file</source>
        <translation>keine verwaltete Datei</translation>
    </message>
    <message>
        <source>the application name cannot name a directory</source>
        <translation>der Anwendungsname kann kein Verzeichnis benennen</translation>
    </message>
    <message>
        <source>cannot create the directory %1</source>
        <translation>das Verzeichnis %1 kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>locked by another process</source>
        <translation>von einem anderen Prozess gesperrt</translation>
    </message>
    <message>
        <source>locked by process %1 on %2</source>
        <translation>von Prozess %1 auf %2 gesperrt</translation>
    </message>
    <message>
        <source>locked by process %1</source>
        <translation>von Prozess %1 gesperrt</translation>
    </message>
    <message>
        <source>cannot create the lock file: permission denied</source>
        <translation>die Sperrdatei kann nicht angelegt werden: Zugriff verweigert</translation>
    </message>
    <message>
        <source>cannot create the lock file</source>
        <translation>die Sperrdatei kann nicht angelegt werden</translation>
    </message>
</context>
</TS>
