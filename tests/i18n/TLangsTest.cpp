/*
 * Checks that a translator attached to a window gives the window's controls their captions and
 * hints in the language announced on a message hub. A language number sent to the hub reaches the
 * translator, which reads the matching sections of its file, finds the listed controls by object
 * name, sets their texts and then calls OnLangChange. The lists must be filled before the first
 * message, as the fixture does. The chosen number is also kept in LangState, which a window can
 * catch up with through Refresh. The last test follows Qt's own dialog texts over a hub of its
 * own.
 */
#include "i18n/QtTranslations.h"
#include "i18n/TLangs.h"

#include "LngFixture.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <memory>

namespace {

// Makes the one application of the process at the first call and never deletes it. The arguments
// are static because QApplication keeps referring to them for as long as it lives.
QApplication* App()
{
    static int argc = 1;
    static char name[] = "test_i18n";
    static char* argv[] = {name, nullptr};
    // Has to be set before the application is made, which is when Qt picks its platform. A
    // platform chosen from outside is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

// A section name is the translator's prefix "frm_T_", then Caption or Hint, then Default or
// Additional. Lbl_Unlisted has a text here but is not in the translator's lists, Lbl_Damaged has a
// value without enclosing characters, and Lbl_Missing has no line at all: all three labels must
// keep their texts.
const QByteArray kLng = "[frm_T_Caption_Default]\n"
                        "Lbl_Title=<Title>\n"
                        "znB_Stop=\"Stop\"\n"
                        "mi_Sep=<Separator>\n"
                        "Act_Play=<Play>\n"
                        "gb_Box=<Box>\n"
                        "InV_Edit=<Edit caption>\n"
                        "[frm_T_Caption_Additional]\n"
                        "Lbl_Title=<Заголовок>\n"
                        "znB_Stop=\"  Стоп  \"\n"
                        "mi_Sep=<Разделитель>\n"
                        "Act_Play=<Играть>\n"
                        "gb_Box=<Группа>\n"
                        "InV_Edit=<Подпись поля>\n"
                        "Lbl_Unlisted=<Чужой>\n"
                        "Lbl_Damaged=Повреждено\n"
                        "[frm_T_Hint_Default]\n"
                        "znB_Stop=<Stop recording>\n"
                        "InV_Edit=<Type here>\n"
                        "[frm_T_Hint_Additional]\n"
                        "znB_Stop=<Остановить запись>\n"
                        "InV_Edit=<Введите здесь>\n";

// A small window with controls of several kinds and its translator.
class LangsTest : public LngFixture {
protected:
    void SetUp() override
    {
        // No widget can be made before the application exists.
        App();
        LngFixture::SetUp();
        path_ = WriteLng(QStringLiteral("w.lng"), kLng);
        window_ = std::make_unique<QWidget>();
        title_ = Named(new QLabel(QStringLiteral("Title"), window_.get()), "Lbl_Title");
        stop_ = Named(new QPushButton(QStringLiteral("Stop"), window_.get()), "znB_Stop");
        edit_ = Named(new QLineEdit(QStringLiteral("data"), window_.get()), "InV_Edit");
        box_ = Named(new QGroupBox(QStringLiteral("Box"), window_.get()), "gb_Box");
        unlisted_ = Named(new QLabel(QStringLiteral("Unlisted"), window_.get()), "Lbl_Unlisted");
        damaged_ = Named(new QLabel(QStringLiteral("Damaged"), window_.get()), "Lbl_Damaged");
        missing_ = Named(new QLabel(QStringLiteral("Missing"), window_.get()), "Lbl_Missing");
        play_ = Named(new QAction(QStringLiteral("Play"), window_.get()), "Act_Play");
        // Has captions in the file and is listed, yet has to keep its "-": a separator is not
        // captioned.
        separator_ = Named(new QAction(window_.get()), "mi_Sep");
        separator_->setSeparator(true);
        separator_->setText(QStringLiteral("-"));
        // Owned by the window, so `langs_` dangles once window_ is reset.
        langs_ = new TLangs(window_.get(), QStringLiteral("frm_T_"), path_, hub_);
        // Lbl_Unlisted is left out on purpose; the file alone must not be enough to change a
        // control.
        langs_->List.CaptNames = {"Lbl_Title", "znB_Stop", "mi_Sep",      "Act_Play",
                                  "gb_Box",    "InV_Edit", "Lbl_Damaged", "Lbl_Missing"};
        langs_->List.HintNames = {"znB_Stop", "InV_Edit"};
        // Counts how often a language was applied, which tells a repeated message that was skipped
        // from one that was carried out.
        langs_->OnLangChange = [this](TLangs*) { ++applied_; };
    }

    // Gives the control the object name by which the lists and the file refer to it, and hands it
    // back with its own type.
    template <class T> T* Named(T* object, const char* name)
    {
        object->setObjectName(QString::fromLatin1(name));
        return object;
    }

    // Declared before window_ and so destroyed after it: the translator leaves the hub when the
    // window takes it down.
    TMessenger hub_;
    QString path_;
    std::unique_ptr<QWidget> window_;
    QLabel* title_ = nullptr;
    QPushButton* stop_ = nullptr;
    QLineEdit* edit_ = nullptr;
    QGroupBox* box_ = nullptr;
    QLabel* unlisted_ = nullptr;
    QLabel* damaged_ = nullptr;
    QLabel* missing_ = nullptr;
    QAction* play_ = nullptr;
    QAction* separator_ = nullptr;
    TLangs* langs_ = nullptr;
    int applied_ = 0;
};

TEST_F(LangsTest, ALanguageMessageRecaptionsAndRehintsTheListedControlsByKind)
{
    ASSERT_TRUE(langs_->IsOpen());
    // The number goes out as an int; 1 selects the Additional sections.
    hub_.Send(QStringLiteral("TLangs"), 1);
    EXPECT_EQ(applied_, 1);
    EXPECT_EQ(langs_->Language(), lnAdditional);
    EXPECT_EQ(LangState::CurrentLanguage(), 1);

    EXPECT_EQ(title_->text(), QStringLiteral("Заголовок"));
    EXPECT_EQ(stop_->text(), QStringLiteral("  Стоп  "));
    EXPECT_EQ(stop_->toolTip(), QStringLiteral("Остановить запись"));
    EXPECT_EQ(play_->text(), QStringLiteral("Играть"));
    EXPECT_EQ(box_->title(), QStringLiteral("Группа"));
    EXPECT_EQ(edit_->text(), QStringLiteral("data")); // an edit shows data: hint only
    EXPECT_EQ(edit_->toolTip(), QStringLiteral("Введите здесь"));
    EXPECT_EQ(separator_->text(), QStringLiteral("-"));
    EXPECT_EQ(unlisted_->text(), QStringLiteral("Unlisted"));
    EXPECT_EQ(damaged_->text(), QStringLiteral("Damaged"));
    EXPECT_EQ(missing_->text(), QStringLiteral("Missing"));

    // Going back reads the Default sections and does not restore remembered texts. The button had
    // no hint when it was made, yet it now shows "Stop recording" from the file.
    hub_.Send(QStringLiteral("TLangs"), 0);
    EXPECT_EQ(title_->text(), QStringLiteral("Title"));
    EXPECT_EQ(stop_->text(), QStringLiteral("Stop"));
    EXPECT_EQ(stop_->toolTip(), QStringLiteral("Stop recording"));
}

TEST_F(LangsTest, TheSameNumberTwiceAppliesOnceUnlessTheFileWasReopened)
{
    hub_.Send(QStringLiteral("TLangs"), 1);
    // The language is already 1, so the message is skipped and the counter stays at 1.
    hub_.Send(QStringLiteral("TLangs"), 1);
    EXPECT_EQ(applied_, 1);
    hub_.Send(QStringLiteral("TLangs"), QStringLiteral("0")); // not a number: ignored
    EXPECT_EQ(applied_, 1);

    WriteLng(QStringLiteral("w2.lng"), "[frm_T_Caption_Additional]\nLbl_Title=<Новый>\n");
    // The new file makes the next message count even with an unchanged number. Until then the
    // controls keep the texts of the old file.
    langs_->SetFileName(tmp_.path() + QStringLiteral("/w2.lng"));
    EXPECT_EQ(LangState::LastFileName(), tmp_.path() + QStringLiteral("/w2.lng"));
    EXPECT_EQ(applied_, 1); // reopening alone applies nothing
    hub_.Send(QStringLiteral("TLangs"), 1);
    EXPECT_EQ(applied_, 2);
    EXPECT_EQ(title_->text(), QStringLiteral("Новый"));
}

TEST_F(LangsTest, RefreshTakesOverALanguageChosenWhileTheWindowListenedElsewhere)
{
    // Only stores the number; nothing goes over the hub, so the window learns of it through
    // Refresh.
    LangState::SetCurrentLanguage(1);
    langs_->Refresh();
    EXPECT_EQ(langs_->Language(), lnAdditional);
    EXPECT_EQ(title_->text(), QStringLiteral("Заголовок"));
    EXPECT_EQ(applied_, 1);
}

TEST_F(LangsTest, AnInstalledApplierDecidesWhereTheTextsGo)
{
    QStringList seen;
    // Replaces the built-in way of setting texts. A null pointer stands for a text the file does
    // not give, so each has to be tested before use.
    langs_->SetApplier([&](QObject* control, const QString* caption, const QString* hint) {
        seen << control->objectName() + '|' + (caption ? *caption : QStringLiteral("-")) + '|'
                + (hint ? *hint : QStringLiteral("-"));
    });
    hub_.Send(QStringLiteral("TLangs"), 1);
    EXPECT_TRUE(seen.contains(QStringLiteral("znB_Stop|  Стоп  |Остановить запись")));
    // The applier is given the caption of an edit too; leaving an edit's text alone is a rule of
    // the built-in way only.
    EXPECT_TRUE(seen.contains(QStringLiteral("InV_Edit|Подпись поля|Введите здесь")));
    // A control with neither caption nor hint in the file is not passed on at all.
    EXPECT_FALSE(seen.join(' ').contains(QStringLiteral("Lbl_Missing")));
    // The label is untouched, because the applier only took notes.
    EXPECT_EQ(title_->text(), QStringLiteral("Title"));
}

TEST_F(LangsTest, WithoutAFileNothingChangesButTheWindowIsStillTold)
{
    // A second translator on the same window; as a local it is destroyed before the window, which
    // then no longer counts it among its children.
    TLangs lost(window_.get(), QStringLiteral("frm_T_"), QStringLiteral("nowhere.lng"), hub_);
    EXPECT_FALSE(lost.IsOpen());
    int told = 0;
    lost.OnLangChange = [&](TLangs*) { ++told; };
    lost.List.CaptNames = {"Lbl_Title"};
    LangState::SetCurrentLanguage(1);
    lost.Refresh();
    // The window may have texts of its own to renew, so it is told even when no file could be
    // read.
    EXPECT_EQ(told, 1);
    EXPECT_EQ(title_->text(), QStringLiteral("Title"));

    // Setting the folder tries the file again at once. It does not exist yet, so the first try
    // fails; after it is written, the same call with the same folder opens it.
    lost.SetDesignFilePath(tmp_.path());
    EXPECT_FALSE(lost.IsOpen());
    WriteLng(QStringLiteral("nowhere.lng"), kLng);
    lost.SetDesignFilePath(tmp_.path());
    EXPECT_TRUE(lost.IsOpen());
}

TEST_F(LangsTest, ADestroyedTranslatorLeavesTheHub)
{
    // Compared with the count before, so the test does not depend on who else listens.
    const int before = hub_.SlotCount(QStringLiteral("TLangs"));
    window_.reset(); // the window owns its translator
    // Both keys the translator listened to are sent: a subscription left behind would call into
    // the destroyed object.
    hub_.Send(QStringLiteral("TLangs"), 1);
    hub_.Send(QStringLiteral("TLangsFileName"), QStringLiteral("w.lng"));
    EXPECT_EQ(hub_.SlotCount(QStringLiteral("TLangs")), before - 1);
}

} // namespace

// Qt's own texts (the buttons of a message box, the file dialog) follow the program's language through the hub.
TEST_F(LangsTest, QtsOwnDialogTextsFollowTheLanguage)
{
    App();
    const QString file = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ru.qm");
    if (!QFileInfo::exists(file))
        GTEST_SKIP() << "Qt's Russian translation " << file.toStdString()
                     << " is not installed (Debian package qt6-translations-l10n): nothing to load";
    static TMessenger hub; // outlives the follower, which lives as long as the application
    static bool following = false;
    // Follow runs once per process, even when the test is repeated.
    if (!following) {
        QtTranslations::Follow(*App(), hub);
        following = true;
    }
    // Builds a new box for each call, so the text is the one a box opened now would show. It is
    // returned by value, as the button goes with the box.
    const auto cancelText = [] {
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Cancel);
        return box.button(QMessageBox::Cancel)->text();
    };
    // Gives the source text back when no loaded translation knows it, so "Look in:" means that
    // Qt's Russian texts are not in use.
    const auto fileDialogText = [] { return QCoreApplication::translate("QFileDialog", "Look in:"); };
    const QString englishCancel = cancelText();
    EXPECT_EQ(englishCancel, QStringLiteral("Cancel"));

    // Stored by hand, because no translator or dictionary listens on this hub to do it.
    LangState::SetCurrentLanguage(lnAdditional);
    hub.Send(QString::fromLatin1(kLangsKey), QVariant(int(lnAdditional)));
    EXPECT_EQ(cancelText(), QStringLiteral("Отмена"));
    EXPECT_NE(fileDialogText(), QStringLiteral("Look in:"));

    // Going back has to take the Russian texts out again. It also leaves the application, which
    // outlives this test, in its default language.
    LangState::SetCurrentLanguage(lnDefault);
    hub.Send(QString::fromLatin1(kLangsKey), QVariant(int(lnDefault)));
    EXPECT_EQ(cancelText(), englishCancel);
    EXPECT_EQ(fileDialogText(), QStringLiteral("Look in:"));
}
