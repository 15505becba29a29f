#pragma once

#include <vector>

namespace kelrender
{

// Tempo over time for the simulated host transport: a list of tempo changes,
// each giving the time in seconds, the musical position in quarter notes and
// the tempo from there on. The first point is always at time 0, position 0.
class TempoMap
{
public:
    struct Point
    {
        double seconds = 0.0;
        double ppq = 0.0;
        double bpm = 120.0;
    };

    explicit TempoMap(double bpm = 120.0);

    // Adds a tempo change at a musical position (in quarter notes, not before
    // the last point added); the time in seconds follows from the tempi before it.
    // Tempi are positive: the map's times rise with its positions.
    void addChange(double ppq, double bpm);

    double bpmAt(double seconds) const;
    double ppqAt(double seconds) const;
    double secondsAt(double ppq) const;

    const std::vector<Point>& points() const { return list; }

private:
    const Point& pointAtTime(double seconds) const;
    const Point& pointAtPosition(double ppq) const;

    std::vector<Point> list;
};

} // namespace kelrender
