<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Japanese texts of the fileutils subsystem. -->
<TS version="2.1" language="ja" sourcelanguage="en">
<context>
    <name>VAutoSaveFile</name>
    <message>
        <source>no managed file</source>
        <translation>管理対象のファイルがありません</translation>
    </message>
    <message>
        <source>the application name cannot name a directory</source>
        <translation>アプリケーション名をディレクトリ名にできません</translation>
    </message>
    <message>
        <source>cannot create the directory %1</source>
        <translation>ディレクトリ %1 を作成できません</translation>
    </message>
    <message>
        <source>locked by another process</source>
        <translation>別のプロセスがロックしています</translation>
    </message>
    <message>
        <source>locked by process %1 on %2</source>
        <translation>%2 のプロセス %1 がロックしています</translation>
    </message>
    <message>
        <source>locked by process %1</source>
        <translation>プロセス %1 がロックしています</translation>
    </message>
    <message>
        <source>cannot create the lock file: permission denied</source>
        <translation>ロックファイルを作成できません: アクセスが拒否されました</translation>
    </message>
    <message>
        <source>cannot create the lock file</source>
        <translation>ロックファイルを作成できません</translation>
    </message>
</context>
</TS>
