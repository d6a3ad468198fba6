/*
 * Checks how a dictionary looks up texts in a language file, which language it answers in, and how
 * it falls back to the text itself. Most tests open a small file written for them by the fixture,
 * choose a language, and compare the translations or the journal. A message hub links the parts:
 * the dictionary announces a language change on it and opens another file when a name arrives. The
 * last test reads the shipped file and checks both its form and its translations. The current
 * language is shared state, so it is reset around each test.
 */
#include "i18n/TDict.h"

#include "LngFixture.h"

#include "kernel/IniDocument.h"

#include <QFile>

namespace {

// Entries are well-formed when the value stands between enclosing characters, and blanks inside
// them belong to the text, as in Stop and Channel. Bare has no enclosing characters and so counts
// as the one damaged value, while Empty is a valid translation to nothing. AddLang_Hide is "0" to
// differ from the answer given without a file, which is true.
const QByteArray kLng = "[General]\n"
                        "DefLangName=\"English\"\n"
                        "AddLangName=\"Russian\"\n"
                        "AddLang_Hide=\"0\"\n"
                        "[Dictionary]\n"
                        "<Run>=\"Запуск\"\n"
                        "<Stop>=\"  Стоп  \"\n"
                        "< Channel->=\" Канал-\"\n"
                        "<Bare>=Голый\n"
                        "<Empty>=\"\"\n";

// Writes the sample file anew for each test. The hub is a member and the dictionaries are locals
// of the test bodies, so each dictionary is destroyed before the hub it is attached to.
class DictTest : public LngFixture {
protected:
    void SetUp() override
    {
        // The base must run first: it checks the temporary folder that WriteLng writes into and
        // directs the journal there.
        LngFixture::SetUp();
        path_ = WriteLng(QStringLiteral("test.lng"), kLng);
    }
    TMessenger hub_;
    QString path_;
};

TEST_F(DictTest, TranslateFollowsTheLanguageAndFallsBackToTheText)
{
    TDict dict(hub_);
    ASSERT_TRUE(dict.UseDictionary(path_));
    EXPECT_EQ(dict.DictionaryName(), path_);
    struct Case {
        int language;
        QString text;
        QString expected;
    };
    // Language 0 returns the text as given; other numbers search the file. A text that is absent
    // or damaged comes back unchanged, but Empty comes back as an empty string, so an empty
    // translation must not be taken for a missing one.
    const Case cases[] = {
        {0, QStringLiteral("Run"), QStringLiteral("Run")},
        {1, QStringLiteral("Run"), QStringLiteral("Запуск")},
        {1, QStringLiteral("RUN"), QStringLiteral("Запуск")}, // profile semantics: keys are case-blind
        {1, QStringLiteral("Stop"), QStringLiteral("  Стоп  ")},
        {1, QStringLiteral(" Channel-"), QStringLiteral(" Канал-")},
        {1, QStringLiteral("Not in the file"), QStringLiteral("Not in the file")},
        {1, QStringLiteral("Bare"), QStringLiteral("Bare")}, // a damaged entry is no translation
        {1, QStringLiteral("Empty"), QString()},
        {1, QString(), QString()},
        {5, QStringLiteral("Run"), QStringLiteral("Запуск")}, // any other number means the additional language
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " in language " + std::to_string(c.language));
        // The language is set before each lookup, since the rows share one dictionary and the
        // previous row's choice would otherwise remain.
        dict.SetLanguage(c.language);
        EXPECT_EQ(dict.Translate(c.text), c.expected);
    }
}

TEST_F(DictTest, WithoutAFileEveryTextStaysAsCompiledIn)
{
    TDict dict(hub_);
    EXPECT_FALSE(dict.UseDictionary(tmp_.path() + QStringLiteral("/missing.lng")));
    EXPECT_FALSE(dict.UseDictionary(QString()));
    // The additional language is chosen on purpose: with language 0 the text would come back
    // unchanged even if a file were open, and the check would prove nothing.
    dict.SetLanguage(1);
    EXPECT_FALSE(dict.IsOpen());
    EXPECT_EQ(dict.Translate(QStringLiteral("Run")), QStringLiteral("Run"));
    EXPECT_EQ(dict.DefLangName(), QStringLiteral("English"));
    EXPECT_EQ(dict.AddLangName(), QStringLiteral("Russian"));
    // Without a file there is no additional language to offer, so it is reported as hidden.
    EXPECT_TRUE(dict.AddLangHide());
}

TEST_F(DictTest, MissingAndDamagedFilesAreNotedInTheJournal)
{
    TDict dict(hub_);
    EXPECT_FALSE(dict.UseDictionary(tmp_.path() + QStringLiteral("/missing.lng")));
    EXPECT_TRUE(JournalText().contains(QStringLiteral("missing.lng\" not found")));

    // One damaged entry does not make the file unusable: it opens, and the journal gets the number
    // of ignored entries.
    ASSERT_TRUE(dict.UseDictionary(path_)); // one bare value among enclosed ones
    EXPECT_TRUE(
        JournalText().contains(QStringLiteral("test.lng\": entries without their enclosing characters ignored: 1")));

    const QString flat = WriteLng(QStringLiteral("flat.lng"), "General\nDefLangName=English\nRun=Lauf\n");
    // A file without either section still opens, but its loose lines are not used: Run is not
    // translated to Lauf, and the language names stay at their defaults.
    ASSERT_TRUE(dict.UseDictionary(flat));
    EXPECT_TRUE(
        JournalText().contains(QStringLiteral("flat.lng\" has neither a [General] nor a [Dictionary] section")));
    dict.SetLanguage(1);
    EXPECT_EQ(dict.Translate(QStringLiteral("Run")), QStringLiteral("Run"));
    EXPECT_EQ(dict.DefLangName(), QStringLiteral("English"));
}

TEST_F(DictTest, LanguageNamesComeFromTheGeneralSection)
{
    TDict dict(hub_);
    // Angle brackets enclose a value just as quotes do, so Deutsch is read. Garbage has neither,
    // so the default name Russian remains. AddLang_Hide is absent here, which means hidden.
    ASSERT_TRUE(dict.UseDictionary(
        WriteLng(QStringLiteral("names.lng"), "[General]\nDefLangName=<Deutsch>\nAddLangName=Garbage\n")));
    EXPECT_EQ(dict.DefLangName(), QStringLiteral("Deutsch"));
    EXPECT_EQ(dict.AddLangName(), QStringLiteral("Russian"));
    EXPECT_TRUE(dict.AddLangHide());
    // Opening a second file replaces the first one's values: AddLang_Hide="0" now applies.
    ASSERT_TRUE(dict.UseDictionary(path_));
    EXPECT_FALSE(dict.AddLangHide());
}

TEST_F(DictTest, SetLanguageTellsEveryTranslatorThroughTheHub)
{
    TDict dict(hub_);
    QVariantList received;
    int owner = 0;
    hub_.Subscribe(QStringLiteral("TLangs"), tMsgProc(&owner, 0, [&](const QVariant& msg) { received << msg; }));
    dict.SetLanguage(1);
    dict.SetLanguage(0);
    // An assertion rather than an expectation, because the lines below index the list.
    ASSERT_EQ(received.size(), 2);
    // The type is checked on its own, since toInt() would also accept the text "1".
    EXPECT_EQ(received[0].typeId(), QMetaType::Int);
    EXPECT_EQ(received[0].toInt(), 1);
    EXPECT_EQ(received[1].toInt(), 0);
    // SetLanguage also updates the shared language state, not just the subscribers.
    EXPECT_EQ(LangState::CurrentLanguage(), 0);
}

TEST_F(DictTest, ANewFileNameOnTheHubReopensTheDictionaryFromTheLanguageFolder)
{
    TDict dict(hub_);
    ASSERT_TRUE(dict.UseDictionary(path_));
    dict.SetLanguage(1);
    // Written beside the first file, because the message below carries a bare file name that is
    // resolved against the language folder.
    WriteLng(QStringLiteral("other.lng"), "[Dictionary]\n<Run>=<Lauf>\n");

    // A QVariant holding 42 converts to the string "42", so the receiver has to look at the type.
    // The open dictionary must survive such a message.
    hub_.Send(QStringLiteral("TLangsFileName"), 42); // not a name: ignored
    EXPECT_EQ(dict.Translate(QStringLiteral("Run")), QStringLiteral("Запуск"));

    hub_.Send(QStringLiteral("TLangsFileName"), QStringLiteral("other.lng"));
    // The language chosen before the message still holds after the new file is opened.
    EXPECT_EQ(dict.Translate(QStringLiteral("Run")), QStringLiteral("Lauf"));

    // A name that cannot be opened closes the previous dictionary: its entries are not kept, so
    // Lauf is no longer found.
    hub_.Send(QStringLiteral("TLangsFileName"), QStringLiteral("gone.lng"));
    EXPECT_FALSE(dict.IsOpen());
    EXPECT_EQ(dict.Translate(QStringLiteral("Run")), QStringLiteral("Run"));
}

TEST_F(DictTest, ADestroyedDictionaryNoLongerListens)
{
    {
        // The subscription made by the constructor must end with the object; otherwise the message
        // sent below would call into a destroyed dictionary.
        TDict dict(hub_);
    }
    EXPECT_EQ(hub_.SlotCount(QStringLiteral("TLangsFileName")), 0);
    hub_.Send(QStringLiteral("TLangsFileName"), QStringLiteral("test.lng"));
}

// The language file the program ships: well-formed, and complete for the texts the foundation translates.
TEST(ShippedLanguageFile, IsWellFormedAndTranslatesTheFoundationTexts)
{
    const QString path = QStringLiteral(SORVA_SOURCE_DIR "/share/lng/SvVX.lng");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const IniDocument doc = IniDocument::Parse(f.readAll());
    const QStringList keys = doc.Keys(QStringLiteral("Dictionary"));
    ASSERT_FALSE(keys.isEmpty());
    for (const QString& key : keys) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_TRUE(key.startsWith(QLatin1Char('<')) && key.endsWith(QLatin1Char('>')));
        QString inner;
        // Unenclose returns false for a value without its enclosing characters, so this catches a
        // damaged line and names it through the trace.
        EXPECT_TRUE(TLngFile::Unenclose(doc.Value(QStringLiteral("Dictionary"), key), &inner));
        EXPECT_FALSE(inner.isEmpty());
    }
    // A dictionary line that slipped below another section heading is never looked up.
    for (const QString& section : doc.SectionNames())
        if (section.compare(QLatin1String("Dictionary"), Qt::CaseInsensitive) != 0) {
            for (const QString& key : doc.Keys(section))
                EXPECT_FALSE(key.startsWith(QLatin1Char('<')))
                    << key.toStdString() << " is in [" << section.toStdString() << "]";
        }
    // This comparison is exact, so the blanks at the ends of the texts must be present in the
    // file's keys too.
    for (const char* text : {"Checking ", "Auto BackUp", " - DB revision"})
        EXPECT_TRUE(keys.contains(QLatin1Char('<') + QLatin1String(text) + QLatin1Char('>'))) << text;

    const auto lng = TLngFile::Load(path);
    ASSERT_TRUE(lng);
    EXPECT_EQ(lng->DamagedValues(), 0);

    // This test does not use the fixture, so it clears the shared language state before and after
    // its own work.
    LangState::Reset();
    TMessenger hub;
    TDict dict(hub);
    ASSERT_TRUE(dict.UseDictionary(path));
    EXPECT_EQ(dict.DefLangName(), QStringLiteral("English"));
    EXPECT_EQ(dict.AddLangName(), QStringLiteral("Russian"));
    EXPECT_FALSE(dict.AddLangHide());
    dict.SetLanguage(1);
    const char* texts[] = {"Run",
                           "Exit",
                           "View system journal",
                           "Entering to settings",
                           "Delete buffers",
                           "Buffers initialization",
                           "Pack.Start",
                           "Pack.Terminate",
                           "Pack.Stop",
                           "Copy-1 DB: ",
                           "Copy-2 DB: ",
                           "Recover the copy-0 DB: ",
                           "Recover the copy-1 DB: ",
                           "Recover the copy-2 DB: ",
                           " Channel-",
                           "Send to Archive",
                           "DB revision - Start",
                           "DB revision - Stop",
                           "Database %s was deleted",
                           "View statistics",
                           "Select Application language:   [Yes] - ",
                           ";   [No] - ",
                           "Config. file",
                           " not found.",
                           "Browse other?"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const QString translated = dict.Translate(QString::fromUtf8(text));
        // A missing entry returns the text itself, so equality here means that the file lacks a
        // translation.
        EXPECT_NE(translated, QString::fromUtf8(text));
        // Blanks at the ends are part of how the texts are joined: the translation keeps them.
        EXPECT_EQ(translated.startsWith(QLatin1Char(' ')), QString::fromUtf8(text).startsWith(QLatin1Char(' ')));
        EXPECT_EQ(translated.endsWith(QLatin1Char(' ')), QString::fromUtf8(text).endsWith(QLatin1Char(' ')));
    }
    // The placeholder has to survive translation, or the database name would have no place in the
    // message.
    EXPECT_TRUE(dict.Translate(QStringLiteral("Database %s was deleted")).contains(QStringLiteral("%s")));
    LangState::Reset();
}

} // namespace
