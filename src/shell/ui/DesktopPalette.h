#pragma once
// The program's palette follows the desktop's light or dark scheme (ColorScheme.h decides from the hints):
// while the desktop is dark every window gets a dark palette, when it turns light the platform's own palette
// comes back. The desktop's setting is read from the freedesktop settings portal without waiting for it (a
// desktop without a portal, or a bus without one, leaves the other hints), and a change there is followed at
// once. The channel bar keeps its own dark colours in both.

#include "shell/ColorScheme.h"

#include <QDBusConnection>
#include <QObject>
#include <QPalette>

class QDBusVariant;

class TDesktopPalette : public QObject {
    Q_OBJECT
public:
    // Reads the hints of the environment and the platform palette, applies the scheme, and asks the portal on
    // `bus` (the session bus unless a test gives its own).
    explicit TDesktopPalette(QObject* parent = nullptr, const QDBusConnection& bus = QDBusConnection::sessionBus());

    TColorScheme Scheme() const { return applied_; }
    // The dark palette the windows get.
    static QPalette DarkPalette();

Q_SIGNALS:
    void SchemeChanged(TColorScheme scheme);

private Q_SLOTS:
    void portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void portalValue(const QVariant& value);
    void apply();

    QDBusConnection bus_;
    TSchemeHints hints_;
    QPalette platform_;
    TColorScheme applied_ = TColorScheme::Light;
};
