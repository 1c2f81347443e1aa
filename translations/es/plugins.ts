<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Spanish texts of the plugins subsystem. -->
<TS version="2.1" language="es" sourcelanguage="en">
<context>
    <name>VPluginFactory</name>
    <message>
        <source>Could not find plugin %1</source>
        <translation>No se encontró el complemento %1</translation>
    </message>
    <message>
        <source>Could not load plugin from %1: %2</source>
        <translation>No se pudo cargar el complemento desde %1: %2</translation>
    </message>
    <message>
        <source>The library %1 does not offer a VPluginFactory.</source>
        <translation>La biblioteca %1 no ofrece una VPluginFactory.</translation>
    </message>
    <message>
        <source>The plugin %1 could not create a %2 object.</source>
        <translation>El complemento %1 no pudo crear un objeto %2.</translation>
    </message>
</context>
</TS>
