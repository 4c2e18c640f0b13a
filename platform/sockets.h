#pragma once
// IPv4 TCP and UDP sockets over POSIX. Every socket that the network code
// polls is non-blocking and polled with a zero timeout once per frame, which
// gives the accept, read and close events the connection code acts on.
// Sends never raise SIGPIPE. Failures give the error codes below (the
// numbering the multiplayer messages name), read with LastSocketError.
#include <cstdint>

namespace plat {

using SocketHandle = int;
constexpr SocketHandle NO_SOCKET = -1;

// An IPv4 address and port, both in host byte order.
struct NetAddress {
    uint32_t ip;
    uint16_t port;
};

// Error codes of failed socket calls.
enum SocketError : int {
    SOCKERR_INTR = 10004,
    SOCKERR_ACCES = 10013,
    SOCKERR_FAULT = 10014,
    SOCKERR_INVAL = 10022,
    SOCKERR_WOULDBLOCK = 10035,
    SOCKERR_INPROGRESS = 10036,
    SOCKERR_NOTSOCK = 10038,
    SOCKERR_MSGSIZE = 10040,
    SOCKERR_OPNOTSUPP = 10045,
    SOCKERR_NETDOWN = 10050,
    SOCKERR_NETRESET = 10052,
    SOCKERR_CONNABORTED = 10053,
    SOCKERR_CONNRESET = 10054,
    SOCKERR_NOBUFS = 10055,
    SOCKERR_NOTCONN = 10057,
    SOCKERR_SHUTDOWN = 10058,
    SOCKERR_TIMEDOUT = 10060,
    SOCKERR_CONNREFUSED = 10061,
    SOCKERR_HOSTUNREACH = 10065,
    SOCKERR_NOTINITIALISED = 10093,
    SOCKERR_OTHER = 11000,  // an unlisted system error
};
// The code for a system errno value.
int SocketErrorFromErrno(int error);
// The code of the last failed socket call of this thread.
int LastSocketError();
// Sets this thread's last error (for tests of the error reports).
void SetLastSocketError(int code);

// The socket system of the process: started sockets ignore SIGPIPE. Start
// may be called again after Stop. Started tells the state; StartCount
// counts the starts of the process (for tests).
bool SocketsStart();
void SocketsStop();
bool SocketsStarted();
int SocketsStartCount();

// Dotted text "a.b.c.d" to an address (host order); false when it does not
// read as one. FormatIpv4 writes the dotted text (16 bytes are enough).
bool ParseIpv4(const char* text, uint32_t* ip);
void FormatIpv4(uint32_t ip, char* out, int size);
// A host name (or dotted text) to its first IPv4 address through the
// system's resolver; blocks until it answers. False when nothing IPv4 came.
bool ResolveIpv4(const char* name, uint32_t* ip);
constexpr uint32_t IPV4_ANY = 0;
constexpr uint32_t IPV4_LOOPBACK = 0x7F000001u;

SocketHandle OpenTcpSocket();
SocketHandle OpenUdpSocket();
void CloseSocket(SocketHandle s);

bool SetNonBlocking(SocketHandle s);
bool SetNoDelay(SocketHandle s);
bool SetSendBufferSize(SocketHandle s, int bytes);
bool BindSocket(SocketHandle s, const NetAddress& address);
bool ListenSocket(SocketHandle s);
// The local address a socket is bound to (the port the system chose for
// port 0).
bool SocketLocalAddress(SocketHandle s, NetAddress* out);
// A blocking connect (the socket must be blocking); for a UDP socket it
// fixes the peer.
bool ConnectSocket(SocketHandle s, const NetAddress& address);
// The next waiting connection, made non-blocking, or NO_SOCKET.
SocketHandle AcceptSocket(SocketHandle listener, NetAddress* peer);

// Results: bytes moved, or -1 (LastSocketError tells why). Receive gives 0
// when the peer closed the stream.
int SendSocket(SocketHandle s, const void* data, int length);
int ReceiveSocket(SocketHandle s, void* data, int length);
int SendDatagram(SocketHandle s, const void* data, int length, const NetAddress& to);
// to null: the connected peer.
int ReceiveDatagram(SocketHandle s, void* data, int length, NetAddress* from);

// Events of a socket, polled with a zero timeout.
enum SocketEvent : int { SOCKET_ACCEPT = 1, SOCKET_READ = 2, SOCKET_CLOSE = 4 };
// The events among the selected ones that are waiting: SOCKET_READ while
// bytes wait, SOCKET_CLOSE once the peer ended the stream (or it failed)
// and nothing is left to read, SOCKET_ACCEPT on a listening socket with a
// connection waiting. -1 when the socket cannot be polled.
int PollSocket(SocketHandle s, int selected);

}  // namespace plat
