// "Reserve" and "Delete" of the settings' Storage page over the real core objects: the window shows the bar while
// the cache is claimed and hides at the end, "Cancel" only closes it, the cache has its size or is gone, only the
// adjusted channel's rows of the kept days go, the channel records again; and the window in Russian.

#include "app/TRecorderCore.h"
#include "capture/Tfrm_SvBuf.h"
#include "capture/Tfrm_SvVX.h"
#include "capture/ui/TBufWindow.h"
#include "config/Cfg.h"
#include "config/ui/TSettingsDialog.h"
#include "controls/ui/VisualControls.h"
#include "db/DbHandshake.h"
#include "i18n/LangState.h"
#include "i18n/TDict.h"
#include "maint/RecordRows.h"
#include "kernel/Journal.h"
#include "signal/RecordingTable.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QApplication>
#include <QTimer>
#include <QMessageBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace {

class BufferInitWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        Cfg = TCfg();
        SetRunFolders({});
        CfgDefaults();
        EditRunFolders([&](TRunFolders& f) { f.channels = 4; });
        EditRunFolders([&](TRunFolders& f) { f.dbDir = tmp_.path() + QStringLiteral("/db/"); });
        DbHandshake::SetLockFilePath(tmp_.path() + QStringLiteral("/handshake.lock"));
        cache_ = tmp_.path() + QStringLiteral("/buf/02.pkc");
        EditRunFolders([&](TRunFolders& f) { f.rings[2] = cache_; });
        EditRunFolders([&](TRunFolders& f) { f.ringRecords[2] = 640; });
        for (int back : {0, 40}) { // today, and a day the revision no longer keeps
            const QDate day = today_.addDays(-back);
            WriteRecordingTable(
                RunFolders()->dbDir, RecordSchema::DayTableName(day),
                {{.channel = 2, .startTime = OleDateAt(day, 9, 0), .lenTime = 1 / 1440.0, .lenPos = 1},
                 {.channel = 3, .startTime = OleDateAt(day, 9, 5), .lenTime = 1 / 1440.0, .lenPos = 1}});
        }
        core_ = std::make_unique<TRecorderCore>();
        core_->Buf->PauseMs = 0;
        window_ = new TBufWindow(*core_->Buf);
        core_->AdoptView(window_);
        core_->VX->Settings.RecState[2] = TRecMode::Manual;
    }
    void TearDown() override
    {
        dialog_.reset();
        core_.reset();
        Dict().SetLanguage(0);
        LangState::SetCurrentLanguage(0);
        Cfg = TCfg();
        SetRunFolders({});
    }
    QPushButton* button(const char* name)
    {
        if (!dialog_) {
            dialog_ = std::make_unique<TSettingsDialog>(*core_->VX);
            dialog_->OnStorageWarning = [](const QString&) {};
            dialog_->Core().SetTuneChannel(2);
            dialog_->ShowPage(TOptPage::Storage);
        }
        return dialog_->findChild<QPushButton*>(QLatin1String(name));
    }
    // Clicks the button and answers the question box named boxName with the given button; returns whether it
    // was asked (No being the default, so that a stray Enter keeps the buffer as it is).
    bool clickAnswering(QPushButton* b, const char* boxName, QMessageBox::StandardButton reply)
    {
        bool asked = false;
        QTimer answer;
        answer.setInterval(5);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box && box->objectName() == QLatin1String(boxName)) {
                asked = true;
                answer.stop();
                EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
                box->button(reply)->click();
            }
        });
        answer.start();
        b->click();
        return asked;
    }
    std::map<int, int> rowsOf(int back) const
    {
        std::vector<TRecordRow> rows;
        QString error;
        EXPECT_TRUE(
            ReadTableRows(RunFolders()->dbDir, RecordSchema::DayTableName(today_.addDays(-back)), rows, &error));
        std::map<int, int> count;
        for (const TRecordRow& r : rows)
            ++count[r.channel];
        return count;
    }

    QTemporaryDir tmp_;
    // Taken once, so the tables written and those read back carry the same date even if midnight
    // passes during the test.
    const QDate today_ = QDate::currentDate();
    QString cache_;
    std::unique_ptr<TRecorderCore> core_;
    TBufWindow* window_ = nullptr;
    std::unique_ptr<TSettingsDialog> dialog_;
};

TEST_F(BufferInitWindow, ReserveAndDeleteFromTheStoragePage)
{
    QPushButton* reserve = button("znB_Reserve");
    ASSERT_NE(reserve, nullptr);
    EXPECT_TRUE(reserve->isEnabled());
    EXPECT_FALSE(reserve->toolTip().contains(QStringLiteral("not available"))) << reserve->toolTip().toStdString();

    // Halfway the window shows with its caption and the bar; "Cancel" closes it, the cache is still made whole.
    int step = 0;
    bool shownHalfway = false;
    int barHalfway = -1;
    core_->Buf->Allocate = [&](int fd, qint64 offset, qint64 length) {
        if (++step == 5) {
            shownHalfway = window_->isVisible();
            barHalfway = window_->Bar()->value();
            window_->CancelButton()->click();
        }
        return AllocateOnDisk(fd, offset, length);
    };
    // Reserving asks first; "Yes" goes on.
    EXPECT_TRUE(clickAnswering(reserve, "msg_ConfirmReserve", QMessageBox::Yes));
    EXPECT_TRUE(shownHalfway);
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("Sorvane-VX - Buffers initialization"));
    EXPECT_GT(barHalfway, 30);
    EXPECT_LT(barHalfway, 60);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(QFileInfo(cache_).size(), 640 * 1024);
    EXPECT_EQ(rowsOf(0), (std::map<int, int>{{3, 1}}));
    EXPECT_EQ(rowsOf(40), (std::map<int, int>{{2, 1}, {3, 1}}));
    EXPECT_EQ(core_->VX->Mode(2), TRecMode::Manual) << "the channel records again";

    WriteRecordingTable(RunFolders()->dbDir, RecordSchema::DayTableName(today_),
                        {{.channel = 2, .startTime = OleDateAt(today_, 10, 0), .lenTime = 1 / 1440.0, .lenPos = 1}});
    // Deleting the buffer deletes the channel's calls with it: "No" keeps both, "Yes" deletes.
    EXPECT_TRUE(clickAnswering(button("znB_Delete"), "msg_ConfirmDeleteBuffer", QMessageBox::No));
    EXPECT_TRUE(QFileInfo::exists(cache_));
    EXPECT_EQ(rowsOf(0).count(2), 1u);
    EXPECT_TRUE(clickAnswering(button("znB_Delete"), "msg_ConfirmDeleteBuffer", QMessageBox::Yes));
    EXPECT_FALSE(QFileInfo::exists(cache_));
    EXPECT_EQ(rowsOf(0).count(2), 0u);
    EXPECT_EQ(core_->VX->Mode(2), TRecMode::Manual);
    QFile journal(DayJournalFileName(today_));
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(journal.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral(" : Buffers initialization Channel-2"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(" : Delete buffers Channel-2"))) << text.toStdString();
}

TEST_F(BufferInitWindow, ReserveAnsweredNoWritesNothing)
{
    QPushButton* reserve = button("znB_Reserve");
    ASSERT_NE(reserve, nullptr);
    const qint64 before = QFileInfo(cache_).exists() ? QFileInfo(cache_).size() : -1;
    int allocations = 0;
    core_->Buf->Allocate = [&](int fd, qint64 offset, qint64 length) {
        ++allocations;
        return AllocateOnDisk(fd, offset, length);
    };
    EXPECT_TRUE(clickAnswering(reserve, "msg_ConfirmReserve", QMessageBox::No));
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(QFileInfo(cache_).exists() ? QFileInfo(cache_).size() : -1, before);
    EXPECT_EQ(core_->VX->Mode(2), TRecMode::Manual);
}

TEST_F(BufferInitWindow, TheWindowSpeaksRussian)
{
    ASSERT_TRUE(Dict().UseDictionary(QLatin1String(kLanguageFileName)));
    Dict().SetLanguage(lnAdditional);
    LangState::SetCurrentLanguage(lnAdditional);
    QString title, created, cancel;
    // The captions are copied while the operation runs and compared after it has returned.
    core_->Buf->Allocate = [&](int fd, qint64 offset, qint64 length) {
        title = window_->windowTitle();
        created = window_->CreatedLabel()->text();
        cancel = window_->CancelButton()->text();
        return AllocateOnDisk(fd, offset, length);
    };
    ASSERT_TRUE(core_->Buf->InitChannelCache(2));
    EXPECT_EQ(title, QStringLiteral("Sorvane-VX - Инициализация буферов"));
    EXPECT_EQ(created, QStringLiteral("Создано:"));
    EXPECT_EQ(cancel, QStringLiteral("Отмена"));
}

} // namespace
