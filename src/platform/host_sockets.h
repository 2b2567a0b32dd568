// The host's limits on a program that serves many connections.
#pragma once

namespace zt::platform {

// Raises this process's limit of open descriptors to the most the system lets it have: each
// connection is one.
void RaiseDescriptorLimit();

// Listens again on a listening socket with room for backlog connections not yet accepted (a
// library that listened with a backlog of a handful leaves a burst of clients waiting on their
// retries of the handshake). False when the system refuses.
bool ListenWithBacklog(int socket, int backlog);

// Lets a server listen again at once on an address it has just left.
void ReuseAddress(int socket);

}  // namespace zt::platform
