<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Simplified Chinese texts of the about subsystem. -->
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>VAboutData</name>
    <message>
        <source>&lt;p&gt;Tessel is translated into many languages thanks to the work of the translation teams all over the world.&lt;/p&gt;&lt;p&gt;For more information on Tessel internationalization visit &lt;a href=&quot;%1&quot;&gt;%1&lt;/a&gt;&lt;/p&gt;</source>
        <comment>replace this with information about your translation team</comment>
        <translation>&lt;p&gt;感谢世界各地翻译团队的工作，Tessel 已被翻译成多种语言。&lt;/p&gt;&lt;p&gt;有关 Tessel 国际化的更多信息，请访问 &lt;a href=&quot;%1&quot;&gt;%1&lt;/a&gt;&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>VAboutData CLI</name>
    <message>
        <source>Show author information.</source>
        <translation>显示作者信息。</translation>
    </message>
    <message>
        <source>Show license information.</source>
        <translation>显示许可证信息。</translation>
    </message>
    <message>
        <source>The base file name of the desktop entry for this application.</source>
        <translation>此应用程序桌面项的基本文件名。</translation>
    </message>
    <message>
        <source>file name</source>
        <translation>文件名</translation>
    </message>
    <message>
        <source>This application was written by somebody who wants to remain anonymous.</source>
        <translation>此应用程序由一位希望保持匿名的人编写。</translation>
    </message>
    <message>
        <source>%1 was written by:</source>
        <translation>%1 的作者：</translation>
    </message>
    <message>
        <source>Please use %1 to report bugs.</source>
        <translation>请使用 %1 报告错误。</translation>
    </message>
    <message>
        <source>Please report bugs to %1.</source>
        <translation>请将错误报告发送至 %1。</translation>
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
        <translation>GNU 通用公共许可证第 2 版</translation>
    </message>
    <message>
        <source>LGPL v2</source>
        <comment>@item license (short name)</comment>
        <translation>LGPL v2</translation>
    </message>
    <message>
        <source>GNU Lesser General Public License Version 2</source>
        <comment>@item license</comment>
        <translation>GNU 宽通用公共许可证第 2 版</translation>
    </message>
    <message>
        <source>BSD License</source>
        <comment>@item license (short name)</comment>
        <translation>BSD 许可证</translation>
    </message>
    <message>
        <source>BSD License</source>
        <comment>@item license</comment>
        <translation>BSD 许可证</translation>
    </message>
    <message>
        <source>Artistic License</source>
        <comment>@item license (short name)</comment>
        <translation>艺术许可证</translation>
    </message>
    <message>
        <source>Artistic License</source>
        <comment>@item license</comment>
        <translation>艺术许可证</translation>
    </message>
    <message>
        <source>GPL v3</source>
        <comment>@item license (short name)</comment>
        <translation>GPL v3</translation>
    </message>
    <message>
        <source>GNU General Public License Version 3</source>
        <comment>@item license</comment>
        <translation>GNU 通用公共许可证第 3 版</translation>
    </message>
    <message>
        <source>LGPL v3</source>
        <comment>@item license (short name)</comment>
        <translation>LGPL v3</translation>
    </message>
    <message>
        <source>GNU Lesser General Public License Version 3</source>
        <comment>@item license</comment>
        <translation>GNU 宽通用公共许可证第 3 版</translation>
    </message>
    <message>
        <source>LGPL v2.1</source>
        <comment>@item license (short name)</comment>
        <translation>LGPL v2.1</translation>
    </message>
    <message>
        <source>GNU Lesser General Public License Version 2.1</source>
        <comment>@item license</comment>
        <translation>GNU 宽通用公共许可证第 2.1 版</translation>
    </message>
    <message>
        <source>MIT License</source>
        <comment>@item license (short name)</comment>
        <translation>MIT 许可证</translation>
    </message>
    <message>
        <source>MIT License</source>
        <comment>@item license</comment>
        <translation>MIT 许可证</translation>
    </message>
    <message>
        <source>This program is distributed under the terms of the %1.</source>
        <translation>本程序依据 %1 的条款分发。</translation>
    </message>
    <message>
        <source>No licensing terms for this program have been specified.
Please check the documentation or the source for any
licensing terms.
</source>
        <translation>未指定本程序的许可条款。
请查阅文档或源代码
以了解许可条款。
</translation>
    </message>
    <message>
        <source>Custom</source>
        <comment>@item license</comment>
        <translation>自定义</translation>
    </message>
    <message>
        <source>Not specified</source>
        <comment>@item license</comment>
        <translation>未指定</translation>
    </message>
</context>
</TS>
