<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- English texts of the format subsystem. -->
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>VFormat</name>
    <message>
        <source>%1 B</source>
        <comment>IECBinaryDialect</comment>
        <translation>%1 B</translation>
    </message>
    <message>
        <source>%1 KiB</source>
        <comment>IECBinaryDialect</comment>
        <translation>%1 KiB</translation>
    </message>
    <message>
        <source>%1 MiB</source>
        <comment>IECBinaryDialect</comment>
        <translation>%1 MiB</translation>
    </message>
    <message>
        <source>%1 GiB</source>
        <comment>IECBinaryDialect</comment>
        <translation>%1 GiB</translation>
    </message>
    <message>
        <source>%1 TiB</source>
        <comment>IECBinaryDialect</comment>
        <translation>%1 TiB</translation>
    </message>
    <message>
        <source>%1 PiB</source>
        <comment>IECBinaryDialect</comment>
        <translation>%1 PiB</translation>
    </message>
    <message>
        <source>%1 EiB</source>
        <comment>IECBinaryDialect</comment>
        <translation>%1 EiB</translation>
    </message>
    <message>
        <source>%1 ZiB</source>
        <comment>IECBinaryDialect</comment>
        <translation>%1 ZiB</translation>
    </message>
    <message>
        <source>%1 YiB</source>
        <comment>IECBinaryDialect</comment>
        <translation>%1 YiB</translation>
    </message>
    <message>
        <source>%1 B</source>
        <comment>JEDECBinaryDialect</comment>
        <translation>%1 B</translation>
    </message>
    <message>
        <source>%1 KB</source>
        <comment>JEDECBinaryDialect</comment>
        <translation>%1 KB</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <comment>JEDECBinaryDialect</comment>
        <translation>%1 MB</translation>
    </message>
    <message>
        <source>%1 GB</source>
        <comment>JEDECBinaryDialect</comment>
        <translation>%1 GB</translation>
    </message>
    <message>
        <source>%1 TB</source>
        <comment>JEDECBinaryDialect</comment>
        <translation>%1 TB</translation>
    </message>
    <message>
        <source>%1 PB</source>
        <comment>JEDECBinaryDialect</comment>
        <translation>%1 PB</translation>
    </message>
    <message>
        <source>%1 EB</source>
        <comment>JEDECBinaryDialect</comment>
        <translation>%1 EB</translation>
    </message>
    <message>
        <source>%1 ZB</source>
        <comment>JEDECBinaryDialect</comment>
        <translation>%1 ZB</translation>
    </message>
    <message>
        <source>%1 YB</source>
        <comment>JEDECBinaryDialect</comment>
        <translation>%1 YB</translation>
    </message>
    <message>
        <source>%1 B</source>
        <comment>MetricBinaryDialect</comment>
        <translation>%1 B</translation>
    </message>
    <message>
        <source>%1 kB</source>
        <comment>MetricBinaryDialect</comment>
        <translation>%1 kB</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <comment>MetricBinaryDialect</comment>
        <translation>%1 MB</translation>
    </message>
    <message>
        <source>%1 GB</source>
        <comment>MetricBinaryDialect</comment>
        <translation>%1 GB</translation>
    </message>
    <message>
        <source>%1 TB</source>
        <comment>MetricBinaryDialect</comment>
        <translation>%1 TB</translation>
    </message>
    <message>
        <source>%1 PB</source>
        <comment>MetricBinaryDialect</comment>
        <translation>%1 PB</translation>
    </message>
    <message>
        <source>%1 EB</source>
        <comment>MetricBinaryDialect</comment>
        <translation>%1 EB</translation>
    </message>
    <message>
        <source>%1 ZB</source>
        <comment>MetricBinaryDialect</comment>
        <translation>%1 ZB</translation>
    </message>
    <message>
        <source>%1 YB</source>
        <comment>MetricBinaryDialect</comment>
        <translation>%1 YB</translation>
    </message>
    <message>
        <source>y</source>
        <comment>SI prefix for 10^⁻24</comment>
        <translation>y</translation>
    </message>
    <message>
        <source>z</source>
        <comment>SI prefix for 10^⁻21</comment>
        <translation>z</translation>
    </message>
    <message>
        <source>a</source>
        <comment>SI prefix for 10^⁻18</comment>
        <translation>a</translation>
    </message>
    <message>
        <source>f</source>
        <comment>SI prefix for 10^⁻15</comment>
        <translation>f</translation>
    </message>
    <message>
        <source>p</source>
        <comment>SI prefix for 10^⁻12</comment>
        <translation>p</translation>
    </message>
    <message>
        <source>n</source>
        <comment>SI prefix for 10^⁻9</comment>
        <translation>n</translation>
    </message>
    <message>
        <source>µ</source>
        <comment>SI prefix for 10^⁻6</comment>
        <translation>µ</translation>
    </message>
    <message>
        <source>m</source>
        <comment>SI prefix for 10^⁻3</comment>
        <translation>m</translation>
    </message>
    <message>
        <source>c</source>
        <comment>SI prefix for 10^⁻2</comment>
        <translation>c</translation>
    </message>
    <message>
        <source>d</source>
        <comment>SI prefix for 10^⁻1</comment>
        <translation>d</translation>
    </message>
    <message>
        <source>da</source>
        <comment>SI prefix for 10^1</comment>
        <translation>da</translation>
    </message>
    <message>
        <source>h</source>
        <comment>SI prefix for 10^2</comment>
        <translation>h</translation>
    </message>
    <message>
        <source>k</source>
        <comment>SI prefix for 10^3</comment>
        <translation>k</translation>
    </message>
    <message>
        <source>M</source>
        <comment>SI prefix for 10^6</comment>
        <translation>M</translation>
    </message>
    <message>
        <source>G</source>
        <comment>SI prefix for 10^9</comment>
        <translation>G</translation>
    </message>
    <message>
        <source>T</source>
        <comment>SI prefix for 10^12</comment>
        <translation>T</translation>
    </message>
    <message>
        <source>P</source>
        <comment>SI prefix for 10^15</comment>
        <translation>P</translation>
    </message>
    <message>
        <source>E</source>
        <comment>SI prefix for 10^18</comment>
        <translation>E</translation>
    </message>
    <message>
        <source>Z</source>
        <comment>SI prefix for 10^21</comment>
        <translation>Z</translation>
    </message>
    <message>
        <source>Y</source>
        <comment>SI prefix for 10^24</comment>
        <translation>Y</translation>
    </message>
    <message>
        <source>Ki</source>
        <comment>IEC binary prefix for 2^10</comment>
        <translation>Ki</translation>
    </message>
    <message>
        <source>Mi</source>
        <comment>IEC binary prefix for 2^20</comment>
        <translation>Mi</translation>
    </message>
    <message>
        <source>Gi</source>
        <comment>IEC binary prefix for 2^30</comment>
        <translation>Gi</translation>
    </message>
    <message>
        <source>Ti</source>
        <comment>IEC binary prefix for 2^40</comment>
        <translation>Ti</translation>
    </message>
    <message>
        <source>Pi</source>
        <comment>IEC binary prefix for 2^50</comment>
        <translation>Pi</translation>
    </message>
    <message>
        <source>Ei</source>
        <comment>IEC binary prefix for 2^60</comment>
        <translation>Ei</translation>
    </message>
    <message>
        <source>Zi</source>
        <comment>IEC binary prefix for 2^70</comment>
        <translation>Zi</translation>
    </message>
    <message>
        <source>Yi</source>
        <comment>IEC binary prefix for 2^80</comment>
        <translation>Yi</translation>
    </message>
    <message>
        <source>bit</source>
        <comment>Symbol of binary digit</comment>
        <translation>bit</translation>
    </message>
    <message>
        <source>B</source>
        <comment>Symbol of byte</comment>
        <translation>B</translation>
    </message>
    <message>
        <source>m</source>
        <comment>Symbol of meter</comment>
        <translation>m</translation>
    </message>
    <message>
        <source>Hz</source>
        <comment>Symbol of hertz</comment>
        <translation>Hz</translation>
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
        <translation>%1m%2.%3s</translation>
    </message>
    <message>
        <source>%1m%2s</source>
        <translation>%1m%2s</translation>
    </message>
    <message>
        <source>%1h%2m</source>
        <translation>%1h%2m</translation>
    </message>
    <message>
        <source>%1h%2m%3.%4s</source>
        <translation>%1h%2m%3.%4s</translation>
    </message>
    <message>
        <source>%1h%2m%3s</source>
        <translation>%1h%2m%3s</translation>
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
        <translation>%1 days</translation>
    </message>
    <message>
        <source>%1 hours</source>
        <translation>%1 hours</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation>%1 minutes</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 seconds</translation>
    </message>
    <message numerus="yes">
        <source>%n millisecond(s)</source>
        <translation>
            <numerusform>%n millisecond</numerusform>
            <numerusform>%n milliseconds</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <translation>%1 and %2</translation>
    </message>
    <message numerus="yes">
        <source>%n day(s)</source>
        <translation>
            <numerusform>%n day</numerusform>
            <numerusform>%n days</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n hour(s)</source>
        <translation>
            <numerusform>%n hour</numerusform>
            <numerusform>%n hours</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n minute(s)</source>
        <translation>
            <numerusform>%n minute</numerusform>
            <numerusform>%n minutes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n second(s)</source>
        <translation>
            <numerusform>%n second</numerusform>
            <numerusform>%n seconds</numerusform>
        </translation>
    </message>
    <message>
        <source>Invalid date</source>
        <comment>used when a relative date string can&apos;t be generated because the date is invalid</comment>
        <translation>Invalid date</translation>
    </message>
    <message>
        <source>Two days ago</source>
        <translation>Two days ago</translation>
    </message>
    <message>
        <source>Yesterday</source>
        <translation>Yesterday</translation>
    </message>
    <message>
        <source>Today</source>
        <translation>Today</translation>
    </message>
    <message>
        <source>Tomorrow</source>
        <translation>Tomorrow</translation>
    </message>
    <message>
        <source>In two days</source>
        <translation>In two days</translation>
    </message>
    <message>
        <source>Just now</source>
        <translation>Just now</translation>
    </message>
    <message numerus="yes">
        <source>%n minute(s) ago</source>
        <translation>
            <numerusform>%n minute ago</numerusform>
            <numerusform>%n minutes ago</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 at %2</source>
        <translation>%1 at %2</translation>
    </message>
</context>
</TS>
