#pragma once

#include <string>

namespace korvex::test {

// A terminal for a child's standard error: the master side is read by the test.
class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool Ok() const { return slave_ >= 0; }
    int Slave() const { return slave_; }
    // Everything written so far.
    std::string Drain();

private:
    int master_ = -1;
    int slave_ = -1;
};

} // namespace korvex::test
