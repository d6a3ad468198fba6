// The caller-ID server on a private bus, reached as the recorder reaches it: by program identifier through
// the automation link, its members called by name.

#include "BusProbe.h"
#include "automation/TServer.h"
#include "signal/CallerIdSignal.h"
#include "support/DBusSession.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The identifier is also the server's name on the bus and the base name of its .service file, so
// the tests below use it for all three.
const QString kNuv = QStringLiteral("NUV.NuvOLE");

// Gives each test its own bus with the server registered on it, so no state of one lookup reaches
// the next test.
class CallerIdServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bus = std::make_unique<DBusSession>();
        ASSERT_TRUE(bus->Started()) << bus->Error().toStdString();
        // The bus has to run first: registration puts the service file into that bus's own folder,
        // from which the server is started on demand.
        ASSERT_EQ(bus->Run(BinPath(QStringLiteral("nuv_o")), {QStringLiteral("/REGSERVER")}), 0);
        probe = std::make_unique<BusProbe>(bus->Address());
        ASSERT_TRUE(probe->Connected());
    }
    void TearDown() override
    {
        // The probe is a connection to this bus and goes before it.
        probe.reset();
        bus.reset();
    }

    // Takes the samples by value because the speech is appended to them. An empty vector therefore
    // gives a file of speech alone, which carries no number.
    QString Write(const QString& name, std::vector<int16_t> samples)
    {
        CallerIdSignal::AppendSpeech(samples, 3);
        const QString file = dir.filePath(name);
        EXPECT_TRUE(CallerIdSignal::WriteWav(file, samples, true));
        return file;
    }

    // Start, then Busy until it answers false (the analysis of a few seconds takes a fraction of one; the
    // bound only keeps a broken server from hanging the test), then Number_Get.
    static QString Lookup(const TAutoObject& server, const QString& file)
    {
        // The checks in this helper are EXPECT, not ASSERT: an ASSERT returns without a value and
        // cannot be used in a function that returns a string.
        EXPECT_TRUE(server.Call(QStringLiteral("Start"), {file}).Ok());
        // 3000 rounds of 10 ms bound the wait at about 30 seconds.
        for (int i = 0; i < 3000; ++i) {
            const TAutoResult busy = server.Call(QStringLiteral("Busy"));
            EXPECT_TRUE(busy.Ok()) << busy.errorText.toStdString();
            // A failed call ends the loop too, as its value says nothing about the analysis.
            if (!busy.Ok() || !busy.Value().toBool())
                break;
            QThread::msleep(10);
        }
        const TAutoResult number = server.Call(QStringLiteral("Number_Get"));
        EXPECT_TRUE(number.Ok());
        return number.Value().toString();
    }

    std::unique_ptr<DBusSession> bus;
    std::unique_ptr<BusProbe> probe;
    QTemporaryDir dir;
};

TEST_F(CallerIdServerTest, AnswersTheNumberOfEachFileInTurn)
{
    using CallerIdSignal::Format;
    using CallerIdSignal::Fsk;
    const struct {
        const char* file;
        std::vector<int16_t> samples;
        const char* number;
    } cases[] = {
        {"bell202.wav",
         CallerIdSignal::FskMessage(
             Fsk::Bell202, Format::Mdmf,
             {QStringLiteral("4957771234"), QStringLiteral("12150930"), QStringLiteral("PETROV")}, -6, -50),
         "4957771234"},
        {"v23.wav",
         CallerIdSignal::FskMessage(Fsk::V23, Format::Sdmf,
                                    {QStringLiteral("3432123456"), QStringLiteral("01020304"), {}}, -6, -50),
         "3432123456"},
        {"dtmf.wav", CallerIdSignal::Dtmf(QStringLiteral("89031234567"), -6, -50), "89031234567"},
        {"speech.wav", {}, ""},
        {"missing.wav", {}, ""},
    };
    TServer link(kNuv);
    const TAutoObject server = link.GetObject();
    ASSERT_FALSE(server.IsNull());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString name = QString::fromLatin1(c.file);
        const QString file = name == QLatin1String("missing.wav") ? dir.filePath(name) : Write(name, c.samples);
        EXPECT_EQ(Lookup(server, file).toStdString(), c.number);
    }
    EXPECT_TRUE(server.Call(QStringLiteral("CheckLink")).Ok());
}

TEST_F(CallerIdServerTest, StopEndsTheAnalysisAndTheServerLeavesWithItsLastClient)
{
    {
        // The inner scope ends both the object and the link, so that the wait for the name below
        // starts with no client left.
        TServer link(kNuv);
        const TAutoObject server = link.GetObject();
        ASSERT_FALSE(server.IsNull());
        // Stop follows at once, without polling Busy, so that it normally meets an analysis still
        // under way. One Busy call afterwards is enough, since Stop itself waits.
        ASSERT_TRUE(server.Call(QStringLiteral("Start"), {Write(QStringLiteral("long.wav"), {})}).Ok());
        EXPECT_TRUE(server.Call(QStringLiteral("Stop")).Ok());
        const TAutoResult busy = server.Call(QStringLiteral("Busy"));
        ASSERT_TRUE(busy.Ok());
        EXPECT_FALSE(busy.Value().toBool()) << "Stop returns once the analysis has ended";
        EXPECT_TRUE(server.Call(QStringLiteral("Number_Get")).Value().toString().isEmpty());
    }
    EXPECT_TRUE(probe->WaitForNameGone(kNuv)) << "the server stays after its last client left";
}

TEST_F(CallerIdServerTest, UnregisteredServerCannotBeReached)
{
    ASSERT_EQ(bus->Run(BinPath(QStringLiteral("nuv_o")), {QStringLiteral("/UNREGSERVER")}), 0);
    EXPECT_FALSE(QFile::exists(bus->ServiceDir() + kNuv + QStringLiteral(".service")));
    TServer link(kNuv);
    const TAutoObject server = link.GetObject();
    EXPECT_TRUE(server.IsNull());
    // A call on a null object gives a failed result, so callers need not test for null first.
    EXPECT_FALSE(server.Call(QStringLiteral("Start"), {QStringLiteral("x.wav")}).Ok());
}

} // namespace
