<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Simplified Chinese texts of the jobs subsystem. -->
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>VJob</name>
    <message>
        <source>The job was killed.</source>
        <translation>作业已被终止。</translation>
    </message>
</context>
</TS>
