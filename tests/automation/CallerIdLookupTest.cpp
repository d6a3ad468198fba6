// The recorder's caller-ID lookup against the real caller-ID server on a private bus: each record's sound is
// "unpacked" by writing generated signalling into the scratch file, and the numbers written are collected.

#include "BusProbe.h"
#include "browser/Tfrm_SvNuv.h"
#include "config/Cfg.h"
#include "signal/CallerIdSignal.h"
#include "support/DBusSession.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

using CallerIdSignal::Format;
using CallerIdSignal::Fsk;

class CallerIdLookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bus = std::make_unique<DBusSession>();
        ASSERT_TRUE(bus->Started()) << bus->Error().toStdString();
        ASSERT_EQ(bus->Run(BinPath(QStringLiteral("nuv_o")), {QStringLiteral("/REGSERVER")}), 0);
        Cfg.Tmp_Dir = dir.path() + QStringLiteral("/Tmp/");
        ASSERT_TRUE(QDir().mkpath(Cfg.Tmp_Dir));
        sounds[1] =
            CallerIdSignal::FskMessage(Fsk::Bell202, Format::Mdmf, {QStringLiteral("4957771234"), {}, {}}, -6, -50);
        sounds[2] = CallerIdSignal::Dtmf(QStringLiteral("89031234567"), -6, -50);
        sounds[3] = CallerIdSignal::FskMessage(Fsk::V23, Format::Sdmf,
                                               {QStringLiteral("3432123456"), QStringLiteral("01020304"), {}}, -6, -50);
        sounds[4] = {}; // speech only
        sounds[5] = CallerIdSignal::Dtmf(QStringLiteral("12345678901234567890"), -6, -50);
        for (auto& [recNo, s] : sounds)
            CallerIdSignal::AppendSpeech(s, 2);
    }

    TNuvLookupIo Io()
    {
        TNuvLookupIo io;
        io.Unpack = [this](uint32_t recNo, const QString& wav) {
            unpacked.push_back(recNo);
            EXPECT_EQ(wav, Tfrm_SvNuv::ScratchFile());
            if (!sounds.count(recNo))
                return false; // no sound: skipped
            return CallerIdSignal::WriteWav(wav, sounds[recNo], true);
        };
        io.WriteTelNo = [this](uint32_t recNo, const QString& telNo) { written[recNo] = telNo; };
        io.Pause = [] { QThread::msleep(10); };
        return io;
    }

    QTemporaryDir dir;
    std::unique_ptr<DBusSession> bus;
    std::map<uint32_t, std::vector<int16_t>> sounds;
    std::vector<uint32_t> unpacked;
    std::map<uint32_t, QString> written;
    Tfrm_SvNuv nuv;
};

TEST_F(CallerIdLookupTest, EachAnswerLandsInItsRecordAndEmptyAnswersChangeNothing)
{
    EXPECT_EQ(nuv.LookupRecords({1, 2, 3, 4, 9, 5}, Io()), TNuvLookupEnd::Done);
    EXPECT_EQ(unpacked, (std::vector<uint32_t>{1, 2, 3, 4, 9, 5}));
    const std::map<uint32_t, QString> expected{
        {1, QStringLiteral("4957771234")},
        {2, QStringLiteral("89031234567")},
        {3, QStringLiteral("3432123456")},
        {5, QStringLiteral("1234567890123456")}, // 20 digits: the field's 16
    };
    EXPECT_EQ(written, expected);
    EXPECT_FALSE(QFile::exists(Tfrm_SvNuv::ScratchFile()));
    EXPECT_FALSE(nuv.Running());
}

TEST_F(CallerIdLookupTest, CancelEndsAfterTheCurrentRecord)
{
    // "Cancel" pressed while the second record is being unpacked (the server's analysis of these short files
    // ends before a pause would come, so that is where a test can press it at a known point).
    TNuvLookupIo io = Io();
    const auto unpack = io.Unpack;
    io.Unpack = [&](uint32_t recNo, const QString& wav) {
        const bool ok = unpack(recNo, wav);
        if (recNo == 2)
            nuv.CancelLookup();
        return ok;
    };
    EXPECT_EQ(nuv.LookupRecords({1, 2, 3}, io), TNuvLookupEnd::Cancelled);
    EXPECT_EQ(unpacked, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(written, (std::map<uint32_t, QString>{{1, QStringLiteral("4957771234")}}));
    EXPECT_FALSE(QFile::exists(Tfrm_SvNuv::ScratchFile()));
    // The next lookup starts afresh.
    written.clear();
    EXPECT_EQ(nuv.LookupRecords({3}, Io()), TNuvLookupEnd::Done);
    EXPECT_EQ(written, (std::map<uint32_t, QString>{{3, QStringLiteral("3432123456")}}));
}

TEST_F(CallerIdLookupTest, UnregisteredServerIsNotInstalled)
{
    ASSERT_EQ(bus->Run(BinPath(QStringLiteral("nuv_o")), {QStringLiteral("/UNREGSERVER")}), 0);
    EXPECT_EQ(nuv.LookupRecords({1, 2}, Io()), TNuvLookupEnd::NotInstalled);
    EXPECT_TRUE(written.empty());
    EXPECT_EQ(unpacked, (std::vector<uint32_t>{1}));
    EXPECT_FALSE(Tfrm_SvNuv::NotInstalledText().isEmpty());
}

} // namespace
