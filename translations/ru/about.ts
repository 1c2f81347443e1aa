<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Russian texts of the about subsystem. -->
<TS version="2.1" language="ru" sourcelanguage="en">
<context>
    <name>VAboutData</name>
    <message>
        <source>&lt;p&gt;Tessel is translated into many languages thanks to the work of the translation teams all over the world.&lt;/p&gt;&lt;p&gt;For more information on Tessel internationalization visit &lt;a href=&quot;%1&quot;&gt;%1&lt;/a&gt;&lt;/p&gt;</source>
        <comment>replace this with information about your translation team</comment>
        <translation>&lt;p&gt;Tessel переведён на многие языки благодаря работе команд переводчиков со всего мира.&lt;/p&gt;&lt;p&gt;Подробнее об интернационализации Tessel: &lt;a href=&quot;%1&quot;&gt;%1&lt;/a&gt;&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>VAboutData CLI</name>
    <message>
        <source>Show author information.</source>
        <translation>Показать сведения об авторах.</translation>
    </message>
    <message>
        <source>Show license information.</source>
        <translation>Показать сведения о лицензии.</translation>
    </message>
    <message>
        <source>The base file name of the desktop entry for this application.</source>
        <translation>Базовое имя файла ярлыка рабочего стола для этого приложения.</translation>
    </message>
    <message>
        <source>file name</source>
        <translation>имя файла</translation>
    </message>
    <message>
        <source>This application was written by somebody who wants to remain anonymous.</source>
        <translation>Это приложение написано человеком, пожелавшим остаться неизвестным.</translation>
    </message>
    <message>
        <source>%1 was written by:</source>
        <translation>Авторы %1:</translation>
    </message>
    <message>
        <source>Please use %1 to report bugs.</source>
        <translation>Сообщайте об ошибках через %1.</translation>
    </message>
    <message>
        <source>Please report bugs to %1.</source>
        <translation>Сообщайте об ошибках по адресу %1.</translation>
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
        <translation>Стандартная общественная лицензия GNU версии 2</translation>
    </message>
    <message>
        <source>LGPL v2</source>
        <comment>@item license (short name)</comment>
        <translation>LGPL v2</translation>
    </message>
    <message>
        <source>GNU Lesser General Public License Version 2</source>
        <comment>@item license</comment>
        <translation>Меньшая стандартная общественная лицензия GNU версии 2</translation>
    </message>
    <message>
        <source>BSD License</source>
        <comment>@item license (short name)</comment>
        <translation>Лицензия BSD</translation>
    </message>
    <message>
        <source>BSD License</source>
        <comment>@item license</comment>
        <translation>Лицензия BSD</translation>
    </message>
    <message>
        <source>Artistic License</source>
        <comment>@item license (short name)</comment>
        <translation>Лицензия Artistic</translation>
    </message>
    <message>
        <source>Artistic License</source>
        <comment>@item license</comment>
        <translation>Лицензия Artistic</translation>
    </message>
    <message>
        <source>GPL v3</source>
        <comment>@item license (short name)</comment>
        <translation>GPL v3</translation>
    </message>
    <message>
        <source>GNU General Public License Version 3</source>
        <comment>@item license</comment>
        <translation>Стандартная общественная лицензия GNU версии 3</translation>
    </message>
    <message>
        <source>LGPL v3</source>
        <comment>@item license (short name)</comment>
        <translation>LGPL v3</translation>
    </message>
    <message>
        <source>GNU Lesser General Public License Version 3</source>
        <comment>@item license</comment>
        <translation>Меньшая стандартная общественная лицензия GNU версии 3</translation>
    </message>
    <message>
        <source>LGPL v2.1</source>
        <comment>@item license (short name)</comment>
        <translation>LGPL v2.1</translation>
    </message>
    <message>
        <source>GNU Lesser General Public License Version 2.1</source>
        <comment>@item license</comment>
        <translation>Меньшая стандартная общественная лицензия GNU версии 2.1</translation>
    </message>
    <message>
        <source>MIT License</source>
        <comment>@item license (short name)</comment>
        <translation>Лицензия MIT</translation>
    </message>
    <message>
        <source>MIT License</source>
        <comment>@item license</comment>
        <translation>Лицензия MIT</translation>
    </message>
    <message>
        <source>This program is distributed under the terms of the %1.</source>
        <translation>Эта программа распространяется на условиях лицензии %1.</translation>
    </message>
    <message>
        <source>No licensing terms for this program have been specified.
Please check the documentation or the source for any
licensing terms.
</source>
        <translation>Условия лицензирования этой программы не указаны.
Ознакомьтесь с документацией или исходным кодом,
чтобы узнать условия лицензирования.
</translation>
    </message>
    <message>
        <source>Custom</source>
        <comment>@item license</comment>
        <translation>Особая</translation>
    </message>
    <message>
        <source>Not specified</source>
        <comment>@item license</comment>
        <translation>Не указана</translation>
    </message>
</context>
</TS>
