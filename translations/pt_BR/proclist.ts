<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Brazilian Portuguese texts of the proclist subsystem. -->
<TS version="2.1" language="pt_BR" sourcelanguage="en">
<context>
    <name>QObject</name>
    <message>
        <source>`lsof&apos; failed: %1</source>
        <translation>“lsof” falhou: %1</translation>
    </message>
    <message>
        <source>Failed to execute `lsof&apos;. Error code %1</source>
        <translation>Falha ao executar “lsof”. Código de erro %1</translation>
    </message>
    <message>
        <source>Path %1 doesn&apos;t exist</source>
        <translation>O caminho %1 não existe</translation>
    </message>
    <message>
        <source>Could not find lsof executable in PATH:</source>
        <translation>Não foi possível encontrar o executável lsof no PATH:</translation>
    </message>
</context>
</TS>
