<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Russian texts of the plugins subsystem. -->
<TS version="2.1" language="ru" sourcelanguage="en">
<context>
    <name>VPluginFactory</name>
    <message>
        <source>Could not find plugin %1</source>
        <translation>Не удалось найти модуль %1</translation>
    </message>
    <message>
        <source>Could not load plugin from %1: %2</source>
        <translation>Не удалось загрузить модуль из %1: %2</translation>
    </message>
    <message>
        <source>The library %1 does not offer a VPluginFactory.</source>
        <translation>Библиотека %1 не предоставляет VPluginFactory.</translation>
    </message>
    <message>
        <source>The plugin %1 could not create a %2 object.</source>
        <translation>Модулю %1 не удалось создать объект %2.</translation>
    </message>
</context>
</TS>
