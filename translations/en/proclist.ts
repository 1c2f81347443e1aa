<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- English texts of the proclist subsystem. -->
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>QObject</name>
    <message>
        <source>`lsof&apos; failed: %1</source>
        <translation>`lsof&apos; failed: %1</translation>
    </message>
    <message>
        <source>Failed to execute `lsof&apos;. Error code %1</source>
        <translation>Failed to execute `lsof&apos;. Error code %1</translation>
    </message>
    <message>
        <source>Path %1 doesn&apos;t exist</source>
        <translation>Path %1 doesn&apos;t exist</translation>
    </message>
    <message>
        <source>Could not find lsof executable in PATH:</source>
        <translation>Could not find lsof executable in PATH:</translation>
    </message>
</context>
</TS>
