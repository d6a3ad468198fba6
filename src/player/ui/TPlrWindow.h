#pragma once
// The player's window: a view over Tfrm_SvPlr. From the top: the oscillogram of the record (black, green
// lines), the track bar with the fragment under it (a navy bar), the buttons, the absolute and relative time,
// and the summary line (channel, begin, length).
//
// Beside the buttons: the volume and the speed; under them the summary and "Call 2 of 4" in a series. A click or
// drag on the oscillogram moves the sound to that place (the white playhead shows where it is).
//
// Keys (window shortcuts, so the shortcut list finds them): Space plays or pauses, Left and Right go five seconds,
// Shift with them one second, Up and Down change the volume, + and - the speed, Page Up and Page Down go to the
// previous and the next record, Home plays from the start, Escape stops, L switches loop mode, F fragment mode,
// "[" and "]" mark the fragment's begin and end, F1 opens the help topic. Closing the window closes the player
// (the play folder goes).

#include <QWidget>

#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QSlider;
class QToolButton;
class Tfrm_SvPlr;

class TPlrWindow : public QWidget {
    Q_OBJECT
public:
    explicit TPlrWindow(Tfrm_SvPlr& core, QWidget* parent = nullptr);
    ~TPlrWindow() override;

    // Captions and hints in the current language.
    void Retranslate();
    // Brings the controls in line with the core.
    void Sync();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct TKey {
        QAction* action;
        const char* text; // English, through the dictionary
    };
    void addKeys();
    QToolButton* button(const char* name, const QIcon& icon, bool checkable = false);

    Tfrm_SvPlr& core_;
    QWidget* osc_;
    QSlider* track_;
    QWidget* frag_;
    QLabel* absCaption_;
    QLabel* abs_;
    QLabel* relCaption_;
    QLabel* rel_;
    QLabel* stat_;
    QToolButton *play_, *stop_, *pause_, *back_, *forward_, *prev_, *next_, *loop_, *fragment_, *begin_, *end_;
    QLabel* series_;
    QSlider* volume_;
    QLabel* volumeCaption_;
    QComboBox* speed_;
    QLabel* speedCaption_;
    std::vector<TKey> keys_;
};
