<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Brazilian Portuguese texts of the fileutils subsystem. -->
<TS version="2.1" language="pt_BR" sourcelanguage="en">
<context>
    <name>VAutoSaveFile</name>
    <message>
        <source>no managed file</source>
        <translation>nenhum arquivo gerenciado</translation>
    </message>
    <message>
        <source>the application name cannot name a directory</source>
        <translation>o nome do aplicativo não pode nomear um diretório</translation>
    </message>
    <message>
        <source>cannot create the directory %1</source>
        <translation>não é possível criar o diretório %1</translation>
    </message>
    <message>
        <source>locked by another process</source>
        <translation>bloqueado por outro processo</translation>
    </message>
    <message>
        <source>locked by process %1 on %2</source>
        <translation>bloqueado pelo processo %1 em %2</translation>
    </message>
    <message>
        <source>locked by process %1</source>
        <translation>bloqueado pelo processo %1</translation>
    </message>
    <message>
        <source>cannot create the lock file: permission denied</source>
        <translation>não é possível criar o arquivo de bloqueio: permissão negada</translation>
    </message>
    <message>
        <source>cannot create the lock file</source>
        <translation>não é possível criar o arquivo de bloqueio</translation>
    </message>
</context>
</TS>
