<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Brazilian Portuguese texts of the about subsystem. -->
<TS version="2.1" language="pt_BR" sourcelanguage="en">
<context>
    <name>VAboutData</name>
    <message>
        <source>&lt;p&gt;Tessel is translated into many languages thanks to the work of the translation teams all over the world.&lt;/p&gt;&lt;p&gt;For more information on Tessel internationalization visit &lt;a href=&quot;%1&quot;&gt;%1&lt;/a&gt;&lt;/p&gt;</source>
        <comment>replace this with information about your translation team</comment>
        <translation>&lt;p&gt;O Tessel está traduzido para muitos idiomas graças ao trabalho das equipes de tradução de todo o mundo.&lt;/p&gt;&lt;p&gt;Para mais informações sobre a internacionalização do Tessel, visite &lt;a href=&quot;%1&quot;&gt;%1&lt;/a&gt;&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>VAboutData CLI</name>
    <message>
        <source>Show author information.</source>
        <translation>Mostrar informações sobre os autores.</translation>
    </message>
    <message>
        <source>Show license information.</source>
        <translation>Mostrar informações da licença.</translation>
    </message>
    <message>
        <source>The base file name of the desktop entry for this application.</source>
        <translation>O nome base do arquivo da entrada de área de trabalho deste aplicativo.</translation>
    </message>
    <message>
        <source>file name</source>
        <translation>nome do arquivo</translation>
    </message>
    <message>
        <source>This application was written by somebody who wants to remain anonymous.</source>
        <translation>Este aplicativo foi escrito por alguém que deseja permanecer anônimo.</translation>
    </message>
    <message>
        <source>%1 was written by:</source>
        <translation>%1 foi escrito por:</translation>
    </message>
    <message>
        <source>Please use %1 to report bugs.</source>
        <translation>Use %1 para relatar erros.</translation>
    </message>
    <message>
        <source>Please report bugs to %1.</source>
        <translation>Relate erros para %1.</translation>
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
        <translation>Licença Pública Geral GNU versão 2</translation>
    </message>
    <message>
        <source>LGPL v2</source>
        <comment>@item license (short name)</comment>
        <translation>LGPL v2</translation>
    </message>
    <message>
        <source>GNU Lesser General Public License Version 2</source>
        <comment>@item license</comment>
        <translation>Licença Pública Geral Menor GNU versão 2</translation>
    </message>
    <message>
        <source>BSD License</source>
        <comment>@item license (short name)</comment>
        <translation>Licença BSD</translation>
    </message>
    <message>
        <source>BSD License</source>
        <comment>@item license</comment>
        <translation>Licença BSD</translation>
    </message>
    <message>
        <source>Artistic License</source>
        <comment>@item license (short name)</comment>
        <translation>Licença Artística</translation>
    </message>
    <message>
        <source>Artistic License</source>
        <comment>@item license</comment>
        <translation>Licença Artística</translation>
    </message>
    <message>
        <source>GPL v3</source>
        <comment>@item license (short name)</comment>
        <translation>GPL v3</translation>
    </message>
    <message>
        <source>GNU General Public License Version 3</source>
        <comment>@item license</comment>
        <translation>Licença Pública Geral GNU versão 3</translation>
    </message>
    <message>
        <source>LGPL v3</source>
        <comment>@item license (short name)</comment>
        <translation>LGPL v3</translation>
    </message>
    <message>
        <source>GNU Lesser General Public License Version 3</source>
        <comment>@item license</comment>
        <translation>Licença Pública Geral Menor GNU versão 3</translation>
    </message>
    <message>
        <source>LGPL v2.1</source>
        <comment>@item license (short name)</comment>
        <translation>LGPL v2.1</translation>
    </message>
    <message>
        <source>GNU Lesser General Public License Version 2.1</source>
        <comment>@item license</comment>
        <translation>Licença Pública Geral Menor GNU versão 2.1</translation>
    </message>
    <message>
        <source>MIT License</source>
        <comment>@item license (short name)</comment>
        <translation>Licença MIT</translation>
    </message>
    <message>
        <source>MIT License</source>
        <comment>@item license</comment>
        <translation>Licença MIT</translation>
    </message>
    <message>
        <source>This program is distributed under the terms of the %1.</source>
        <translation>Este programa é distribuído sob os termos da %1.</translation>
    </message>
    <message>
        <source>No licensing terms for this program have been specified.
Please check the documentation or the source for any
licensing terms.
</source>
        <translation>Nenhum termo de licença foi especificado para este programa.
Consulte a documentação ou o código-fonte para conhecer
os termos de licença.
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
        <translation>Não especificada</translation>
    </message>
</context>
</TS>
