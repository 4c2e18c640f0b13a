// HTTP downloads on one worker thread through libcurl; see
// net/httpdownload.h.
#include "net/httpdownload.h"

#include <curl/curl.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "base/checksum.h"
#include "base/language.h"
#include "base/text.h"
#include "platform/files.h"
#include "platform/threads.h"

int DownloadTimeoutMs = 30000;

namespace {

bool StartsNoCase(const char* text, size_t length, const char* prefix) {
    const size_t n = std::strlen(prefix);
    if (length < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// Status lines of the answers that end a download, with their codes.
struct StatusCode {
    int status, result;
};
constexpr StatusCode kStatusResults[] = {
    {404, DL_NOT_FOUND},    {302, DL_REDIRECT},      {450, DL_WRONG_PASSWORD}, {451, DL_NO_CREDIT},
    {452, DL_UNKNOWN_USER}, {453, DL_INVALID_REQUEST}, {454, DL_NO_HIGH_RES},
};

int StatusLine(HttpHead* head, const char* line, size_t length) {
    // "http/1.1 200 ...": the version's dot and the space before the
    // three-digit status stand at fixed places.
    if (!StartsNoCase(line, length, "http/") || length < 12 || line[6] != '.' || line[8] != ' ') return DL_UNKNOWN_PROTOCOL;
    int status = 0;
    for (int i = 9; i < 12; ++i) {
        if (line[i] < '0' || line[i] > '9') return DL_UNKNOWN_PROTOCOL;
        status = status * 10 + (line[i] - '0');
    }
    if (length > 12 && line[12] != ' ') return DL_UNKNOWN_PROTOCOL;
    if (status == 200 || status == 206) return 0;
    for (const StatusCode& s : kStatusResults)
        if (s.status == status) return s.result;
    const size_t keep = length - 9 < sizeof head->statusText - 1 ? length - 9 : sizeof head->statusText - 1;
    std::memcpy(head->statusText, line + 9, keep);
    head->statusText[keep] = 0;
    return DL_UNKNOWN_STATUS;
}

}  // namespace

int ReadHttpHeadLine(HttpHead* head, const char* line, size_t length) {
    if (length >= size_t(DOWNLOAD_HEADER_LINE_MAX)) return DL_HEADER_TOO_LONG;
    if (head->lines++ == 0) return StatusLine(head, line, length);
    if (!StartsNoCase(line, length, "content-length: ")) return 0;
    int64_t value = 0;
    size_t i = 16;
    if (i >= length) return DL_NO_SIZE;
    for (; i < length && line[i] >= '0' && line[i] <= '9'; ++i) {
        value = value * 10 + (line[i] - '0');
        if (value > FILE_DOWNLOAD_LIMIT) return DL_TOO_BIG;
    }
    if (i == 16) return DL_NO_SIZE;
    head->contentLength = value;
    return 0;
}

// ---- The download and its worker -------------------------------------------------------

namespace {

struct Download {
    DownloadJob job{};
    plat::Thread thread{};
    std::atomic<bool> busy{false}, ended{false}, cancel{false}, stop{false};
    std::atomic<int> result{0};
    std::atomic<int64_t> received{0}, total{0};  // received: the bytes held, a resume's too
    // Written by the worker before it ends, read after CollectDownload.
    char statusText[DOWNLOAD_STATUS_TEXT] = {};
    char resumeReason[24] = {};
    // The worker's own.
    HttpHead head;
    int64_t resumeOffset = 0;
    FILE* part = nullptr;
    char partPath[270] = {};
};
Download g;

void SetResult(int code) {
    int expected = 0;
    g.result.compare_exchange_strong(expected, code);
}

// The end of the head: the length is known and fits.
int EndOfHead() {
    if (g.head.contentLength < 0) return g.job.headOnly ? DL_SUCCESS : DL_NO_SIZE;
    const int64_t total = g.head.contentLength + g.resumeOffset;
    if (g.job.expectedSize && total != int64_t(g.job.expectedSize)) return DL_WRONG_SIZE;
    if (total > g.job.limit) return DL_TOO_BIG;
    if (g.job.headOnly) return DL_SUCCESS;
    g.total = total;
    return 0;
}

size_t OnHeader(char* data, size_t size, size_t count, void*) {
    size_t n = size * count;
    const size_t all = n;
    while (n > 0 && (data[n - 1] == '\r' || data[n - 1] == '\n')) --n;
    int code = 0;
    if (n == 0) {
        code = g.head.lines > 0 ? EndOfHead() : DL_UNKNOWN_PROTOCOL;
    } else {
        code = ReadHttpHeadLine(&g.head, data, n);
    }
    if (code == 0) return all;
    SetResult(code);
    // A HEAD check that succeeded has nothing more to read either.
    return 0;
}

size_t OnBody(char* data, size_t size, size_t count, void*) {
    const size_t n = size * count;
    if (g.job.headOnly || !g.part) return 0;
    const int64_t held = g.received + int64_t(n);
    if (held > g.total) {
        SetResult(DL_TOO_MUCH);
        return 0;
    }
    if (std::fwrite(data, 1, n, g.part) != n) {
        SetResult(DL_SAVE_FAILED);
        return 0;
    }
    g.received += int64_t(n);
    return n;
}

int OnProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    if (g.stop || (g.cancel && g.total > 0)) {
        SetResult(DL_CANCELLED);
        return 1;
    }
    return 0;
}

// The result of a transfer that ended with a curl error and no result of
// our own; a dropped connection gives -1 with its code in *dropped.
int CurlResult(CURL* curl, CURLcode rc, int* dropped) {
    long osError = 0;
    curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &osError);
    switch (rc) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return DL_NO_ADDRESS;
        case CURLE_COULDNT_CONNECT: return DL_NO_CONNECT;
        case CURLE_OPERATION_TIMEDOUT: return DL_TIME_OUT;
        case CURLE_SEND_ERROR: return DL_REQUEST_FAILED;
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_UNSUPPORTED_PROTOCOL: return DL_UNKNOWN_PROTOCOL;
        case CURLE_FILESIZE_EXCEEDED: return DL_TOO_BIG;
        case CURLE_ABORTED_BY_CALLBACK: return DL_CANCELLED;
        case CURLE_TOO_MANY_REDIRECTS: return DL_REDIRECT;
        case CURLE_WRITE_ERROR: return DL_SAVE_FAILED;
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_RANGE_ERROR:
            *dropped = osError == ECONNRESET ? DL_RESET : osError == ECONNABORTED ? DL_ABORTED : DL_CLOSED;
            return -1;
        default: return DL_SOCKET_ERROR;
    }
}

const char* DropReason(int code) {
    return code == DL_RESET ? "CONNRESET then" : code == DL_ABORTED ? "CONNABORTED then" : "CLOSED then";
}

// One request; false when the connection dropped and may be resumed.
bool Transfer(CURL* curl, int* dropped) {
    g.head = HttpHead{};
    curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, curl_off_t(g.resumeOffset));
    const CURLcode rc = curl_easy_perform(curl);
    std::memcpy(g.statusText, g.head.statusText, sizeof g.statusText);
    if (g.result != 0) return true;
    if (rc == CURLE_OK) {
        if (g.job.headOnly) {
            SetResult(g.head.lines > 0 ? EndOfHead() : DL_UNKNOWN_PROTOCOL);
        } else if (g.received != g.total) {
            *dropped = DL_CLOSED;
            return false;
        }
        return true;
    }
    const int code = CurlResult(curl, rc, dropped);
    if (code >= 0) {
        SetResult(code);
        return true;
    }
    return false;
}

int PartChecks() {
    if (std::fflush(g.part) != 0 || std::fclose(g.part) != 0) {
        g.part = nullptr;
        return DL_SAVE_FAILED;
    }
    g.part = nullptr;
    if (g.job.expectedSize) {
        std::vector<uint8_t> bytes;
        if (!ReadDownloadedFile(g.partPath, &bytes) || int64_t(bytes.size()) != g.total) return DL_SAVE_FAILED;
        if (CrcBlock(bytes.data(), int(bytes.size())) != g.job.expectedCrc) return DL_CORRUPTED;
    }
    if (g.job.check && !g.job.check(g.partPath)) return DL_CORRUPTED;
    return plat::RenameReplace(g.partPath, g.job.file) ? DL_SUCCESS : DL_SAVE_FAILED;
}

void Worker(void*) {
    CURL* curl = curl_easy_init();
    if (!curl) {
        SetResult(DL_NO_SOCKET);
    } else {
        const long seconds = DownloadTimeoutMs < 1000 ? 1 : DownloadTimeoutMs / 1000;
        curl_easy_setopt(curl, CURLOPT_URL, g.job.url);
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
        curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(curl, CURLOPT_USERAGENT, "VKR");
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_NOBODY, g.job.headOnly ? 1L : 0L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(DownloadTimeoutMs));
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, seconds);
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(g.job.limit));
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        if (!g.job.headOnly) {
            g.part = plat::OpenFile(g.partPath, "wb");
            if (!g.part) SetResult(DL_SAVE_FAILED);
        }
        bool resumed = false;
        while (g.result == 0) {
            int dropped = DL_CLOSED;
            if (Transfer(curl, &dropped)) break;
            // A connection that drops after some data is asked once more
            // for the rest.
            if (resumed || g.received == 0 || g.stop) {
                SetResult(dropped);
                break;
            }
            resumed = true;
            SafeCopy(g.resumeReason, DropReason(dropped), sizeof g.resumeReason);
            g.resumeOffset = g.received;
        }
        if (g.result == 0 && !g.job.headOnly) SetResult(PartChecks());
        curl_easy_cleanup(curl);
    }
    if (g.part) std::fclose(g.part);
    g.part = nullptr;
    if (!g.job.headOnly && g.result != DL_SUCCESS) plat::RemoveFile(g.partPath);
    g.ended = true;
}

std::once_flag g_curlReady;

}  // namespace

bool StartDownload(const DownloadJob& job) {
    if (g.busy) return false;
    std::call_once(g_curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    g.job = job;
    g.job.url[sizeof g.job.url - 1] = 0;
    g.job.file[sizeof g.job.file - 1] = 0;
    std::snprintf(g.partPath, sizeof g.partPath, "%s.part", g.job.file);
    g.result = 0;
    g.received = 0;
    g.total = 0;
    g.resumeOffset = 0;
    g.cancel = g.stop = g.ended = false;
    g.statusText[0] = g.resumeReason[0] = 0;
    g.busy = true;
    if (!plat::StartThread(&g.thread, Worker, nullptr)) {
        g.result = DL_NO_THREAD;
        g.ended = true;
        return false;
    }
    return true;
}

bool ReadDownloadedFile(const char* path, std::vector<uint8_t>* out) {
    FILE* f = plat::OpenFile(path, "rb");
    if (!f) return false;
    out->clear();
    uint8_t chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) out->insert(out->end(), chunk, chunk + n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool DownloadBusy() { return g.busy; }

bool CollectDownload() {
    if (!g.busy || !g.ended) return false;
    plat::JoinThread(&g.thread);
    g.busy = false;
    return true;
}

int DownloadResult() { return g.result; }
const char* DownloadStatusText() { return g.ended ? g.statusText : ""; }
const char* DownloadResumeReason() { return g.ended ? g.resumeReason : ""; }
int64_t DownloadReceived() { return g.received; }
int64_t DownloadTotal() { return g.total; }

int CancelDownload() {
    const int before = g.result;
    if (g.busy && !g.ended && g.total > 0 && before == 0) g.cancel = true;
    return before;
}

void StopDownloads() {
    if (!g.busy) return;
    g.stop = true;
    plat::JoinThread(&g.thread);
    g.busy = false;
}

const char* DownloadResultText(int code, const char* statusText, char* out, size_t size) {
    const char* text = "Program error";
    switch (code) {
        case DL_SUCCESS: text = ""; break;
        case DL_CANCELLED: text = Tx(TX_3g_downcanc); break;
        case DL_NO_ADDRESS: text = "Could not resolve address"; break;
        case DL_NO_SOCKET: text = "Could not open socket"; break;
        case DL_NO_CONNECT: text = "Could not connect"; break;
        case DL_REQUEST_FAILED: text = "Failed to request file"; break;
        case DL_SOCKET_ERROR: text = "Socket error"; break;
        case DL_CLOSED: text = "Socket closed"; break;
        case DL_RECEIVE_ERROR: text = "Receive error 1"; break;
        case DL_NOT_FOUND: text = "Not found"; break;
        case DL_REDIRECT: text = "Redirect not supported"; break;
        case DL_UNKNOWN_STATUS:
            std::snprintf(out, size, "Unknown file transfer error (%s)", statusText ? statusText : "");
            return out;
        case DL_UNKNOWN_PROTOCOL: text = "Unknown protocol"; break;
        case DL_NO_SIZE: text = "No file size info"; break;
        case DL_WRONG_SIZE: text = Tx(TX_3g_filesize); break;
        case DL_TOO_BIG: text = "File is too big"; break;
        case DL_TOO_MUCH: text = "Too much data"; break;
        case DL_TIME_OUT: text = "Time out"; break;
        case DL_CORRUPTED: text = Tx(TX_3a_corruptf); break;
        case DL_SAVE_FAILED: text = NumberedMessage(54); break;
        case DL_HEADER_TOO_LONG: text = "Header is too long"; break;
        case DL_RESET: text = "Connection reset"; break;
        case DL_ABORTED: text = "Connection aborted"; break;
        case DL_WRONG_PASSWORD: text = NumberedMessage(17); break;
        case DL_NO_CREDIT: text = "Not enough VKR World credit for high resolution skins"; break;
        case DL_UNKNOWN_USER: text = NumberedMessage(19); break;
        case DL_INVALID_REQUEST: text = "Invalid request"; break;
        case DL_NO_HIGH_RES: text = Tx(TX_3g_dbnotava); break;
        case DL_NO_THREAD: text = "Could not create thread"; break;
        default: break;
    }
    SafeCopy(out, text, size);
    return out;
}
