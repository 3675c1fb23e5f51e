/*
 * Computes the median and extremes of a set of samples, with 0 for an empty one.
 */
#include "Samples.h"

#include <algorithm>

namespace korvex::bench {

double Samples::Median() const {
    if (values_.empty()) {
        return 0.0;
    }
    // Sorts a copy, so the samples keep the order they were added in.
    std::vector<double> sorted = values_;
    std::sort(sorted.begin(), sorted.end());
    // Of four values, indexes 1 and 2 are averaged; of five, index 2 is taken.
    const std::size_t middle = sorted.size() / 2;
    return sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2.0;
}

double Samples::Min() const {
    return values_.empty() ? 0.0 : *std::min_element(values_.begin(), values_.end());
}

double Samples::Max() const {
    return values_.empty() ? 0.0 : *std::max_element(values_.begin(), values_.end());
}

} // namespace korvex::bench
