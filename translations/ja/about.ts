<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Japanese texts of the about subsystem. -->
<TS version="2.1" language="ja" sourcelanguage="en">
<context>
    <name>VAboutData</name>
    <message>
        <source>&lt;p&gt;Tessel is translated into many languages thanks to the work of the translation teams all over the world.&lt;/p&gt;&lt;p&gt;For more information on Tessel internationalization visit &lt;a href=&quot;%1&quot;&gt;%1&lt;/a&gt;&lt;/p&gt;</source>
        <comment>replace this with information about your translation team</comment>
        <translation>&lt;p&gt;世界中の翻訳チームの努力により、Tessel は多くの言語に翻訳されています。&lt;/p&gt;&lt;p&gt;Tessel の国際化について詳しくは &lt;a href=&quot;%1&quot;&gt;%1&lt;/a&gt; をご覧ください。&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>VAboutData CLI</name>
    <message>
        <source>Show author information.</source>
        <translation>作者の情報を表示します。</translation>
    </message>
    <message>
        <source>Show license information.</source>
        <translation>ライセンス情報を表示します。</translation>
    </message>
    <message>
        <source>The base file name of the desktop entry for this application.</source>
        <translation>このアプリケーションのデスクトップエントリのベースファイル名。</translation>
    </message>
    <message>
        <source>file name</source>
        <translation>ファイル名</translation>
    </message>
    <message>
        <source>This application was written by somebody who wants to remain anonymous.</source>
        <translation>このアプリケーションは匿名を希望する人によって書かれました。</translation>
    </message>
    <message>
        <source>%1 was written by:</source>
        <translation>%1 の作者:</translation>
    </message>
    <message>
        <source>Please use %1 to report bugs.</source>
        <translation>不具合の報告には %1 をご利用ください。</translation>
    </message>
    <message>
        <source>Please report bugs to %1.</source>
        <translation>不具合は %1 までご報告ください。</translation>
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
        <translation>GNU 一般公衆利用許諾書 バージョン 2</translation>
    </message>
    <message>
        <source>LGPL v2</source>
        <comment>@item license (short name)</comment>
        <translation>LGPL v2</translation>
    </message>
    <message>
        <source>GNU Lesser General Public License Version 2</source>
        <comment>@item license</comment>
        <translation>GNU 劣等一般公衆利用許諾書 バージョン 2</translation>
    </message>
    <message>
        <source>BSD License</source>
        <comment>@item license (short name)</comment>
        <translation>BSD ライセンス</translation>
    </message>
    <message>
        <source>BSD License</source>
        <comment>@item license</comment>
        <translation>BSD ライセンス</translation>
    </message>
    <message>
        <source>Artistic License</source>
        <comment>@item license (short name)</comment>
        <translation>Artistic ライセンス</translation>
    </message>
    <message>
        <source>Artistic License</source>
        <comment>@item license</comment>
        <translation>Artistic ライセンス</translation>
    </message>
    <message>
        <source>GPL v3</source>
        <comment>@item license (short name)</comment>
        <translation>GPL v3</translation>
    </message>
    <message>
        <source>GNU General Public License Version 3</source>
        <comment>@item license</comment>
        <translation>GNU 一般公衆利用許諾書 バージョン 3</translation>
    </message>
    <message>
        <source>LGPL v3</source>
        <comment>@item license (short name)</comment>
        <translation>LGPL v3</translation>
    </message>
    <message>
        <source>GNU Lesser General Public License Version 3</source>
        <comment>@item license</comment>
        <translation>GNU 劣等一般公衆利用許諾書 バージョン 3</translation>
    </message>
    <message>
        <source>LGPL v2.1</source>
        <comment>@item license (short name)</comment>
        <translation>LGPL v2.1</translation>
    </message>
    <message>
        <source>GNU Lesser General Public License Version 2.1</source>
        <comment>@item license</comment>
        <translation>GNU 劣等一般公衆利用許諾書 バージョン 2.1</translation>
    </message>
    <message>
        <source>MIT License</source>
        <comment>@item license (short name)</comment>
        <translation>MIT ライセンス</translation>
    </message>
    <message>
        <source>MIT License</source>
        <comment>@item license</comment>
        <translation>MIT ライセンス</translation>
    </message>
    <message>
        <source>This program is distributed under the terms of the %1.</source>
        <translation>このプログラムは %1 の条件の下で配布されています。</translation>
    </message>
    <message>
        <source>No licensing terms for this program have been specified.
Please check the documentation or the source for any
licensing terms.
</source>
        <translation>このプログラムのライセンス条件は指定されていません。
ライセンス条件については、ドキュメントまたは
ソースコードをご確認ください。
</translation>
    </message>
    <message>
        <source>Custom</source>
        <comment>@item license</comment>
        <translation>カスタム</translation>
    </message>
    <message>
        <source>Not specified</source>
        <comment>@item license</comment>
        <translation>指定なし</translation>
    </message>
</context>
</TS>
