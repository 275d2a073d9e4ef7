#pragma once

// Mesure commune aux bancs : médiane de durées, en microsecondes.

#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace cerulia::bancs {

inline double mediane(std::vector<double> durees)
{
    std::sort(durees.begin(), durees.end());
    const auto n = durees.size();
    return n % 2 ? durees[n / 2] : (durees[n / 2 - 1] + durees[n / 2]) / 2;
}

inline double microsecondes(const std::function<void()> &f)
{
    QElapsedTimer chrono;
    chrono.start();
    f();
    return double(chrono.nsecsElapsed()) / 1000.0;
}

} // namespace cerulia::bancs
