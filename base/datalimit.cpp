#include "base/datalimit.h"

#include <cstdio>

#include "base/datafile.h"

int64_t DataFileBytesLeft(DataFile* file) {
    if (!file || !file->IsOpen() || file->writing) return 0;
    if (file->mode != DF_MODE_FILE) {
        if (!file->readPos || !file->readEnd || file->readEnd < file->readPos) return 0;
        return file->readEnd - file->readPos;
    }
    if (!file->file) return 0;
    long pos = std::ftell(file->file);
    if (pos < 0 || std::fseek(file->file, 0, SEEK_END) != 0) return 0;
    long end = std::ftell(file->file);
    if (std::fseek(file->file, pos, SEEK_SET) != 0 || end < pos) return 0;
    return static_cast<int64_t>(end) - pos;
}

bool DataFileHolds(DataFile* file, int64_t count, int64_t itemSize) {
    if (count < 0 || itemSize < 0) return false;
    if (count == 0 || itemSize == 0) return true;
    int64_t left = DataFileBytesLeft(file);
    return count <= left / itemSize;
}
