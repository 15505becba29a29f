#include "TuningExchange.h"

#include <juce_core/juce_core.h>

#include <utility>

#include "StoredSoundText.h"

kel::tuning::Tuning TuningExchange::current() const
{
    const std::lock_guard<std::mutex> hold(lock);
    return tuning;
}

void TuningExchange::set(kel::tuning::Tuning t)
{
    const std::lock_guard<std::mutex> hold(lock);
    tuning = std::move(t);
    tables.publish(tuning.table);
    ++revisions;
}

TuningFileText readTuningFile(const std::string& path, const std::string& shownName)
{
    TuningFileText r;
    juce::MemoryBlock bytes;
    if (!kelsound::readStoredFile(path, bytes))
    {
        const juce::File file(juce::String::fromUTF8(path.c_str()));
        const char* why = !file.exists()                                 ? "no such file"
                          : !file.existsAsFile()                         ? "not a regular file"
                          : file.getSize() == 0                          ? "the file is empty"
                          : file.getSize() > kelsound::maxStoredBytes    ? "larger than 1 MB"
                                                                         : "cannot be read";
        r.error = shownName + ": " + why;
        return r;
    }
    r.text.assign(static_cast<const char*>(bytes.getData()), bytes.getSize());
    if (r.text.empty())
    {
        r.error = shownName + ": the file is empty";
        return r;
    }
    r.ok = true;
    return r;
}
