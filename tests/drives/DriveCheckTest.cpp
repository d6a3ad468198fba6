// The drive check before the program switches to a folder: a drive root that is not there, a volume without
// the room asked for (a small tmpfs, filled), a folder that passes, a check while one runs, and client mode.

#include "config/ConfigFixture.h"

#include "drives/DriveCheck.h"
#include "kernel/Kernel.h"
#include "kernel/TCFile.h"
#include "kernel/TTM.h"
#include "support/FullVolume.h"

#include <QUuid>

#include <future>

namespace {

class DriveCheckTest : public ConfigFixture {};

TEST_F(DriveCheckTest, AMissingDriveRootIsNotReadyInTheMessageAndTheJournal)
{
    const QString root = QStringLiteral("/sorva-absent-%1/").arg(QUuid::createUuid().toString(QUuid::Id128));
    const QString expected = QStringLiteral("Drive \"%1\" is not ready!").arg(root);
    QString message;
    EXPECT_FALSE(DriveCheck::Examine(root + QStringLiteral("db/day/"), false, &message));
    EXPECT_EQ(message, expected);

    message.clear();
    EXPECT_FALSE(DriveCheck::CheckDrive(root + QStringLiteral("db/"), false, &message));
    EXPECT_EQ(message, expected);
    EXPECT_TRUE(journal().contains(expected.toUtf8()));
    EXPECT_FALSE(TM().Running(TWorkerKind::DriveCheck));

    EXPECT_TRUE(DriveCheck::CheckDrive(root, true, &message)) << "in client mode every check succeeds";
}

TEST_F(DriveCheckTest, AnExistingFolderPassesWithoutAJournalLine)
{
    const QByteArray before = journal();
    QString message;
    EXPECT_TRUE(DriveCheck::CheckDrive(home_, false, &message));
    EXPECT_TRUE(message.isEmpty());
    EXPECT_EQ(journal(), before);
    // A folder not made yet on an existing drive is ready: it is created when it is first written.
    EXPECT_TRUE(DriveCheck::CheckDrive(home_ + QStringLiteral("not/yet/"), false, &message));
}

TEST_F(DriveCheckTest, AFullVolumeLacksTheRoomAskedForAndSaysHowMuch)
{
    TFullVolume volume(1 << 20);
    ASSERT_TRUE(volume.Valid());
    if (!volume.IsTmpfs())
        GTEST_SKIP() << "a volume of its own needs a tmpfs mount (root)";
    QString message;
    EXPECT_TRUE(DriveCheck::Examine(volume.Path() + QStringLiteral("bkup/"), false, &message, 0.5))
        << message.toStdString();
    volume.Fill();
    EXPECT_LT(TCFile::FreeSpaceMB(volume.Path()), 0.1);
    EXPECT_FALSE(DriveCheck::Examine(volume.Path() + QStringLiteral("bkup/"), false, &message, 2.0));
    // The room of the volume the folder is on, under the name of its drive root; the shortfall of 2 MB from
    // (nearly) nothing free.
    const QString root = DriveRoot(volume.Path());
    EXPECT_TRUE(message.startsWith(QStringLiteral("Insufficient space on disk \"%1\" - ").arg(root)))
        << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral(" MB!!!"))) << message.toStdString();
    const double shortfall = message.section(QStringLiteral(" - "), 1).section(QLatin1Char(' '), 0, 0).toDouble();
    EXPECT_GT(shortfall, 1.9);
    EXPECT_LE(shortfall, 2.0);
    // The check of a mode or folder asks for no room: a full volume is still ready.
    EXPECT_TRUE(DriveCheck::CheckDrive(volume.Path(), false, &message));
}

TEST_F(DriveCheckTest, ACheckWhileOneRunsFailsAtOnce)
{
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    ASSERT_TRUE(TM().StartDriveCheck([open] { open.wait(); }));
    QString message;
    EXPECT_FALSE(DriveCheck::CheckDrive(home_, false, &message));
    gate.set_value();
    TM().StopAndWaitDriveCheck();
    EXPECT_TRUE(DriveCheck::CheckDrive(home_, false, &message));
}

} // namespace
