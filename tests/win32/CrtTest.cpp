// The C runtime helpers the program takes from the Windows compilers: _itoa and _stricmp.
#include <gtest/gtest.h>

#include <limits.h>

#include "win32/win32.h"

namespace {

TEST(CrtTest, ItoaWritesSignedDecimalAndUnsignedOtherRadixes)
{
    const struct {
        int value;
        int radix;
        const char* expected;
    } cases[] = {
        {0, 10, "0"},           {7, 10, "7"},
        {-123, 10, "-123"},     {INT_MAX, 10, "2147483647"},
        {INT_MIN, 10, "-2147483648"},
        {255, 16, "ff"},        {-1, 16, "ffffffff"},   // other radixes read the bits unsigned
        {5, 2, "101"},          {-2, 2, "11111111111111111111111111111110"},
        {35, 36, "z"},          {12, 1, ""},            // no radix below 2
    };
    for (const auto& c : cases) {
        char buffer[40];
        memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(_itoa(c.value, buffer, c.radix), buffer);
        EXPECT_STREQ(buffer, c.expected) << c.value << " radix " << c.radix;
    }
}

static int Sign(int x)
{
    return (x > 0) - (x < 0);
}

TEST(CrtTest, StricmpFoldsAsciiLettersToLowerCaseOnly)
{
    const struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"Corvalen.in", "CORVALEN.IN", 0},
        {"corvalen.in", "Corvalen.in", 0},
        {"", "", 0},
        {"a", "b", -1},
        {"abc", "ab", 1},
        {"ab", "abc", -1},
        {"_", "a", -1},          // folded to lower case: '_' (0x5F) < 'a' (0x61)
        {"[", "{", -1},          // no folding of punctuation
        {"\xE2", "\xC2", 1},     // letters beyond ASCII are compared as bytes
        {"Z", "\xE2", -1},       // bytes compare unsigned
    };
    for (const auto& c : cases)
        EXPECT_EQ(Sign(_stricmp(c.a, c.b)), c.sign) << c.a << " vs " << c.b;
}

}  // namespace
