// The room kept for answers: what is kept and how much.

#include <string>

#include <gtest/gtest.h>

#include "HostJob.h"

namespace {

TEST(HostAnswerRoom, KeepsAtMostOneRoomAWorkerOfBoundedSize) {
    HostAnswerRoom::setKept(0);
    HostAnswerRoom::setKept(2);
    struct Case {
        std::size_t capacity;
        bool kept;
    };
    const Case cases[] = {
        {HostAnswerRoom::kHostSmallestKeptBytes / 2, false},
        {HostAnswerRoom::kHostKeptAnswerBytes + 1, false},
        {HostAnswerRoom::kHostSmallestKeptBytes, true},
        {HostAnswerRoom::kHostKeptAnswerBytes, true},
    };
    for (const Case& c : cases) {
        std::string room;
        room.reserve(c.capacity);
        room.assign(100, 'a');
        const std::size_t before = HostAnswerRoom::keptBuffers();
        HostAnswerRoom::give(std::move(room));
        EXPECT_EQ(HostAnswerRoom::keptBuffers(), before + (c.kept ? 1 : 0)) << c.capacity;
    }
    // Two are kept: a third goes back to the system.
    std::string third;
    third.reserve(1u << 20);
    HostAnswerRoom::give(std::move(third));
    EXPECT_EQ(HostAnswerRoom::keptBuffers(), 2u);
    EXPECT_LE(HostAnswerRoom::keptBytes(), 2 * HostAnswerRoom::kHostKeptAnswerBytes + 64);

    // A job writes its answer in a kept room, empty of the earlier bytes,
    // and gives the room back when its answer was not taken.
    {
        HostJob job;
        ASSERT_TRUE(job.write("abc", 3));
        EXPECT_EQ(HostAnswerRoom::keptBuffers(), 1u);
        const std::string answer = job.response();
        EXPECT_EQ(answer, "abc");
    }
    EXPECT_EQ(HostAnswerRoom::keptBuffers(), 2u);
    {
        HostJob job;
        ASSERT_TRUE(job.write("de", 2));
        ASSERT_TRUE(job.write("f", 1));
        const std::string answer = job.takeResponse();
        EXPECT_EQ(answer, "def");
        EXPECT_GE(answer.capacity(), HostAnswerRoom::kHostSmallestKeptBytes);
    }
    EXPECT_EQ(HostAnswerRoom::keptBuffers(), 1u);
    // Fewer kept: the rooms above the bound go back.
    HostAnswerRoom::setKept(0);
    EXPECT_EQ(HostAnswerRoom::keptBuffers(), 0u);
    EXPECT_EQ(HostAnswerRoom::keptBytes(), 0u);
}

} // namespace
