#include "base/datafile.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/language.h"
#include "base/services.h"
#include "platform/bytes.h"
#include "platform/files.h"

namespace {

// Opens a file for binary reading; a folder is not a file, even where the
// C library would open one.
FILE* OpenForReading(const char* name) {
    if (!name || plat::IsDirectory(name)) return nullptr;
    return plat::OpenFile(name, "rb");
}

// Size of an open file by seeking to its end; -1 when it cannot be told or
// does not fit a 32-bit size.
long MeasureFile(FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    long end = std::ftell(f);
    if (end < 0 || end > INT32_MAX) return -1;
    return end;
}

// Takes the next N bytes. In the memory modes this is a bounds check and a
// fixed-size copy that compiles to plain loads, so fields are served without
// calls into the C library; a field cut by the end moves the stream to the end.
template <uint32_t N>
inline bool Fetch(DataFile& f, uint8_t (&out)[N]) {
    if (f.mode != DF_MODE_FILE) {
        if (static_cast<size_t>(f.readEnd - f.readPos) < N) {
            f.readPos = f.readEnd;
            return false;
        }
        std::memcpy(out, f.readPos, N);
        f.readPos += N;
        return true;
    }
    return f.file && std::fread(out, 1, N, f.file) == N;
}

}  // namespace

void DataFile::Reset() {
    mode = DF_MODE_FILE;
    file = nullptr;
    readPos = nullptr;
    readEnd = nullptr;
    ownedBuffer = nullptr;
    size = 0;
    open = false;
    writing = false;
    writeError = false;
    safe = false;
    safeFile.file = nullptr;
    safeFile.target[0] = 0;
    safeFile.temp[0] = 0;
}

const char* DataFile::OpenCheckHeader(const char* name, const char* magic, int32_t* version,
                                      int32_t highestKnown) {
    Reset();
    if (version) *version = 0;
    file = OpenForReading(name);
    if (!file) return Tx(TX_3a_cnocolon);
    open = true;

    // The magic as six bytes; a shorter text compares as zero-padded.
    uint8_t want[DATAFILE_MAGIC_LEN] = {};
    if (magic) std::memcpy(want, magic, strnlen(magic, DATAFILE_MAGIC_LEN));
    for (int i = 0; i < DATAFILE_MAGIC_LEN; ++i) {
        if (std::fgetc(file) != want[i]) {
            Close();
            return Tx(TX_3a_filenohc);
        }
    }
    // A header cut off inside the version is no header either.
    int high = std::fgetc(file);
    int low = std::fgetc(file);
    if (high == EOF || low == EOF) {
        Close();
        return Tx(TX_3a_filenohc);
    }
    int32_t v = high * 256 + low;
    if (v > highestKnown) {
        Close();
        return Tx(TX_3a_latervfl);
    }
    if (version) *version = v;
    return nullptr;
}

bool DataFile::OpenRead(ScreenProcess* screen, const char* name, const char* magic, int32_t* version,
                        int32_t highestKnown, bool keepFile) {
    const char* error = OpenCheckHeader(name, magic, version, highestKnown);
    if (!error) {
        long end = MeasureFile(file);
        if (end < 0) {
            error = Tx(TX_3g_err_read);
        } else if (keepFile) {
            size = static_cast<uint32_t>(end);
            if (std::fseek(file, DATAFILE_HEADER_SIZE, SEEK_SET) != 0) error = Tx(TX_3g_err_read);
        } else if (end <= DATAFILE_HEADER_SIZE) {
            error = Tx(TX_3g_filetoos);
        } else {
            size = static_cast<uint32_t>(end);
            uint32_t body = size - DATAFILE_HEADER_SIZE;
            ownedBuffer = new (std::nothrow) uint8_t[body];
            // The body must arrive whole: a file that shrank or failed under
            // the read is refused rather than read as a shorter one.
            if (!ownedBuffer || std::fseek(file, DATAFILE_HEADER_SIZE, SEEK_SET) != 0 ||
                std::fread(ownedBuffer, 1, body, file) != body) {
                error = Tx(TX_3g_err_read);
            } else {
                std::fclose(file);
                file = nullptr;
                mode = DF_MODE_WHOLE;
                readPos = ownedBuffer;
                readEnd = ownedBuffer + body;
            }
        }
        if (error) Close();
        if (error && version) *version = 0;
    }
    if (error) {
        if (screen) ShowMessage2(screen, error, name);
        return false;
    }
    return true;
}

bool DataFile::OpenMemory(const void* block, uint32_t blockSize, int32_t* version) {
    Reset();
    mode = DF_MODE_MEMORY;
    if (version) *version = 0;
    if (!block || blockSize < DATAFILE_HEADER_SIZE) return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(block);
    readPos = bytes + DATAFILE_HEADER_SIZE;
    readEnd = bytes + blockSize;
    size = blockSize;
    open = true;
    if (version) *version = bytes[6] * 256 + bytes[7];
    return true;
}

bool DataFile::Create(ScreenProcess* screen, const char* name, const char* magic, int32_t version,
                      bool useTemporary) {
    Reset();
    if (!magic || std::strlen(magic) != DATAFILE_MAGIC_LEN) {
        ShowMessage(screen, "Id length not 6");
        return false;
    }
    // Written under an exclusive lock: a second writer of the same file is
    // refused instead of mixing its bytes with ours.
    bool busy = false;
    if (name)
        file = useTemporary ? safeFile.OpenLocked(name, "wb", &busy)
                            : plat::OpenFileLocked(name, "wb", &busy);
    if (!file) {
        if (screen) ShowMessage2(screen, Tx(busy ? TX_3a_filebusy : TX_3a_nocrtfil), name ? name : "");
        return false;
    }
    open = true;
    writing = true;
    safe = useTemporary;
    Put(magic, DATAFILE_MAGIC_LEN);
    WriteByte(version >> 8);
    WriteByte(version);
    return true;
}

bool DataFile::CreateWrite(ScreenProcess* screen, const char* name, const char* magic, int32_t version) {
    return Create(screen, name, magic, version, false);
}

bool DataFile::CreateWriteSafe(ScreenProcess* screen, const char* name, const char* magic, int32_t version) {
    return Create(screen, name, magic, version, true);
}

bool DataFile::Close() {
    bool ok = open && !writeError;
    if (file) {
        if (safe) {
            if (writeError)
                safeFile.Abandon();
            else if (!safeFile.Commit())
                ok = false;
        } else {
            // A write can fail only when the buffer goes out: flush first and
            // look at the stream's error state.
            if (writing && (std::fflush(file) != 0 || std::ferror(file))) ok = false;
            if (std::fclose(file) != 0 && writing) ok = false;
        }
    }
    delete[] ownedBuffer;
    Reset();
    return ok;
}

void DataFile::Abandon() {
    if (file && safe) {
        safeFile.Abandon();
        file = nullptr;
    }
    Close();
}

// ---- reading ----

int DataFile::ReadByte() {
    if (mode != DF_MODE_FILE) return readPos < readEnd ? *readPos++ : -1;
    if (!file) return -1;
    int c = std::fgetc(file);
    return c == EOF ? -1 : c;
}

int32_t DataFile::ReadShort() {
    uint8_t b[2];
    if (!Fetch(*this, b)) return 0;
    return static_cast<int16_t>(plat::LoadLe16(b));
}

int32_t DataFile::ReadInt() {
    uint8_t b[4];
    if (!Fetch(*this, b)) return 0;
    return static_cast<int32_t>(plat::LoadLe32(b));
}

float DataFile::ReadFloat() {
    uint8_t b[4];
    if (!Fetch(*this, b)) return 0.0f;
    return std::bit_cast<float>(plat::LoadLe32(b));
}

float DataFile::ReadFloatClamped(float min, float max) {
    float v = ReadFloat();
    if (std::isnan(v) || v < min) return min;
    if (v > max) return max;
    return v;
}

int DataFile::ReadBlock(void* buffer, uint32_t n) {
    if (n == 0) return 1;
    if (!buffer) return 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t got;
    if (mode != DF_MODE_FILE) {
        size_t avail = static_cast<size_t>(readEnd - readPos);
        got = avail < n ? avail : n;
        if (got) std::memcpy(out, readPos, got);
        readPos += got;
    } else {
        got = file ? std::fread(out, 1, n, file) : 0;
    }
    if (got == n) return 1;
    std::memset(out + got, 0, n - got);
    return 0;
}

int DataFile::Skip(int32_t n) {
    if (n < 0) return 0;
    if (mode != DF_MODE_FILE) {
        if (static_cast<size_t>(readEnd - readPos) < static_cast<size_t>(n)) {
            readPos = readEnd;
            return 0;
        }
        readPos += n;
        return 1;
    }
    if (!file) return 0;
    long pos = std::ftell(file);
    if (pos < 0 || std::fseek(file, 0, SEEK_END) != 0) return 0;
    long end = std::ftell(file);
    if (end < pos || end - pos < n) return 0;  // left at the end, as the memory modes
    return std::fseek(file, pos + n, SEEK_SET) == 0 ? 1 : 0;
}

// ---- writing ----

void DataFile::Put(const void* data, size_t n) {
    if (!writing || !file) {
        writeError = true;
        return;
    }
    if (std::fwrite(data, 1, n, file) != n) writeError = true;
}

void DataFile::WriteByte(int32_t v) {
    uint8_t b = static_cast<uint8_t>(v);
    Put(&b, 1);
}

void DataFile::WriteShort(int32_t v) {
    uint8_t b[2];
    plat::StoreLe16(b, static_cast<uint16_t>(v));
    Put(b, 2);
}

void DataFile::WriteInt(int32_t v) {
    uint8_t b[4];
    plat::StoreLe32(b, static_cast<uint32_t>(v));
    Put(b, 4);
}

void DataFile::WriteFloat(float v) {
    uint8_t b[4];
    plat::StoreLe32(b, std::bit_cast<uint32_t>(v));
    Put(b, 4);
}

void DataFile::WriteBlock(const void* buffer, uint32_t n) {
    if (n == 0) return;
    if (!buffer) {
        writeError = true;
        return;
    }
    Put(buffer, n);
}

void DataFile::WriteString(const char* text, uint32_t n) {
    if (n == 0) return;
    if (!text) text = "";
    // Characters up to the terminator, at most n - 1 of them, then zeros to
    // the end of the field; written in pieces so any field length works.
    uint32_t len = static_cast<uint32_t>(strnlen(text, n - 1));
    uint8_t chunk[256];
    for (uint32_t at = 0; at < n;) {
        uint32_t piece = n - at < sizeof chunk ? n - at : static_cast<uint32_t>(sizeof chunk);
        for (uint32_t i = 0; i < piece; ++i) chunk[i] = at + i < len ? static_cast<uint8_t>(text[at + i]) : 0;
        Put(chunk, piece);
        at += piece;
    }
}

void DataFile::WriteZeros(uint32_t n) {
    static const uint8_t zeros[256] = {};
    for (uint32_t left = n / 4 * 4; left > 0;) {
        uint32_t piece = left < sizeof zeros ? left : static_cast<uint32_t>(sizeof zeros);
        Put(zeros, piece);
        left -= piece;
    }
}

// ---- whole files ----

uint32_t GetFileTimeMinutes(const char* name) {
    if (!name) return 0;
    uint64_t found = 0;
    bool any = false;
    struct Seen {
        uint64_t* time;
        bool* any;
    } seen{&found, &any};
    plat::ListDirectory(
        name,
        [](const plat::DirEntry& e, void* user) {
            Seen* s = static_cast<Seen*>(user);
            *s->time = e.writeTime;
            *s->any = true;
            return false;  // the first match is the one
        },
        &seen);
    return any ? static_cast<uint32_t>(found / 600000000ULL) : 0;
}

bool FileExists(const char* name) {
    FILE* f = OpenForReading(name);
    if (!f) return false;
    std::fclose(f);
    return true;
}

uint32_t GetFileSize(const char* name) {
    FILE* f = OpenForReading(name);
    if (!f) return 0;
    long end = MeasureFile(f);
    std::fclose(f);
    return end < 0 ? 0 : static_cast<uint32_t>(end);
}

char* ReadWholeFile(const char* name, uint32_t* size) {
    FILE* f = OpenForReading(name);
    if (!f) return nullptr;
    long n = MeasureFile(f);
    char* block = n >= 0 ? static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1)) : nullptr;
    if (block && (std::fseek(f, 0, SEEK_SET) != 0 ||
                  std::fread(block, 1, static_cast<size_t>(n), f) != static_cast<size_t>(n))) {
        std::free(block);
        block = nullptr;
    }
    std::fclose(f);
    if (!block) return nullptr;
    block[n] = 0;
    if (size) *size = static_cast<uint32_t>(n);
    return block;
}

bool CanAppendFile(const char* name) {
    if (!name) return false;
    FILE* f = plat::OpenFile(name, "a");
    if (!f) return false;
    std::fclose(f);
    return true;
}

bool CopyFileContents(const char* source, const char* destination, bool useSystemCopy) {
    if (!source || !destination) return false;
    if (useSystemCopy) {
        // The system's copy refuses to copy a file onto itself rather than
        // truncating it first.
        char a[plat::MAX_PATH_LEN], b[plat::MAX_PATH_LEN];
        if (plat::ResolvePath(source, a, sizeof a) && plat::ResolvePath(destination, b, sizeof b) &&
            std::strcmp(a, b) == 0)
            return false;
        return plat::SystemCopyFile(source, destination);
    }
    // The whole source is read before the destination is created, so a copy
    // onto the same name keeps the bytes.
    uint32_t n = 0;
    char* bytes = ReadWholeFile(source, &n);
    bool ok = bytes != nullptr;
    if (ok) {
        FILE* out = plat::OpenFile(destination, "wb");
        if (!out) {
            ok = false;
        } else {
            bool wrote = std::fwrite(bytes, 1, static_cast<size_t>(n), out) == static_cast<size_t>(n);
            if (std::fclose(out) != 0) wrote = false;
            if (!wrote) {
                plat::RemoveFile(destination);
                ok = false;
            }
        }
    }
    std::free(bytes);
    return ok;
}

int CompareFiles(const char* a, const char* b) {
    FILE* fa = OpenForReading(a);
    if (!fa) return 0;
    FILE* fb = OpenForReading(b);
    if (!fb) {
        std::fclose(fa);
        return 0;
    }
    uint8_t ba[16384], bb[16384];
    int result = 1;
    for (;;) {
        size_t na = std::fread(ba, 1, sizeof ba, fa);
        size_t nb = std::fread(bb, 1, sizeof bb, fb);
        if (na != nb || std::memcmp(ba, bb, na) != 0) {
            result = 2;
            break;
        }
        if (na < sizeof ba) break;  // both ended together
    }
    std::fclose(fa);
    std::fclose(fb);
    return result;
}

bool SetFileTimeTo(const char* name, uint64_t fileTime) { return name && plat::SetFileTimes(name, fileTime); }

bool TouchFile(const char* name) { return SetFileTimeTo(name, plat::SystemFileTimeNow()); }

int64_t DataFile::BytesLeft() {
    if (!IsOpen() || writing) return 0;
    if (mode != DF_MODE_FILE) {
        if (!readPos || !readEnd || readEnd < readPos) return 0;
        return readEnd - readPos;
    }
    if (!file) return 0;
    long pos = std::ftell(file);
    if (pos < 0 || std::fseek(file, 0, SEEK_END) != 0) return 0;
    long end = std::ftell(file);
    if (std::fseek(file, pos, SEEK_SET) != 0 || end < pos) return 0;
    return static_cast<int64_t>(end) - pos;
}

bool DataFile::Holds(int64_t count, int64_t itemSize) {
    if (count < 0 || itemSize < 0) return false;
    if (count == 0 || itemSize == 0) return true;
    int64_t left = BytesLeft();
    return count <= left / itemSize;
}
