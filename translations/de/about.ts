<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- German texts of the about subsystem. -->
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>VAboutData</name>
    <message>
        <source>&lt;p&gt;Tessel is translated into many languages thanks to the work of the translation teams all over the world.&lt;/p&gt;&lt;p&gt;For more information on Tessel internationalization visit &lt;a href=&quot;%1&quot;&gt;%1&lt;/a&gt;&lt;/p&gt;</source>
        <comment>replace this with information about your translation team</comment>
        <translation>&lt;p&gt;Tessel ist dank der Arbeit der Übersetzungsteams in aller Welt in viele Sprachen übersetzt.&lt;/p&gt;&lt;p&gt;Mehr über die Internationalisierung von Tessel erfahren Sie unter &lt;a href=&quot;%1&quot;&gt;%1&lt;/a&gt;&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>VAboutData CLI</name>
    <message>
        <source>Show author information.</source>
        <translation>Informationen zu den Autoren anzeigen.</translation>
    </message>
    <message>
        <source>Show license information.</source>
        <translation>Lizenzinformationen anzeigen.</translation>
    </message>
    <message>
        <source>The base file name of the desktop entry for this application.</source>
        <translation>Der Basis-Dateiname des Desktop-Eintrags dieser Anwendung.</translation>
    </message>
    <message>
        <source>file name</source>
        <translation>Dateiname</translation>
    </message>
    <message>
        <source>This application was written by somebody who wants to remain anonymous.</source>
        <translation>Diese Anwendung wurde von jemandem geschrieben, der anonym bleiben möchte.</translation>
    </message>
    <message>
        <source>%1 was written by:</source>
        <translation>%1 wurde geschrieben von:</translation>
    </message>
    <message>
        <source>Please use %1 to report bugs.</source>
        <translation>Bitte verwenden Sie %1, um Fehler zu melden.</translation>
    </message>
    <message>
        <source>Please report bugs to %1.</source>
        <translation>Bitte melden Sie Fehler an %1.</translation>
    </message>
</context>
<context>
    <name>VAboutLicense</name>
    <message>
        <source>GPL v2</source>
        <comment>@item license (short name)</comment>
        <translation>GPL v2</translation>
    </message>
    <message>
        <source>GNU General Public License Version 2</source>
        <comment>@item license</comment>
        <translation>GNU General Public License Version 2</translation>
    </message>
    <message>
        <source>LGPL v2</source>
        <comment>@item license (short name)</comment>
        <translation>LGPL v2</translation>
    </message>
    <message>
        <source>GNU Lesser General Public License Version 2</source>
        <comment>@item license</comment>
        <translation>GNU Lesser General Public License Version 2</translation>
    </message>
    <message>
        <source>BSD License</source>
        <comment>@item license (short name)</comment>
        <translation>BSD-Lizenz</translation>
    </message>
    <message>
        <source>BSD License</source>
        <comment>@item license</comment>
        <translation>BSD-Lizenz</translation>
    </message>
    <message>
        <source>Artistic License</source>
        <comment>@item license (short name)</comment>
        <translation>Artistic License</translation>
    </message>
    <message>
        <source>Artistic License</source>
        <comment>@item license</comment>
        <translation>Artistic License</translation>
    </message>
    <message>
        <source>GPL v3</source>
        <comment>@item license (short name)</comment>
        <translation>GPL v3</translation>
    </message>
    <message>
        <source>GNU General Public License Version 3</source>
        <comment>@item license</comment>
        <translation>GNU General Public License Version 3</translation>
    </message>
    <message>
        <source>LGPL v3</source>
        <comment>@item license (short name)</comment>
        <translation>LGPL v3</translation>
    </message>
    <message>
        <source>GNU Lesser General Public License Version 3</source>
        <comment>@item license</comment>
        <translation>GNU Lesser General Public License Version 3</translation>
    </message>
    <message>
        <source>LGPL v2.1</source>
        <comment>@item license (short name)</comment>
        <translation>LGPL v2.1</translation>
    </message>
    <message>
        <source>GNU Lesser General Public License Version 2.1</source>
        <comment>@item license</comment>
        <translation>GNU Lesser General Public License Version 2.1</translation>
    </message>
    <message>
        <source>MIT License</source>
        <comment>@item license (short name)</comment>
        <translation>MIT-Lizenz</translation>
    </message>
    <message>
        <source>MIT License</source>
        <comment>@item license</comment>
        <translation>MIT-Lizenz</translation>
    </message>
    <message>
        <source>This program is distributed under the terms of the %1.</source>
        <translation>Dieses Programm wird unter den Bedingungen der %1 verbreitet.</translation>
    </message>
    <message>
        <source>No licensing terms for this program have been specified.
Please check the documentation or the source for any
licensing terms.
</source>
        <translation>Für dieses Programm wurden keine Lizenzbedingungen angegeben.
Bitte sehen Sie in der Dokumentation oder im Quelltext nach
etwaigen Lizenzbedingungen.
</translation>
    </message>
    <message>
        <source>Custom</source>
        <comment>@item license</comment>
        <translation>Benutzerdefiniert</translation>
    </message>
    <message>
        <source>Not specified</source>
        <comment>@item license</comment>
        <translation>Nicht angegeben</translation>
    </message>
</context>
</TS>
