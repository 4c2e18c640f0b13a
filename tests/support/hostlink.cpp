#include "support/hostlink.h"

#include "net/connections.h"
#include "net/sendbuffer.h"

namespace testutil {

void OpenHostLink() {
    ConnRecord& host = ConnTable.records[0];
    host = ConnRecord{};
    TcpSendBuffer::Init(&host.sendBuffer);
    host.sending = 1;
    ConnTable.admitted = 1;
}

std::vector<uint8_t> HostLinkBytes() {
    const TcpSendBuffer& b = ConnTable.records[0].sendBuffer;
    return b.data ? std::vector<uint8_t>(b.data, b.data + b.used) : std::vector<uint8_t>{};
}

void CloseHostLink() {
    ConnTable.admitted = 0;
    TcpSendBuffer::Free(&ConnTable.records[0].sendBuffer);
    ConnTable.records[0] = ConnRecord{};
}

}  // namespace testutil
