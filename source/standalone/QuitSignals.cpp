#include "QuitSignals.h"

#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

namespace kelstandalone
{
namespace
{
sigset_t quitSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}
} // namespace

void QuitSignals::block()
{
    const auto set = quitSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

QuitSignals::QuitSignals()
{
    const auto set = quitSet();
    fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
}

QuitSignals::~QuitSignals()
{
    if (fd >= 0)
        close(fd);
}

bool QuitSignals::received()
{
    signalfd_siginfo info;
    bool any = false;
    while (fd >= 0 && read(fd, &info, sizeof info) == (ssize_t) sizeof info)
        any = true;
    return any;
}

} // namespace kelstandalone
