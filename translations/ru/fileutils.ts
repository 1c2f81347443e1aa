<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Russian texts of the fileutils subsystem. -->
<TS version="2.1" language="ru" sourcelanguage="en">
<context>
    <name>VAutoSaveFile</name>
    <message>
        <source>no managed file</source>
        <translation>нет управляемого файла</translation>
    </message>
    <message>
        <source>the application name cannot name a directory</source>
        <translation>имя приложения не может быть именем каталога</translation>
    </message>
    <message>
        <source>cannot create the directory %1</source>
        <translation>не удаётся создать каталог %1</translation>
    </message>
    <message>
        <source>locked by another process</source>
        <translation>заблокирован другим процессом</translation>
    </message>
    <message>
        <source>locked by process %1 on %2</source>
        <translation>заблокирован процессом %1 на %2</translation>
    </message>
    <message>
        <source>locked by process %1</source>
        <translation>заблокирован процессом %1</translation>
    </message>
    <message>
        <source>cannot create the lock file: permission denied</source>
        <translation>не удаётся создать файл блокировки: доступ запрещён</translation>
    </message>
    <message>
        <source>cannot create the lock file</source>
        <translation>не удаётся создать файл блокировки</translation>
    </message>
</context>
</TS>
