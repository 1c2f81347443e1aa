<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Spanish texts of the proclist subsystem. -->
<TS version="2.1" language="es" sourcelanguage="en">
<context>
    <name>QObject</name>
    <message>
        <source>`lsof&apos; failed: %1</source>
        <translation>«lsof» ha fallado: %1</translation>
    </message>
    <message>
        <source>Failed to execute `lsof&apos;. Error code %1</source>
        <translation>No se pudo ejecutar «lsof». Código de error %1</translation>
    </message>
    <message>
        <source>Path %1 doesn&apos;t exist</source>
        <translation>La ruta %1 no existe</translation>
    </message>
    <message>
        <source>Could not find lsof executable in PATH:</source>
        <translation>No se encontró el ejecutable lsof en PATH:</translation>
    </message>
</context>
</TS>
