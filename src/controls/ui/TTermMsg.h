#pragma once
// TTermMsg: a message that closes itself. Show puts up the title and two lines without waiting, plays the
// information sound and closes the window after Delay ms (or at once on OK); the program goes on working.

#include <QDialog>
#include <QObject>
#include <QTimer>

#include <memory>

class QLabel;

class TTermMsgWindow : public QDialog {
    Q_OBJECT
public:
    explicit TTermMsgWindow(QWidget* parent = nullptr);
    void Present(const QString& title, const QString& line1, const QString& line2, int delayMs);
    QString Line1() const;
    QString Line2() const;

private:
    QLabel* line1_ = nullptr;
    QLabel* line2_ = nullptr;
    QTimer timer_;
};

class TTermMsg : public QObject {
    Q_OBJECT
public:
    explicit TTermMsg(QObject* parent = nullptr, bool isStatic = true);
    ~TTermMsg() override;

    int Delay = 10000;
    bool Static() const { return static_; }

    void Show(const QString& title, const QString& line1, const QString& line2);
    // The window last shown, while it is open.
    TTermMsgWindow* Window() const;

private:
    bool static_;
    std::unique_ptr<TTermMsgWindow> window_;
};
