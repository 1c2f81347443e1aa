<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- French texts of the fileutils subsystem. -->
<TS version="2.1" language="fr" sourcelanguage="en">
<context>
    <name>VAutoSaveFile</name>
    <message>
        <source>no managed file</source>
        <translation>aucun fichier géré</translation>
    </message>
    <message>
        <source>the application name cannot name a directory</source>
        <translation>le nom de l&apos;application ne peut pas nommer un dossier</translation>
    </message>
    <message>
        <source>cannot create the directory %1</source>
        <translation>impossible de créer le dossier %1</translation>
    </message>
    <message>
        <source>locked by another process</source>
        <translation>verrouillé par un autre processus</translation>
    </message>
    <message>
        <source>locked by process %1 on %2</source>
        <translation>verrouillé par le processus %1 sur %2</translation>
    </message>
    <message>
        <source>locked by process %1</source>
        <translation>verrouillé par le processus %1</translation>
    </message>
    <message>
        <source>cannot create the lock file: permission denied</source>
        <translation>impossible de créer le fichier de verrou : permission refusée</translation>
    </message>
    <message>
        <source>cannot create the lock file</source>
        <translation>impossible de créer le fichier de verrou</translation>
    </message>
</context>
</TS>
