<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Spanish texts of the fileutils subsystem. -->
<TS version="2.1" language="es" sourcelanguage="en">
<context>
    <name>VAutoSaveFile</name>
    <message>
        <source>no managed file</source>
        <translation>ningún archivo gestionado</translation>
    </message>
    <message>
        <source>the application name cannot name a directory</source>
        <translation>el nombre de la aplicación no puede nombrar un directorio</translation>
    </message>
    <message>
        <source>cannot create the directory %1</source>
        <translation>no se puede crear el directorio %1</translation>
    </message>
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
