<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- French texts of the proclist subsystem. -->
<TS version="2.1" language="fr" sourcelanguage="en">
<context>
    <name>QObject</name>
    <message>
        <source>`lsof&apos; failed: %1</source>
        <translation>échec de « lsof » : %1</translation>
    </message>
    <message>
        <source>Failed to execute `lsof&apos;. Error code %1</source>
        <translation>Impossible d&apos;exécuter « lsof ». Code d&apos;erreur %1</translation>
    </message>
    <message>
        <source>Path %1 doesn&apos;t exist</source>
        <translation>Le chemin %1 n&apos;existe pas</translation>
    </message>
    <message>
        <source>Could not find lsof executable in PATH:</source>
        <translation>Impossible de trouver l&apos;exécutable lsof dans PATH :</translation>
    </message>
</context>
</TS>
