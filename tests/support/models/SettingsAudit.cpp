/*
 * Runs one read of a settings file and collects what went wrong as texts instead of stopping at
 * the first problem. Of takes the file's bytes and the number of open descriptors, calls ReadINI,
 * then holds the outcome against limits, the form of the message and the values SettingsModel
 * computes. Report joins the collected texts, so an empty report means that no check failed.
 */
#include "SettingsAudit.h"

#include "ArchiveBuilder.h"
#include "FileBytes.h"
#include "SettingsModel.h"
#include "TempDir.h"

#include "settings/ReadINI.h"

#include <filesystem>
#include <optional>

namespace korvex::test {

namespace {

const std::string Advice = "\nRemove the file and run this executable again to re-generate it.";

std::string Head(const std::string& path) {
    return "Error reading " + path + ".\nDescription: ";
}

} // namespace

SettingsAudit SettingsAudit::Of(const std::string& path, const std::string& programFolder) {
    SettingsAudit audit;
    audit.path_ = path;
    std::error_code ec;
    // The error_code overload does not throw: a path that cannot be examined counts as no file,
    // and both checks that need the earlier bytes are then skipped.
    const bool existed = std::filesystem::is_regular_file(path, ec);
    const std::optional<std::string> before = existed ? ReadFile(path) : std::nullopt;

    // Counted after the bytes were read, so that only the call to ReadINI lies between the two
    // counts.
    const int descriptors = OpenDescriptorCount();
    audit.ready_ = ReadINI(path, programFolder, audit.settings_,
                           [&](const std::string& text) { audit.messages_.push_back(text); });
    if (OpenDescriptorCount() != descriptors) {
        audit.faults_.push_back("a descriptor was left open");
    }

    if (audit.ready_) {
        if (!audit.messages_.empty()) {
            audit.faults_.push_back("a successful read showed a message");
        }
        if (audit.settings_.BufferSize == 0) {
            audit.faults_.push_back("the buffer size is 0");
        }
        if (audit.settings_.OutputDir.empty()) {
            audit.faults_.push_back("the output folder is empty");
        }
        if (audit.settings_.ArchivePaths.size() > Settings::MaxArchivePaths) {
            audit.faults_.push_back(std::to_string(audit.settings_.ArchivePaths.size()) +
                                    " archive paths");
        }
    } else if (audit.messages_.size() != 1) {
        audit.faults_.push_back("a failed read showed " + std::to_string(audit.messages_.size()) +
                                " messages instead of one");
    } else {
        const std::string& message = audit.messages_[0];
        const std::string head = Head(path);
        // The length test comes first because the last comparison subtracts from the unsigned
        // size, which would wrap for a short message. A message of exactly head and advice has no
        // description and is a fault too.
        if (message.size() <= head.size() + Advice.size() ||
            message.compare(0, head.size(), head) != 0 ||
            message.compare(message.size() - Advice.size(), Advice.size(), Advice) != 0) {
            audit.faults_.push_back("the message does not have the form \"" + head +
                                    "<description>" + Advice + "\": " + message.substr(0, 300));
        }
    }
    // Both sides are optionals, so a file that yields no bytes any more also differs from before.
    if (before && ReadFile(path) != before) {
        audit.faults_.push_back("reading changed the file");
    }
    // Every value read, held to the line rules worked out apart from ReadINI.
    if (before) {
        const std::string difference = SettingsModel::Compare(
            SettingsModel::Of(*before, programFolder), audit.ready_, audit.settings_.ArchivePaths,
            audit.settings_.OutputDir, audit.settings_.BufferSize);
        if (!difference.empty()) {
            audit.faults_.push_back(difference);
        }
    }
    return audit;
}

std::string SettingsAudit::Description() const {
    if (messages_.size() != 1) {
        return {};
    }
    const std::string& message = messages_[0];
    const std::string head = Head(path_);
    // Keeps the unsigned length below from wrapping around. Only the sizes are tested here, as Of
    // compares the wording.
    if (message.size() < head.size() + Advice.size()) {
        return {};
    }
    return message.substr(head.size(), message.size() - head.size() - Advice.size());
}

std::string SettingsAudit::Report() const {
    std::string report;
    for (const std::string& fault : faults_) {
        report += fault + "\n";
    }
    return report;
}

} // namespace korvex::test
