/*
 * Turns an OptionTable into the parts of a manual page that depend on the options, as text in
 * which asterisks and underscores are markup and a backslash makes the next character literal.
 * Synopsis gives a line for each command, while Commands and GlobalOptions give the detailed
 * entries and share Entries, Term and Notes for them. Text from the table must pass through Escape
 * exactly once: without it an underscore would act as markup, and twice would double the
 * backslashes.
 */
#include "cli/docs/ManualPage.h"

namespace korvex::cli {

namespace {

bool IsHelp(const OptionTable::Option& option) {
    for (const std::string& name : option.names) {
        if (name == "--help") {
            return true;
        }
    }
    return false;
}

std::string Join(const std::vector<std::string>& parts, const std::string& separator) {
    std::string joined;
    for (const std::string& part : parts) {
        joined += (joined.empty() ? "" : separator) + part;
    }
    return joined;
}

// "*-o*, *--output* _TEXT_", "_ARCHIVE_".
std::string Term(const OptionTable::Option& option) {
    // A positional is shown by its name alone; names and value count only for options.
    if (!option.positional.empty()) {
        return "_" + ManualPage::Escape(option.positional) + "_";
    }
    std::vector<std::string> names;
    for (const std::string& name : option.names) {
        names.push_back("*" + ManualPage::Escape(name) + "*");
    }
    std::string term = Join(names, ", ");
    if (!option.value.empty()) {
        term += " _" + ManualPage::Escape(option.value) + "_";
    }
    return term;
}

// What --help says after the names: required, the choices or the
// condition, the default, what the option cannot go with.
std::string Notes(const OptionTable::Option& option) {
    // The notes are gathered as plain text and escaped together at the end. An option with two
    // choices and a default gives (one of table, json; default table), and one without notes gives
    // nothing, not even the brackets.
    std::vector<std::string> notes;
    if (option.required) {
        notes.push_back("required");
    }
    if (option.repeats) {
        notes.push_back("any number");
    }
    if (!option.choices.empty()) {
        notes.push_back("one of " + Join(option.choices, ", "));
    }
    if (!option.condition.empty()) {
        notes.push_back(option.condition);
    }
    if (!option.defaultValue.empty()) {
        notes.push_back("default " + option.defaultValue);
    }
    if (!option.excludes.empty()) {
        notes.push_back("not with " + Join(option.excludes, ", "));
    }
    return notes.empty() ? "" : " (" + ManualPage::Escape(Join(notes, "; ")) + ")";
}

std::string Entries(const std::vector<OptionTable::Option>& options, const std::string& indent,
                    bool skipHelp) {
    std::string text;
    for (const OptionTable::Option& option : options) {
        if (skipHelp && IsHelp(option)) {
            continue;
        }
        text += indent + Term(option) + Notes(option) + "\n";
        // The description stands on its own line, one tab further in than its term, and the blank
        // line ends the entry.
        text += indent + "\t" + ManualPage::Escape(option.description) + "\n\n";
    }
    return text;
}

std::string Sentence(const std::string& text) {
    // Empty text stays empty instead of becoming a lone full stop, and testing for it first keeps
    // back() from being called on an empty string.
    if (text.empty() || text.back() == '.') {
        return text;
    }
    return text + ".";
}

} // namespace

std::string ManualPage::Escape(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        // So name_bytes becomes name\_bytes. Square brackets pass unchanged; Synopsis writes the
        // backslash before its own.
        if (c == '\\' || c == '*' || c == '_') {
            escaped.push_back('\\');
        }
        escaped.push_back(c);
    }
    return escaped;
}

std::string ManualPage::Usage(const OptionTable::Command& command) {
    // This is plain text, which Commands escapes before use. A required ARCHIVE and an optional,
    // repeating BLOCK give [OPTIONS] ARCHIVE [BLOCK...].
    std::string usage = "[OPTIONS]";
    for (const OptionTable::Option& option : command.options) {
        if (option.positional.empty()) {
            continue;
        }
        const std::string name = option.positional + (option.repeats ? "..." : "");
        usage += " " + (option.required ? name : "[" + name + "]");
    }
    return usage;
}

std::string ManualPage::Synopsis(const OptionTable& table) {
    std::string text;
    for (const OptionTable::Command& command : table.commands) {
        std::string line = "*korvex-cli " + Escape(command.name) + "*";
        for (const OptionTable::Option& option : command.options) {
            if (option.positional.empty()) {
                continue;
            }
            const std::string name =
                "_" + Escape(option.positional) + "_" + (option.repeats ? " ..." : "");
            line += " " + (option.required ? name : "\\[" + name + "]");
        }
        // A second pass over the same options puts the flags after all positionals, whatever their
        // order in the table.
        std::vector<std::string> flags;
        for (const OptionTable::Option& option : command.options) {
            if (!option.positional.empty() || IsHelp(option)) {
                continue;
            }
            // Only the last of an option's names is shown, so -o, --output appears as --output. An
            // option must have at least one name for this.
            std::string flag = "*" + Escape(option.names.back()) + "*";
            if (!option.value.empty()) {
                flag += " _" + Escape(option.value) + "_";
            }
            flags.push_back("\\[" + flag + "]");
        }
        if (!flags.empty()) {
            line += " " + Join(flags, " ");
        }
        text += line + "\n\n";
    }
    std::vector<std::string> global;
    for (const OptionTable::Option& option : table.global) {
        global.push_back("*" + Escape(option.names.back()) + "*");
    }
    text += "*korvex-cli* " + Join(global, "|") + "\n";
    return text;
}

std::string ManualPage::Commands(const OptionTable& table) {
    std::string text;
    for (const OptionTable::Command& command : table.commands) {
        text += "## " + Escape(command.name) + "\n\n";
        text += "*korvex-cli " + Escape(command.name) + "* " + Escape(Usage(command)) + "\n\n";
        text += Escape(Sentence(command.description)) + "\n\n";
        // The --help entry is skipped under each command; GlobalOptions keeps it, so the page does
        // not repeat it for every command.
        text += Entries(command.options, "", true);
    }
    return text;
}

std::string ManualPage::GlobalOptions(const OptionTable& table) {
    return Entries(table.global, "", false);
}

} // namespace korvex::cli
