#pragma once
// TAlClock: raises OnAlarm once a day at a set time of day.
//
// A periodic timer (CheckT milliseconds, 800 by default) runs while Enabled; at every tick the time of day of the
// clock it reads is compared with AlarmTime in hours, minutes and seconds (milliseconds are not compared), and
// OnAlarm is raised when they are equal. With a check interval below one second every alarm second is hit at
// least once; two ticks can fall into the same second, so a handler must tolerate a second call within it.
//
// The time comes from a TClock's wall source, which tests replace to cross midnight without waiting; Check()
// is the tick itself.

#include <QObject>
#include <QTime>
#include <QTimer>

#include <functional>

class TClock;

class TAlClock : public QObject {
    Q_OBJECT
public:
    explicit TAlClock(QObject* parent = nullptr, TClock* clock = nullptr);

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Only the time of day counts (an OLE date with a date part alarms at its time every day).
    QTime AlarmTime() const { return alarmTime_; }
    void SetAlarmTime(const QTime& time);
    void SetAlarmTime(double oleDateTime);
    int CheckT() const { return checkT_; }
    void SetCheckT(int ms);

    std::function<void(TAlClock* sender)> OnAlarm;

    // One tick: raises OnAlarm when the clock's time of day is in the alarm second. True when it did.
    bool Check();

private:
    void update();

    TClock* clock_;
    QTimer timer_;
    bool enabled_ = false;
    QTime alarmTime_{23, 59, 59, 999};
    int checkT_ = 800;
};
