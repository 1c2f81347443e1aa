<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- French texts of the about subsystem. -->
<TS version="2.1" language="fr" sourcelanguage="en">
<context>
    <name>VAboutData</name>
    <message>
        <source>&lt;p&gt;Tessel is translated into many languages thanks to the work of the translation teams all over the world.&lt;/p&gt;&lt;p&gt;For more information on Tessel internationalization visit &lt;a href=&quot;%1&quot;&gt;%1&lt;/a&gt;&lt;/p&gt;</source>
        <comment>replace this with information about your translation team</comment>
        <translation>&lt;p&gt;Tessel est traduit dans de nombreuses langues grâce au travail des équipes de traduction du monde entier.&lt;/p&gt;&lt;p&gt;Pour en savoir plus sur l&apos;internationalisation de Tessel, consultez &lt;a href=&quot;%1&quot;&gt;%1&lt;/a&gt;&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>VAboutData CLI</name>
    <message>
        <source>Show author information.</source>
        <translation>Afficher les informations sur les auteurs.</translation>
    </message>
    <message>
        <source>Show license information.</source>
        <translation>Afficher les informations de licence.</translation>
    </message>
    <message>
        <source>The base file name of the desktop entry for this application.</source>
        <translation>Le nom de fichier de base de l&apos;entrée de bureau de cette application.</translation>
    </message>
    <message>
        <source>file name</source>
        <translation>nom de fichier</translation>
    </message>
    <message>
        <source>This application was written by somebody who wants to remain anonymous.</source>
        <translation>Cette application a été écrite par quelqu&apos;un qui souhaite rester anonyme.</translation>
    </message>
    <message>
        <source>%1 was written by:</source>
        <translation>%1 a été écrit par :</translation>
    </message>
    <message>
        <source>Please use %1 to report bugs.</source>
        <translation>Veuillez utiliser %1 pour signaler les bogues.</translation>
    </message>
    <message>
        <source>Please report bugs to %1.</source>
        <translation>Veuillez signaler les bogues à %1.</translation>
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
        <translation>Licence publique générale GNU version 2</translation>
    </message>
    <message>
        <source>LGPL v2</source>
        <comment>@item license (short name)</comment>
        <translation>LGPL v2</translation>
    </message>
    <message>
        <source>GNU Lesser General Public License Version 2</source>
        <comment>@item license</comment>
        <translation>Licence publique générale limitée GNU version 2</translation>
    </message>
    <message>
        <source>BSD License</source>
        <comment>@item license (short name)</comment>
        <translation>Licence BSD</translation>
    </message>
    <message>
        <source>BSD License</source>
        <comment>@item license</comment>
        <translation>Licence BSD</translation>
    </message>
    <message>
        <source>Artistic License</source>
        <comment>@item license (short name)</comment>
        <translation>Licence artistique</translation>
    </message>
    <message>
        <source>Artistic License</source>
        <comment>@item license</comment>
        <translation>Licence artistique</translation>
    </message>
    <message>
        <source>GPL v3</source>
        <comment>@item license (short name)</comment>
        <translation>GPL v3</translation>
    </message>
    <message>
        <source>GNU General Public License Version 3</source>
        <comment>@item license</comment>
        <translation>Licence publique générale GNU version 3</translation>
    </message>
    <message>
        <source>LGPL v3</source>
        <comment>@item license (short name)</comment>
        <translation>LGPL v3</translation>
    </message>
    <message>
        <source>GNU Lesser General Public License Version 3</source>
        <comment>@item license</comment>
        <translation>Licence publique générale limitée GNU version 3</translation>
    </message>
    <message>
        <source>LGPL v2.1</source>
        <comment>@item license (short name)</comment>
        <translation>LGPL v2.1</translation>
    </message>
    <message>
        <source>GNU Lesser General Public License Version 2.1</source>
        <comment>@item license</comment>
        <translation>Licence publique générale limitée GNU version 2.1</translation>
    </message>
    <message>
        <source>MIT License</source>
        <comment>@item license (short name)</comment>
        <translation>Licence MIT</translation>
    </message>
    <message>
        <source>MIT License</source>
        <comment>@item license</comment>
        <translation>Licence MIT</translation>
    </message>
    <message>
        <source>This program is distributed under the terms of the %1.</source>
        <translation>Ce programme est distribué selon les termes de la %1.</translation>
    </message>
    <message>
        <source>No licensing terms for this program have been specified.
Please check the documentation or the source for any
licensing terms.
</source>
        <translation>Aucune condition de licence n&apos;a été indiquée pour ce programme.
Veuillez consulter la documentation ou le code source pour
connaître les conditions de licence.
</translation>
    </message>
    <message>
        <source>Custom</source>
        <comment>@item license</comment>
        <translation>Personnalisée</translation>
    </message>
    <message>
        <source>Not specified</source>
        <comment>@item license</comment>
        <translation>Non spécifiée</translation>
    </message>
</context>
</TS>
