// Texts that change with a number, in both languages, and each language named in its own language.

#include "i18n/NumberLocale.h"
#include "i18n/Plural.h"
#include "i18n/TDict.h"
#include "kernel/ErrorNotifier.h"

#include "LngFixture.h"

#include "kernel/IniDocument.h"

#include <QFile>
#include <QHash>

#include <functional>

TEST(Plural, FormsFollowTheRulesOfEachLanguage)
{
    struct Case {
        qint64 n;
        int forms, index;
    };
    const Case cases[] = {
        {1, 2, 0}, {0, 2, 1},  {2, 2, 1},   {21, 2, 1}, // English: one, other
        {1, 3, 0}, {21, 3, 0}, {101, 3, 0}, {11, 3, 2},  {111, 3, 2}, // Russian one ("1 запись", not "11")
        {2, 3, 1}, {4, 3, 1},  {22, 3, 1},  {104, 3, 1}, {12, 3, 2},  {14, 3, 2}, // few ("2 записи")
        {0, 3, 2}, {5, 3, 2},  {20, 3, 2},  {25, 3, 2},  {-3, 3, 1}, // many ("5 записей")
        {7, 1, 0}, {7, 4, 0}, // no rule for other counts: the first form
    };
    for (const Case& c : cases)
        EXPECT_EQ(PluralIndex(c.n, c.forms), c.index) << c.n << " with " << c.forms << " forms";
    EXPECT_EQ(PluralText(QStringLiteral("%1 call|%1 calls"), 1), "1 call");
    EXPECT_EQ(PluralText(QStringLiteral("%1 call|%1 calls"), 3), "3 calls");
    EXPECT_EQ(PluralText(QStringLiteral("%1 запись|%1 записи|%1 записей"), 23), "23 записи");
    EXPECT_EQ(PluralText(QStringLiteral("no forms"), 5), "no forms");
}

class ShippedPlurals : public LngFixture {};

// In the shipped file every text with forms has two English forms and three Russian ones; the first start's
// question reads the additional language before it is chosen; each language is named in its own language.
TEST_F(ShippedPlurals, FormsTranslationsAndOwnNames)
{
    const QString path = QStringLiteral(SORVA_SOURCE_DIR "/share/lng/SvVX.lng");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const IniDocument doc = IniDocument::Parse(f.readAll());
    int withForms = 0;
    for (const QString& key : doc.Keys(QStringLiteral("Dictionary"))) {
        if (!key.contains(QLatin1Char('|')))
            continue;
        ++withForms;
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(key.count(QLatin1Char('|')), 1);
        QString value;
        ASSERT_TRUE(TLngFile::Unenclose(doc.Value(QStringLiteral("Dictionary"), key), &value));
        EXPECT_EQ(value.count(QLatin1Char('|')), 2);
    }
    EXPECT_GT(withForms, 0);

    TMessenger hub;
    TDict dict(hub);
    ASSERT_TRUE(dict.UseDictionary(path));
    dict.SetLanguage(0);
    EXPECT_EQ(dict.Translate(QStringLiteral("Stop")), "Stop");
    EXPECT_EQ(dict.TranslateAdditional(QStringLiteral("Stop")), "Стоп");
    EXPECT_EQ(dict.TranslateAdditional(QStringLiteral("no such text")), "no such text");
    EXPECT_EQ(dict.DefLangOwnName(), "English");
    EXPECT_EQ(dict.AddLangOwnName(), "Русский");
    EXPECT_EQ(dict.AddLangName(), "Russian"); // the file's name of the language stays as it is

    // A file without own names names the languages as before.
    TDict plain(hub);
    ASSERT_TRUE(plain.UseDictionary(WriteLng(QStringLiteral("plain.lng"), "[General]\nAddLangName=\"Deutsch\"\n")));
    EXPECT_EQ(plain.AddLangOwnName(), "Deutsch");
}

// A translation keeps every argument of its text ("%1".."%9"): a missing one would drop a channel number or a
// file name from a journal line, an extra one would show "%3" as it stands.
TEST(ShippedLanguageFile, TranslationsKeepTheirArguments)
{
    QFile f(QStringLiteral(SORVA_SOURCE_DIR "/share/lng/SvVX.lng"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const IniDocument doc = IniDocument::Parse(f.readAll());
    const auto arguments = [](const QString& text) {
        QStringList found;
        for (int n = 1; n <= 9; ++n)
            if (text.contains(QStringLiteral("%%1").arg(n)))
                found.append(QString::number(n));
        return found;
    };
    for (const QString& key : doc.Keys(QStringLiteral("Dictionary"))) {
        QString value;
        ASSERT_TRUE(TLngFile::Unenclose(doc.Value(QStringLiteral("Dictionary"), key), &value));
        // Texts with forms: each form of the translation against the English forms together.
        for (const QString& form : value.split(QLatin1Char('|')))
            EXPECT_EQ(arguments(form), arguments(key.split(QLatin1Char('|')).last())) << key.toStdString();
    }
}

// A text is translated once per section: a second entry of the same key would silently win over the first, so
// an edit of one of them would not show.
TEST(ShippedLanguageFile, EveryTextIsTranslatedOncePerSection)
{
    QFile f(QStringLiteral(SORVA_SOURCE_DIR "/share/lng/SvVX.lng"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString section;
    QHash<QString, int> firstLine;
    QStringList twice;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1String(">="));
        if (!line.startsWith(QLatin1Char('<')) || eq < 0)
            continue;
        const QString key = section + line.left(eq + 1);
        if (firstLine.contains(key))
            twice.append(QStringLiteral("line %1: %2 (first on line %3)").arg(i + 1).arg(key).arg(firstLine[key]));
        else
            firstLine.insert(key, i + 1);
    }
    EXPECT_TRUE(twice.isEmpty()) << twice.join(QLatin1Char('\n')).toStdString();
}

// Lines the program writes while it runs in Russian come out in Russian at the time of writing: the failure
// reports of every layer, the channel and card lines of the voice activation, the safety copies.
TEST_F(ShippedPlurals, JournalLinesOfARunInRussian)
{
    ASSERT_TRUE(Dict().UseDictionary(QStringLiteral(SORVA_SOURCE_DIR "/share/lng/SvVX.lng")));
    EXPECT_EQ(ErrorText(QStringLiteral("OpenDay"), QStringLiteral("x")), "Error in \"OpenDay\": x");
    Dict().SetLanguage(1);
    EXPECT_EQ(ErrorText(QStringLiteral("OpenDay"), QStringLiteral("x")), "Ошибка в \"OpenDay\": x");
    EXPECT_EQ(Dict().Translate(QStringLiteral("VAS: channel %1 not started on card %2: %3 (%4)")).arg(3).arg(2),
              "VAS: канал 3 не запущен на карте 2: %3 (%4)");
    EXPECT_EQ(TranslatePlural(QStringLiteral("(repeated %1 time)|(repeated %1 times)"), 3), "(повторено 3 раза)");
    EXPECT_EQ(TranslatePlural(QStringLiteral("(repeated %1 time)|(repeated %1 times)"), 11), "(повторено 11 раз)");
    Dict().SetLanguage(0);
    EXPECT_EQ(TranslatePlural(QStringLiteral("(repeated %1 time)|(repeated %1 times)"), 3), "(repeated 3 times)");
    EXPECT_TRUE(Dict().Misses().isEmpty()) << Dict().Misses().join(", ").toStdString();
}

// Counted texts of the shipped file take the Russian form of their number; a key that had one English text keeps
// it in English ("1 records", which the journal has always written) and still has its three Russian forms.
TEST_F(ShippedPlurals, CountedTextsTakeTheFormOfTheirNumber)
{
    ASSERT_TRUE(Dict().UseDictionary(QStringLiteral(SORVA_SOURCE_DIR "/share/lng/SvVX.lng")));
    const QString earlier =
        QStringLiteral("Pack: %1 records of an earlier run wait to be packed while recording goes on");
    const QString empty = QStringLiteral(
        "Pack: %1 empty row of an interrupted append removed from %2|Pack: %1 empty rows of an interrupted append "
        "removed from %2");
    // "n of total": the noun follows the whole count (the search panel's status, the journal window's count).
    const auto ofTotal = [](const char* forms, qint64 n, qint64 total) {
        return PluralForm(Dict().Translate(QString::fromLatin1(forms)), total).arg(n).arg(total);
    };
    const char* calls = "%1 of %2 call|%1 of %2 calls";
    struct Case {
        int language;
        std::function<QString()> text;
        QString expected;
    };
    const Case cases[] = {
        {1, [&] { return ofTotal(calls, 1, 21); }, "1 из 21 звонка"},
        {1, [&] { return ofTotal(calls, 5, 25); }, "5 из 25 звонков"},
        {1, [&] { return ofTotal(calls, 3, 3); }, "3 из 3 звонков"},
        {1, [&] { return ofTotal(calls, 11, 11); }, "11 из 11 звонков"},
        {0, [&] { return ofTotal(calls, 1, 1); }, "1 of 1 call"},
        {0, [&] { return ofTotal(calls, 100, 254); }, "100 of 254 calls"},
        {1, [&] { return ofTotal("%1 of %2 line|%1 of %2 lines", 2, 24); }, "2 из 24 строк"},
        {1, [&] { return TranslatePlural(earlier, 1); },
         "Упаковка: 1 запись прошлого запуска ждёт упаковки во время записи"},
        {1, [&] { return TranslatePlural(earlier, 3); },
         "Упаковка: 3 записи прошлого запуска ждут упаковки во время записи"},
        {1, [&] { return TranslatePlural(earlier, 12); },
         "Упаковка: 12 записей прошлого запуска ждут упаковки во время записи"},
        {0, [&] { return TranslatePlural(earlier, 1); },
         "Pack: 1 records of an earlier run wait to be packed while recording goes on"},
        {1, [&] { return TranslatePlural(empty, 2).arg("x.cds"); },
         "Упаковка: 2 пустые строки прерванной дозаписи удалены из x.cds"},
        {1, [&] { return TranslatePlural(empty, 5).arg("x.cds"); },
         "Упаковка: 5 пустых строк прерванной дозаписи удалено из x.cds"},
        {0, [&] { return TranslatePlural(empty, 1).arg("x.cds"); },
         "Pack: 1 empty row of an interrupted append removed from x.cds"},
    };
    for (const Case& c : cases) {
        Dict().SetLanguage(c.language);
        EXPECT_EQ(c.text(), c.expected);
    }
    Dict().SetLanguage(0);
    EXPECT_TRUE(Dict().Misses().isEmpty()) << Dict().Misses().join(", ").toStdString();
}

// Numbers are written in the program's language whatever the system's locale says: a decimal comma in Russian, a
// point in English, thousands not separated in either.
TEST_F(ShippedPlurals, NumbersFollowTheProgramsLanguage)
{
    const QLocale system;
    struct Case {
        QLocale::Language system;
        int language;
        const char *decimal, *count;
    };
    const Case cases[] = {
        {QLocale::German, 0, "2.5", "(repeated 12345 times)"},
        {QLocale::Russian, 0, "2.5", "(repeated 12345 times)"},
        {QLocale::English, 1, "2,5", "(повторено 12345 раз)"},
        {QLocale::C, 1, "2,5", "(повторено 12345 раз)"},
    };
    ASSERT_TRUE(Dict().UseDictionary(QStringLiteral(SORVA_SOURCE_DIR "/share/lng/SvVX.lng")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decimal);
        QLocale::setDefault(QLocale(c.system));
        Dict().SetLanguage(c.language);
        EXPECT_EQ(NumberLocale().toString(2.5, 'f', 1), QString::fromUtf8(c.decimal));
        EXPECT_EQ(TranslatePlural(QStringLiteral("(repeated %1 time)|(repeated %1 times)"), 12345),
                  QString::fromUtf8(c.count));
    }
    QLocale::setDefault(system);
    Dict().SetLanguage(0);
}
