<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- English texts of the plugins subsystem. -->
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>VPluginFactory</name>
    <message>
        <source>Could not find plugin %1</source>
        <translation>Could not find plugin %1</translation>
    </message>
    <message>
        <source>Could not load plugin from %1: %2</source>
        <translation>Could not load plugin from %1: %2</translation>
    </message>
    <message>
        <source>The library %1 does not offer a VPluginFactory.</source>
        <translation>The library %1 does not offer a VPluginFactory.</translation>
    </message>
    <message>
        <source>The plugin %1 could not create a %2 object.</source>
        <translation>The plugin %1 could not create a %2 object.</translation>
    </message>
</context>
</TS>
