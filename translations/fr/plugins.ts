<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- French texts of the plugins subsystem. -->
<TS version="2.1" language="fr" sourcelanguage="en">
<context>
    <name>VPluginFactory</name>
    <message>
        <source>Could not find plugin %1</source>
        <translation>Impossible de trouver le module externe %1</translation>
    </message>
    <message>
        <source>Could not load plugin from %1: %2</source>
        <translation>Impossible de charger le module externe depuis %1 : %2</translation>
    </message>
    <message>
        <source>The library %1 does not offer a VPluginFactory.</source>
        <translation>La bibliothèque %1 ne fournit pas de VPluginFactory.</translation>
    </message>
    <message>
        <source>The plugin %1 could not create a %2 object.</source>
        <translation>Le module externe %1 n&apos;a pas pu créer d&apos;objet %2.</translation>
    </message>
</context>
</TS>
