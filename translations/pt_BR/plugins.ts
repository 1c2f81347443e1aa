<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Brazilian Portuguese texts of the plugins subsystem. -->
<TS version="2.1" language="pt_BR" sourcelanguage="en">
<context>
    <name>VPluginFactory</name>
    <message>
        <source>Could not find plugin %1</source>
        <translation>Não foi possível encontrar o plugin %1</translation>
    </message>
    <message>
        <source>Could not load plugin from %1: %2</source>
        <translation>Não foi possível carregar o plugin de %1: %2</translation>
    </message>
    <message>
        <source>The library %1 does not offer a VPluginFactory.</source>
        <translation>A biblioteca %1 não oferece uma VPluginFactory.</translation>
    </message>
    <message>
        <source>The plugin %1 could not create a %2 object.</source>
        <translation>O plugin %1 não pôde criar um objeto %2.</translation>
    </message>
</context>
</TS>
