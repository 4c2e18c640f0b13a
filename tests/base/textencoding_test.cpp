// The encoding of text files that should be 8-bit text in a code page.
#include "base/textencoding.h"

#include <gtest/gtest.h>

#include <string>

TEST(TextEncoding, MarksUtfTextAndBytesTheCodePageLacks) {
    const struct {
        const char* what;
        std::string bytes;
        int codePage;
        TextEncoding encoding;
        size_t skip;
    } cases[] = {
        {"ASCII", "3a_cnocolon Datei :\n", 1252, TEXT_IN_CODE_PAGE, 0},
        {"code page 1252 accents", "3a_x M\xF6glich \xE9t\xE9\n", 1252, TEXT_IN_CODE_PAGE, 0},
        {"code page 1251 Cyrillic", "\xCF\xF0\xE8\xE2\xE5\xF2\n", 1251, TEXT_IN_CODE_PAGE, 0},
        {"a UTF-8 mark before ASCII", "\xEF\xBB\xBFtx_codepage 1252\n", 1252, TEXT_IN_CODE_PAGE, 3},
        {"UTF-8 with a mark", "\xEF\xBB\xBFM\xC3\xB6glich\n", 1252, TEXT_UTF8, 3},
        {"UTF-8 without one", "Gr\xC3\xBC\xC3\x9F \xE2\x80\x94 ok\n", 1252, TEXT_UTF8, 0},
        {"UTF-16 little-endian", std::string("\xFF\xFEt\0x\0", 6), 1252, TEXT_UTF16, 0},
        {"UTF-16 big-endian", std::string("\xFE\xFF\0t\0x", 6), 1252, TEXT_UTF16, 0},
        {"UTF-16 without a mark", std::string("t\0x\0_\0c\0o\0d\0", 12), 1252, TEXT_UTF16, 0},
        {"a byte 1252 lacks",
         "A\x81"
         "B\n",
         1252, TEXT_UNDEFINED_BYTES, 0},
        {"the same byte in 1251",
         "A\x81"
         "B\n",
         1251, TEXT_IN_CODE_PAGE, 0},
    };
    for (const auto& c : cases) {
        const TextEncodingCheck got =
            CheckTextEncoding(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), c.codePage);
        EXPECT_EQ(got.encoding, c.encoding) << c.what;
        EXPECT_EQ(got.skip, c.skip) << c.what;
    }
    char message[200];
    EXPECT_FALSE(TextEncodingMessage({TEXT_IN_CODE_PAGE, 3}, "a.txt", 1252, message, sizeof message));
    EXPECT_STREQ(message, "");
    ASSERT_TRUE(TextEncodingMessage({TEXT_UTF16, 0}, "data\\language\\X.txt", 1252, message, sizeof message));
    EXPECT_STREQ(message,
                 "Text file saved as UTF-16 : data\\language\\X.txt (expected 8-bit text in code page 1252)");
}
