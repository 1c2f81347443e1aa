<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Russian texts of the proclist subsystem. -->
<TS version="2.1" language="ru" sourcelanguage="en">
<context>
    <name>QObject</name>
    <message>
        <source>`lsof&apos; failed: %1</source>
        <translation>ошибка «lsof»: %1</translation>
    </message>
    <message>
        <source>Failed to execute `lsof&apos;. Error code %1</source>
        <translation>Не удалось выполнить «lsof». Код ошибки %1</translation>
    </message>
    <message>
        <source>Path %1 doesn&apos;t exist</source>
        <translation>Путь %1 не существует</translation>
    </message>
    <message>
        <source>Could not find lsof executable in PATH:</source>
        <translation>Не удалось найти исполняемый файл lsof в PATH:</translation>
    </message>
</context>
</TS>
