<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Japanese texts of the proclist subsystem. -->
<TS version="2.1" language="ja" sourcelanguage="en">
<context>
    <name>QObject</name>
    <message>
        <source>`lsof&apos; failed: %1</source>
        <translation>「lsof」が失敗しました: %1</translation>
    </message>
    <message>
        <source>Failed to execute `lsof&apos;. Error code %1</source>
        <translation>「lsof」を実行できませんでした。エラーコード %1</translation>
    </message>
    <message>
        <source>Path %1 doesn&apos;t exist</source>
        <translation>パス %1 は存在しません</translation>
    </message>
    <message>
        <source>Could not find lsof executable in PATH:</source>
        <translation>PATH に lsof の実行ファイルが見つかりませんでした:</translation>
    </message>
</context>
</TS>
