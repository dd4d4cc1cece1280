/*
 * Gets a free loopback port by binding port 0 and reading back the number the kernel chose. The
 * listener is closed on return, so the caller receives a number and no hold on the port.
 */
#include "engine/port_reservation.hpp"

#include "base/unique_fd.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>

namespace vorlane::engine {

Result<std::uint16_t, int> reserve_port() {
    base::UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener)
        return fail(errno);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener.get(), 128) != 0) {
        // The error is copied out before the listener's destructor closes the socket, which could
        // change errno.
        return fail(errno);
    }
    socklen_t length = sizeof address;
    if (::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return fail(errno);
    }
    return static_cast<std::uint16_t>(ntohs(address.sin_port));
}

}  // namespace vorlane::engine
