<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Simplified Chinese texts of the plugins subsystem. -->
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>VPluginFactory</name>
    <message>
        <source>Could not find plugin %1</source>
        <translation>找不到插件 %1</translation>
    </message>
    <message>
        <source>Could not load plugin from %1: %2</source>
        <translation>无法从 %1 加载插件：%2</translation>
    </message>
    <message>
        <source>The library %1 does not offer a VPluginFactory.</source>
        <translation>库 %1 未提供 VPluginFactory。</translation>
    </message>
    <message>
        <source>The plugin %1 could not create a %2 object.</source>
        <translation>插件 %1 无法创建 %2 对象。</translation>
    </message>
</context>
</TS>
