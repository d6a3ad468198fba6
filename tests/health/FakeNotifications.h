#pragma once
// A stand-in for the desktop notification service on a test's private bus.

#include <QObject>
#include <QStringList>
#include <QVariantMap>

// The notification service of a desktop, as far as the recorder uses it.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList Summaries;
    QList<uchar> Urgencies;
public Q_SLOTS:
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString&, const QStringList&,
                const QVariantMap& hints, int)
    {
        Summaries << summary;
        Urgencies << hints.value(QStringLiteral("urgency")).value<uchar>();
        return uint(Summaries.size());
    }
};
