<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- German texts of the proclist subsystem. -->
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>QObject</name>
    <message>
        <source>`lsof&apos; failed: %1</source>
        <translation>»lsof« ist fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>Failed to execute `lsof&apos;. Error code %1</source>
        <translation>»lsof« konnte nicht ausgeführt werden. Fehlercode %1</translation>
    </message>
    <message>
        <source>Path %1 doesn&apos;t exist</source>
        <translation>Pfad %1 existiert nicht</translation>
    </message>
    <message>
        <source>Could not find lsof executable in PATH:</source>
        <translation>Das Programm lsof wurde in PATH nicht gefunden:</translation>
    </message>
</context>
</TS>
