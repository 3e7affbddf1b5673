// A small timing harness for targets Google Benchmark is not built for (the
// MinGW COM client under Wine): batches of calls on the steady clock,
// repeated, the sides of one case interleaved so that they share the
// machine's noise; per-call median, 10th and 90th percentile over the batches.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

namespace vt::bench {

struct Timing {
  double medianUs = 0;
  double p90Us = 0;
  long callsPerBatch = 0;
  double p10Us = 0;  // with p90Us, the spread of the batches
};

// Times each of `sides` in `repetitions` batches; a side's batch is as many
// calls as fill `batchSeconds`, found once before the timed batches.
inline std::vector<Timing> timeInterleaved(const std::vector<std::function<void()>>& sides, int repetitions,
                                           double batchSeconds) {
  using Clock = std::chrono::steady_clock;
  auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
  std::vector<long> batch(sides.size(), 1);
  for (std::size_t s = 0; s < sides.size(); ++s) {
    for (;;) {
      const Clock::time_point start = Clock::now();
      for (long i = 0; i < batch[s]; ++i) sides[s]();
      const double took = seconds(Clock::now() - start);
      if (took >= batchSeconds / 4 || batch[s] >= (1L << 24)) {
        batch[s] = std::max(1L, static_cast<long>(static_cast<double>(batch[s]) * batchSeconds / std::max(took, 1e-9)));
        break;
      }
      batch[s] *= 4;
    }
  }
  std::vector<std::vector<double>> perCall(sides.size());
  for (int r = 0; r < repetitions; ++r) {
    for (std::size_t s = 0; s < sides.size(); ++s) {
      const Clock::time_point start = Clock::now();
      for (long i = 0; i < batch[s]; ++i) sides[s]();
      perCall[s].push_back(seconds(Clock::now() - start) * 1e6 / static_cast<double>(batch[s]));
    }
  }
  std::vector<Timing> out;
  for (std::size_t s = 0; s < sides.size(); ++s) {
    std::vector<double>& v = perCall[s];
    std::sort(v.begin(), v.end());
    // Nearest rank: the median's and the 90th percentile's batch.
    auto rank = [&](double q) { return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))]; };
    out.push_back({rank(0.5), rank(0.9), batch[s], rank(0.1)});
  }
  return out;
}

}  // namespace vt::bench
