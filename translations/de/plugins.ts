<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- German texts of the plugins subsystem. -->
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>VPluginFactory</name>
    <message>
        <source>Could not find plugin %1</source>
        <translation>Plugin %1 wurde nicht gefunden</translation>
    </message>
    <message>
        <source>Could not load plugin from %1: %2</source>
        <translation>Plugin aus %1 konnte nicht geladen werden: %2</translation>
    </message>
    <message>
        <source>The library %1 does not offer a VPluginFactory.</source>
        <translation>Die Bibliothek %1 bietet keine VPluginFactory an.</translation>
    </message>
    <message>
        <source>The plugin %1 could not create a %2 object.</source>
        <translation>Das Plugin %1 konnte kein %2-Objekt erzeugen.</translation>
    </message>
</context>
</TS>
