// SPDX-License-Identifier: MIT
#include "bench/bench_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace bench {

// Reduces samples to one figure, judges it against a limit and prints it as a tab-separated row.
// Median and Percentile take their samples by value, so sorting leaves the caller's order alone,
// and both give 0 for no samples. Errors go through PrintRow as well, so every row has the same
// five fields.
double Median(std::vector<double> samples) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const std::size_t middle = samples.size() / 2;
  if (samples.size() % 2 == 1) return samples[middle];
  return (samples[middle - 1] + samples[middle]) / 2;
}

double Percentile(std::vector<double> samples, double fraction) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const double rank = std::ceil(fraction * static_cast<double>(samples.size()));
  // Four samples at 0.5 give rank 2 and so index 1, the lower middle one, where Median would
  // average two. The floor of 1 keeps a fraction of 0 from wrapping below index 0.
  const std::size_t index = static_cast<std::size_t>(std::max(rank, 1.0)) - 1;
  return samples[std::min(index, samples.size() - 1)];
}

namespace {

const char* VerdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::kPass:
      return "PASS";
    case Verdict::kFail:
      return "FAIL";
    case Verdict::kError:
      return "ERROR";
    case Verdict::kInfo:
      break;
  }
  return "-";
}

}  // namespace

void PrintRow(const Row& row) {
  std::printf("ROW\t%s\t%s\t%s\t%s\n", row.figure.c_str(), row.value.c_str(), row.target.c_str(),
              VerdictName(row.verdict));
  // A piped stdout is buffered in blocks, so without the flush rows would appear late.
  std::fflush(stdout);
}

void PrintError(const std::string& figure, const std::string& target, const std::string& why) {
  PrintRow({figure, "not measured: " + why, target, Verdict::kError});
}

// The limit itself passes, here and in the two checks below; a NaN compares false and so fails.
Verdict AtMost(double value, double limit) {
  return value <= limit ? Verdict::kPass : Verdict::kFail;
}

Verdict AtLeast(double value, double limit) {
  return value >= limit ? Verdict::kPass : Verdict::kFail;
}

Verdict Within(double value, double low, double high) {
  return value >= low && value <= high ? Verdict::kPass : Verdict::kFail;
}

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace bench
