<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Russian texts of the format subsystem. -->
<TS version="2.1" language="ru" sourcelanguage="en">
<context>
    <name>VFormat</name>
    <message>
        <source>%1 B</source>
        <comment>IECBinaryDialect</comment>
        <translation>%1 Б</translation>
    </message>
    <message>
        <source>%1 KiB</source>
        <comment>IECBinaryDialect</comment>
        <translation>%1 КиБ</translation>
    </message>
    <message>
        <source>%1 MiB</source>
        <comment>IECBinaryDialect</comment>
        <translation>%1 МиБ</translation>
    </message>
    <message>
        <source>%1 GiB</source>
        <comment>IECBinaryDialect</comment>
        <translation>%1 ГиБ</translation>
    </message>
    <message>
        <source>%1 TiB</source>
        <comment>IECBinaryDialect</comment>
        <translation>%1 ТиБ</translation>
    </message>
    <message>
        <source>%1 PiB</source>
        <comment>IECBinaryDialect</comment>
        <translation>%1 ПиБ</translation>
    </message>
    <message>
        <source>%1 EiB</source>
        <comment>IECBinaryDialect</comment>
        <translation>%1 ЭиБ</translation>
    </message>
    <message>
        <source>%1 ZiB</source>
        <comment>IECBinaryDialect</comment>
        <translation>%1 ЗиБ</translation>
    </message>
    <message>
        <source>%1 YiB</source>
        <comment>IECBinaryDialect</comment>
        <translation>%1 ЙиБ</translation>
    </message>
    <message>
        <source>%1 B</source>
        <comment>JEDECBinaryDialect</comment>
        <translation>%1 Б</translation>
    </message>
    <message>
        <source>%1 KB</source>
        <comment>JEDECBinaryDialect</comment>
        <translation>%1 КБ</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <comment>JEDECBinaryDialect</comment>
        <translation>%1 МБ</translation>
    </message>
    <message>
        <source>%1 GB</source>
        <comment>JEDECBinaryDialect</comment>
        <translation>%1 ГБ</translation>
    </message>
    <message>
        <source>%1 TB</source>
        <comment>JEDECBinaryDialect</comment>
        <translation>%1 ТБ</translation>
    </message>
    <message>
        <source>%1 PB</source>
        <comment>JEDECBinaryDialect</comment>
        <translation>%1 ПБ</translation>
    </message>
    <message>
        <source>%1 EB</source>
        <comment>JEDECBinaryDialect</comment>
        <translation>%1 ЭБ</translation>
    </message>
    <message>
        <source>%1 ZB</source>
        <comment>JEDECBinaryDialect</comment>
        <translation>%1 ЗБ</translation>
    </message>
    <message>
        <source>%1 YB</source>
        <comment>JEDECBinaryDialect</comment>
        <translation>%1 ЙБ</translation>
    </message>
    <message>
        <source>%1 B</source>
        <comment>MetricBinaryDialect</comment>
        <translation>%1 Б</translation>
    </message>
    <message>
        <source>%1 kB</source>
        <comment>MetricBinaryDialect</comment>
        <translation>%1 кБ</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <comment>MetricBinaryDialect</comment>
        <translation>%1 МБ</translation>
    </message>
    <message>
        <source>%1 GB</source>
        <comment>MetricBinaryDialect</comment>
        <translation>%1 ГБ</translation>
    </message>
    <message>
        <source>%1 TB</source>
        <comment>MetricBinaryDialect</comment>
        <translation>%1 ТБ</translation>
    </message>
    <message>
        <source>%1 PB</source>
        <comment>MetricBinaryDialect</comment>
        <translation>%1 ПБ</translation>
    </message>
    <message>
        <source>%1 EB</source>
        <comment>MetricBinaryDialect</comment>
        <translation>%1 ЭБ</translation>
    </message>
    <message>
        <source>%1 ZB</source>
        <comment>MetricBinaryDialect</comment>
        <translation>%1 ЗБ</translation>
    </message>
    <message>
        <source>%1 YB</source>
        <comment>MetricBinaryDialect</comment>
        <translation>%1 ИБ</translation>
    </message>
    <message>
        <source>y</source>
        <comment>SI prefix for 10^⁻24</comment>
        <translation>и</translation>
    </message>
    <message>
        <source>z</source>
        <comment>SI prefix for 10^⁻21</comment>
        <translation>з</translation>
    </message>
    <message>
        <source>a</source>
        <comment>SI prefix for 10^⁻18</comment>
        <translation>а</translation>
    </message>
    <message>
        <source>f</source>
        <comment>SI prefix for 10^⁻15</comment>
        <translation>ф</translation>
    </message>
    <message>
        <source>p</source>
        <comment>SI prefix for 10^⁻12</comment>
        <translation>п</translation>
    </message>
    <message>
        <source>n</source>
        <comment>SI prefix for 10^⁻9</comment>
        <translation>н</translation>
    </message>
    <message>
        <source>µ</source>
        <comment>SI prefix for 10^⁻6</comment>
        <translation>мк</translation>
    </message>
    <message>
        <source>m</source>
        <comment>SI prefix for 10^⁻3</comment>
        <translation>м</translation>
    </message>
    <message>
        <source>c</source>
        <comment>SI prefix for 10^⁻2</comment>
        <translation>с</translation>
    </message>
    <message>
        <source>d</source>
        <comment>SI prefix for 10^⁻1</comment>
        <translation>д</translation>
    </message>
    <message>
        <source>da</source>
        <comment>SI prefix for 10^1</comment>
        <translation>да</translation>
    </message>
    <message>
        <source>h</source>
        <comment>SI prefix for 10^2</comment>
        <translation>г</translation>
    </message>
    <message>
        <source>k</source>
        <comment>SI prefix for 10^3</comment>
        <translation>к</translation>
    </message>
    <message>
        <source>M</source>
        <comment>SI prefix for 10^6</comment>
        <translation>М</translation>
    </message>
    <message>
        <source>G</source>
        <comment>SI prefix for 10^9</comment>
        <translation>Г</translation>
    </message>
    <message>
        <source>T</source>
        <comment>SI prefix for 10^12</comment>
        <translation>Т</translation>
    </message>
    <message>
        <source>P</source>
        <comment>SI prefix for 10^15</comment>
        <translation>П</translation>
    </message>
    <message>
        <source>E</source>
        <comment>SI prefix for 10^18</comment>
        <translation>Э</translation>
    </message>
    <message>
        <source>Z</source>
        <comment>SI prefix for 10^21</comment>
        <translation>З</translation>
    </message>
    <message>
        <source>Y</source>
        <comment>SI prefix for 10^24</comment>
        <translation>И</translation>
    </message>
    <message>
        <source>Ki</source>
        <comment>IEC binary prefix for 2^10</comment>
        <translation>Ки</translation>
    </message>
    <message>
        <source>Mi</source>
        <comment>IEC binary prefix for 2^20</comment>
        <translation>Ми</translation>
    </message>
    <message>
        <source>Gi</source>
        <comment>IEC binary prefix for 2^30</comment>
        <translation>Ги</translation>
    </message>
    <message>
        <source>Ti</source>
        <comment>IEC binary prefix for 2^40</comment>
        <translation>Ти</translation>
    </message>
    <message>
        <source>Pi</source>
        <comment>IEC binary prefix for 2^50</comment>
        <translation>Пи</translation>
    </message>
    <message>
        <source>Ei</source>
        <comment>IEC binary prefix for 2^60</comment>
        <translation>Эи</translation>
    </message>
    <message>
        <source>Zi</source>
        <comment>IEC binary prefix for 2^70</comment>
        <translation>Зи</translation>
    </message>
    <message>
        <source>Yi</source>
        <comment>IEC binary prefix for 2^80</comment>
        <translation>Йи</translation>
    </message>
    <message>
        <source>bit</source>
        <comment>Symbol of binary digit</comment>
        <translation>бит</translation>
    </message>
    <message>
        <source>B</source>
        <comment>Symbol of byte</comment>
        <translation>Б</translation>
    </message>
    <message>
        <source>m</source>
        <comment>Symbol of meter</comment>
        <translation>м</translation>
    </message>
    <message>
        <source>Hz</source>
        <comment>Symbol of hertz</comment>
        <translation>Гц</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <comment>no Prefix</comment>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>%1 %2%3</source>
        <comment>MetricBinaryDialect</comment>
        <translation>%1 %2%3</translation>
    </message>
    <message>
        <source>%1m%2.%3s</source>
        <translation>%1 мин %2.%3 с</translation>
    </message>
    <message>
        <source>%1m%2s</source>
        <translation>%1 мин %2 с</translation>
    </message>
    <message>
        <source>%1h%2m</source>
        <translation>%1 ч %2 мин</translation>
    </message>
    <message>
        <source>%1h%2m%3.%4s</source>
        <translation>%1 ч %2 мин %3.%4 с</translation>
    </message>
    <message>
        <source>%1h%2m%3s</source>
        <translation>%1 ч %2 мин %3 с</translation>
    </message>
    <message>
        <source>%1:%2.%3</source>
        <translation>%1:%2.%3</translation>
    </message>
    <message>
        <source>%1:%2</source>
        <translation>%1:%2</translation>
    </message>
    <message>
        <source>%1:%2:%3.%4</source>
        <translation>%1:%2:%3.%4</translation>
    </message>
    <message>
        <source>%1:%2:%3</source>
        <translation>%1:%2:%3</translation>
    </message>
    <message>
        <source>%1 days</source>
        <translation>%1 дн.</translation>
    </message>
    <message>
        <source>%1 hours</source>
        <translation>%1 ч</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation>%1 мин</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 с</translation>
    </message>
    <message numerus="yes">
        <source>%n millisecond(s)</source>
        <translation>
            <numerusform>%n миллисекунда</numerusform>
            <numerusform>%n миллисекунды</numerusform>
            <numerusform>%n миллисекунд</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <translation>%1 и %2</translation>
    </message>
    <message numerus="yes">
        <source>%n day(s)</source>
        <translation>
            <numerusform>%n день</numerusform>
            <numerusform>%n дня</numerusform>
            <numerusform>%n дней</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n hour(s)</source>
        <translation>
            <numerusform>%n час</numerusform>
            <numerusform>%n часа</numerusform>
            <numerusform>%n часов</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n minute(s)</source>
        <translation>
            <numerusform>%n минута</numerusform>
            <numerusform>%n минуты</numerusform>
            <numerusform>%n минут</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n second(s)</source>
        <translation>
            <numerusform>%n секунда</numerusform>
            <numerusform>%n секунды</numerusform>
            <numerusform>%n секунд</numerusform>
        </translation>
    </message>
    <message>
        <source>Invalid date</source>
        <comment>used when a relative date string can&apos;t be generated because the date is invalid</comment>
        <translation>Недопустимая дата</translation>
    </message>
    <message>
        <source>Two days ago</source>
        <translation>Позавчера</translation>
    </message>
    <message>
        <source>Yesterday</source>
        <translation>Вчера</translation>
    </message>
    <message>
        <source>Today</source>
        <translation>Сегодня</translation>
    </message>
    <message>
        <source>Tomorrow</source>
        <translation>Завтра</translation>
    </message>
    <message>
        <source>In two days</source>
        <translation>Послезавтра</translation>
    </message>
    <message>
        <source>Just now</source>
        <translation>Только что</translation>
    </message>
    <message numerus="yes">
        <source>%n minute(s) ago</source>
        <translation>
            <numerusform>%n минуту назад</numerusform>
            <numerusform>%n минуты назад</numerusform>
            <numerusform>%n минут назад</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 at %2</source>
        <translation>%1 в %2</translation>
    </message>
</context>
</TS>
