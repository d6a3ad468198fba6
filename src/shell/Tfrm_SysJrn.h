#pragma once
// Tfrm_SysJrn: the system journal window (core object; its widget attaches later). Its configuration
// dispatcher keeps only the window's bounds; the widget adds what it shows.
//
// What the window shows is decided here: today's journal when it opens (noting "View system journal"), a day's
// file named by the user, looked up in the journal folder only, and the captions of the window and of a print.

#include "config/TWindowCore.h"
#include "kernel/TOneInstance.h"

#include <QObject>
#include <QString>

class Tfrm_SysJrn : public TWindowCore, public TOneInstance<Tfrm_SysJrn> {
    Q_OBJECT
public:
    explicit Tfrm_SysJrn(QObject* parent = nullptr);

    // Short name (file name without folder) of the journal the window shows.
    QString ShownName;

    // The window opens: journal line "View system journal", today's file becomes the shown one; its text.
    QString OpenToday();
    // The same without reading the file (the window reads it piece by piece).
    void ChooseToday();
    // Shows the named day file of the journal folder (a path is cut to its file name, so nothing outside the
    // folder is read); its text, empty when it does not exist. A lone carriage return ends a line.
    QString Show(const QString& name);
    // The same without reading the file; false when the name is empty.
    bool Choose(const QString& name);
    // The file shown: the journal folder + ShownName.
    QString ShownPath() const;
    // The short name of today's day file.
    static QString TodayName();
    // application title + " - System journal"
    QString Caption() const;
    // Caption() + " : " + the shown name
    QString PrintTitle() const;
    // The text of a journal file with its line ends made plain ("\r" and "\r\n" become "\n").
    static QString ReadJournalText(const QString& fileName);
};
