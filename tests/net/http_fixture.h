#pragma once
// A small HTTP server on 127.0.0.1 (a free port) on a thread of its own:
// each connection's request is read to its empty line, recorded, and
// answered with the bytes the test's function gives, after which the
// connection closes; a silent answer holds the connection open without a
// byte until the client gives up.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/pictures.h"
#include "support/testutil.h"

namespace httpfix {

struct Reply {
    std::string bytes;
    bool silent = false;
};

// A response: the status line, further header lines, the length (the
// body's own unless given; -2 for none) and the body.
inline std::string Response(const std::string& status, const std::string& body, long length = -1,
                            const std::string& headers = "") {
    std::string r = "HTTP/1.1 " + status + "\r\n" + headers;
    if (length != -2) r += "Content-Length: " + std::to_string(length < 0 ? long(body.size()) : length) + "\r\n";
    return r + "Connection: close\r\n\r\n" + body;
}

// A small JPEG picture, as a skin server would send it.
inline std::string JpegBytes() {
    std::vector<uint32_t> pixels(16 * 8);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | uint32_t(i * 0x010203u);
    char error[plat::PICTURE_ERROR_BYTES];
    const char* path = "http_fixture.jpg";
    if (!plat::WriteJpegFile(path, 16, 8, pixels.data(), 90, error)) return {};
    const std::vector<uint8_t> b = testutil::ReadBytes(path);
    std::remove(path);
    return std::string(b.begin(), b.end());
}

class Server {
public:
    explicit Server(std::function<Reply(const std::string&)> answer) : answer_(std::move(answer)) {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listen_, 8);
        socklen_t n = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~Server() {
        stop_ = true;
        thread_.join();
        ::close(listen_);
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    std::vector<std::string> Requests() {
        std::lock_guard<std::mutex> hold(lock_);
        return requests_;
    }

private:
    // Waits up to 50 ms for the socket to be readable.
    bool Readable(int s) {
        pollfd p{s, POLLIN, 0};
        return ::poll(&p, 1, 50) > 0;
    }
    void Run() {
        while (!stop_) {
            if (!Readable(listen_)) continue;
            const int s = ::accept(listen_, nullptr, nullptr);
            if (s < 0) continue;
            Serve(s);
            ::close(s);
        }
    }
    void Serve(int s) {
        std::string request;
        char b[2048];
        while (!stop_ && request.find("\r\n\r\n") == std::string::npos) {
            if (!Readable(s)) continue;
            const ssize_t n = ::recv(s, b, sizeof b, 0);
            if (n <= 0) return;
            request.append(b, size_t(n));
        }
        {
            std::lock_guard<std::mutex> hold(lock_);
            requests_.push_back(request);
        }
        const Reply r = answer_(request);
        if (r.silent) {
            while (!stop_)
                if (Readable(s) && ::recv(s, b, sizeof b, 0) <= 0) return;
            return;
        }
        for (size_t sent = 0; sent < r.bytes.size();) {
            const ssize_t n = ::send(s, r.bytes.data() + sent, r.bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += size_t(n);
        }
    }

    std::function<Reply(const std::string&)> answer_;
    int listen_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

}  // namespace httpfix
