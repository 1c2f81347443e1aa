<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Spanish texts of the about subsystem. -->
<TS version="2.1" language="es" sourcelanguage="en">
<context>
    <name>VAboutData</name>
    <message>
        <source>&lt;p&gt;Tessel is translated into many languages thanks to the work of the translation teams all over the world.&lt;/p&gt;&lt;p&gt;For more information on Tessel internationalization visit &lt;a href=&quot;%1&quot;&gt;%1&lt;/a&gt;&lt;/p&gt;</source>
        <comment>replace this with information about your translation team</comment>
        <translation>&lt;p&gt;Tessel está traducido a muchos idiomas gracias al trabajo de los equipos de traducción de todo el mundo.&lt;/p&gt;&lt;p&gt;Para obtener más información sobre la internacionalización de Tessel, visite &lt;a href=&quot;%1&quot;&gt;%1&lt;/a&gt;&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>VAboutData CLI</name>
    <message>
        <source>Show author information.</source>
        <translation>Mostrar información sobre los autores.</translation>
    </message>
    <message>
        <source>Show license information.</source>
        <translation>Mostrar información de la licencia.</translation>
    </message>
    <message>
        <source>The base file name of the desktop entry for this application.</source>
        <translation>El nombre base del archivo de la entrada de escritorio de esta aplicación.</translation>
    </message>
    <message>
        <source>file name</source>
        <translation>nombre de archivo</translation>
    </message>
    <message>
        <source>This application was written by somebody who wants to remain anonymous.</source>
        <translation>Esta aplicación fue escrita por alguien que desea permanecer en el anonimato.</translation>
    </message>
    <message>
        <source>%1 was written by:</source>
        <translation>%1 fue escrito por:</translation>
    </message>
    <message>
        <source>Please use %1 to report bugs.</source>
        <translation>Utilice %1 para informar de errores.</translation>
    </message>
    <message>
        <source>Please report bugs to %1.</source>
        <translation>Informe de los errores a %1.</translation>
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
        <translation>Licencia Pública General de GNU versión 2</translation>
    </message>
    <message>
        <source>LGPL v2</source>
        <comment>@item license (short name)</comment>
        <translation>LGPL v2</translation>
    </message>
    <message>
        <source>GNU Lesser General Public License Version 2</source>
        <comment>@item license</comment>
        <translation>Licencia Pública General Reducida de GNU versión 2</translation>
    </message>
    <message>
        <source>BSD License</source>
        <comment>@item license (short name)</comment>
        <translation>Licencia BSD</translation>
    </message>
    <message>
        <source>BSD License</source>
        <comment>@item license</comment>
        <translation>Licencia BSD</translation>
    </message>
    <message>
        <source>Artistic License</source>
        <comment>@item license (short name)</comment>
        <translation>Licencia Artística</translation>
    </message>
    <message>
        <source>Artistic License</source>
        <comment>@item license</comment>
        <translation>Licencia Artística</translation>
    </message>
    <message>
        <source>GPL v3</source>
        <comment>@item license (short name)</comment>
        <translation>GPL v3</translation>
    </message>
    <message>
        <source>GNU General Public License Version 3</source>
        <comment>@item license</comment>
        <translation>Licencia Pública General de GNU versión 3</translation>
    </message>
    <message>
        <source>LGPL v3</source>
        <comment>@item license (short name)</comment>
        <translation>LGPL v3</translation>
    </message>
    <message>
        <source>GNU Lesser General Public License Version 3</source>
        <comment>@item license</comment>
        <translation>Licencia Pública General Reducida de GNU versión 3</translation>
    </message>
    <message>
        <source>LGPL v2.1</source>
        <comment>@item license (short name)</comment>
        <translation>LGPL v2.1</translation>
    </message>
    <message>
        <source>GNU Lesser General Public License Version 2.1</source>
        <comment>@item license</comment>
        <translation>Licencia Pública General Reducida de GNU versión 2.1</translation>
    </message>
    <message>
        <source>MIT License</source>
        <comment>@item license (short name)</comment>
        <translation>Licencia MIT</translation>
    </message>
    <message>
        <source>MIT License</source>
        <comment>@item license</comment>
        <translation>Licencia MIT</translation>
    </message>
    <message>
        <source>This program is distributed under the terms of the %1.</source>
        <translation>Este programa se distribuye bajo los términos de la %1.</translation>
    </message>
    <message>
        <source>No licensing terms for this program have been specified.
Please check the documentation or the source for any
licensing terms.
</source>
        <translation>No se han especificado términos de licencia para este programa.
Consulte la documentación o el código fuente para conocer
los términos de licencia.
</translation>
    </message>
    <message>
        <source>Custom</source>
        <comment>@item license</comment>
        <translation>Personalizada</translation>
    </message>
    <message>
        <source>Not specified</source>
        <comment>@item license</comment>
        <translation>Sin especificar</translation>
    </message>
</context>
</TS>
