// The start-up questions as dialogs: the first language by its button, and the missing configuration file
// answered No.

#include "config/ui/TConfigQuestionDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Clicks the button of that name in the next modal dialog, as soon as the dialog is up.
void clickWhenShown(const QString& buttonName, QString* shownText)
{
    // The timer fires inside the event loop that the blocking dialog runs, so this must be called
    // before the dialog is opened. The string behind shownText has to live until then.
    QTimer::singleShot(0, [buttonName, shownText] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            // No message box yet: a new timer is queued instead of looping here, because the
            // dialog can only appear once control is back in the event loop.
            clickWhenShown(buttonName, shownText);
            return;
        }
        *shownText = box->windowTitle() + QLatin1Char('|') + box->text();
        for (QAbstractButton* b : box->buttons()) {
            // Either the object name or the exact caption will do, so a caller may pass
            // "znB_Lang1" or "No".
            if (b->objectName() == buttonName || b->text() == buttonName) {
                b->click();
                return;
            }
        }
        // With no such button the box is still closed, so the blocked call returns and the test
        // ends with failed expectations instead of hanging.
        box->reject();
    });
}

TEST(ConfigQuestionDialogs, FirstStartLanguageIsTheButtonChosen)
{
    TConfigQuestionDialogs questions;
    QString text;
    clickWhenShown(QStringLiteral("znB_Lang1"), &text);
    EXPECT_EQ(questions.FirstStartLanguage(QStringLiteral("English"), QStringLiteral("Russian")), 1);
    EXPECT_TRUE(text.contains(QLatin1String("English")) && text.contains(QLatin1String("Russian")))
        << text.toStdString();
    // The helper joins title and text with a bar, so section 0 is the window title alone.
    EXPECT_TRUE(text.section(QLatin1Char('|'), 0, 0).endsWith(QLatin1String(" - First StartUp"))) << text.toStdString();
    // One call serves one dialog, so the second question needs its own.
    clickWhenShown(QStringLiteral("znB_Lang0"), &text);
    EXPECT_EQ(questions.FirstStartLanguage(QStringLiteral("English"), QStringLiteral("Russian")), 0);
}

TEST(ConfigQuestionDialogs, MissingConfigurationAnsweredNoBrowsesNothing)
{
    TConfigQuestionDialogs questions;
    QString text;
    // A marker value: it shows that a No leaves the output argument untouched, not merely empty.
    QString chosen = QStringLiteral("unchanged");
    clickWhenShown(QStringLiteral("No"), &text);
    EXPECT_FALSE(questions.BrowseOtherConfig(QStringLiteral("/srv/rec/Sorva_VX.CFQ"), QStringLiteral("/srv/rec/"),
                                             QStringLiteral(".CFQ"), chosen));
    EXPECT_EQ(chosen, QStringLiteral("unchanged"));
    EXPECT_TRUE(text.contains(QLatin1String("Sorva_VX.CFQ"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("Browse other?"))) << text.toStdString();
}

// "Yes, browse": the file dialog offers configuration and task files, starting in the working folder.
TEST(ConfigQuestionDialogs, BrowsingOffersConfigurationAndTaskFiles)
{
    TConfigQuestionDialogs questions;
    QString text;
    QStringList filters;
    QString folder;
    clickWhenShown(QStringLiteral("Yes"), &text);
    // The lambda captures its own std::function by reference so that it can queue itself again.
    // That works because the locals outlive the blocking call below.
    std::function<void()> readDialog = [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            // While the Yes/No question is still the active modal widget the cast gives null, so
            // the wait goes on until the file dialog takes its place.
            QTimer::singleShot(10, readDialog);
            return;
        }
        filters = dialog->nameFilters();
        folder = dialog->directory().absolutePath();
        // Filters and folder are read before this, while the dialog is sure to exist. Cancelling
        // it is also what makes the call return false.
        dialog->reject();
    };
    // Two timer chains run side by side: one answers the question with Yes, the other waits for
    // the file dialog that follows.
    QTimer::singleShot(0, readDialog);
    QString chosen;
    const QString home = QDir::homePath();
    EXPECT_FALSE(
        questions.BrowseOtherConfig(QStringLiteral("/srv/rec/Sorva_VX.CFQ"), home, QStringLiteral(".CFQ"), chosen));
    // Stops the test here, as first() must not be called on an empty list.
    ASSERT_FALSE(filters.isEmpty());
    EXPECT_EQ(filters.first(), QStringLiteral("Config. file (*.CFQ *.tsk)"));
    EXPECT_EQ(folder, QDir(home).absolutePath());
}

} // namespace
