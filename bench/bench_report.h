// SPDX-License-Identifier: MIT
// Figures and their table rows: medians and percentiles of samples, and one
// tab-separated row per figure that tools/bench lays out as the table.
#pragma once

#include <string>
#include <vector>

namespace bench {

double Median(std::vector<double> samples);
// The sample below which `fraction` of the samples lie (nearest rank).
double Percentile(std::vector<double> samples, double fraction);

enum class Verdict { kPass, kFail, kInfo, kError };

struct Row {
  std::string figure;
  std::string value;
  std::string target;
  Verdict verdict = Verdict::kInfo;
};

// "ROW\tfigure\tvalue\ttarget\tPASS" on stdout, at once.
void PrintRow(const Row& row);
// A figure that could not be measured, with why.
void PrintError(const std::string& figure, const std::string& target, const std::string& why);

Verdict AtMost(double value, double limit);
Verdict AtLeast(double value, double limit);
Verdict Within(double value, double low, double high);

// A figure's floor measured against a copy of itself, in the same harness
// and the same run as the figure: where it reads away from 1, the harness
// favours one side, and the figure beside it is off by as much.
inline constexpr double kSelfCheckLow = 0.95;
inline constexpr double kSelfCheckHigh = 1.05;

// Fixed-point text with `decimals` places.
std::string Fixed(double value, int decimals);

}  // namespace bench
