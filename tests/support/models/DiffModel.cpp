#include "DiffModel.h"

#include "DirectoryModel.h"

#include <algorithm>
#include <string>

namespace korvex::test {

namespace {

// How many blocks before index in blocks have the same name.
int Occurrence(const std::vector<DirectoryModel::Block>& blocks, std::size_t index) {
    int count = 0;
    for (std::size_t i = 0; i < index; ++i) {
        count += blocks[i].name == blocks[index].name ? 1 : 0;
    }
    return count;
}

std::string_view Data(std::string_view archive, const DirectoryModel::Block& block) {
    if (block.size <= 0) {
        return {};
    }
    return archive.substr(static_cast<std::size_t>(block.start),
                          static_cast<std::size_t>(block.size));
}

} // namespace

DiffModel DiffModel::Of(std::string_view oldArchive, std::string_view newArchive) {
    const DirectoryModel oldModel = DirectoryModel::Of(oldArchive);
    const DirectoryModel newModel = DirectoryModel::Of(newArchive);
    const auto& olds = oldModel.Blocks();
    const auto& news = newModel.Blocks();
    DiffModel model;
    std::vector<bool> newPaired(news.size(), false);
    for (std::size_t i = 0; i < olds.size(); ++i) {
        const int k = Occurrence(olds, i);
        bool paired = false;
        for (std::size_t j = 0; j < news.size() && !paired; ++j) {
            if (news[j].name != olds[i].name || Occurrence(news, j) != k) {
                continue;
            }
            paired = true;
            newPaired[j] = true;
            if (Data(oldArchive, olds[i]) != Data(newArchive, news[j])) {
                model.changed.emplace_back(olds[i].number, news[j].number);
            } else {
                ++model.same;
                if (olds[i].number != news[j].number) {
                    model.moved.emplace_back(olds[i].number, news[j].number);
                }
            }
        }
        if (!paired) {
            model.removed.push_back(olds[i].number);
        }
    }
    for (std::size_t j = 0; j < news.size(); ++j) {
        if (!newPaired[j]) {
            model.added.push_back(news[j].number);
        }
    }
    std::sort(model.changed.begin(), model.changed.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
    std::sort(model.moved.begin(), model.moved.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
    return model;
}

} // namespace korvex::test
