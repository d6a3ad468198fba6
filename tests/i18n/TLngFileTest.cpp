/*
 * Checks the language file reader in three stages: stripping the enclosing pair from one value,
 * lookups in text parsed from memory, and loading from disk. A text lookup takes a default and
 * returns it when the section or key is absent or the value is not enclosed. Damaged content
 * therefore still yields an object that answers with defaults, while an unreadable path or a file
 * over the size limit yields none.
 */
#include "i18n/TLngFile.h"

#include "LngFixture.h"

#include <QRandomGenerator>

namespace {

TEST(LngValue, OnlyAnEnclosingPairIsRemoved)
{
    struct Case {
        QString raw;
        bool enclosed;
        QString inner;
    };
    // The first and last characters must form a matching pair, and only that outer pair goes:
    // "<x>" in quotes keeps its angle brackets, and inner spaces survive. A lone quote is refused
    // because one character cannot serve as both ends.
    const Case cases[] = {
        {QStringLiteral("\"  Stop  \""), true, QStringLiteral("  Stop  ")},
        {QStringLiteral("<Stop>"), true, QStringLiteral("Stop")},
        {QStringLiteral("'Stop'"), true, QStringLiteral("Stop")},
        {QStringLiteral("\"\""), true, QString()},
        {QStringLiteral("\"<x>\""), true, QStringLiteral("<x>")},
        {QStringLiteral("Stop"), false, QString()},
        {QStringLiteral("\"Stop"), false, QString()},
        {QStringLiteral("<Stop\""), false, QString()},
        {QStringLiteral(">Stop<"), false, QString()},
        {QStringLiteral("\""), false, QString()},
        {QString(), false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw.toStdString());
        // A preset value shows that an empty pair really overwrites the output with an empty
        // string. For refused input the output is not checked.
        QString inner = QStringLiteral("unchanged");
        EXPECT_EQ(TLngFile::Unenclose(c.raw, &inner), c.enclosed);
        if (c.enclosed) {
            EXPECT_EQ(inner, c.inner);
        }
    }
}

TEST(LngFile, NamesAreCaseBlindTheFirstEntryWinsAndBareValuesCountAsMissing)
{
    const auto lng = TLngFile::FromBytes("[general]\n"
                                         "DefLangName=<Deutsch>\n"
                                         "deflangname=<Second>\n"
                                         "AddLangName=Russian\n"
                                         "AddLang_Hide=\"0\"\n"
                                         "[GENERAL]\n"
                                         "AddLangName=<Ignored>\n"
                                         "[Other]\n"
                                         "AddLang_Hide=1\n");
    ASSERT_TRUE(lng);
    EXPECT_EQ(lng->ReadText(QStringLiteral("General"), QStringLiteral("DEFLANGNAME"), QStringLiteral("d")),
              QStringLiteral("Deutsch"));
    // The bare Russian comes first and still occupies the name, so the enclosed entry under
    // [GENERAL] does not replace it and the default comes back.
    EXPECT_EQ(lng->ReadText(QStringLiteral("General"), QStringLiteral("AddLangName"), QStringLiteral("d")),
              QStringLiteral("d"));
    // Each default is the opposite of the stored flag, so a fallback would fail here. The bare 1
    // in [Other] counts, unlike bare text.
    EXPECT_FALSE(lng->ReadBool(QStringLiteral("General"), QStringLiteral("AddLang_Hide"), true));
    EXPECT_TRUE(lng->ReadBool(QStringLiteral("Other"), QStringLiteral("AddLang_Hide"), false));
    EXPECT_TRUE(lng->ReadBool(QStringLiteral("Other"), QStringLiteral("Missing"), true));
}

class LngFileLoad : public LngFixture {};

TEST_F(LngFileLoad, DamagedFilesGiveDefaultsAndNeverCrash)
{
    QByteArray garbage(64 * 1024, '\0');
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator rng(1234);
    for (char& b : garbage)
        b = char(rng.bounded(256));
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"binary garbage", garbage},
        {"no brackets at all", "General\nDefLangName=English\nRun=Run\n"},
        {"unenclosed values", "[General]\nDefLangName=Deutsch\n[Dictionary]\n<Run>=Lauf\n"},
        {"keys before any section", "<Run>=\"x\"\nDefLangName=\"x\"\n"},
        {"one character values", "[Dictionary]\n<Run>=\"\n<Exit>=<\n"},
        {"no newline", QByteArray(100000, '[')},
        {"empty", QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto lng = TLngFile::Load(WriteLng(QStringLiteral("bad.lng"), c.bytes));
        ASSERT_TRUE(lng);
        EXPECT_EQ(lng->ReadText(QStringLiteral("General"), QStringLiteral("DefLangName"), QStringLiteral("English")),
                  QStringLiteral("English"));
        // The angle brackets belong to the key, and the key doubles as the default.
        EXPECT_EQ(lng->ReadText(QStringLiteral("Dictionary"), QStringLiteral("<Run>"), QStringLiteral("<Run>")),
                  QStringLiteral("<Run>"));
    }
}

TEST_F(LngFileLoad, MissingAndOversizedFilesAreNotLoaded)
{
    EXPECT_FALSE(TLngFile::Load(QString()));
    EXPECT_FALSE(TLngFile::Load(tmp_.path() + QStringLiteral("/none.lng")));
    EXPECT_FALSE(TLngFile::Load(tmp_.path())); // a folder
    EXPECT_FALSE(TLngFile::Load(WriteLng(QStringLiteral("big.lng"), QByteArray(TLngFile::kMaxBytes + 1, 'x'))));
    // The limit is inclusive: exactly kMaxBytes loads, one byte more does not.
    EXPECT_TRUE(TLngFile::Load(WriteLng(QStringLiteral("edge.lng"), QByteArray(TLngFile::kMaxBytes, 'x'))));
}

} // namespace
