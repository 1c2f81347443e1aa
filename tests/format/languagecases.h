// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LANGUAGECASES_H
#define LANGUAGECASES_H

// What each shipped catalog makes of the library's texts, shared by the C++ and tool tests.

#include <QtCore/qstring.h>

#include <vector>

namespace LanguageCases {

// A locale of the catalog's language, for numbers and for the locale chain.
struct Language
{
    const char *locale;
    const char *bcp47;
};

inline const std::vector<Language> &languages()
{
    static const std::vector<Language> all { { "de_DE", "de-DE" }, { "fr_FR", "fr-FR" },
        { "es_ES", "es-ES" }, { "pt_BR", "pt-BR" }, { "ru_RU", "ru-RU" }, { "ja_JP", "ja-JP" },
        { "zh_CN", "zh-CN" } };
    return all;
}

// One text in every language, in the order of languages(). `tool` holds the arguments of
// `tessel format` giving it, or is empty where the tool has no verb for it.
struct Case
{
    const char *name;
    const char *tool;
    const char *expected[7];
};

inline const std::vector<Case> &cases()
{
    static const std::vector<Case> all {
        { "size-iec", "size 1536 --dialect iec",
                { "1,5 KiB", "1,5 Kio", "1,5 KiB", "1,5 KiB", "1,5 КиБ", "1.5 KiB", "1.5 KiB" } },
        { "size-jedec", "size 1536 --dialect jedec",
                { "1,5 KB", "1,5 Ko", "1,5 KB", "1,5 KB", "1,5 КБ", "1.5 KB", "1.5 KB" } },
        { "size-metric", "size 1536 --dialect metric",
                { "1,5 kB", "1,5 ko", "1,5 kB", "1,5 kB", "1,5 кБ", "1.5 kB", "1.5 kB" } },
        { "size-bytes", "size 512 --dialect iec",
                { "512 B", "512 o", "512 B", "512 B", "512 Б", "512 B", "512 B" } },
        { "value-hertz", "value 1500 --unit Hz",
                { "1,5 kHz", "1,5 kHz", "1,5 kHz", "1,5 kHz", "1,5 кГц", "1.5 kHz", "1.5 kHz" } },
        { "value-bytes", "value 2048 --unit B --dialect iec",
                { "2,0 KiB", "2,0 Kio", "2,0 KiB", "2,0 KiB", "2,0 КиБ", "2.0 KiB", "2.0 KiB" } },
        { "duration-initial-ms", "duration 3725042 --initial --ms",
                { "1h02m05,042s", "1 h 02 min 05,042 s", "1h02m05,042s", "1h02m05,042s",
                        "1 ч 02 мин 05,042 с", "1時間02分05.042秒", "1小时02分05.042秒" } },
        { "duration-fold", "duration 3725042 --initial --fold-hours",
                { "62m05s", "62 min 05 s", "62m05s", "62m05s", "62 мин 05 с", "62分05秒",
                        "62分05秒" } },
        { "decimal-hours", "decimal 5400000",
                { "1,50 Stunden", "1,50 heures", "1,50 horas", "1,50 horas", "1,50 ч", "1.50 時間",
                        "1.50 小时" } },
        { "decimal-milliseconds", "decimal 1",
                { "1 Millisekunde", "1 milliseconde", "1 milisegundo", "1 milissegundo",
                        "1 миллисекунда", "1 ミリ秒", "1 毫秒" } },
        { "spellout-0", "spellout 0",
                { "0 Sekunden", "0 seconde", "0 segundos", "0 segundo", "0 секунд", "0 秒",
                        "0 秒" } },
        { "spellout-1", "spellout 60000",
                { "1 Minute", "1 minute", "1 minuto", "1 minuto", "1 минута", "1 分", "1 分钟" } },
        { "spellout-2", "spellout 120000",
                { "2 Minuten", "2 minutes", "2 minutos", "2 minutos", "2 минуты", "2 分",
                        "2 分钟" } },
        { "spellout-5", "spellout 300000",
                { "5 Minuten", "5 minutes", "5 minutos", "5 minutos", "5 минут", "5 分",
                        "5 分钟" } },
        { "spellout-21", "spellout 1260000",
                { "21 Minuten", "21 minutes", "21 minutos", "21 minutos", "21 минута", "21 分",
                        "21 分钟" } },
        { "spellout-22", "spellout 1320000",
                { "22 Minuten", "22 minutes", "22 minutos", "22 minutos", "22 минуты", "22 分",
                        "22 分钟" } },
        { "spellout-25", "spellout 1500000",
                { "25 Minuten", "25 minutes", "25 minutos", "25 minutos", "25 минут", "25 分",
                        "25 分钟" } },
        { "spellout-two-units", "spellout 3725042",
                { "1 Stunde und 2 Minuten", "1 heure et 2 minutes", "1 hora y 2 minutos",
                        "1 hora e 2 minutos", "1 час и 2 минуты", "1 時間 2 分",
                        "1 小时 2 分钟" } },
        { "spellout-days", "spellout 194400000",
                { "2 Tage und 6 Stunden", "2 jours et 6 heures", "2 días y 6 horas",
                        "2 dias e 6 horas", "2 дня и 6 часов", "2 日 6 時間", "2 天 6 小时" } },
        { "date-minus-2", "date minus-2",
                { "Vorgestern", "Avant-hier", "Anteayer", "Anteontem", "Позавчера", "一昨日",
                        "前天" } },
        { "date-minus-1", "date minus-1",
                { "Gestern", "Hier", "Ayer", "Ontem", "Вчера", "昨日", "昨天" } },
        { "date-0", "date 0",
                { "Heute", "Aujourd'hui", "Hoy", "Hoje", "Сегодня", "今日", "今天" } },
        { "date-1", "date 1",
                { "Morgen", "Demain", "Mañana", "Amanhã", "Завтра", "明日", "明天" } },
        { "date-2", "date 2",
                { "Übermorgen", "Après-demain", "Pasado mañana", "Depois de amanhã", "Послезавтра",
                        "明後日", "后天" } },
        { "just-now", "",
                { "Gerade eben", "À l'instant", "Ahora mismo", "Agora mesmo", "Только что",
                        "たった今", "刚刚" } },
        { "minutes-ago-21", "",
                { "Vor 21 Minuten", "Il y a 21 minutes", "Hace 21 minutos", "Há 21 minutos",
                        "21 минуту назад", "21 分前", "21 分钟前" } },
        { "minutes-ago-22", "",
                { "Vor 22 Minuten", "Il y a 22 minutes", "Hace 22 minutos", "Há 22 minutos",
                        "22 минуты назад", "22 分前", "22 分钟前" } },
        { "licence", "",
                { "MIT-Lizenz", "Licence MIT", "Licencia MIT", "Licença MIT", "Лицензия MIT",
                        "MIT ライセンス", "MIT 许可证" } },
        { "licence-full", "",
                { "GNU Lesser General Public License Version 2.1",
                        "Licence publique générale limitée GNU version 2.1",
                        "Licencia Pública General Reducida de GNU versión 2.1",
                        "Licença Pública Geral Menor GNU versão 2.1",
                        "Меньшая стандартная общественная лицензия GNU версии 2.1",
                        "GNU 劣等一般公衆利用許諾書 バージョン 2.1",
                        "GNU 宽通用公共许可证第 2.1 版" } },
        { "killed-job", "",
                { "Der Auftrag wurde abgebrochen.", "La tâche a été interrompue.",
                        "La tarea fue interrumpida.", "A tarefa foi interrompida.",
                        "Задание было прервано.", "ジョブは強制終了されました。",
                        "作业已被终止。" } },
    };
    return all;
}

} // namespace LanguageCases

#endif
