#pragma once
// HTTP/1.1 downloads (skins and update files) through libcurl, one at a
// time on a worker thread: the frame only starts a download and reads its
// state. The body goes to "<file>.part", which is renamed into place only
// when it is complete, has the announced size and passes its checks; a
// failed download leaves no file behind. A connection that drops after
// some data is resumed once with a byte range.
#include <cstddef>
#include <cstdint>
#include <vector>

// Result codes; each has its text (DownloadResultText).
enum DownloadResultCode : int {
    DL_RUNNING = 0,
    DL_SUCCESS = 1,
    DL_CANCELLED = 2,
    DL_NO_ADDRESS = 3,
    DL_NO_SOCKET = 4,
    DL_NO_CONNECT = 5,
    DL_REQUEST_FAILED = 7,
    DL_SOCKET_ERROR = 9,
    DL_CLOSED = 10,
    DL_RECEIVE_ERROR = 11,
    DL_NOT_FOUND = 13,
    DL_REDIRECT = 14,
    DL_UNKNOWN_STATUS = 15,
    DL_UNKNOWN_PROTOCOL = 16,
    DL_NO_SIZE = 17,
    DL_WRONG_SIZE = 18,
    DL_TOO_BIG = 19,
    DL_TOO_MUCH = 20,
    DL_TIME_OUT = 22,
    DL_CORRUPTED = 23,
    DL_SAVE_FAILED = 24,
    DL_HEADER_TOO_LONG = 25,
    DL_RESET = 27,
    DL_ABORTED = 28,
    DL_WRONG_PASSWORD = 29,
    DL_NO_CREDIT = 30,
    DL_UNKNOWN_USER = 31,
    DL_INVALID_REQUEST = 32,
    DL_NO_HIGH_RES = 33,
    DL_NO_THREAD = 34,
    DL_PROGRAM_ERROR = 36
};

constexpr int64_t SKIN_DOWNLOAD_LIMIT = 1048576;
constexpr int64_t FILE_DOWNLOAD_LIMIT = 268435456;
constexpr int DOWNLOAD_HEADER_LINE_MAX = 256;
constexpr int DOWNLOAD_STATUS_TEXT = 32;

// ---- The response head -----------------------------------------------------------

// What the response's head told so far. A line is one header line without
// its line end.
struct HttpHead {
    int lines = 0;
    int64_t contentLength = -1;  // -1: not given
    char statusText[DOWNLOAD_STATUS_TEXT] = {};
};
// Reads one line of the head: 0 when the download goes on, else the result
// code it ends with. The first line is the status line: "HTTP/x.y NNN
// text"; 200 and 206 go on, the others end with their code.
int ReadHttpHeadLine(HttpHead* head, const char* line, size_t length);

// ---- One download -------------------------------------------------------------------

struct DownloadJob {
    char url[256];    // "http://host[:port]/path"
    char file[256];   // the file the body becomes (data-folder path)
    bool headOnly;    // only asks whether the file exists (HEAD)
    int64_t limit;    // the largest body accepted
    uint32_t expectedSize, expectedCrc;  // 0: not checked
    // Checks the complete body in "<file>.part"; false: corrupted.
    bool (*check)(const char* partPath);
};

// Starts the job on the worker thread; false when one runs already or no
// thread could be made (result DL_NO_THREAD then).
bool StartDownload(const DownloadJob& job);
// True from the start until the result has been collected.
bool DownloadBusy();
// Once the worker has ended: joins it and returns true once; the result
// code and counts stay readable until the next start.
bool CollectDownload();
int DownloadResult();
// The status text of DL_UNKNOWN_STATUS and, after a resume, the reason of
// the first drop ("" none).
const char* DownloadStatusText();
const char* DownloadResumeReason();
int64_t DownloadReceived();
int64_t DownloadTotal();  // 0 until the length is known
// Ends a running download whose length is known with DL_CANCELLED; result
// the result code before.
int CancelDownload();
// Cancels and waits for the worker (shut-down, tests).
void StopDownloads();
// The longest wait for the server, connecting or between reads (30000 ms;
// tests shorten it).
extern int DownloadTimeoutMs;

// A downloaded file's bytes, for the checks of the callers; false when it
// cannot be read whole.
bool ReadDownloadedFile(const char* path, std::vector<uint8_t>* out);

// The message text of a result code.
const char* DownloadResultText(int code, const char* statusText, char* out, size_t size);
