// The palette follows the desktop's scheme as a settings portal on a private bus tells it, at the start and on
// a change; the bar keeps its own colours while its menu follows the program's palette.

#include "app/TRecorderCore.h"
#include "config/Cfg.h"
#include "shell/ui/DesktopPalette.h"
#include "shell/ui/TMainBar.h"
#include "support/DBusSession.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMenu>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString Service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString Path = QStringLiteral("/org/freedesktop/portal/desktop");
// The same name stands as a literal in the Q_CLASSINFO below, which cannot take this constant; the
// two must agree.
const QString Interface = QStringLiteral("org.freedesktop.portal.Settings");

// The settings portal as a desktop has it: Read answers the appearance's color-scheme, Set changes it and says so.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    explicit FakePortal(QDBusConnection bus)
        : bus_(std::move(bus))
    {
    }
    // Assigning this directly changes only what Read answers; Set also sends the signal. In these
    // tests 1 leads to Dark and 2 to Light.
    uint scheme = 0;
    void Set(uint value)
    {
        scheme = value;
        QDBusMessage changed = QDBusMessage::createSignal(Path, Interface, QStringLiteral("SettingChanged"));
        // The signal carries group, key and the value in a single variant, unlike the doubly
        // wrapped answer of Read.
        changed << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
                << QVariant::fromValue(QDBusVariant(QVariant::fromValue(value)));
        bus_.send(changed);
    }
public Q_SLOTS:
    // The portal wraps the value in a second variant.
    QDBusVariant Read(const QString& group, const QString& key)
    {
        // Any other setting answers 0 in the same double wrapping, so the caller can unpack every
        // reply alike.
        if (group != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(0u))));
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme))));
    }

private:
    QDBusConnection bus_;
};

bool dark(const QPalette& p)
{
    // Compares background with text instead of fixed colours, so it holds for any palette; equal
    // lightness counts as light.
    return p.color(QPalette::Window).lightness() < p.color(QPalette::WindowText).lightness();
}

class DesktopPalette : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both variables can decide the scheme, so the settings of the machine running the tests
        // are put aside first.
        for (const char* name : {"SORVA_COLOR_SCHEME", "GTK_THEME"}) {
            saved_.append({name, qgetenv(name)});
            qunsetenv(name);
        }
        // Taken before a test creates a TDesktopPalette, as the reference for "the platform's
        // palette comes back".
        platform_ = QApplication::palette();
        ASSERT_FALSE(dark(platform_)) << "the test platform's own palette is light";
    }
    void TearDown() override
    {
        // The palette belongs to the whole application and would otherwise carry over into the
        // next test.
        QApplication::setPalette(platform_);
        for (const auto& [name, value] : saved_) {
            if (!value.isEmpty())
                qputenv(name, value);
        }
    }
    QList<std::pair<const char*, QByteArray>> saved_;
    QPalette platform_;
};

} // namespace

TEST_F(DesktopPalette, FollowsThePortalAtStartAndOnAChange)
{
    DBusSession session;
    ASSERT_TRUE(session.Started()) << session.Error().toStdString();
    // Two named connections act as two programs: the portal's calls and signals really travel over
    // the bus.
    QDBusConnection portalBus = QDBusConnection::connectToBus(session.Address(), QStringLiteral("portal"));
    QDBusConnection appBus = QDBusConnection::connectToBus(session.Address(), QStringLiteral("app"));
    // Declared after the session and before the portal and the palette, so on leaving the test
    // those two go first, then the connections, then the bus.
    const auto disconnect = qScopeGuard([] {
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        QDBusConnection::disconnectFromBus(QStringLiteral("app"));
    });
    FakePortal portal(portalBus);
    // Set before the object is registered and without a signal, so Dark can only be learned by
    // asking at the start.
    portal.scheme = 1;
    ASSERT_TRUE(portalBus.registerObject(Path, &portal, QDBusConnection::ExportAllSlots));
    // The name is claimed after the object is registered, so whoever finds the service also finds
    // the object.
    ASSERT_TRUE(portalBus.registerService(Service));

    Cfg = TCfg();
    EditRunFolders([&](TRunFolders& f) { f.channels = 2; });
    auto core = std::make_unique<TRecorderCore>();
    auto* bar = new TMainBar(*core);
    core->AdoptView(bar);
    // Remembered before the palette object exists, to compare against after each change of scheme.
    const QColor barWindow = bar->palette().color(QPalette::Window);

    TDesktopPalette palette(nullptr, appBus);
    // The portal lives in this same thread, so its answer needs the event loop, which first runs
    // in the wait below.
    EXPECT_EQ(palette.Scheme(), TColorScheme::Light) << "the portal has not answered yet";
    ASSERT_TRUE(QTest::qWaitFor([&] { return palette.Scheme() == TColorScheme::Dark; }, 10000));
    EXPECT_TRUE(dark(QApplication::palette()));
    // The windows hear of the new palette through their event queue.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dark(bar->MainMenu()->palette()); }, 10000))
        << "the bar's menu follows the program";
    EXPECT_EQ(bar->palette().color(QPalette::Window), barWindow) << "the bar keeps its own colours";

    // The desktop turns light: the platform's palette comes back.
    portal.Set(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return palette.Scheme() == TColorScheme::Light; }, 10000));
    // Checks for exactly the saved palette, not just for some light one.
    EXPECT_EQ(QApplication::palette(), platform_);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dark(bar->MainMenu()->palette()); }, 10000));
    EXPECT_EQ(bar->palette().color(QPalette::Window), barWindow);
    // The core goes before the global configuration is reset, so no living core sees it change.
    core.reset();
    Cfg = TCfg();
}

TEST_F(DesktopPalette, WithoutAPortalTheEnvironmentDecides)
{
    // No bus at all: the administrator's choice, then the GTK theme.
    qputenv("SORVA_COLOR_SCHEME", "dark");
    {
        // No connection of this name was ever made, so it is a disconnected one and no portal can
        // answer. The scheme is therefore expected at once, without a wait.
        TDesktopPalette palette(nullptr, QDBusConnection(QStringLiteral("none")));
        EXPECT_EQ(palette.Scheme(), TColorScheme::Dark);
        EXPECT_TRUE(dark(QApplication::palette()));
    }
    // The first palette object is already gone with its scope; its dark colours are removed here
    // so that the second case starts from the platform's palette.
    QApplication::setPalette(platform_);
    qunsetenv("SORVA_COLOR_SCHEME");
    qputenv("GTK_THEME", "Adwaita");
    TDesktopPalette palette(nullptr, QDBusConnection(QStringLiteral("none")));
    EXPECT_EQ(palette.Scheme(), TColorScheme::Light);
    // With a light scheme the application keeps the platform's palette unchanged.
    EXPECT_EQ(QApplication::palette(), platform_);
}

#include "DesktopPaletteTest.moc"
