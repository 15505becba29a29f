#include "ControllerLearning.h"

kel::midi::MidiMap ControllerLearning::map() const
{
    const std::lock_guard<std::mutex> hold(lock_);
    return map_;
}

void ControllerLearning::setMap(const kel::midi::MidiMap& map)
{
    const std::lock_guard<std::mutex> hold(lock_);
    map_ = map;
    publish();
}

kel::midi::MidiMapping ControllerLearning::mapping(int parameter) const
{
    const std::lock_guard<std::mutex> hold(lock_);
    return map_.mapping(parameter);
}

bool ControllerLearning::setOptions(int parameter, const kel::midi::MidiMapping& options)
{
    const std::lock_guard<std::mutex> hold(lock_);
    kel::midi::MidiMapping m = options;
    m.controller = map_.mapping(parameter).controller;
    if (!m.mapped() || !map_.assign(parameter, m))
        return false;
    publish();
    return true;
}

void ControllerLearning::forget(int parameter)
{
    const std::lock_guard<std::mutex> hold(lock_);
    map_.forget(parameter);
    publish();
}

std::string ControllerLearning::text() const
{
    return kel::midi::writeMidiMap(map());
}

std::string ControllerLearning::readText(std::string_view text)
{
    auto reading = kel::midi::readMidiMap(text);
    if (reading.ok())
        setMap(reading.map);
    return reading.error;
}

bool ControllerLearning::arm(int parameter)
{
    const std::lock_guard<std::mutex> hold(lock_);
    if (learn_.armed() == parameter && parameter >= 0)
    {
        learn_.cancel();
        return false;
    }
    if (!learn_.arm(parameter))
        return false;
    // Only what is heard from now on teaches.
    ringRead_.store(ringWrite_.load(std::memory_order_acquire), std::memory_order_release);
    listening_.store(true, std::memory_order_release);
    return true;
}

void ControllerLearning::cancel()
{
    const std::lock_guard<std::mutex> hold(lock_);
    learn_.cancel();
}

int ControllerLearning::armed() const
{
    const std::lock_guard<std::mutex> hold(lock_);
    return learn_.armed();
}

int ControllerLearning::poll(bool mpeOn)
{
    const std::lock_guard<std::mutex> hold(lock_);
    const std::uint32_t end = ringWrite_.load(std::memory_order_acquire);
    std::uint32_t at = ringRead_.load(std::memory_order_relaxed);
    int learned = -1;
    for (; at != end; ++at)
    {
        const std::uint32_t word = ring_[at % ringSize].load(std::memory_order_relaxed);
        const kel::midi::ChannelMessage m { static_cast<std::uint8_t>(word & 0xff), static_cast<std::uint8_t>((word >> 8) & 0x7f),
                                      static_cast<std::uint8_t>((word >> 16) & 0x7f) };
        if (const int p = learn_.take(m, mpeOn, map_); p >= 0)
            learned = p;
    }
    ringRead_.store(at, std::memory_order_release);
    if (learned >= 0)
        publish();

    // After learning, one more round hears a pair's fine half.
    if (learn_.armed() >= 0 || learned >= 0)
        finishing_ = learn_.armed() < 0;
    else if (finishing_)
        finishing_ = false;
    else
        listening_.store(false, std::memory_order_release);
    return learned;
}

void ControllerLearning::moved(int parameter) noexcept
{
    if (parameter >= 0 && parameter < static_cast<int>(kel::sound::parameterCount))
        lost_[static_cast<std::size_t>(parameter)].store(true, std::memory_order_release);
}

void ControllerLearning::publish()
{
    published_.publish(map_);
}

void ControllerLearning::beginBlock() noexcept
{
    if (const kel::midi::MidiMap* map = published_.take())
        live_ = *map;
    for (std::size_t p = 0; p < lost_.size(); ++p)
        if (lost_[p].load(std::memory_order_relaxed) && lost_[p].exchange(false, std::memory_order_acq_rel))
            live_.loseTakeover(static_cast<int>(p));
}

void ControllerLearning::post(const kel::midi::ChannelMessage& m) noexcept
{
    const std::uint32_t at = ringWrite_.load(std::memory_order_relaxed);
    if (at - ringRead_.load(std::memory_order_acquire) >= ringSize)
        return; // the message thread is behind: drop, as a full MIDI port would
    ring_[at % ringSize].store(static_cast<std::uint32_t>(m.status) | (static_cast<std::uint32_t>(m.data1) << 8)
                                   | (static_cast<std::uint32_t>(m.data2) << 16),
                               std::memory_order_relaxed);
    ringWrite_.store(at + 1, std::memory_order_release);
}
