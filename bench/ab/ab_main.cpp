// The A/B driver (see ab.sh): loads the engines of two revisions, built as
// shared libraries, into one process and plays the same held notes on both,
// in turns of a few tens of milliseconds on one core, the order changing
// every round. Each round gives one ratio of speeds, taken under the same
// conditions for both, which separate benchmark runs on a shared machine do
// not: there the speed swings from run to run by more than most changes.
//
//   kelvatro_ab A.so B.so [sound] [rounds] [path] [segments per turn]
//
// Prints B's speed over A's (the median of the rounds, its spread, and the
// ratio of the total times), the same for the third of the rounds in which A
// ran fastest and the third in which it ran slowest (how busy the machine
// kept the core), and whether both played the same bits.

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#if defined(__SSE__)
#include <pmmintrin.h>
#include <xmmintrin.h>
#endif

namespace
{

struct Side
{
    int (*create)(void**, int, int, int) = nullptr;
    void (*render)(void*, int, float*) = nullptr;
    void (*destroy)(void*) = nullptr;
    void* engine = nullptr;
};

bool load(const char* path, Side& side)
{
    void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr)
    {
        std::fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
        return false;
    }
    side.create = reinterpret_cast<int (*)(void**, int, int, int)>(dlsym(lib, "kelvatroAbCreate"));
    side.render = reinterpret_cast<void (*)(void*, int, float*)>(dlsym(lib, "kelvatroAbRender"));
    side.destroy = reinterpret_cast<void (*)(void*)>(dlsym(lib, "kelvatroAbDestroy"));
    if (side.create == nullptr || side.render == nullptr || side.destroy == nullptr)
    {
        std::fprintf(stderr, "%s is not an A/B engine library\n", path);
        return false;
    }
    return true;
}

double threadSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double quantile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: %s A.so B.so [sound 48] [rounds 300] [path 3] [segments per turn 10]\n", argv[0]);
        return 2;
    }
#if defined(__SSE__)
    // As the plug-ins render (and most hosts set it).
    _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
    _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
#endif
    const int sound = argc > 3 ? std::atoi(argv[3]) : 48;
    const int rounds = std::max(3, argc > 4 ? std::atoi(argv[4]) : 300);
    const int path = argc > 5 ? std::atoi(argv[5]) : 3;
    const int segments = std::max(1, argc > 6 ? std::atoi(argv[6]) : 10);

    Side a;
    Side b;
    if (!load(argv[1], a) || !load(argv[2], b))
        return 2;
    const int pathA = a.create(&a.engine, sound, 12, path);
    const int pathB = b.create(&b.engine, sound, 12, path);
    if (pathA != pathB)
    {
        std::fprintf(stderr, "the two sides run different SIMD paths (%d, %d)\n", pathA, pathB);
        return 2;
    }

    float lastA[256];
    float lastB[256];
    bool sameBits = true;
    std::vector<double> timeA;
    std::vector<double> timeB;
    for (int round = 0; round < rounds; ++round)
    {
        double ta = 0.0;
        double tb = 0.0;
        for (int turn = 0; turn < 2; ++turn)
        {
            const bool aTurn = (round + turn) % 2 == 0;
            const Side& side = aTurn ? a : b;
            const double start = threadSeconds();
            side.render(side.engine, segments, aTurn ? lastA : lastB);
            (aTurn ? ta : tb) = threadSeconds() - start;
        }
        sameBits = sameBits && std::equal(lastA, lastA + 256, lastB, [](float x, float y) {
                       return std::memcmp(&x, &y, sizeof x) == 0;
                   });
        timeA.push_back(ta);
        timeB.push_back(tb);
    }
    a.destroy(a.engine);
    b.destroy(b.engine);

    const double audio = segments * 256 / 48000.0;
    std::vector<double> ratio;
    for (int i = 0; i < rounds; ++i)
        ratio.push_back(timeA[static_cast<std::size_t>(i)] / timeB[static_cast<std::size_t>(i)]);
    double totalA = 0.0;
    double totalB = 0.0;
    for (int i = 0; i < rounds; ++i)
    {
        totalA += timeA[static_cast<std::size_t>(i)];
        totalB += timeB[static_cast<std::size_t>(i)];
    }

    // The rounds by how fast A ran: the fastest and the slowest third.
    std::vector<int> order(static_cast<std::size_t>(rounds));
    for (int i = 0; i < rounds; ++i)
        order[static_cast<std::size_t>(i)] = i;
    std::sort(order.begin(), order.end(), [&](int x, int y) { return timeA[static_cast<std::size_t>(x)] < timeA[static_cast<std::size_t>(y)]; });
    const std::size_t third = static_cast<std::size_t>(rounds / 3);
    std::vector<double> quiet;
    std::vector<double> busy;
    for (std::size_t i = 0; i < third; ++i)
    {
        quiet.push_back(ratio[static_cast<std::size_t>(order[i])]);
        busy.push_back(ratio[static_cast<std::size_t>(order[order.size() - 1 - i])]);
    }

    std::printf("sound %d, twelve notes, SIMD path %d, %d rounds of %d x 256 samples each\n", sound, pathA, rounds, segments);
    std::printf("A %.1f x real time, B %.1f x (medians)\n", audio / median(timeA), audio / median(timeB));
    std::printf("B / A speed: median %.3f (p10 %.3f, p90 %.3f), total time %.3f\n", median(ratio), quantile(ratio, 0.1),
                quantile(ratio, 0.9), totalA / totalB);
    std::printf("  rounds where A ran fastest: %.3f; slowest: %.3f\n", median(quiet), median(busy));
    std::printf("same bits: %s\n", sameBits ? "yes" : "no");
    return 0;
}
