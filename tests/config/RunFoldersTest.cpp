// The run's folders as one published snapshot: a reader keeps what it took, never sees half of a change, and
// edits made at once lose none of each other.

#include "config/RunMode.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// A snapshot whose every field tells the number it was made for, so that a mix of two is seen.
TRunFolders numbered(int n)
{
    TRunFolders f;
    f.dbDir = QStringLiteral("/rec/%1/db/").arg(n);
    f.channels = n;
    for (int c = 1; c <= MaxChannels; ++c) {
        f.rings[size_t(c)] = QStringLiteral("/rec/%1/buf/%2.pkc").arg(n).arg(c);
        f.ringRecords[size_t(c)] = n;
    }
    return f;
}

bool consistent(const TRunFolders& f)
{
    const int n = f.channels;
    return f == numbered(n);
}

class RunFolders_ : public ::testing::Test {
protected:
    void TearDown() override { SetRunFolders({}); }
};

TEST_F(RunFolders_, AHeldSnapshotKeepsItsValuesAfterAChange)
{
    SetRunFolders(numbered(1));
    const std::shared_ptr<const TRunFolders> held = RunFolders();
    EditRunFolders([](TRunFolders& f) { f = numbered(2); });
    EXPECT_EQ(*held, numbered(1));
    EXPECT_EQ(*RunFolders(), numbered(2));
    TRunMode mode;
    EXPECT_EQ(*mode.Folders(), numbered(2)) << "the run mode reads the one publication";
}

TEST_F(RunFolders_, ReadersNeverSeeHalfOfAChangeAndEditsLoseNothing)
{
    SetRunFolders(numbered(1));
    std::atomic<bool> done{false};
    std::atomic<int> mixed{0};
    std::thread reader([&] {
        while (!done)
            if (!consistent(*RunFolders()))
                ++mixed;
    });
    // Two writers edit at once; each edit adds one to every field.
    constexpr int Edits = 300;
    const auto edit = [] {
        for (int i = 0; i < Edits; ++i)
            EditRunFolders([](TRunFolders& f) { f = numbered(f.channels + 1); });
    };
    std::thread writer(edit);
    edit();
    writer.join();
    done = true;
    reader.join();
    EXPECT_EQ(mixed, 0);
    EXPECT_EQ(*RunFolders(), numbered(1 + 2 * Edits));
}

} // namespace
