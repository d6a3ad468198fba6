// The parsed form of an INI text: lookups without regard to case (beyond ASCII too), the first section and key
// of a name, and a text written back byte for byte except the lines the program set.

#include "kernel/IniDocument.h"

#include <gtest/gtest.h>

namespace {

TEST(IniDocumentTest, LookupsAndRewritesKeepEveryOtherByte)
{
    struct Case {
        const char* name;
        QByteArray text;
        QString section, key;
        const char* found; // what Value gives (nullptr: the key is missing)
        QString set; // then SetValue(section, key, set)
        QByteArray written;
    };
    const char* none = nullptr;
    const Case cases[] = {
        {"line ends of the file kept", "[A]\r\nk = v \r\nx=1\r\n", "a", "K", "v", "w", "[A]\r\nk=w\r\nx=1\r\n"},
        {"mixed line ends: the first CRLF wins", "[A]\nk=v\r\n;c\n", "A", "k", "v", "v", "[A]\r\nk=v\r\n;c\r\n"},
        {"last line without its end", "[A]\nk=v", "A", "k", "v", "z", "[A]\nk=z\n"},
        {"byte order mark", "\xEF\xBB\xBF[A]\nk=v\n", "A", "k", "v", "v", "\xEF\xBB\xBF[A]\nk=v\n"},
        {"first section of a name", "[A]\nk=1\n[a]\nk=2\n", "A", "k", "1", "3", "[A]\nk=3\n[a]\nk=2\n"},
        {"first key of a name", "[A]\nk=1\nK=2\n", "A", "K", "1", "1", "[A]\nk=1\nK=2\n"},
        {"names beyond ASCII", "[Ärger Ö]\nSchlüssel=é\n", "ärger ö", "SCHLÜSSEL", "é", "ü",
         "[Ärger Ö]\nSchlüssel=ü\n"},
        {"bytes that are not UTF-8 survive", "[A]\nt=\xE9t\xE9\n[B]\nk=1\n", "B", "k", "1", "2",
         "[A]\nt=\xE9t\xE9\n[B]\nk=2\n"},
        {"a key before the section's blank lines", "[A]\nk=1\n\n; end\n", "A", "n", none, "2",
         "[A]\nk=1\nn=2\n\n; end\n"},
        {"comment and blank key are no keys", "[A]\n;k=1\n =2\n", "A", "k", none, "3", "[A]\n;k=1\n =2\nk=3\n"},
        {"a new section at the end", "; top\n[A]\nk=1\n", "New", "k", none, "1", "; top\n[A]\nk=1\n[New]\nk=1\n"},
        {"blanks around a section name", "  [ A ]  \nk=1\n", "a", "k", "1", "1", "  [ A ]  \nk=1\n"},
        {"empty value", "[A]\nk=\n", "A", "k", "", "", "[A]\nk=\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IniDocument doc = IniDocument::Parse(c.text);
        const QString found = doc.Value(c.section, c.key);
        EXPECT_EQ(found.isNull(), c.found == nullptr);
        if (c.found) {
            EXPECT_EQ(found, QString::fromUtf8(c.found));
        }
        doc.SetValue(c.section, c.key, c.set);
        EXPECT_EQ(doc.Serialize(), c.written);
        EXPECT_EQ(doc.Value(c.section, c.key), c.set);
    }
}

TEST(IniDocumentTest, SectionListsAndRemovals)
{
    IniDocument doc = IniDocument::Parse("[Sorvane-VX\\a]\nLeft=1\n[x]\n[SORVANE-VX\\b]\n[Ä]\nk=1\n[sorvane-vxc]\n");
    EXPECT_EQ(doc.SectionNames(), (QStringList{"Sorvane-VX\\a", "x", "SORVANE-VX\\b", "Ä", "sorvane-vxc"}));
    EXPECT_EQ(doc.SectionNamesStartingWith(QStringLiteral("sorvane-vx\\")),
              (QStringList{"Sorvane-VX\\a", "SORVANE-VX\\b"}));
    EXPECT_TRUE(doc.HasSection(QStringLiteral("ä")));
    EXPECT_TRUE(doc.RemoveSection(QStringLiteral("X")));
    // The sections after the removed one are still found.
    EXPECT_EQ(doc.Value(QStringLiteral("ä"), QStringLiteral("K")), QStringLiteral("1"));
    EXPECT_TRUE(doc.HasSection(QStringLiteral("sorvane-vx\\B")));
    EXPECT_TRUE(doc.RemoveKey(QStringLiteral("Sorvane-VX\\a"), QStringLiteral("left")));
    EXPECT_EQ(doc.Serialize(), QByteArray("[Sorvane-VX\\a]\n[SORVANE-VX\\b]\n[Ä]\nk=1\n[sorvane-vxc]\n"));
}

// A file of many sections: every one is found, and a section added later too.
TEST(IniDocumentTest, EverySectionOfALargeFileIsFound)
{
    QByteArray text;
    for (int i = 0; i < 20000; ++i)
        text += "[Section " + QByteArray::number(i) + "]\nKey=" + QByteArray::number(i * 7) + "\n";
    IniDocument doc = IniDocument::Parse(text);
    for (int i = 0; i < 20000; i += 37)
        ASSERT_EQ(doc.Value(QStringLiteral("SECTION %1").arg(i), QStringLiteral("key")), QString::number(i * 7)) << i;
    for (int i = 0; i < 100; ++i)
        doc.SetValue(QStringLiteral("Added %1").arg(i), QStringLiteral("k"), QString::number(i));
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(doc.Value(QStringLiteral("added %1").arg(i), QStringLiteral("K")), QString::number(i)) << i;
    EXPECT_EQ(doc.Value(QStringLiteral("Section 19999"), QStringLiteral("Key")), QString::number(19999 * 7));
    EXPECT_FALSE(doc.HasSection(QStringLiteral("Section 20000")));
    EXPECT_TRUE(doc.Serialize().startsWith(text));
}

} // namespace
