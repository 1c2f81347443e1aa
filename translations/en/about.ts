<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- English texts of the about subsystem. -->
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>VAboutData</name>
    <message>
        <source>&lt;p&gt;Tessel is translated into many languages thanks to the work of the translation teams all over the world.&lt;/p&gt;&lt;p&gt;For more information on Tessel internationalization visit &lt;a href=&quot;%1&quot;&gt;%1&lt;/a&gt;&lt;/p&gt;</source>
        <comment>replace this with information about your translation team</comment>
        <translation>&lt;p&gt;Tessel is translated into many languages thanks to the work of the translation teams all over the world.&lt;/p&gt;&lt;p&gt;For more information on Tessel internationalization visit &lt;a href=&quot;%1&quot;&gt;%1&lt;/a&gt;&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>VAboutData CLI</name>
    <message>
        <source>Show author information.</source>
        <translation>Show author information.</translation>
    </message>
    <message>
        <source>Show license information.</source>
        <translation>Show license information.</translation>
    </message>
    <message>
        <source>The base file name of the desktop entry for this application.</source>
        <translation>The base file name of the desktop entry for this application.</translation>
    </message>
    <message>
        <source>file name</source>
        <translation>file name</translation>
    </message>
    <message>
        <source>This application was written by somebody who wants to remain anonymous.</source>
        <translation>This application was written by somebody who wants to remain anonymous.</translation>
    </message>
    <message>
        <source>%1 was written by:</source>
        <translation>%1 was written by:</translation>
    </message>
    <message>
        <source>Please use %1 to report bugs.</source>
        <translation>Please use %1 to report bugs.</translation>
    </message>
    <message>
        <source>Please report bugs to %1.</source>
        <translation>Please report bugs to %1.</translation>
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
        <translation>BSD License</translation>
    </message>
    <message>
        <source>BSD License</source>
        <comment>@item license</comment>
        <translation>BSD License</translation>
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
        <translation>MIT License</translation>
    </message>
    <message>
        <source>MIT License</source>
        <comment>@item license</comment>
        <translation>MIT License</translation>
    </message>
    <message>
        <source>This program is distributed under the terms of the %1.</source>
        <translation>This program is distributed under the terms of the %1.</translation>
    </message>
    <message>
        <source>No licensing terms for this program have been specified.
Please check the documentation or the source for any
licensing terms.
</source>
        <translation>No licensing terms for this program have been specified.
Please check the documentation or the source for any
licensing terms.
</translation>
    </message>
    <message>
        <source>Custom</source>
        <comment>@item license</comment>
        <translation>Custom</translation>
    </message>
    <message>
        <source>Not specified</source>
        <comment>@item license</comment>
        <translation>Not specified</translation>
    </message>
</context>
</TS>
