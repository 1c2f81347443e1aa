<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Simplified Chinese texts of the fileutils subsystem. -->
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>VAutoSaveFile</name>
    <message>
        <source>no managed file</source>
        <translation>没有受管理的文件</translation>
    </message>
    <message>
        <source>the application name cannot name a directory</source>
        <translation>应用程序名称不能用作目录名</translation>
    </message>
    <message>
        <source>cannot create the directory %1</source>
        <translation>无法创建目录 %1</translation>
    </message>
    <message>
        <source>locked by another process</source>
        <translation>已被另一个进程锁定</translation>
    </message>
    <message>
        <source>locked by process %1 on %2</source>
        <translation>已被 %2 上的进程 %1 锁定</translation>
    </message>
    <message>
        <source>locked by process %1</source>
        <translation>已被进程 %1 锁定</translation>
    </message>
    <message>
        <source>cannot create the lock file: permission denied</source>
        <translation>无法创建锁文件：权限被拒绝</translation>
    </message>
    <message>
        <source>cannot create the lock file</source>
        <translation>无法创建锁文件</translation>
    </message>
</context>
</TS>
