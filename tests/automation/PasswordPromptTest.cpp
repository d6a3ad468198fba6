// The password check end to end: the recorder's link asks the real server, whose prompt appears on a private
// X server, and a person's typing is played with xdotool.

#include "BusProbe.h"
#include "XvfbDisplay.h"
#include "automation/PasswordServerCheck.h"
#include "automation/TServer.h"
#include "support/DBusSession.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Far longer than typing takes; only stops a broken run from waiting the full prompt time.
constexpr int kTypingLimitMs = 60000;

const QString kTitle = QStringLiteral("Sorvane-VX");

class PasswordPromptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!XvfbDisplay::Installed())
            GTEST_SKIP() << "Xvfb is not installed";
        x = std::make_unique<XvfbDisplay>();
        ASSERT_TRUE(x->Started()) << x->Error().toStdString();
        bus = std::make_unique<DBusSession>(QMap<QString, QString>{
            {QStringLiteral("DISPLAY"), x->Display()},
            {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")},
            {QStringLiteral("WAYLAND_DISPLAY"), QString()},
        });
        ASSERT_TRUE(bus->Started()) << bus->Error().toStdString();
        ASSERT_EQ(bus->Run(BinPath(QStringLiteral("zn_o")), {QStringLiteral("/REGSERVER")}), 0);
    }
    void TearDown() override
    {
        bus.reset();
        x.reset();
    }

    // Starts a typist: wait for the prompt, focus it, type each answer (if any) with real key events and press
    // Return after each, then Escape when cancel is set. The texts travel as arguments, never as part of the
    // script.
    std::unique_ptr<QProcess> StartTyping(const QStringList& answers, bool cancel = false)
    {
        auto typist = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), x->Display());
        typist->setProcessEnvironment(env);
        static const QString script =
            QStringLiteral("id=$(xdotool search --sync --onlyvisible --name \"$1\" | head -n 1) && [ -n \"$id\" ] &&"
                           " xdotool windowfocus --sync \"$id\" && cancel=$2 && shift 2 &&"
                           " for t in \"$@\"; do { [ -z \"$t\" ] || xdotool type --delay 20 -- \"$t\"; } &&"
                           " xdotool key Return || exit 1; done &&"
                           " { [ \"$cancel\" != 1 ] || xdotool key Escape; }");
        QStringList args{QStringLiteral("-c"), script, QStringLiteral("typist"), kTitle + QStringLiteral(" - Password"),
                         cancel ? QStringLiteral("1") : QStringLiteral("0")};
        typist->start(QStringLiteral("/bin/sh"), args + answers);
        return typist;
    }

    std::unique_ptr<XvfbDisplay> x;
    std::unique_ptr<DBusSession> bus;
};

TEST_F(PasswordPromptTest, TheTypedTextDecidesExactly)
{
    const QString password = QStringLiteral("Opal-Kettle7");
    const struct {
        QStringList answers;
        bool cancel;
        bool passes;
        const char* what;
    } cases[] = {
        {{password}, false, true, "the same text"},
        {{QStringLiteral("opal-kettle7")}, true, false, "other letter case, then Cancel"},
        {{QString()}, true, false, "nothing typed, then Cancel"},
        {{password + QStringLiteral("x"), password}, false, true, "a longer text, then the right one"},
        {{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, false, false, "three wrong tries"},
    };
    TServer link(QStringLiteral("zn_o.Main"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto typist = StartTyping(c.answers, c.cancel);
        EXPECT_EQ(CheckPasswordByServer(link, kTitle, QStringLiteral("Exit"), password, kTypingLimitMs), c.passes);
        typist->waitForFinished(kTypingLimitMs);
        EXPECT_EQ(typist->exitCode(), 0) << typist->readAllStandardError().toStdString();
    }
    // An empty expected password passes at once: no prompt appears, nobody types.
    EXPECT_TRUE(CheckPasswordByServer(link, kTitle, QStringLiteral("Exit"), QString(), kTypingLimitMs));

    // Neither side writes the password anywhere: the bus log holds every line the server printed.
    EXPECT_FALSE(bus->LogText().contains(password));
}

} // namespace
