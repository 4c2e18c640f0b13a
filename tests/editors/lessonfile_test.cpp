// Lesson files and the lesson list: what is written reads back, old
// versions convert, and files that no lesson can hold are refused whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/datafile.h"
#include "editors/lessonfile.h"
#include "support/bytewriter.h"
#include "support/testutil.h"

namespace {

class LessonFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char here[4096];
        home_ = getcwd(here, sizeof here) ? here : ".";
        ASSERT_EQ(chdir(temp_.path().c_str()), 0);
        std::filesystem::create_directories("data/training");
    }
    void TearDown() override { ASSERT_EQ(chdir(home_.c_str()), 0); }

    static void Put(const std::string& name, const testutil::ByteWriter& w) {
        std::ofstream out("data/training/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(w.bytes.data()), std::streamsize(w.bytes.size()));
    }
    // A lesson body of the given version; fields to break come through edit.
    static testutil::ByteWriter Body(int version, uint8_t type = LESSON_TIMED_LAYOUT, int32_t ok = 15000,
                                     float speed = 21.5f, const char* car = "Pellam Ordo",
                                     const char* layout = "VE1_cones") {
        testutil::ByteWriter w(version, "VKRLSN");
        if (version >= 4)
            w.U8(type).U8(2).U8(1).U8(2).U8(15).U8(3).U8(7).U8(9);
        else
            w.U8(type).U8(2).U8(15).U8(3);
        w.I32(12000).I32(13000).I32(ok).I32(9000).F32(speed);
        Text(w, car, 32);
        Text(w, "velkorring", 32);
        Text(w, layout, 32);
        Text(w, "brake", 16);
        return w;
    }
    static void Text(testutil::ByteWriter& w, const char* text, int n) {
        const int len = int(std::strlen(text));
        for (int i = 0; i < n; ++i) w.U8(i < len ? uint8_t(text[i]) : 0);
    }

    testutil::TempDir temp_;
    std::string home_;
};

TEST_F(LessonFiles, AVersion5LessonReadsBackAsWrittenAndAVersion3OneConverts) {
    Put("five.lsn", Body(5));
    LessonRecord r;
    const char* error = nullptr;
    ASSERT_TRUE(Lesson::Load(&r, "five", &error)) << error;
    EXPECT_EQ(r.type, LESSON_TIMED_LAYOUT);
    EXPECT_EQ(r.configuration, 2);
    EXPECT_EQ(r.variant, 1);
    EXPECT_EQ(r.environment, 2);
    EXPECT_EQ(r.pitStopTime, 15);
    EXPECT_EQ(r.gridSpacing, 3);
    EXPECT_EQ(r.reserved[0], 7) << "reserved bytes are kept as read";
    EXPECT_EQ(r.reserved[1], 9);
    EXPECT_EQ(r.timePro, 12000);
    EXPECT_EQ(r.timeQuick, 13000);
    EXPECT_EQ(r.timeOk, 15000);
    EXPECT_EQ(r.testTimeOut, 9000);
    EXPECT_FLOAT_EQ(r.checkpointSpeed, 21.5f);
    EXPECT_STREQ(r.car, "Pellam Ordo");
    EXPECT_STREQ(r.layout, "VE1_cones");
    EXPECT_STREQ(r.image, "brake");

    // Version 3: four leading bytes, the rest zero; saved as version 5.
    Put("three.lsn", Body(3));
    ASSERT_TRUE(Lesson::Load(&r, "three", &error)) << error;
    EXPECT_EQ(r.configuration, 2);
    EXPECT_EQ(r.pitStopTime, 15);
    EXPECT_EQ(r.gridSpacing, 3);
    EXPECT_EQ(r.variant, 0);
    EXPECT_EQ(r.environment, 0);
    EXPECT_EQ(r.reserved[0], 0);
    EXPECT_EQ(r.timeOk, 15000);
    EXPECT_STREQ(r.image, "brake");
    ASSERT_TRUE(Lesson::Save(r, "three"));
    EXPECT_EQ(std::filesystem::file_size("data/training/three.lsn"), 8u + 140u);
    LessonRecord again;
    ASSERT_TRUE(Lesson::Load(&again, "three", &error));
    EXPECT_EQ(std::memcmp(&again, &r, sizeof r), 0);
}

TEST_F(LessonFiles, ATestDriveAlwaysReadsWithNoTargetsAndAnHourToDrive) {
    Put("drive.lsn", Body(5, LESSON_TEST_DRIVE, 500));
    LessonRecord r;
    ASSERT_TRUE(Lesson::Load(&r, "drive", nullptr));
    EXPECT_EQ(r.timePro, 0);
    EXPECT_EQ(r.timeQuick, 0);
    EXPECT_EQ(r.timeOk, TEST_DRIVE_OK_TIME);
}

TEST_F(LessonFiles, BadLessonFilesAreRefusedWithAReasonAndTheRecordUnchanged) {
    struct Case {
        const char* what;
        testutil::ByteWriter bytes;
    };
    testutil::ByteWriter wrongMagic = Body(5);
    wrongMagic.bytes[3] = 'X';
    testutil::ByteWriter unterminated = Body(5);
    for (int i = 0; i < 32; ++i) unterminated.bytes[8 + 28 + i] = 'A';  // the car field full
    const Case cases[] = {
        {"wrong magic", wrongMagic},
        {"newer version", Body(6)},
        {"older than 3", Body(2)},
        {"cut short", Body(5).Cut(1)},
        {"unknown type", Body(5, 4)},
        {"negative time", Body(5, LESSON_TIMED_LAYOUT, -1)},
        {"speed not a number", Body(5, LESSON_EMERGENCY_STOP, 100, std::nanf(""))},
        {"no car", Body(5, LESSON_TIMED_LAYOUT, 100, 1.0f, "")},
        {"layout outside the folder", Body(5, LESSON_TIMED_LAYOUT, 100, 1.0f, "Pellam Ordo", "../../cfg")},
        {"car field without its end", unterminated},
    };
    for (const Case& c : cases) {
        Put("bad.lsn", c.bytes);
        LessonRecord r;
        std::memset(&r, 0x5A, sizeof r);
        const char* error = nullptr;
        EXPECT_FALSE(Lesson::Load(&r, "bad", &error)) << c.what;
        EXPECT_NE(error, nullptr) << c.what;
        EXPECT_EQ(r.type, 0x5A) << c.what << ": the record changed";
    }
    LessonRecord r;
    EXPECT_FALSE(Lesson::Load(&r, "missing", nullptr));
    EXPECT_FALSE(Lesson::Load(&r, "../training/bad", nullptr)) << "a lesson name is no path";
}

TEST_F(LessonFiles, AListOf256LessonsSavesAndLoadsWholeAndABadListChangesNothing) {
    LessonList list;
    list.count = LESSON_LIST_MAX;
    list.entries = new LessonListEntry[LESSON_LIST_MAX]{};
    for (int i = 0; i < LESSON_LIST_MAX; ++i) {
        std::snprintf(list.entries[i].name, sizeof list.entries[i].name, "lesson %03d", i);
        list.entries[i].difficulty = uint8_t(i % 3);
        list.entries[i].extra[1] = uint8_t(i);
    }
    ASSERT_TRUE(list.Save());
    delete[] list.entries;
    list.entries = nullptr;
    list.count = 0;
    EXPECT_EQ(std::filesystem::file_size("data/training/lessons.lll"), 8u + 4u + 256u * 36u);

    LessonList read;
    ASSERT_TRUE(read.Load());
    ASSERT_EQ(read.count, LESSON_LIST_MAX);
    EXPECT_STREQ(read.entries[255].name, "lesson 255");
    EXPECT_EQ(read.entries[254].difficulty, 254 % 3);
    EXPECT_EQ(read.entries[200].extra[1], 200);
    EXPECT_STREQ(read.entries[7].title, "lesson 007") << "in English the title is the name";

    const testutil::ByteWriter tooMany = testutil::ByteWriter(5, "VKRLLL").I32(257).Zeros(257 * 36);
    const testutil::ByteWriter cut = testutil::ByteWriter(5, "VKRLLL").I32(3).Zeros(2 * 36);
    testutil::ByteWriter hardWriter = testutil::ByteWriter(5, "VKRLLL").I32(1);
    Text(hardWriter, "fine", 32);
    hardWriter.U8(3).Zeros(3);  // no difficulty 3
    const testutil::ByteWriter& hard = hardWriter;
    for (const testutil::ByteWriter* bad : {&tooMany, &cut, &hard}) {
        std::ofstream out("data/training/bad.lll", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bad->bytes.data()), std::streamsize(bad->bytes.size()));
        out.close();
        DataFile s;
        int32_t version = 0;
        ASSERT_EQ(s.OpenCheckHeader("data/training/bad.lll", "VKRLLL", &version, 5), nullptr);
        const char* error = nullptr;
        EXPECT_FALSE(read.ReadBody(&s, &error));
        EXPECT_NE(error, nullptr);
        s.Close();
        EXPECT_EQ(read.count, LESSON_LIST_MAX) << "the list as it was";
    }
    read.Free();
    std::filesystem::remove("data/training/lessons.lll");
    EXPECT_FALSE(read.Load());
    EXPECT_EQ(read.count, 0) << "no list file: no lessons";
}

TEST(LessonTime, IsSecondsAndHundredths) {
    char text[16];
    FormatLessonTime(text, sizeof text, 13507);
    EXPECT_STREQ(text, "135.07");
    FormatLessonTime(text, sizeof text, 5);
    EXPECT_STREQ(text, "0.05");
}

}  // namespace
