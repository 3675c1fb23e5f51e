#pragma once

#include <vector>

namespace korvex::bench {

// The values of one figure over a case's runs.
class Samples {
public:
    void Add(double value) { values_.push_back(value); }
    bool Empty() const { return values_.empty(); }
    int Count() const { return static_cast<int>(values_.size()); }
    // The middle value, or the mean of the two middle ones; 0 when empty.
    double Median() const;
    double Min() const;
    double Max() const;

private:
    std::vector<double> values_;
};

} // namespace korvex::bench
