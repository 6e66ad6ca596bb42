// The two C runtime helpers of the Windows compilers that the program uses and Linux lacks.

#include "win32/win32.h"

// Radix 10 writes a signed number; any other radix 2..36 writes the value's 32 bits
// unsigned, in lower-case digits. An invalid radix gives an empty text.
char* _itoa(int value, char* buffer, int radix)
{
    if (!buffer)
        return buffer;
    if (radix < 2 || radix > 36) {
        buffer[0] = 0;
        return buffer;
    }
    char digits[34];
    int n = 0;
    bool negative = radix == 10 && value < 0;
    unsigned magnitude = negative ? 0u - (unsigned)value : (unsigned)value;
    do {
        unsigned d = magnitude % (unsigned)radix;
        digits[n++] = (char)(d < 10 ? '0' + d : 'a' + d - 10);
        magnitude /= (unsigned)radix;
    } while (magnitude);
    char* out = buffer;
    if (negative)
        *out++ = '-';
    while (n)
        *out++ = digits[--n];
    *out = 0;
    return buffer;
}

// Compares ignoring the case of ASCII letters only; other bytes compare by value.
int _stricmp(const char* a, const char* b)
{
    const unsigned char* p = (const unsigned char*)a;
    const unsigned char* q = (const unsigned char*)b;
    for (;; p++, q++) {
        int x = (*p >= 'A' && *p <= 'Z') ? *p + 32 : *p;
        int y = (*q >= 'A' && *q <= 'Z') ? *q + 32 : *q;
        if (x != y || !x)
            return x - y;
    }
}
