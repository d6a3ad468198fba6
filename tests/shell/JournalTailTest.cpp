// The journal window reads a growing day file piece by piece: only what was appended, whole lines only, and the
// whole file again when it is shorter or another file.

#include "shell/JournalLines.h"
#include "shell/JournalTail.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class JournalTailTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tmp_.isValid()); }

    QString path(const char* name = "01.03.27.jrn") const { return tmp_.filePath(QString::fromLatin1(name)); }

    void append(const QByteArray& bytes, const char* name = "01.03.27.jrn") const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    QTemporaryDir tmp_;
};

// Each step appends bytes (or replaces the file) and reads: what comes back, whole lines and the open end.
TEST_F(JournalTailTest, ReadsOnlyWhatWasAppended)
{
    struct Step {
        const char* note;
        QByteArray append; // appended to the file
        bool replace; // the file is first replaced by another one holding `append` only
        QString lines, open;
        bool anew;
    };
    const Step steps[] = {
        {"the first read takes the whole file", "a\rb\r", false, "a\nb\n", "", true},
        {"nothing new", "", false, "", "", false},
        {"one new line", "c\r", false, "c\n", "", false},
        {"a line being written is open", "d-start", false, "", "d-start", false},
        {"its end arrives: the whole line", "-end\re", false, "d-start-end\n", "e", false},
        {"\"\\r\\n\" split across two reads is one line end", "\r", false, "e\n", "", false},
        {"the \"\\n\" of that \"\\r\\n\"", "\nf\r\n", false, "f\n", "", false},
        {"Cyrillic split inside a letter waits for the rest", QByteArray("Запуск\r") + QByteArray("Вых").left(3), false,
         QStringLiteral("Запуск\n"), QStringLiteral("В") + QChar(0xFFFD), false},
        {"the rest of it", QByteArray("Вых").mid(3) + "од\r", false, QStringLiteral("Выход\n"), "", false},
        {"a shorter file (a new day under the name) is read anew", "x\r", true, "x\n", "", true},
        {"a file put in its place, as long as before, is read anew", "y\r", true, "y\n", "", true},
    };
    TJournalTail tail;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.note);
        if (s.replace) {
            QFile::remove(path("new.jrn"));
            append(s.append, "new.jrn");
            ASSERT_TRUE(QFile::remove(path()));
            ASSERT_TRUE(QFile::rename(path("new.jrn"), path()));
        } else {
            append(s.append);
        }
        const TJournalTail::TPiece piece = tail.Read(path());
        EXPECT_EQ(piece.lines, s.lines);
        EXPECT_EQ(piece.open, s.open);
        EXPECT_EQ(piece.anew, s.anew);
    }
    EXPECT_EQ(tail.Offset(), QFile(path()).size());
}

TEST_F(JournalTailTest, MissingFileOtherFileAndCut)
{
    TJournalTail tail(8);
    TJournalTail::TPiece piece = tail.Read(path());
    EXPECT_TRUE(piece.anew);
    EXPECT_TRUE(piece.lines.isEmpty());
    append("one\rtwo\rthree\r"); // 14 bytes, 8 read at most
    piece = tail.Read(path());
    EXPECT_TRUE(piece.anew) << "the file appeared";
    EXPECT_EQ(piece.lines, "one\ntwo\n");
    EXPECT_TRUE(tail.Read(path()).lines.isEmpty()) << "nothing beyond the cut";
    append("other\r", "other.jrn");
    piece = tail.Read(path("other.jrn"));
    EXPECT_TRUE(piece.anew);
    EXPECT_EQ(piece.lines, "other\n");
    tail.Reset();
    EXPECT_TRUE(tail.Read(path("other.jrn")).anew);
}

// The shown lines follow the pieces: the open end is replaced when its line is complete.
TEST(JournalLinesAppend, OpenEndIsReplaced)
{
    TJournalLines lines;
    lines.SetText(QString());
    EXPECT_TRUE(lines.Append(QStringLiteral("a\nb\n"), QStringLiteral("c-")));
    EXPECT_EQ(lines.Shown(), QStringList({"a", "b", "c-"}));
    EXPECT_FALSE(lines.Append(QString(), QStringLiteral("c-"))) << "nothing changed";
    EXPECT_TRUE(lines.Append(QStringLiteral("c-d\n"), QString()));
    EXPECT_EQ(lines.Shown(), QStringList({"a", "b", "c-d"}));
    EXPECT_EQ(lines.LineCount(), 3);
}

} // namespace
