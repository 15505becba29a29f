#pragma once

#include <array>
#include <atomic>
#include <mutex>

#include "ChannelMessage.h"
#include "LatestValue.h"
#include "MidiLearn.h"
#include "MidiMap.h"
#include "MidiMapText.h"
#include "ParameterTable.h"

// The instrument's MIDI learn between the threads. The message thread keeps
// the map of record (the window, the state and map files change it) and
// learns; the audio thread applies controller messages with its own copy.
// A new map reaches the audio thread as a LatestValue (no lock, no
// allocation); while a parameter waits for its
// controller, the audio thread posts every controller message it hears to
// the message thread through a fixed ring.
class ControllerLearning
{
public:
    // --- Message thread (and host threads saving or restoring state) -------
    kel::midi::MidiMap map() const;
    void setMap(const kel::midi::MidiMap& map);
    kel::midi::MidiMapping mapping(int parameter) const;
    // Gives a parameter's mapping a new range, inversion or soft takeover
    // (the controller stays); false where the parameter has no controller or
    // the range is outside 0..1.
    bool setOptions(int parameter, const kel::midi::MidiMapping& options);
    void forget(int parameter);

    // The map as text for a state or a map file, and back: a refused text
    // leaves the map as it was and returns the reason.
    std::string text() const;
    std::string readText(std::string_view text);

    // Waits for a controller for the parameter; a second arm of the same
    // parameter cancels.
    bool arm(int parameter);
    void cancel();
    int armed() const;
    // Learns from what the audio thread heard since the last call (timbre's
    // controllers are not learned while MPE is on); returns the parameter
    // that got a controller, or -1.
    int poll(bool mpeOn);

    // --- Any thread ---------------------------------------------------------
    // The parameter was moved by something other than its controller.
    void moved(int parameter) noexcept;

    // --- Audio thread -------------------------------------------------------
    // At the block start: the newest map, and the soft takeovers lost.
    void beginBlock() noexcept;
    // A controller message: posted when learning, applied to the map.
    template <typename CurrentValue>
    kel::midi::ParameterMoves hear(const kel::midi::ChannelMessage& m, bool mpeOn, CurrentValue&& current) noexcept
    {
        if (!m.isController())
            return {};
        if (listening_.load(std::memory_order_acquire))
            post(m);
        return live_.apply(m, mpeOn, current);
    }

private:
    void publish(); // the map of record to the audio thread
    void post(const kel::midi::ChannelMessage& m) noexcept;

    mutable std::mutex lock_; // the map of record and the learn step
    kel::midi::MidiMap map_;
    kel::midi::MidiLearn learn_;
    bool finishing_ = false; // one more poll after learning, for a fine half

    LatestValue<kel::midi::MidiMap> published_; // the map of record, published under lock_
    kel::midi::MidiMap live_;                   // the audio thread's copy

    std::array<std::atomic<bool>, kel::sound::parameterCount> lost_ {};

    static constexpr int ringSize = 256;
    std::array<std::atomic<std::uint32_t>, ringSize> ring_ {};
    std::atomic<std::uint32_t> ringWrite_ { 0 };
    std::atomic<std::uint32_t> ringRead_ { 0 };
    std::atomic<bool> listening_ { false };
};
