<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Brazilian Portuguese texts of the jobs subsystem. -->
<TS version="2.1" language="pt_BR" sourcelanguage="en">
<context>
    <name>VJob</name>
    <message>
        <source>The job was killed.</source>
        <translation>A tarefa foi interrompida.</translation>
    </message>
</context>
</TS>
