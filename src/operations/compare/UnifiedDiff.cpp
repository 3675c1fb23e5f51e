/*
 * Turns two texts into a unified diff. The texts are split into lines, equal lines at both ends
 * are set aside, and Script finds the edits for the middle. The resulting list of operations
 * covers both texts from start to end; it is put in printing order, given line positions, and cut
 * into hunks.
 */
#include "operations/compare/UnifiedDiff.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace korvex {

namespace {

// A view into the caller's text, which must outlive it. The newline flag takes part in equality,
// so a last line "x" differs from "x" ended by a newline.
struct Line {
    std::string_view text; // without its '\n'
    bool newline = true;   // ended by '\n'
    bool operator==(const Line& other) const {
        return text == other.text && newline == other.newline;
    }
};

// "a\nb" gives two lines, the second without newline; "a\n" gives one, and an empty text none.
std::vector<Line> Lines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back({text.substr(start), false});
            break;
        }
        lines.push_back({text.substr(start, end - start), true});
        start = end + 1;
    }
    return lines;
}

enum class Op : uint8_t { Keep, Delete, Insert };

// The edit script turning a[0, n) into b[0, m): Myers' greedy forward walk,
// keeping each step's furthest points to walk back from the end.
std::vector<Op> Script(const Line* a, int n, const Line* b, int m) {
    std::vector<Op> ops;
    const int max = n + m;
    // Each step stores a copy of v, so this limit bounds memory as well as time.
    const int limit = std::min(max, UnifiedDiff::MaxEdits);
    std::vector<int> v(2 * static_cast<std::size_t>(limit) + 2, 0);
    std::vector<std::vector<int>> trace;
    const int offset = limit + 1;
    int found = -1;
    for (int d = 0; d <= limit && found < 0; ++d) {
        // After d edits only diagonals k = x - y of d's parity can be reached. Their neighbours
        // still hold the values of step d - 1, which is why v can be updated in place.
        for (int k = -d; k <= d; k += 2) {
            // Either an insertion from diagonal k + 1, which leaves x alone, or a deletion from k
            // - 1, which adds 1 to x; the neighbour that got further wins.
            int x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1]))
                        ? v[offset + k + 1]
                        : v[offset + k - 1] + 1;
            int y = x - k;
            while (x < n && y < m && a[x] == b[y]) {
                ++x;
                ++y;
            }
            v[offset + k] = x;
            if (x >= n && y >= m) {
                found = d;
                break;
            }
        }
        trace.push_back(v);
    }
    if (found < 0) {
        // Too many edits: everything deleted, then everything inserted.
        ops.assign(static_cast<std::size_t>(n), Op::Delete);
        ops.insert(ops.end(), static_cast<std::size_t>(m), Op::Insert);
        return ops;
    }
    int x = n;
    int y = m;
    for (int d = found; d > 0; --d) {
        // The points step d started from, so the same test as in the forward walk finds the same
        // predecessor. For one line against none, d = 1 and k = 1 give a deletion from (0, 0).
        const std::vector<int>& before = trace[static_cast<std::size_t>(d - 1)];
        const int k = x - y;
        const bool down = k == -d || (k != d && before[offset + k - 1] < before[offset + k + 1]);
        const int previousK = down ? k + 1 : k - 1;
        const int previousX = before[offset + previousK];
        const int previousY = previousX - previousK;
        // Going forward the equal lines follow the edit, so going backward they are recorded
        // before it.
        while (x > previousX && y > previousY) {
            ops.push_back(Op::Keep);
            --x;
            --y;
        }
        ops.push_back(down ? Op::Insert : Op::Delete);
        x = previousX;
        y = previousY;
    }
    // Step 0 makes no edit; anything left is equal lines at the start.
    while (x > 0 && y > 0) {
        ops.push_back(Op::Keep);
        --x;
        --y;
    }
    std::reverse(ops.begin(), ops.end());
    return ops;
}

// start counts from 0, so start 4 with count 3 gives "5,3".
std::string Range(std::size_t start, std::size_t count) {
    // diff -u: "5" for one line, "4,0" (the line before) for none.
    if (count == 1) {
        return std::to_string(start + 1);
    }
    return std::to_string(count == 0 ? start : start + 1) + "," + std::to_string(count);
}

void Put(std::string& out, char mark, const Line& line) {
    out.push_back(mark);
    out.append(line.text);
    out.push_back('\n');
    // The newline above is always written to keep the output in lines; this note tells that the
    // text itself had none.
    if (!line.newline) {
        out += "\\ No newline at end of file\n";
    }
}

} // namespace

std::string UnifiedDiff::Of(std::string_view oldText, std::string_view newText,
                            const std::string& oldLabel, const std::string& newLabel) {
    const std::vector<Line> a = Lines(oldText);
    const std::vector<Line> b = Lines(newText);
    // The common start and end need no search.
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) {
        ++head;
    }
    std::size_t tail = 0;
    // Subtracting head keeps a line from being counted at both ends. For "x", "x" against "x",
    // head is 1 and tail must stay 0, leaving one line to delete.
    while (tail < a.size() - head && tail < b.size() - head &&
           a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) {
        ++tail;
    }
    if (head == a.size() && head == b.size()) {
        return {};
    }
    std::vector<Op> ops(head, Op::Keep);
    const std::vector<Op> middle =
        Script(a.data() + head, static_cast<int>(a.size() - head - tail), b.data() + head,
               static_cast<int>(b.size() - head - tail));
    ops.insert(ops.end(), middle.begin(), middle.end());
    ops.insert(ops.end(), tail, Op::Keep);
    // As diff prints a change: its deleted lines first, then the inserted.
    for (std::size_t i = 0; i < ops.size();) {
        if (ops[i] == Op::Keep) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < ops.size() && ops[end] != Op::Keep) {
            ++end;
        }
        // No kept line lies inside the run, so reordering it yields the same text. It has to
        // happen before the positions are computed, as they depend on the order.
        std::stable_partition(ops.begin() + static_cast<std::ptrdiff_t>(i),
                              ops.begin() + static_cast<std::ptrdiff_t>(end),
                              [](Op op) { return op == Op::Delete; });
        i = end;
    }

    // The position in a and b before each op.
    std::vector<std::size_t> ai(ops.size() + 1);
    std::vector<std::size_t> bi(ops.size() + 1);
    // A kept line advances both positions, a deletion only a's and an insertion only b's. The
    // extra last element holds the totals, so a hunk may end at ops.size().
    for (std::size_t i = 0; i < ops.size(); ++i) {
        ai[i + 1] = ai[i] + (ops[i] != Op::Insert ? 1 : 0);
        bi[i + 1] = bi[i] + (ops[i] != Op::Delete ? 1 : 0);
    }

    std::string out = "--- " + oldLabel + "\n+++ " + newLabel + "\n";
    const auto context = static_cast<std::size_t>(ContextLines);
    std::size_t i = 0;
    while (i < ops.size()) {
        while (i < ops.size() && ops[i] == Op::Keep) {
            ++i;
        }
        if (i == ops.size()) {
            break;
        }
        // A hunk from context lines before the first change to context lines
        // after the last change that is less than 2 * context + 1 lines of
        // keeping from the one before.
        const std::size_t first = i >= context ? i - context : 0;
        std::size_t last = i; // one past the last change
        std::size_t j = i;
        while (j < ops.size()) {
            if (ops[j] != Op::Keep) {
                last = ++j;
                continue;
            }
            std::size_t keep = j;
            while (keep < ops.size() && ops[keep] == Op::Keep) {
                ++keep;
            }
            // With a context of 3, for example, 6 kept lines join two changes into one hunk, while
            // 7 split them and leave one line unprinted between the hunks.
            if (keep == ops.size() || keep - j > 2 * context) {
                break;
            }
            j = keep;
        }
        const std::size_t end = std::min(ops.size(), last + context);
        // Differences of positions give the line counts: kept and deleted lines for a, kept and
        // inserted lines for b.
        out += "@@ -" + Range(ai[first], ai[end] - ai[first]) + " +" +
               Range(bi[first], bi[end] - bi[first]) + " @@\n";
        for (std::size_t p = first; p < end; ++p) {
            switch (ops[p]) {
            case Op::Keep:
                Put(out, ' ', a[ai[p]]);
                break;
            case Op::Delete:
                Put(out, '-', a[ai[p]]);
                break;
            case Op::Insert:
                Put(out, '+', b[bi[p]]);
                break;
            }
        }
        // Only kept lines lie between last and end, so no change is passed over.
        i = end;
    }
    return out;
}

} // namespace korvex
