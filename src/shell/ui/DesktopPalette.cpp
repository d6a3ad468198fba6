#include "shell/ui/DesktopPalette.h"

#include <QApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {

const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString PortalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString AppearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString SchemeKey = QStringLiteral("color-scheme");
// The portal is started by the bus on first use; an answer later than this is not waited for.
constexpr int PortalTimeoutMs = 3000;

} // namespace

TDesktopPalette::TDesktopPalette(QObject* parent, const QDBusConnection& bus)
    : QObject(parent)
    , bus_(bus)
{
    platform_ = QApplication::palette();
    hints_.forced = qEnvironmentVariable("SORVA_COLOR_SCHEME");
    hints_.gtkTheme = qEnvironmentVariable("GTK_THEME");
    hints_.windowLightness = platform_.color(QPalette::Window).lightness();
    hints_.textLightness = platform_.color(QPalette::WindowText).lightness();
    apply();
    if (!bus_.isConnected())
        return;
    QDBusMessage read =
        QDBusMessage::createMethodCall(PortalService, PortalPath, PortalSettings, QStringLiteral("Read"));
    read << AppearanceGroup << SchemeKey;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(read, PortalTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<QDBusVariant> reply = *w;
        if (!reply.isError()) {
            // A portal is there: follow its changes from now on.
            bus_.connect(PortalService, PortalPath, PortalSettings, QStringLiteral("SettingChanged"), this,
                         SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
            portalValue(reply.argumentAt<0>().variant());
        }
        w->deleteLater();
    });
}

QPalette TDesktopPalette::DarkPalette()
{
    const QColor window(45, 48, 52), base(30, 32, 35), text(232, 234, 237), disabled(128, 132, 138);
    const QColor highlight(53, 132, 228);
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(40, 43, 47));
    p.setColor(QPalette::ToolTipBase, QColor(60, 63, 68));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabled);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(55, 58, 63));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(255, 90, 90));
    p.setColor(QPalette::Light, QColor(75, 78, 84));
    p.setColor(QPalette::Midlight, QColor(62, 65, 70));
    p.setColor(QPalette::Mid, QColor(38, 40, 44));
    p.setColor(QPalette::Dark, QColor(24, 25, 28));
    p.setColor(QPalette::Shadow, QColor(0, 0, 0));
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(110, 170, 255));
    p.setColor(QPalette::LinkVisited, QColor(170, 140, 255));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(70, 74, 80));
    return p;
}

void TDesktopPalette::portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    if (group == AppearanceGroup && key == SchemeKey)
        portalValue(value.variant());
}

void TDesktopPalette::portalValue(const QVariant& value)
{
    // The portal's value comes as a variant, sometimes wrapped once more.
    QVariant v = value;
    while (v.metaType() == QMetaType::fromType<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = v.toUInt(&ok);
    hints_.portal = ok ? int(scheme) : -1;
    apply();
}

void TDesktopPalette::apply()
{
    const TColorScheme scheme = SchemeOf(hints_);
    if (scheme == applied_)
        return;
    applied_ = scheme;
    // A dark platform palette is the desktop's own and stays; otherwise ours while dark, the platform's while light.
    const bool platformDark = hints_.windowLightness >= 0 && hints_.windowLightness < hints_.textLightness;
    QApplication::setPalette(scheme == TColorScheme::Dark && !platformDark ? DarkPalette() : platform_);
    Q_EMIT SchemeChanged(scheme);
}
