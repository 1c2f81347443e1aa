<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Simplified Chinese texts of the proclist subsystem. -->
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>QObject</name>
    <message>
        <source>`lsof&apos; failed: %1</source>
        <translation>“lsof”失败：%1</translation>
    </message>
    <message>
        <source>Failed to execute `lsof&apos;. Error code %1</source>
        <translation>无法执行“lsof”。错误代码 %1</translation>
    </message>
    <message>
        <source>Path %1 doesn&apos;t exist</source>
        <translation>路径 %1 不存在</translation>
    </message>
    <message>
        <source>Could not find lsof executable in PATH:</source>
        <translation>在 PATH 中找不到 lsof 可执行文件：</translation>
    </message>
</context>
</TS>
