#pragma once
// Tfrm_SvFndCom: the find comment. Asks for a text (through the dialog its widget attaches, Ask) and looks for
// the next comment of the database window's grid that contains it, below the current row and wrapping round.
// The text entered last is kept for the whole run and offered again.

#include "config/TWindowCore.h"
#include "kernel/Provided.h"

#include <QString>
#include <functional>

class TPVXGridModel;

// The find comment dialog, shown by the view: the text modally, true on "OK" with the text entered.
class IFindCommentDialog {
public:
    virtual bool AskText(QString& text) = 0;

protected:
    ~IFindCommentDialog() = default;
};

class Tfrm_SvFndCom : public TWindowCore, public TOneInstance<Tfrm_SvFndCom> {
    Q_OBJECT
public:
    explicit Tfrm_SvFndCom(QObject* parent = nullptr);

    // The longest search text (a short text of the system).
    static constexpr int kMaxText = 255;
    // The last text entered (process-wide; empty at start).
    static QString SearchText();
    static void SetSearchText(const QString& text);

    // The dialog, registered by the widget for its life; without one nothing is asked (false, and the journal
    // says so).
    TRegistration RegisterDialog(IFindCommentDialog& dialog) { return dialog_.Register(dialog); }
    // Shows the dialog with text in the box; on "OK" text holds the entered text (cut to kMaxText) and is kept
    // as the search text; answers whether it was "OK".
    bool AskSearchText(QString& text);
    // The application title + " - Find comment" (through the dictionary).
    QString Caption() const;

    // Asks for the text and looks for the next comment holding it, without regard to letter case in either
    // language ("truck" finds "Truck", "груз" finds "Груз"). True when a row was found and became current;
    // false on "Cancel", for an empty text or when nothing holds it (the grid then stays where it was).
    bool FindNext(TPVXGridModel& grid);
    // What the window says after the last FindNext: "Not found: \"text\"" when nothing held the text, else empty.
    QString LastOutcome() const { return lastOutcome_; }

private:
    TProvided<IFindCommentDialog> dialog_;
    QString lastOutcome_;
};
