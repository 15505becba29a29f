#pragma once

namespace kel::voice
{

// The voice a new note takes among voices[0 .. count - 1]: the first free one
// (note < 0), else the one started longest ago (smallest age). Both engines
// steal this way.
template <typename Voices>
int voiceForNewNote(const Voices& voices, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        if (voices[static_cast<decltype(voices.size())>(i)].note < 0)
            return i;
    int oldest = 0;
    for (int i = 1; i < count; ++i)
        if (voices[static_cast<decltype(voices.size())>(i)].age < voices[static_cast<decltype(voices.size())>(oldest)].age)
            oldest = i;
    return oldest;
}

} // namespace kel::voice
