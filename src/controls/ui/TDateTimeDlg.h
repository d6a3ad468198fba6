#pragma once
// TDateDlg and TTimeDlg: pick a date (month list, year box, calendar, "Today") or a time (hour and minute
// lists, "Now"). Execute shows the value modally; OK writes the edited value back and answers true, anything
// else leaves the value as it was.

#include <QDate>
#include <QDialog>
#include <QObject>
#include <QTime>

#include <memory>

class QCalendarWidget;
class QComboBox;
class QPushButton;
class QSpinBox;

class TDateWindow : public QDialog {
    Q_OBJECT
public:
    explicit TDateWindow(QWidget* parent = nullptr);
    void SetDate(const QDate& date);
    QDate Date() const;
    QCalendarWidget* Calendar() const { return calendar_; }
    QPushButton* OkButton() const { return ok_; }

private:
    void fromLists();
    QComboBox* month_ = nullptr;
    QSpinBox* year_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
    QPushButton* today_ = nullptr;
    QPushButton* ok_ = nullptr;
};

class TTimeWindow : public QDialog {
    Q_OBJECT
public:
    explicit TTimeWindow(QWidget* parent = nullptr);
    void SetTime(const QTime& time);
    QTime Time() const;

private:
    QComboBox* hour_ = nullptr;
    QComboBox* minute_ = nullptr;
};

class TDateDlg : public QObject {
    Q_OBJECT
public:
    explicit TDateDlg(QObject* parent = nullptr, bool isStatic = true);
    ~TDateDlg() override;
    int Lang = 0;
    bool Execute(const QString& title, QDate& date);
    TDateWindow* OpenWindow() const { return open_; }

private:
    std::unique_ptr<TDateWindow> window_;
    TDateWindow* open_ = nullptr;
};

class TTimeDlg : public QObject {
    Q_OBJECT
public:
    explicit TTimeDlg(QObject* parent = nullptr, bool isStatic = true);
    ~TTimeDlg() override;
    int Lang = 0;
    bool Execute(const QString& title, QTime& time);
    TTimeWindow* OpenWindow() const { return open_; }

private:
    std::unique_ptr<TTimeWindow> window_;
    TTimeWindow* open_ = nullptr;
};
