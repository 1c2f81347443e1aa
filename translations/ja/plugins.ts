<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Japanese texts of the plugins subsystem. -->
<TS version="2.1" language="ja" sourcelanguage="en">
<context>
    <name>VPluginFactory</name>
    <message>
        <source>Could not find plugin %1</source>
        <translation>プラグイン %1 が見つかりませんでした</translation>
    </message>
    <message>
        <source>Could not load plugin from %1: %2</source>
        <translation>%1 からプラグインを読み込めませんでした: %2</translation>
    </message>
    <message>
        <source>The library %1 does not offer a VPluginFactory.</source>
        <translation>ライブラリ %1 は VPluginFactory を提供していません。</translation>
    </message>
    <message>
        <source>The plugin %1 could not create a %2 object.</source>
        <translation>プラグイン %1 は %2 オブジェクトを作成できませんでした。</translation>
    </message>
</context>
</TS>
