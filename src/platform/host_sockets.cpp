// The host's limits on a program that serves many connections.
#include "platform/host_sockets.h"

#include <sys/resource.h>
#include <sys/socket.h>

namespace zt::platform {

void RaiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

bool ListenWithBacklog(int socket, int backlog) {
  return ::listen(socket, backlog) == 0;
}

void ReuseAddress(int socket) {
  const int yes = 1;
  setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

}  // namespace zt::platform
