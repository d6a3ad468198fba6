#pragma once
// The pack tuning window over its core (Tfrm_SvTune): the source and result paths with their browse and play
// buttons, the quality, "Start" and the size panel, OK and Cancel. Every decision is the core's; the window shows
// its state and forwards the buttons. F1 opens the help topic of tuning.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TCheckedBox;
class TLangs;
class Tfrm_SvTune;

class TTuneDialog : public QDialog {
    Q_OBJECT
public:
    explicit TTuneDialog(Tfrm_SvTune& core, QWidget* parent = nullptr);
    ~TTuneDialog() override;

    // Shows the core's state.
    void Refresh();
    // The browse buttons' file choices (tests and pictures bypass the file dialog).
    void BrowseSource();
    void BrowseResult();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void start();
    void retranslate();

    Tfrm_SvTune& core_;
    TLangs* langs_ = nullptr;
    QLineEdit* sour_ = nullptr;
    QLineEdit* dest_ = nullptr;
    TCheckedBox* q_ = nullptr;
    TCheckedBox* x_ = nullptr;
    QToolButton* playSour_ = nullptr;
    QToolButton* playDest_ = nullptr;
    QPushButton* start_ = nullptr;
    QLabel* sourSize_ = nullptr;
    QLabel* packSize_ = nullptr;
    QLabel* compr_ = nullptr;
    QLabel* error_ = nullptr;
};

// Gives the core its modal window: each Tune shows a new TTuneDialog over the active modal window.
void AttachTuneWindow(Tfrm_SvTune& core);
