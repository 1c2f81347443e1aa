<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- English texts of the jobs subsystem. -->
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>VJob</name>
    <message>
        <source>The job was killed.</source>
        <translation>The job was killed.</translation>
    </message>
</context>
</TS>
