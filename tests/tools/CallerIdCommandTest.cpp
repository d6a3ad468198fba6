// sorvactl callerid on generated signalling: the number on the first line, the details as JSON, and the exit
// codes of a file without signalling and of one that is no sound.

#include "SorvactlProcess.h"
#include "signal/CallerIdSignal.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Follows one message from generator to printed result, once as text and once as JSON, so both
// outputs are held to the same input.
TEST(CallerIdCommandTest, PrintsTheNumberAndItsDetails)
{
    QTemporaryDir dir;
    const QString fsk = dir.filePath(QStringLiteral("fsk.wav"));
    // The multiple format is used because it alone carries a name. The level is lowered by 6 dB,
    // about half the amplitude, with noise at -50 dBm0 on top.
    std::vector<int16_t> s = CallerIdSignal::FskMessage(
        CallerIdSignal::Fsk::V23, CallerIdSignal::Format::Mdmf,
        {QStringLiteral("4957771234"), QStringLiteral("03081745"), QStringLiteral("OOO ROMASHKA")}, -6, -50);
    // Speech follows the message, so the command has to find it at the start of a longer
    // recording.
    CallerIdSignal::AppendSpeech(s, 2);
    ASSERT_TRUE(CallerIdSignal::WriteWav(fsk, s, true));

    const SorvactlResult text = RunSorvactl({QStringLiteral("callerid"), fsk});
    ASSERT_EQ(text.code, 0) << text.err.toStdString();
    // Just the first line is compared, since the details follow it; a script can rely on the
    // number standing there alone.
    EXPECT_EQ(text.out.section(u'\n', 0, 0), QStringLiteral("4957771234"));
    EXPECT_TRUE(text.out.contains(QStringLiteral("kind: FSK (V.23)"))) << text.out.toStdString();

    const SorvactlResult json =
        RunSorvactl({QStringLiteral("callerid"), fsk, QStringLiteral("--format"), QStringLiteral("json")});
    ASSERT_EQ(json.code, 0);
    const QJsonObject o = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_EQ(o.value(QStringLiteral("number")).toString(), QStringLiteral("4957771234"));
    EXPECT_EQ(o.value(QStringLiteral("kind")).toString(), QStringLiteral("FSK"));
    EXPECT_EQ(o.value(QStringLiteral("standard")).toString(), QStringLiteral("V.23"));
    // The digits 03081745 are split as month 03, day 08, hour 17 and minute 45.
    EXPECT_EQ(o.value(QStringLiteral("date")).toString(), QStringLiteral("03-08"));
    EXPECT_EQ(o.value(QStringLiteral("time")).toString(), QStringLiteral("17:45"));
    EXPECT_EQ(o.value(QStringLiteral("name")).toString(), QStringLiteral("OOO ROMASHKA"));
}

TEST(CallerIdCommandTest, NothingFoundAndUnreadableFiles)
{
    QTemporaryDir dir;
    const QString quiet = dir.filePath(QStringLiteral("quiet.wav"));
    std::vector<int16_t> s;
    // Speech alone is a valid sound without a number. That is no error: the exit code is 0 and the
    // first line is empty, so a script must look at the line, not at the code.
    CallerIdSignal::AppendSpeech(s, 5);
    ASSERT_TRUE(CallerIdSignal::WriteWav(quiet, s, true));
    const SorvactlResult none = RunSorvactl({QStringLiteral("callerid"), quiet});
    EXPECT_EQ(none.code, 0);
    EXPECT_EQ(none.out, QStringLiteral("\n"));

    const QString text = dir.filePath(QStringLiteral("text.wav"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no sound here");
    f.close();
    const SorvactlResult bad = RunSorvactl({QStringLiteral("callerid"), text});
    // The name ends in .wav but the content is plain text, so this failure comes from reading the
    // file.
    EXPECT_EQ(bad.code, 1);
    EXPECT_FALSE(bad.err.isEmpty());
    // The file is readable here, which leaves the unknown format as the one cause of code 2.
    EXPECT_EQ(RunSorvactl({QStringLiteral("callerid"), quiet, QStringLiteral("--format"), QStringLiteral("xml")}).code,
              2);
}
