#pragma once
// The help viewer: HTML topics shipped under the resource folder's "help/en/" and "help/ru/" (the Russian set
// while the additional language is active), shown in a window of our own. A topic that is missing opens
// nothing.

#include <QString>
#include <QWidget>

class QTextBrowser;

class THelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit THelpWindow(QWidget* parent = nullptr);
    // The topic file for the current language ("1_1.htm" -> .../help/ru/1_1.htm).
    static QString TopicFile(const QString& topic);
    // Shows the topic; false (and nothing shown) when the topic file does not exist.
    bool ShowTopic(const QString& topic);
    QTextBrowser* Browser() const { return browser_; }

private:
    QTextBrowser* browser_ = nullptr;
};

// The help window of the run, made on first use; the program's main view frees it at the end.
THelpWindow& HelpWindow();
void FreeHelpWindow();
// Opens a topic in the help window of the run.
bool ShowHelp(const QString& topic);
