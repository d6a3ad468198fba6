#pragma once
// One page of the settings dialog, over the settings core (Tfrm_SvOpt) alone: it builds its controls, refills
// them from the core (Update), keeps what it still holds when the dialog closes (Apply), reacts when it comes
// to the front (Entered) and names its help topic. The dialog owns the pages and loops over them.

#include "config/Tfrm_SvOpt.h"

#include <QString>
#include <QTime>
#include <QWidget>

class QLabel;
class TCheckedBox;
class TSettingsDialog;

class TSettingsPage : public QWidget {
    Q_OBJECT
public:
    TSettingsPage(TSettingsDialog& dialog, TOptPage page);

    TOptPage Page() const { return page_; }
    // Refills every control from the values it shows (the dialog holds its "filling" flag meanwhile).
    virtual void Update() = 0;
    // The dialog closes.
    virtual void Apply() {}
    // The page came to the front (after the administrator gate where it has one).
    virtual void Entered() {}
    // The language changed: the texts that are not captions by control name.
    virtual void Retranslate() {}

    // "7_1.htm" .. "7_7.htm".
    static QString HelpTopic(TOptPage page);
    QString HelpTopic() const { return HelpTopic(page_); }

protected:
    Tfrm_SvOpt& core() const;
    bool filling() const;
    // A checked number box whose refusals go to the dialog's message.
    TCheckedBox* checkedBox(QWidget* parent, const char* name, int decimals = 0);
    // A labelled row of the page's form layout.
    QLabel* labelled(const char* labelName, QWidget* field);
    // A control whose feature is not in this program: greyed, with a hint.
    static void notYet(QWidget* control, const char* feature);
    bool askFolder(const QString& title, QString& folder);
    bool askTime(const QString& title, QTime& time);
    // A text in the current language.
    static QString tr_(const char* text);
    // "HH:mm", or "--:--" for a time not known.
    static QString timeText(const QTime& time);
    // Refills the whole dialog (a value that other pages show changed).
    void updateAll();

    TSettingsDialog& dialog_;

private:
    TOptPage page_;
};
