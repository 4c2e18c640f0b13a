#include "base/datafile.h"

#include <gtest/gtest.h>

#include "base/datafile.h"
#include "support/bytewriter.h"
#include "support/testutil.h"

using testutil::ByteWriter;

TEST(DataFileBytesLeft, CountsWhatIsLeftInEveryReadMode) {
    testutil::TempDir dir;
    const std::string name = dir.file("left.bin");
    ByteWriter w(3, "VKRLFT");
    w.I32(1).I32(2).U8(3);
    ASSERT_TRUE(testutil::WriteBytes(name, w.bytes));

    DataFile mem, whole, file;
    int32_t version = 0;
    ASSERT_TRUE(mem.OpenMemory(w.bytes.data(), w.size(), &version));
    ASSERT_TRUE(whole.OpenRead(nullptr, name.c_str(), "VKRLFT", &version, 3, false));
    ASSERT_TRUE(file.OpenRead(nullptr, name.c_str(), "VKRLFT", &version, 3, true));
    for (DataFile* f : {&mem, &whole, &file}) {
        EXPECT_EQ(f->BytesLeft(), 9);
        f->ReadInt();
        EXPECT_EQ(f->BytesLeft(), 5);
        EXPECT_TRUE(f->Holds(1, 5));
        EXPECT_FALSE(f->Holds(1, 6));
        EXPECT_FALSE(f->Holds(2, 4)) << "two items of 4 bytes do not fit in 5";
        EXPECT_TRUE(f->Holds(0, 1000));
        EXPECT_FALSE(f->Holds(-1, 1));
        EXPECT_EQ(f->ReadInt(), 2) << "asking does not move the stream";
        f->Close();
        EXPECT_EQ(f->BytesLeft(), 0);
    }
}
