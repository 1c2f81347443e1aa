<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Spanish texts of the jobs subsystem. -->
<TS version="2.1" language="es" sourcelanguage="en">
<context>
    <name>VJob</name>
    <message>
        <source>The job was killed.</source>
        <translation>La tarea fue interrumpida.</translation>
    </message>
</context>
</TS>
