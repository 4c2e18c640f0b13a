// The head of an HTTP response, line by line as the download reads it.
#include <cstring>

#include "fuzz_common.h"
#include "net/httpdownload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HttpHead head;
    const char* text = reinterpret_cast<const char*>(data);
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i) {
        if (i < size && data[i] != '\n') continue;
        size_t end = i;
        while (end > start && (text[end - 1] == '\r' || text[end - 1] == '\n')) --end;
        const int code = ReadHttpHeadLine(&head, text + start, end - start);
        fuzz::Require(code >= 0 && code <= DL_PROGRAM_ERROR && code != DL_SUCCESS);
        fuzz::Require(head.contentLength >= -1 && head.contentLength <= FILE_DOWNLOAD_LIMIT);
        fuzz::Require(std::memchr(head.statusText, 0, sizeof head.statusText) != nullptr);
        if (code != 0) break;
        start = i + 1;
    }
    return 0;
}
