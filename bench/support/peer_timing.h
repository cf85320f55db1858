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

// The median of the values (the mean of the middle two of an even count),
// and the value below which the fraction q of them lie.
inline double Quantile(std::vector<double> r, double q) {
  if (r.empty()) return 0;
  std::sort(r.begin(), r.end());
  const double at = q * double(r.size() - 1);
  const size_t lo = size_t(at);
  const size_t hi = std::min(lo + 1, r.size() - 1);
  return r[lo] + (at - double(lo)) * (r[hi] - r[lo]);
}
inline double Median(std::vector<double> r) { return Quantile(std::move(r), 0.5); }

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
  double median(const std::string& key) const { return Median(runs_.at(key)); }
  size_t repetitions(const std::string& key) const { return runs_.at(key).size(); }
  const std::vector<Result>& results(const std::string& key) const { return results_.at(key); }

 private:
  std::map<std::string, double> seconds_;
  std::map<std::string, std::vector<double>> runs_;
  std::map<std::string, std::vector<Result>> results_;
};

// Both sides of a pairing timed in turn in every iteration, which of them
// goes first alternating, so that what else runs on a shared machine, and
// the processor's clock, meet both alike: each iteration gives a pair of
// times and their ratio, and the ratio reported is the median of the pairs'.
template <typename Result>
class PairedTimings {
 public:
  struct Pairs {
    std::vector<double> ours, theirs, ratios;  // seconds a sweep; ours over theirs
    std::vector<Result> ourResults, theirResults;  // of the last sweeps
  };

  // ours(out) and theirs(out) fill all items once per call.
  template <typename Ours, typename Theirs>
  void run(benchmark::State& state, const std::string& key, size_t items, Ours ours, Theirs theirs) {
    Pairs& p = pairs_[key];
    std::vector<Result> a(items), b(items);
    auto timed = [](auto& sweep, std::vector<Result>& out) {
      const double from = ThreadSeconds();
      sweep(out);
      benchmark::DoNotOptimize(out.data());
      benchmark::ClobberMemory();
      return ThreadSeconds() - from;
    };
    bool oursFirst = p.ratios.size() % 2 == 0;
    for (auto _ : state) {
      double ta = 0, tb = 0;
      if (oursFirst) {
        ta = timed(ours, a);
        tb = timed(theirs, b);
      } else {
        tb = timed(theirs, b);
        ta = timed(ours, a);
      }
      oursFirst = !oursFirst;
      p.ours.push_back(ta);
      p.theirs.push_back(tb);
      p.ratios.push_back(ta / tb);
    }
    p.ourResults = std::move(a);
    p.theirResults = std::move(b);
    state.SetItemsProcessed(state.iterations() * int64_t(2 * items));
  }
  bool has(const std::string& key) const { return pairs_.count(key) != 0 && !pairs_.at(key).ratios.empty(); }
  const Pairs& pairs(const std::string& key) const { return pairs_.at(key); }

 private:
  std::map<std::string, Pairs> pairs_;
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
