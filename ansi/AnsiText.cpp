// Windows-1252 <-> UTF-8 conversion without any library.
#include "ansi/AnsiText.h"

// Code points of the bytes 0x80..0x9F; the five bytes Windows-1252 leaves undefined map to themselves.
static const unsigned short High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

unsigned AnsiCodePoint(unsigned char c)
{
    // Only 0x80..0x9F differ from their code points, so other bytes skip the table; 0x80 reads
    // High[0], giving 0x20AC.
    return c >= 0x80 && c < 0xA0 ? High[c - 0x80] : c;
}

bool AnsiToUtf8(const char* ansi, char* out, int size)
{
    if (size <= 0)
        return false;
    int n = 0;
    // Read as unsigned, since a negative char would miss the table range and convert wrongly.
    for (const unsigned char* p = (const unsigned char*)ansi; *p; p++) {
        unsigned cp = AnsiCodePoint(*p);
        char bytes[3];
        int len;
        if (cp < 0x80) {
            bytes[0] = (char)cp;
            len = 1;
        } else if (cp < 0x800) {
            bytes[0] = (char)(0xC0 | (cp >> 6));
            bytes[1] = (char)(0x80 | (cp & 0x3F));
            len = 2;
        } else {
            // Three bytes cover every table entry: 0x20AC becomes E2 82 AC.
            bytes[0] = (char)(0xE0 | (cp >> 12));
            bytes[1] = (char)(0x80 | ((cp >> 6) & 0x3F));
            bytes[2] = (char)(0x80 | (cp & 0x3F));
            len = 3;
        }
        // Tested before any byte is written, so no character is split; >= keeps room for the zero,
        // so size 4 just holds one three-byte character.
        if (n + len >= size) {
            out[n] = 0;
            return false;
        }
        for (int i = 0; i < len; i++)
            out[n++] = bytes[i];
    }
    out[n] = 0;
    return true;
}

static char AnsiOf(unsigned cp)
{
    // Code points 0x80..0x9F are left to the table: 0x81 is found there, 0x80 is not and becomes
    // '?'.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return (char)cp;
    for (int i = 0; i < 32; i++)
        if (High[i] == cp)
            return (char)(0x80 + i);
    return '?';
}

bool Utf8ToAnsi(const char* utf8, char* out, int size)
{
    if (size <= 0)
        return false;
    int n = 0;
    const unsigned char* p = (const unsigned char*)utf8;
    while (*p) {
        unsigned cp;
        int len;
        if (*p < 0x80) {
            cp = *p;
            len = 1;
        } else if ((*p & 0xE0) == 0xC0) {
            cp = *p & 0x1F;
            len = 2;
        } else if ((*p & 0xF0) == 0xE0) {
            cp = *p & 0x0F;
            len = 3;
        } else if ((*p & 0xF8) == 0xF0) {
            cp = *p & 0x07;
            len = 4;
        } else {
            // A stray continuation byte, or one from 0xF8 up, costs one byte and yields one '?'.
            cp = 0xFFFD;
            len = 1;
        }
        int i = 1;
        for (; i < len; i++) {
            // The terminating zero fails this test too, so a sequence cut off by the end of the
            // text is never read past it.
            if ((p[i] & 0xC0) != 0x80)
                break;
            // Each continuation byte adds six low bits: C3 A9 gives 3, then 0xE9.
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        if (i < len) {   // truncated sequence: one '?' for what was read
            cp = 0xFFFD;
            // The byte that broke the sequence is not skipped but starts the next character: E2 82
            // 41 gives "?A".
            len = i;
        }
        p += len;
        if (n + 1 >= size) {
            out[n] = 0;
            return false;
        }
        out[n++] = cp == 0xFFFD ? '?' : AnsiOf(cp);
    }
    out[n] = 0;
    return true;
}
