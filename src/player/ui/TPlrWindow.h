#pragma once
// The player's window: a view over Tfrm_SvPlr. From the top: the oscillogram of the record (black, green
// lines), the track bar with the fragment under it (a navy bar), the buttons, the absolute and relative time,
// and the summary line (channel, begin, length).
//
// Keys: Space plays or pauses, Left and Right step one second, Page Up and Page Down go to the previous and the
// next record, Home plays from the start, Escape stops, L switches loop mode, F fragment mode, "[" and "]" mark
// the fragment's begin and end, F1 opens the help topic. Closing the window closes the player (the play folder
// goes).

#include <QWidget>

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
};
