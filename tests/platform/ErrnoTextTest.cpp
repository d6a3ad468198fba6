// The system's error texts: a known number gives its text, an unknown one a text that still names it, and
// every thread gets its own text.

#include "platform/ErrnoText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

TEST(ErrnoText, KnownAndUnknownNumbersGiveTheirOwnText)
{
    for (const int number : {ENOSPC, ENOENT, EACCES}) {
        EXPECT_FALSE(ErrnoText(number).isEmpty());
        EXPECT_EQ(ErrnoText(number), QString::fromLocal8Bit(std::strerror(number))) << number;
    }
    EXPECT_TRUE(ErrnoText(987654).contains(QStringLiteral("987654"))) << ErrnoText(987654).toStdString();
}

TEST(ErrnoText, ThreadsAskingAtOnceEachGetTheirOwnNumbersText)
{
    // Unknown numbers are formatted into a buffer: a buffer shared between threads would mix them up.
    std::vector<std::thread> threads;
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &wrong] {
            const int number = 900000 + t;
            for (int i = 0; i < 2000; ++i)
                if (!ErrnoText(number).contains(QString::number(number)))
                    ++wrong[t];
        });
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(wrong[t], 0) << "thread " << t;
}
