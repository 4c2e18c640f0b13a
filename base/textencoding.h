#pragma once
// The encoding of the program's text files (language files, help texts,
// lessons). They are stored as 8-bit text in a Windows code page, which
// stays so; but editors save them in other ways too. A UTF-8 byte-order mark
// is passed over; a UTF-16 file cannot be read as 8-bit text at all; and a
// file saved as UTF-8, or holding bytes its code page does not define, reads
// garbled. The readers then say so, naming the file and the encoding
// expected, instead of loading nothing or garbage silently.
#include <cstddef>
#include <cstdint>

enum TextEncoding : int {
    TEXT_IN_CODE_PAGE = 0,     // as expected (plain ASCII included)
    TEXT_UTF8 = 1,             // bytes above 127 that all form UTF-8 sequences
    TEXT_UTF16 = 2,            // a UTF-16 mark, or the zero bytes of UTF-16 text
    TEXT_UNDEFINED_BYTES = 3,  // bytes the code page does not define
};

struct TextEncodingCheck {
    TextEncoding encoding;
    size_t skip;  // bytes of a UTF-8 byte-order mark at the start (3), else 0
};

// Looks at a whole file's bytes that should be text in the Windows code
// page of that number (0 or an unknown number: only the UTF checks).
TextEncodingCheck CheckTextEncoding(const uint8_t* bytes, size_t size, int codePage);

// For a file that is not in its code page: the message, such as
// "Text file saved as UTF-16 : data\language\X.txt (expected 8-bit text in
// code page 1252)", written into out; false (and out empty) when the file
// is as expected.
bool TextEncodingMessage(const TextEncodingCheck& check, const char* fileName, int codePage, char* out,
                         size_t size);
