#include "operations/inspect/NamePattern.h"

#include <cstring>

namespace korvex {

namespace {

constexpr std::array<unsigned char, 256> MakeFoldTable() {
    std::array<unsigned char, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        int folded = byte;
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7)) {
            folded = byte + 0x20;
        } else if (byte == 0x8A || byte == 0x8C || byte == 0x8E) {
            folded = byte + 0x10; // Š Œ Ž to š œ ž
        } else if (byte == 0x9F) {
            folded = 0xFF; // Ÿ to ÿ
        }
        table[static_cast<std::size_t>(byte)] = static_cast<unsigned char>(folded);
    }
    return table;
}

constexpr std::array<unsigned char, 256> Folded = MakeFoldTable();

// Every byte paired with the other one of its fold, or with itself: no
// folded value has more than two bytes folding to it.
constexpr std::array<unsigned char, 256> MakeOtherCaseTable() {
    std::array<unsigned char, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        table[static_cast<std::size_t>(byte)] = static_cast<unsigned char>(byte);
    }
    for (int byte = 0; byte < 256; ++byte) {
        const unsigned char folded = Folded[static_cast<std::size_t>(byte)];
        if (folded != byte) {
            table[folded] = static_cast<unsigned char>(byte);
            table[static_cast<std::size_t>(byte)] = folded;
        }
    }
    return table;
}

constexpr std::array<unsigned char, 256> OtherCases = MakeOtherCaseTable();

} // namespace

const std::array<unsigned char, 256>& NamePattern::FoldTable() {
    return Folded;
}

unsigned char NamePattern::OtherCase(unsigned char byte) {
    return OtherCases[byte];
}

NamePattern::NamePattern(std::string_view pattern) : text_(pattern) {
    const auto& fold = FoldTable();
    Run run{{}, false};
    for (const char c : pattern) {
        if (c == '*') {
            hasStar_ = true;
            fixed_ += run.bytes.size();
            // The first run anchors the start even when empty; an empty run
            // between two stars asks for nothing.
            if (runs_.empty() || !run.bytes.empty()) {
                runs_.push_back(std::move(run));
            }
            run = Run{{}, false};
            continue;
        }
        const auto folded = static_cast<char>(fold[static_cast<unsigned char>(c)]);
        if (c == '?') {
            run.hasAny = true;
        } else if (required_.find(folded) == std::string::npos) {
            required_.push_back(folded);
        }
        run.bytes.push_back(folded);
    }
    fixed_ += run.bytes.size();
    runs_.push_back(std::move(run));
}

bool NamePattern::RunAt(const Run& run, const unsigned char* name) {
    const auto& fold = Folded;
    const auto* bytes = reinterpret_cast<const unsigned char*>(run.bytes.data());
    const std::size_t size = run.bytes.size();
    if (!run.hasAny) {
        for (std::size_t i = 0; i < size; ++i) {
            if (fold[name[i]] != bytes[i]) {
                return false;
            }
        }
        return true;
    }
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] != '?' && fold[name[i]] != bytes[i]) {
            return false;
        }
    }
    return true;
}

bool NamePattern::Matches(std::string_view name) const {
    const std::size_t size = name.size();
    if (size < fixed_) {
        return false;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
    if (!hasStar_) {
        return size == fixed_ && RunAt(runs_.front(), bytes);
    }
    // The first run at the start, the last at the end, the ones between at
    // their leftmost places in order: a star can take up whatever lies
    // between, so the leftmost place never loses a match.
    const Run& first = runs_.front();
    const Run& last = runs_.back();
    if (!RunAt(first, bytes) || !RunAt(last, bytes + size - last.bytes.size())) {
        return false;
    }
    std::size_t from = first.bytes.size();
    const std::size_t to = size - last.bytes.size();
    for (std::size_t i = 1; i + 1 < runs_.size(); ++i) {
        const Run& run = runs_[i];
        const std::size_t length = run.bytes.size();
        const auto head = static_cast<unsigned char>(run.bytes[0]);
        std::size_t at = from;
        // Most places fail at their first byte: that test is the loop.
        for (; at + length <= to; ++at) {
            if ((head == '?' || Folded[bytes[at]] == head) && RunAt(run, bytes + at)) {
                break;
            }
        }
        if (at + length > to) {
            return false;
        }
        from = at + length;
    }
    return true;
}

} // namespace korvex
