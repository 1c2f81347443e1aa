<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Russian texts of the jobs subsystem. -->
<TS version="2.1" language="ru" sourcelanguage="en">
<context>
    <name>VJob</name>
    <message>
        <source>The job was killed.</source>
        <translation>Задание было прервано.</translation>
    </message>
</context>
</TS>
