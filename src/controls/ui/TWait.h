#pragma once
// TWait: the window shown while a long piece of work runs: a status line, a percentage bar and "Stop". The
// window never stops the work itself: "Stop" (or closing the window) only sets the caller's stop flag, which
// the caller polls.

#include "controls/DialogRules.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QObject>

#include <memory>

class QLabel;
class QPushButton;
class TPercentBar;

class TWaitWindow : public QDialog {
    Q_OBJECT
public:
    explicit TWaitWindow(QWidget* parent = nullptr);
    QLabel* StatusPanel() const { return status_; }
    TPercentBar* Bar() const { return bar_; }
    QPushButton* StopButton() const { return stop_; }

Q_SIGNALS:
    void StopAsked();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QLabel* status_ = nullptr;
    TPercentBar* bar_ = nullptr;
    QPushButton* stop_ = nullptr;
};

class TWait : public QObject {
    Q_OBJECT
public:
    explicit TWait(QObject* parent = nullptr, bool isStatic = true);
    ~TWait() override;

    int CheckT = 100; // least time between two moves of the bar, ms
    bool Static() const { return static_; }

    // Empties the status, sets the bar to 0, clears the flag and shows the window (unless the program is hidden).
    void Start(const QString& title, TStopFlag* stopFlag);
    void Status(const QString& text);
    // part of whole; the bar moves at most once per CheckT ms.
    void Progress(qint64 part, qint64 whole);
    void Finish();
    void Close();

    TWaitWindow* Window() const { return window_.get(); }

private:
    bool static_;
    std::unique_ptr<TWaitWindow> window_;
    TStopFlag* flag_ = nullptr;
    QElapsedTimer lastMove_;
};
