<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Japanese texts of the jobs subsystem. -->
<TS version="2.1" language="ja" sourcelanguage="en">
<context>
    <name>VJob</name>
    <message>
        <source>The job was killed.</source>
        <translation>ジョブは強制終了されました。</translation>
    </message>
</context>
</TS>
