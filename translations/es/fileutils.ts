<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Spanish texts of the fileutils subsystem. -->
<TS version="2.1" language="es" sourcelanguage="en">
<context>
    <name>VAutoSaveFile</name>
    <message>
        <source>locked by another process</source>
        <translation>bloqueado por otro proceso</translation>
    </message>
    <message>
        <source>locked by process %1 on %2</source>
        <translation>bloqueado por el proceso %1 en %2</translation>
    </message>
    <message>
        <source>locked by process %1</source>
        <translation>bloqueado por el proceso %1</translation>
    </message>
    <message>
        <source>cannot create the lock file: permission denied</source>
        <translation>no se puede crear el archivo de bloqueo: permiso denegado</translation>
    </message>
    <message>
        <source>cannot create the lock file</source>
        <translation>no se puede crear el archivo de bloqueo</translation>
    </message>
</context>
</TS>
