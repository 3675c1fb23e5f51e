#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace korvex::test {

// Runs work in a child process and waits for it at most timeout: an
// operation that would block (on a FIFO, say) fails the test instead of
// hanging it. The child's result is the text work returns; std::nullopt when
// the child did not finish in time (it is then killed) or died.
class TimedChild {
public:
    static std::optional<std::string>
    Run(const std::function<std::string()>& work,
        std::chrono::milliseconds timeout = std::chrono::seconds(10));
};

} // namespace korvex::test
