#pragma once
// The noise test of a channel ("Tune" in the sound card settings): warns when the channel records, runs the
// test for ten seconds in a small modal window ("Test is on! Keep silence!", progress, "Cancel") and shows the
// noise level found. The test itself is Tfrm_SvVX's; this window only times and shows it.

#include <QDialog>

class QTimer;
class TPercentBar;
class Tfrm_SvVX;

class TNoiseTestWindow : public QDialog {
    Q_OBJECT
public:
    TNoiseTestWindow(Tfrm_SvVX& vx, int ch, QWidget* parent = nullptr);
    // Starts the test and waits for its end; true when it ran to the end (not cancelled).
    bool Run();
    TPercentBar* Bar() const { return bar_; }

private:
    Tfrm_SvVX& vx_;
    int ch_;
    TPercentBar* bar_ = nullptr;
    QTimer* tick_ = nullptr;
    qint64 elapsed_ = 0;
};

// The whole test as the settings run it: the warning for a recording channel, the test, the result box.
// Returns the level text shown, empty when the test did not run to the end.
QString RunNoiseTest(Tfrm_SvVX& vx, int ch, QWidget* parent = nullptr);
