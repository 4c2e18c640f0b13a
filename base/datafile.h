#pragma once
// The binary file stream that every binary format is read and written
// through, and the whole-file helpers beside it.
//
// A binary file starts with a header of six magic characters (no terminator)
// and a two-byte version, high byte first; everything after it is
// little-endian: 16- and 32-bit integers, 32-bit IEEE floats, and blocks as
// they lie in memory.
//
// One reader serves three sources:
//   DF_MODE_FILE    the file itself, read field by field (readers that stop
//                   early or seek), and every stream being written;
//   DF_MODE_MEMORY  a block of memory holding a whole file, header included,
//                   owned by the caller;
//   DF_MODE_WHOLE   the file's body copied into memory with one read when it
//                   is opened (the default way of reading).
// Reads are bounded in every mode: past the end ReadByte gives -1, the
// integer readers 0, the float readers 0.0, ReadBlock 0 with the rest of the
// buffer zero-filled, and Skip 0. A truncated file therefore reads as zeros,
// which each format's own range checks catch.
//
// A stream is a plain record, normally a local of the function that reads or
// writes one file, which also closes it. Every opening function clears the
// record first, so a closed stream can be opened again.
#include <cstdint>
#include <cstdio>

#include "base/safefile.h"

struct ScreenProcess;

enum DataFileMode : int32_t {
    DF_MODE_FILE = 0,
    DF_MODE_MEMORY = 1,
    DF_MODE_WHOLE = 3,
};

constexpr int DATAFILE_MAGIC_LEN = 6;
constexpr int DATAFILE_HEADER_SIZE = 8;

struct DataFile {
    int32_t mode = DF_MODE_FILE;
    FILE* file = nullptr;              // the open file in DF_MODE_FILE
    const uint8_t* readPos = nullptr;  // next byte in the memory modes
    const uint8_t* readEnd = nullptr;  // one past the last byte in the memory modes
    uint8_t* ownedBuffer = nullptr;    // the body copy of DF_MODE_WHOLE
    uint32_t size = 0;                 // whole file or block in bytes, header included
    bool open = false;
    bool writing = false;
    bool writeError = false;  // some write came short
    bool safe = false;        // writing through a temporary (CreateWriteSafe)
    SafeFile safeFile;

    // Opens name for reading and checks its header: the six magic bytes and
    // a version no greater than highestKnown (older versions are the format
    // reader's to convert). Result: null on success, with the stream in
    // DF_MODE_FILE positioned behind the header and *version set; else the
    // error text ("Could not open file :", "File failed header check :",
    // "File was created by a later version :") and the stream is closed.
    const char* OpenCheckHeader(const char* name, const char* magic, int32_t* version, int32_t highestKnown);

    // OpenCheckHeader, then (unless keepFile) copies the body into memory and
    // closes the file (DF_MODE_WHOLE); a file with no body is refused as too
    // short. With keepFile the stream stays in DF_MODE_FILE behind the
    // header. Failures are shown as "<error text> <name>" over screen when
    // one is given. Result: whether the stream is open.
    bool OpenRead(ScreenProcess* screen, const char* name, const char* magic, int32_t* version,
                  int32_t highestKnown, bool keepFile);

    // Reads a whole file held in memory (header included, size bytes); the
    // caller knows the block, so neither magic nor version is checked. A block
    // shorter than the header is not opened (reads then yield end-of-file
    // values). Result: whether the stream is open.
    bool OpenMemory(const void* block, uint32_t blockSize, int32_t* version);

    // Creates name for writing and writes the header. A magic that is not
    // six characters is refused with "Id length not 6"; a file that cannot be
    // created with "Could not create file : <name>" over screen when one is
    // given. Result: whether the stream is open.
    bool CreateWrite(ScreenProcess* screen, const char* name, const char* magic, int32_t version);

    // As CreateWrite, but the bytes go to "<name>.tmp", and Close renames it
    // over name only when every write succeeded; otherwise the old file
    // stays as it was.
    bool CreateWriteSafe(ScreenProcess* screen, const char* name, const char* magic, int32_t version);

    // Closes the stream in any mode (a closed stream is left as it is).
    // Result: true when the stream was open and, for a written file, every
    // byte reached the file (for CreateWriteSafe: the target was replaced).
    bool Close();

    // Closes a stream and gives up what was written through CreateWriteSafe:
    // the temporary is removed and the old file stays. (A CreateWrite stream
    // has written into its file directly; it is only closed.)
    void Abandon();

    bool IsOpen() const { return open; }

    // Bytes between the read position and the end of what a reading stream
    // holds (memory block, body copy or file); 0 when closed or writing.
    // Readers check a count they have just read against it before they
    // allocate or read anything for it.
    int64_t BytesLeft();
    // True when count items of itemSize bytes are still there to read.
    bool Holds(int64_t count, int64_t itemSize);
    bool WriteFailed() const { return writeError; }

    int ReadByte();       // 0..255, -1 past the end
    int32_t ReadShort();  // sign-extended
    int32_t ReadInt();
    float ReadFloat();
    float ReadFloatClamped(float min, float max);  // NaN or below min gives min
    int ReadBlock(void* buffer, uint32_t n);       // 1 when all n bytes came
    int Skip(int32_t n);                           // 1 when n bytes were there to skip

    void WriteByte(int32_t v);
    void WriteShort(int32_t v);
    void WriteInt(int32_t v);
    void WriteFloat(float v);
    void WriteBlock(const void* buffer, uint32_t n);
    // A fixed text field of exactly n bytes: at most n - 1 characters of
    // text, zero-filled to the end, so the last byte is always 0.
    void WriteString(const char* text, uint32_t n);
    // n / 4 (rounded down) zero 32-bit words.
    void WriteZeros(uint32_t n);

private:
    void Reset();
    void Put(const void* data, size_t n);
    bool Create(ScreenProcess* screen, const char* name, const char* magic, int32_t version,
                bool useTemporary);
};

// Whole-file helpers. Names are paths relative to the working folder.

// Last-write time of the first file matching name (a wildcard is allowed)
// in minutes since 1 January 1601, as an unsigned 32-bit value; 0 when none.
uint32_t GetFileTimeMinutes(const char* name);
// Whether name opens for binary reading (a folder does not).
bool FileExists(const char* name);
// Size in bytes; 0 when the file cannot be opened.
uint32_t GetFileSize(const char* name);
// The whole file in a new std::malloc'ed block with one zero byte after its
// end (so a text file is terminated); *size is set to the file's size.
// Null when the file cannot be opened or does not read whole.
char* ReadWholeFile(const char* name, uint32_t* size);
// Whether name opens for appending (a missing file is created).
bool CanAppendFile(const char* name);
// Copies source to destination (replaced), through the system's copy when
// useSystemCopy is set. Result true when every byte was copied; a
// destination left incomplete by a failed write is removed.
bool CopyFileContents(const char* source, const char* destination, bool useSystemCopy);
// 1 when both files hold the same bytes, 2 when they differ, 0 when either
// cannot be opened.
int CompareFiles(const char* a, const char* b);
// Sets the creation and last-write time of an existing file (100 ns units
// since 1601). Result false when the file cannot be changed.
bool SetFileTimeTo(const char* name, uint64_t fileTime);
// SetFileTimeTo with the current time.
bool TouchFile(const char* name);
