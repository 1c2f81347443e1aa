<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- French texts of the jobs subsystem. -->
<TS version="2.1" language="fr" sourcelanguage="en">
<context>
    <name>VJob</name>
    <message>
        <source>The job was killed.</source>
        <translation>La tâche a été interrompue.</translation>
    </message>
</context>
</TS>
