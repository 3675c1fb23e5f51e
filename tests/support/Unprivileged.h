#pragma once

#include <functional>
#include <string>

namespace korvex::test {

// Runs check as a user without privileges, so that a folder's permission
// bits hold for it: in a child process as the user "nobody" (65534) when
// the tests run as root, in this process otherwise. check returns an empty
// text when all went as expected, else what went wrong, which is returned.
std::string RunUnprivileged(const std::function<std::string()>& check);

} // namespace korvex::test
