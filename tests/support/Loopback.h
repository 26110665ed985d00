#pragma once
// 127.0.0.1 and a port, as the socket calls of the test servers want it.

#include <arpa/inet.h>
#include <netinet/in.h>

#include <QtGlobal>

namespace trasovka::test {

inline sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    return address;
}

} // namespace trasovka::test
