// A console reporter that also keeps each benchmark's time per iteration,
// so a program can print ratios between benchmarks of the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace benchsupport {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      if (r.iterations <= 0) continue;
      nsPerIter[r.benchmark_name()] = r.real_accumulated_time * 1e9 / r.iterations;
      if (r.run_type == Run::RT_Iteration) samples[r.benchmark_name()].push_back(nsPerIter[r.benchmark_name()]);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // The median over the repetitions of a benchmark (0 when it did not run).
  double medianNs(const std::string& name) const {
    auto it = samples.find(name);
    if (it == samples.end() || it->second.empty()) return 0;
    std::vector<double> v = it->second;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  }
  double ns(const std::string& name) const {
    auto it = nsPerIter.find(name);
    return it == nsPerIter.end() ? 0 : it->second;
  }
  void printRatio(const std::string& label, const std::string& a, const std::string& b, double goal) const {
    double x = ns(a), y = ns(b);
    if (x <= 0 || y <= 0) return;
    std::printf("%s: %.3f (%s %.0f ns / %s %.0f ns), goal <= %.2f: %s\n", label.c_str(), x / y, a.c_str(), x,
                b.c_str(), y, goal, x / y <= goal ? "met" : "NOT met");
  }
  std::map<std::string, double> nsPerIter;
  std::map<std::string, std::vector<double>> samples;
};

}  // namespace benchsupport
