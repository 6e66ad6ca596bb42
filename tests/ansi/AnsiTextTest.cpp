// The Windows-1252 conversion at the edges of its table: the last ASCII byte, both ends of the
// 0x80..0x9F block (one defined, one left undefined), the no-break space and the last byte.
#include <gtest/gtest.h>

#include <string>

#include "ansi/AnsiText.h"

namespace {

struct EdgeByte {
    unsigned char ansi;
    unsigned codePoint;
    const char* utf8;
};

const EdgeByte Edges[] = {
    {0x7F, 0x007F, "\x7F"},
    {0x80, 0x20AC, "\xE2\x82\xAC"},   // the euro sign
    {0x81, 0x0081, "\xC2\x81"},       // undefined: maps to itself
    {0x8D, 0x008D, "\xC2\x8D"},       // undefined
    {0x8E, 0x017D, "\xC5\xBD"},
    {0x9F, 0x0178, "\xC5\xB8"},
    {0xA0, 0x00A0, "\xC2\xA0"},
    {0xE2, 0x00E2, "\xC3\xA2"},       // the program's only letter beyond ASCII
    {0xFF, 0x00FF, "\xC3\xBF"},
};

TEST(AnsiText, EdgeBytesBothWays)
{
    for (const EdgeByte& e : Edges) {
        SCOPED_TRACE(e.ansi);
        EXPECT_EQ(AnsiCodePoint(e.ansi), e.codePoint);

        const char ansi[2] = {(char)e.ansi, 0};
        char utf8[8];
        ASSERT_TRUE(AnsiToUtf8(ansi, utf8, sizeof utf8));
        EXPECT_EQ(std::string(utf8), e.utf8);

        char back[4];
        ASSERT_TRUE(Utf8ToAnsi(e.utf8, back, sizeof back));
        EXPECT_EQ(std::string(back), std::string(ansi));
    }
}

TEST(AnsiText, CharactersWindows1252LacksBecomeQuestionMarks)
{
    char out[16];
    // U+0100 (two bytes), U+20AD (three bytes, beside the euro), U+1F600 (four bytes), a lone
    // continuation byte and a sequence cut short.
    ASSERT_TRUE(Utf8ToAnsi("a\xC4\x80" "b\xE2\x82\xAD" "c\xF0\x9F\x98\x80" "d\x80" "e\xE2\x82", out, sizeof out));
    EXPECT_STREQ(out, "a?b?c?d?e?");
}

TEST(AnsiText, TextThatDoesNotFitIsCutAtAWholeCharacter)
{
    char out[4];
    EXPECT_FALSE(AnsiToUtf8("a\x80", out, sizeof out));   // "a" + three bytes need five
    EXPECT_STREQ(out, "a");
    EXPECT_TRUE(AnsiToUtf8("a\xE2", out, sizeof out));
    EXPECT_STREQ(out, "a\xC3\xA2");
    EXPECT_FALSE(Utf8ToAnsi("abcd", out, sizeof out));
    EXPECT_STREQ(out, "abc");
}

}  // namespace
