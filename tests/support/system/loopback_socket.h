#pragma once

// The few socket calls of the tests' own peers on 127.0.0.1 (a listener that speaks no HTTP, a
// client that sends bytes by hand): BSD sockets, or Winsock on Windows, where a socket is not a
// file descriptor and sending never raises SIGPIPE.

#include <cstddef>
#include <cstdint>

namespace picmove::test {

// A socket, or kNoSocket.
using Socket = std::intptr_t;
inline constexpr Socket kNoSocket = -1;

// On a free port of 127.0.0.1, which port then holds.
Socket listen_on_loopback(int backlog, int& port);
Socket accept_from(Socket listener);
Socket connect_to_loopback(int port);
// A connection that is begun and not waited for: it stands in the listener's queue.
Socket begin_connecting_to_loopback(int port);

// Whether there is something to read (or the peer has closed) within the wait.
bool readable_within(Socket socket, int milliseconds);
bool writable_within(Socket socket, int milliseconds);
// What recv and send give: the bytes moved, 0 for a peer that closed, -1 for a failure.
long receive_bytes(Socket socket, char* bytes, std::size_t size);
long send_bytes(Socket socket, const char* bytes, std::size_t size);

// Without waiting: whether the peer has closed the connection or reset it; bytes it sent on
// and nothing at all both mean open.
bool peer_has_closed(Socket socket);

// Ends both directions, so that a thread reading the socket sees its end; the socket stays.
void shut_down(Socket socket);
void close_socket(Socket socket);

}  // namespace picmove::test
