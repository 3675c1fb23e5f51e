/*
 * Hands out a name as it is or, when that is taken or refused, in its first free numbered form,
 * and records each result so that later claims avoid it.
 */
#include "operations/batch/UniqueNames.h"

namespace korvex {

std::string UniqueNames::Claim(const std::string& name, const Refused& refused) {
    const auto isFree = [&](const std::string& candidate) {
        return taken_.count(candidate) == 0 && !(refused && refused(candidate));
    };
    if (isFree(name)) {
        taken_.insert(name);
        return name;
    }
    // The count belongs to the name asked for and outlives the call: once "A.x" has received 2,
    // its next search starts at 3.
    int& number = next_.try_emplace(name, 2).first->second;
    for (;; ++number) {
        std::string candidate = Numbered(name, number);
        if (isFree(candidate)) {
            ++number;
            taken_.insert(candidate);
            return candidate;
        }
    }
}

std::string UniqueNames::Numbered(const std::string& name, int number) {
    const std::string suffix = " (" + std::to_string(number) + ")";
    const auto dot = name.rfind('.');
    // A leading dot starts no extension, so ".cfg" becomes ".cfg (2)".
    if (dot == std::string::npos || dot == 0) {
        return name + suffix;
    }
    return name.substr(0, dot) + suffix + name.substr(dot);
}

} // namespace korvex
