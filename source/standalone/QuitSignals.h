#pragma once

namespace kelstandalone
{

// SIGTERM and SIGINT as something the message thread reads: blocked in every
// thread (call block() before any thread starts) and read from a signalfd, so
// that a quit request runs the ordinary quit instead of a signal handler.
class QuitSignals
{
public:
    static void block();

    QuitSignals();
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // A quit signal arrived since the last call.
    bool received();

private:
    int fd = -1;
};

} // namespace kelstandalone
