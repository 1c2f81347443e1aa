<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- German texts of the jobs subsystem. -->
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>VJob</name>
    <message>
        <source>The job was killed.</source>
        <translation>Der Auftrag wurde abgebrochen.</translation>
    </message>
</context>
</TS>
