// sorvactl tune run as a process: the sizes and the ratio of each pack method, JSON, and the refusals.

#include "signal/SyntheticSpeech.h"
#include "SorvactlProcess.h"
#include "support/TestSound.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs sorvactl tune as a child process on a generated WAV file and checks the sizes, the ratio,
// the text layout and the refusals. The constructor writes the sound before each test into a
// temporary folder, and the tests pass its path to RunSorvactl with different options. The
// expected sizes all come from that one sound: 100000 samples of one byte after a 44-byte header,
// 100044 bytes in the file.
class TuneCommand : public ::testing::Test {
protected:
    // The body runs after the member initialisers, so source already holds its path. ASSERT cannot
    // be used in a constructor, hence EXPECT.
    TuneCommand() { EXPECT_TRUE(WriteSoundBytes(source, SyntheticSpeech::Make(100000, 11))); }
    // Has to stay above source, whose initialiser calls it: members are initialised in the order
    // of their declaration.
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("call.wav"));
};

} // namespace

TEST_F(TuneCommand, PrintsSizesAndRatioForEveryMethod)
{
    for (int method = 0; method <= 5; ++method) {
        SCOPED_TRACE(method);
        const SorvactlResult r =
            RunSorvactl({QStringLiteral("tune"), source, QStringLiteral("--method"), QString::number(method),
                         QStringLiteral("--format"), QStringLiteral("json")});
        // Ends the test at the first method that fails; the trace set above adds the method's
        // number to the message.
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
        EXPECT_EQ(o.value(QStringLiteral("method")).toInt(), method);
        EXPECT_EQ(o.value(QStringLiteral("source_bytes")).toInteger(), 100044);
        EXPECT_EQ(o.value(QStringLiteral("unpacked_bytes")).toInteger(), 100044);
        EXPECT_EQ(o.value(QStringLiteral("samples")).toInteger(), 100000);
        const qint64 packed = o.value(QStringLiteral("packed_bytes")).toInteger();
        // Fatal, because the ratio below divides by this value.
        ASSERT_GT(packed, 0);
        // The ratio is source size over packed size, so larger means better packing: 50022 packed
        // bytes would give 2.0.
        EXPECT_DOUBLE_EQ(o.value(QStringLiteral("ratio")).toDouble(), 100044.0 / double(packed));
    }
    // Nothing is left beside the source.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("call.wav")});
}

TEST_F(TuneCommand, TextShowsThePanelFigures)
{
    const SorvactlResult r = RunSorvactl({QStringLiteral("tune"), source, QStringLiteral("--method"),
                                          QStringLiteral("1"), QStringLiteral("--quality"), QStringLiteral("40")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Skipping empty parts drops the one after the last line break, which would otherwise count as
    // a fifth line.
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << r.out.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("source:   100044 bytes"));
    // The packed size depends on the method and the quality, so the label is checked and the
    // number is not.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("packed:   "))) << lines[1].toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("unpacked: 100044 bytes"));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("ratio:    "))) << lines[3].toStdString();
}

TEST_F(TuneCommand, RefusesBadInput)
{
    // Named like a sound file but filled with text, so the refusal has to come from the content.
    const QString text = dir.filePath(QStringLiteral("notes.wav"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no sound in here\n");
    f.close();
    // Code 1 stands for an input file that cannot be used, code 2 for wrong options. Method 6 is
    // one past the last method that the first test runs.
    const struct {
        const char* name;
        QStringList args;
        int code;
        const char* says;
    } cases[] = {
        {"not a WAV file", {text, QStringLiteral("--method"), QStringLiteral("1")}, 1, "not a WAV file"},
        {"missing file",
         {dir.filePath(QStringLiteral("none.wav")), QStringLiteral("--method"), QStringLiteral("1")},
         1,
         "does not exist"},
        {"unknown method", {source, QStringLiteral("--method"), QStringLiteral("6")}, 2, "--method"},
        {"no method", {source}, 2, "--method"},
        {"quality too low",
         {source, QStringLiteral("--method"), QStringLiteral("1"), QStringLiteral("--quality"), QStringLiteral("0")},
         2,
         "--quality"},
        {"quality too high",
         {source, QStringLiteral("--method"), QStringLiteral("1"), QStringLiteral("--quality"), QStringLiteral("101")},
         2,
         "--quality"},
        {"unknown format",
         {source, QStringLiteral("--method"), QStringLiteral("1"), QStringLiteral("--format"), QStringLiteral("xml")},
         2,
         "usage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SorvactlResult r = RunSorvactl(QStringList{QStringLiteral("tune")} + c.args);
        EXPECT_EQ(r.code, c.code);
        // Standard output stays empty on a refusal, so a script that reads it never takes an error
        // for figures.
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
    }
}
