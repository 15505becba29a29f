#include "TempoMap.h"

#include <algorithm>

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
    list.push_back({ last.seconds + (ppq - last.ppq) * 60.0 / last.bpm, ppq, bpm });
}

// The last point at or before a time or position: a binary search, so that a
// map of many thousand changes still times every event of a file quickly.
const TempoMap::Point& TempoMap::pointAtTime(double seconds) const
{
    const auto after = std::upper_bound(list.begin() + 1, list.end(), seconds,
                                        [](double s, const Point& p) { return s < p.seconds; });
    return *(after - 1);
}

const TempoMap::Point& TempoMap::pointAtPosition(double ppq) const
{
    const auto after = std::upper_bound(list.begin() + 1, list.end(), ppq,
                                        [](double q, const Point& p) { return q < p.ppq; });
    return *(after - 1);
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
    const auto& p = pointAtPosition(ppq);
    return p.seconds + (ppq - p.ppq) * 60.0 / p.bpm;
}

} // namespace kelrender
