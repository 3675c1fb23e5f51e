#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace korvex {

// File names handed out within one batch, each at most once, compared byte
// for byte (so "music.aud" and "MUSIC.AUD" are two names). A name already
// handed out gets a number before its extension: the second "MUSIC.AUD"
// becomes "MUSIC (2).AUD", the next "MUSIC (3).AUD".
class UniqueNames {
public:
    // Tells whether a candidate is unusable for a reason of the caller's,
    // such as a file of that name already on disk.
    using Refused = std::function<bool(const std::string&)>;

    // name itself when it is free, otherwise the first numbered form from 2
    // on that is free; free means not handed out and not refused. The result
    // counts as handed out from now on.
    std::string Claim(const std::string& name, const Refused& refused = {});

    bool Contains(const std::string& name) const { return taken_.count(name) != 0; }

    // "stem (number).ext", the extension being the part from the last dot
    // on; a name with no dot past its first character gets the number at
    // its end.
    static std::string Numbered(const std::string& name, int number);

private:
    std::unordered_set<std::string> taken_;
    // The number to try next for a name, so that many equal names cost one
    // step each rather than a search from 2.
    std::unordered_map<std::string, int> next_;
};

} // namespace korvex
