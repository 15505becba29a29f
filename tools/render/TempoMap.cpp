#include "TempoMap.h"

#include <cstddef>

namespace kelrender
{

TempoMap::TempoMap(double bpm)
{
    list.push_back({ 0.0, 0.0, bpm });
}

void TempoMap::addChange(double ppq, double bpm)
{
    const auto& last = list.back();
    if (ppq <= last.ppq)
    {
        // A change at the same position replaces the tempo from there on.
        if (ppq == last.ppq)
            list.back().bpm = bpm;
        return;
    }
    list.push_back({ secondsAt(ppq), ppq, bpm });
}

const TempoMap::Point& TempoMap::pointAtTime(double seconds) const
{
    std::size_t i = 0;
    while (i + 1 < list.size() && list[i + 1].seconds <= seconds)
        ++i;
    return list[i];
}

double TempoMap::bpmAt(double seconds) const
{
    return pointAtTime(seconds).bpm;
}

double TempoMap::ppqAt(double seconds) const
{
    const auto& p = pointAtTime(seconds);
    return p.ppq + (seconds - p.seconds) * p.bpm / 60.0;
}

double TempoMap::secondsAt(double ppq) const
{
    std::size_t i = 0;
    while (i + 1 < list.size() && list[i + 1].ppq <= ppq)
        ++i;
    const auto& p = list[i];
    return p.seconds + (ppq - p.ppq) * 60.0 / p.bpm;
}

} // namespace kelrender
