#pragma once
// The buffer initialisation's window: "Created:" with a percentage bar and "Cancel", under the caption the core
// gives. A view over Tfrm_SvBuf: it shows itself when the core starts a reservation, moves the bar as the space
// is claimed and hides at the end; a failure the core reports is shown in an error box. "Cancel" only closes the
// window: the reservation runs to its end, so no half-made cache is ever left.

#include <QDialog>

class QLabel;
class QPushButton;
class TPercentBar;
class Tfrm_SvBuf;

class TBufWindow : public QDialog {
    Q_OBJECT
public:
    explicit TBufWindow(Tfrm_SvBuf& core, QWidget* parent = nullptr);

    TPercentBar* Bar() const { return bar_; }
    QLabel* CreatedLabel() const { return created_; }
    QPushButton* CancelButton() const { return cancel_; }
    // Captions in the current language.
    void Retranslate(const QString& caption);
    // The help topic of the window.
    static QString HelpTopic() { return QStringLiteral("7_3_2.htm"); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* created_ = nullptr;
    TPercentBar* bar_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// The error box of a failed reservation or deletion (one OK button, the application title as caption).
void ShowCacheFailure(const QString& message, QWidget* parent = nullptr);
