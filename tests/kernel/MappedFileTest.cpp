// Files read in place: growth is followed, and a file shortened behind the mapping's back gives zeros and
// a mark instead of killing the process.

#include "kernel/MappedFile.h"

#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

class MappedFileTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    int fd = -1;
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));

    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        fd = ::open(QFile::encodeName(tmp.path() + QStringLiteral("/f")).constData(), O_RDWR | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        fill(0, 3 * page, 'a');
    }
    void TearDown() override { ::close(fd); }
    void fill(size_t from, size_t count, char c)
    {
        const std::vector<char> bytes(count, c);
        ASSERT_EQ(::pwrite(fd, bytes.data(), count, off_t(from)), ssize_t(count));
    }
};

TEST_F(MappedFileTest, FollowsWritesAndGrowth)
{
    TMappedFile file;
    ASSERT_TRUE(file.Map(fd, 3 * page));
    EXPECT_EQ(file.Data()[3 * page - 1], 'a');
    fill(page, 1, 'b'); // a write through the descriptor is seen at once
    EXPECT_EQ(file.Data()[page], 'b');
    fill(3 * page, 40 * page, 'c');
    ASSERT_TRUE(file.Cover(43 * page));
    EXPECT_EQ(file.Data()[43 * page - 1], 'c');
    EXPECT_EQ(file.Data()[page], 'b');
    EXPECT_FALSE(file.Shortened());
}

TEST_F(MappedFileTest, ShortenedFileReadsZerosAndIsMarked)
{
    TMappedFile file;
    ASSERT_TRUE(file.Map(fd, 3 * page));
    TMappedFile other; // a second mapping of the same file is marked on its own
    ASSERT_TRUE(other.Map(fd, 3 * page));
    ASSERT_EQ(::ftruncate(fd, off_t(page)), 0);
    EXPECT_EQ(file.Data()[0], 'a');
    EXPECT_EQ(file.Data()[2 * page + 5], 0);
    EXPECT_TRUE(file.Shortened());
    EXPECT_FALSE(other.Shortened());
}

// A bus error outside every guarded mapping still ends the process.
TEST_F(MappedFileTest, OtherBusErrorsStillEndTheProcess)
{
    TMappedFile file;
    ASSERT_TRUE(file.Map(fd, 3 * page)); // the handler is in place from here on
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int quiet = ::open("/dev/null", O_WRONLY);
        if (quiet >= 0)
            ::dup2(quiet, 2); // the sanitizer's report of the expected error
        auto* p = static_cast<volatile char*>(::mmap(nullptr, 3 * page, PROT_READ, MAP_SHARED, fd, 0));
        if (p == MAP_FAILED || ::ftruncate(fd, 0) != 0)
            ::_exit(3);
        const char c = p[2 * page];
        ::_exit(c == 0 ? 4 : 5); // reached only when the bus error was swallowed
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Plain builds die of the signal; under a sanitizer its report ends the process instead, with the exit code
    // of its reports (1 for the address sanitizer, 66 for the thread sanitizer).
#if defined(__SANITIZE_THREAD__)
    constexpr int reportExit = 66;
#else
    constexpr int reportExit = 1;
#endif
    const bool died = WIFSIGNALED(status) ? WTERMSIG(status) == SIGBUS : WEXITSTATUS(status) == reportExit;
    EXPECT_TRUE(died) << status;
}

} // namespace
