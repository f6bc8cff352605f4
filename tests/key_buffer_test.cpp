// The keyboard buffer every host types into: first in, first out, and a
// keystroke typed into a full buffer is lost while the ones in it stay.

#include "media/input/key_buffer.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyBuffer, KeepsTheFirstFifteenInOrderAndDropsTheRest) {
    media::KeyBuffer buffer;
    for (uint8_t i = 1; i <= 20; ++i) {
        EXPECT_EQ(buffer.push({i, 0}), i <= 15) << int{i};
    }
    EXPECT_EQ(buffer.size(), 15u);
    EXPECT_EQ(buffer.take().character, 1);
    // One taken makes room for one more, behind the others.
    EXPECT_TRUE(buffer.push({99, 0}));
    EXPECT_FALSE(buffer.push({100, 0}));
    for (uint8_t i = 2; i <= 15; ++i) EXPECT_EQ(buffer.take().character, i);
    EXPECT_EQ(buffer.take().character, 99);
    EXPECT_TRUE(buffer.empty());
    const media::Keystroke none = buffer.take();
    EXPECT_EQ(none.character, 0);
    EXPECT_EQ(none.scan, 0);
}

}  // namespace
