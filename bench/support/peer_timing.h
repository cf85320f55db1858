#pragma once
// Evaluation sweeps timed beside a peer library in the same run: each key
// keeps the time of every repetition, in this thread's processor time (other
// work on a shared machine counts less than in elapsed time), its fastest
// and its median, and the results of its last sweep.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace peer {

inline double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

template <typename Result>
class Timings {
 public:
  // sweep(out) fills all items once per iteration.
  template <typename Sweep>
  void run(benchmark::State& state, const std::string& key, size_t items, Sweep sweep) {
    std::vector<Result> out(items);
    const double from = ThreadSeconds();
    for (auto _ : state) {
      sweep(out);
      benchmark::DoNotOptimize(out.data());
      benchmark::ClobberMemory();
    }
    const double run = (ThreadSeconds() - from) / double(state.iterations());
    const auto kept = seconds_.find(key);
    seconds_[key] = kept == seconds_.end() ? run : std::min(kept->second, run);
    runs_[key].push_back(run);
    results_[key] = std::move(out);
    state.SetItemsProcessed(state.iterations() * int64_t(items));
  }
  bool has(const std::string& key) const { return seconds_.count(key) != 0; }
  double seconds(const std::string& key) const { return seconds_.at(key); }
  // The median of the repetitions (the mean of the middle two of an even
  // count).
  double median(const std::string& key) const {
    std::vector<double> r = runs_.at(key);
    std::sort(r.begin(), r.end());
    const size_t n = r.size();
    return n % 2 ? r[n / 2] : (r[n / 2 - 1] + r[n / 2]) / 2;
  }
  size_t repetitions(const std::string& key) const { return runs_.at(key).size(); }
  const std::vector<Result>& results(const std::string& key) const { return results_.at(key); }

 private:
  std::map<std::string, double> seconds_;
  std::map<std::string, std::vector<double>> runs_;
  std::map<std::string, std::vector<Result>> results_;
};

// One line per pairing: our time over the peer's and the largest relative
// differences, everywhere and away from the knots.
inline void PrintPairing(const std::string& key, double ratio, double worst, double away) {
  std::printf("%s: %.2fx Open CASCADE's time, largest relative difference %.3g (%.3g away from the knots)\n",
              key.c_str(), ratio, worst, away);
}

// Google Benchmark set up to run every benchmark `rounds` times in a random
// order, each side keeping its median, so that both sides of a pair meet the
// same load on a shared machine. Flags given on the command line come later
// and win.
inline void InitializeInterleaved(int argc, char** argv, int rounds) {
  static std::string repetitions;
  repetitions = "--benchmark_repetitions=" + std::to_string(rounds);
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  static char aggregates[] = "--benchmark_report_aggregates_only=true";
  std::vector<char*> args(argv, argv + argc);
  args.insert(args.begin() + 1, {repetitions.data(), interleave, aggregates});
  int count = int(args.size());
  benchmark::Initialize(&count, args.data());
}

} // namespace peer
