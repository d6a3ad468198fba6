#pragma once
// The one Yes/No question box: the program's title, "Yes" and "No" in the program's language, "No" the
// default and the answer to Escape, so that a slip of the Enter key never starts what is asked about.

#include <QString>

class QWidget;

// True for "Yes". objectName names the box (tests and pictures find it by that).
bool AskYesNo(QWidget* parent, const QString& question, const char* objectName);
