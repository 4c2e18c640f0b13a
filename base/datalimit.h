#pragma once
// How much a reading DataFile still holds, so that a reader can check a count
// it has just read against the bytes that are really there before it
// allocates or reads anything for it.
#include <cstdint>

struct DataFile;

// Bytes between the read position and the end of what the stream reads (the
// memory block, the body copy, or the file); 0 for a stream that is closed or
// being written.
int64_t DataFileBytesLeft(DataFile* file);

// True when count items of itemSize bytes each are still there to read
// (count and itemSize are not negative; their product cannot overflow here).
bool DataFileHolds(DataFile* file, int64_t count, int64_t itemSize);
