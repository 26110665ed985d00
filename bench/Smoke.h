#pragma once
// "--smoke": a benchmark's short run, on small data and a round or two, that
// only shows it still runs to its figures and its ratio= line. CI runs every
// benchmark so (label "bench"); the full runs stay with the developer.
//
// The flag is taken out of argv before anything reads it, so the benchmark's
// own arguments keep their places.

#include <cstring>

namespace trasovka::bench {

inline bool takeSmokeFlag(int &argc, char **argv)
{
    bool smoke = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0)
            smoke = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return smoke;
}

// The full run's figure, or the smoke run's.
inline int sized(bool smoke, int full, int small)
{
    return smoke ? small : full;
}

} // namespace trasovka::bench
