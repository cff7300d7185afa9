// TCP keep-alive on Linux: the switch, then idle time, probe interval and probe count.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>

#include "platform/scheduler/sched_log.h"
#include "runtime/src/QVThread/src/aio/tcpsock/src/tcpsock_common.h"
#include "runtime/src/QVThread/src/page_size.h"

QV_PAGE_SIZE_CONSTRUCTOR()

namespace {

// Takes the value as uint32_t, which has the four-byte size that these integer options expect.
int SetOption(int fd, int level, int name, uint32_t value)
{
    if (setsockopt(fd, level, name, &value, sizeof value) == 0) {
        return 0;
    }
    int error = errno;
    QV_SCHED_LOG(LOG_LEVEL_ERROR, error, "setsockopt failed, fd: %d, val: %u", fd, value);
    return error;
}

} // namespace

QV_SCHED_API int QV_TcpsockKeepAliveSet(int fd, const SockKeepAliveCfg* cfg)
{
    if (cfg == nullptr) {
        return EINVAL;
    }
    int error = SetOption(fd, SOL_SOCKET, SO_KEEPALIVE, cfg->keepAlive);
    // One test covers two exits: a failed switch returns its error, and a successful switch-off
    // returns 0 without touching the timings.
    if (error != 0 || cfg->keepAlive == 0) {
        return error;
    }
    // Applied in this order, stopping at the first failure with the earlier settings left in
    // place. With idle 60, interval 10 and count 5, a silent peer is dropped after about 60 + 5 *
    // 10 = 110 seconds.
    const struct {
        int name;
        uint32_t value;
    } settings[] = {{TCP_KEEPIDLE, cfg->idle}, {TCP_KEEPINTVL, cfg->interval}, {TCP_KEEPCNT, cfg->count}};
    for (const auto& setting : settings) {
        error = SetOption(fd, IPPROTO_TCP, setting.name, setting.value);
        if (error != 0) {
            return error;
        }
    }
    return 0;
}
