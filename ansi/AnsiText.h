// Windows-1252 text, the program's own, to and from the UTF-8 of Linux file names and widgets.
#ifndef CORVALEN_ANSI_TEXT_H
#define CORVALEN_ANSI_TEXT_H

// Converts zero-terminated Windows-1252 text to UTF-8 into out (size bytes, always
// terminated). Returns false when it did not fit (out then holds what fitted, whole characters only).
bool AnsiToUtf8(const char* ansi, char* out, int size);

// Converts zero-terminated UTF-8 to Windows-1252 into out (size bytes, always terminated);
// a character Windows-1252 lacks, or a malformed sequence, becomes '?'.
// Returns false when it did not fit.
bool Utf8ToAnsi(const char* utf8, char* out, int size);

// The Unicode code point of one Windows-1252 byte (undefined bytes map to themselves).
unsigned AnsiCodePoint(unsigned char c);

#endif
