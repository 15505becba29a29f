#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <string>

#include "LatestValue.h"
#include "Tuning.h"

// The tuning the instrument plays, between the threads: the message thread
// (and the host's state calls) keep the whole tuning, files' texts included;
// the audio thread takes the newest key table at a block start, without a
// lock and without allocating.
class TuningExchange
{
public:
    // Any thread but the audio thread.
    kel::tuning::Tuning current() const;
    void set(kel::tuning::Tuning tuning);
    // Counts the tunings set, so that a view knows when to show the tuning again.
    unsigned revision() const noexcept { return revisions.load(); }

    // Audio thread: the table set since the last call, or nullptr. The table
    // stays valid until the next call.
    const kel::tuning::TuningTable* take() noexcept { return tables.take(); }

private:
    mutable std::mutex lock;
    kel::tuning::Tuning tuning;
    LatestValue<kel::tuning::TuningTable> tables; // published under the lock
    std::atomic<unsigned> revisions { 0 };
};

// A tuning file's text, read as the instrument reads every file it loads (a
// regular file of at most 1 MB), or the one line that says why not.
struct TuningFileText
{
    bool ok = false;
    std::string text;
    std::string error;
};
TuningFileText readTuningFile(const std::string& path, const std::string& shownName);
