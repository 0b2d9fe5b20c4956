// SPDX-License-Identifier: MIT
// A program whose exception nothing catches, for the terminate message test.
#include <stdexcept>

int main() { throw std::runtime_error("the probe's own failure"); }
