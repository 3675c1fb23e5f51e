/*
 * Reads commands, options and positionals back out of a configured CLI11 parser into plain
 * records. Of takes the app's own options and then those of its direct subcommands, OptionsOf
 * filters and orders what each one holds, and Describe fills one record, leaving the type text to
 * SplitTypeName. The records hold copies, so the parser need not outlive them.
 */
#include "cli/docs/OptionTable.h"

#include <CLI/CLI.hpp>

namespace korvex::cli {

namespace {

// "TEXT:{never,always,rename}" gives TEXT and the choices; "INT:INT in
// [1 - 9]" gives INT and the condition.
void SplitTypeName(const std::string& typeName, OptionTable::Option& option) {
    const std::size_t colon = typeName.find(':');
    // Without a colon, substr takes the whole text, so "TEXT" becomes the value alone.
    option.value = typeName.substr(0, colon);
    if (colon == std::string::npos) {
        return;
    }
    const std::string rest = typeName.substr(colon + 1);
    if (rest.size() >= 2 && rest.front() == '{' && rest.back() == '}') {
        std::string choice;
        for (const char c : rest.substr(1, rest.size() - 2)) {
            if (c == ',') {
                option.choices.push_back(choice);
                choice.clear();
            } else {
                choice.push_back(c);
            }
        }
        // No comma follows the last choice, so it is added here: "{a,b}" adds a in the loop and b
        // after it.
        option.choices.push_back(choice);
    } else {
        option.condition = rest;
    }
}

OptionTable::Option Describe(const CLI::Option& source) {
    OptionTable::Option option;
    if (source.nonpositional()) {
        for (const std::string& name : source.get_snames()) {
            option.names.push_back("-" + name);
        }
        for (const std::string& name : source.get_lnames()) {
            option.names.push_back("--" + name);
        }
    } else {
        option.positional = source.get_name(true);
    }
    // A flag takes no value, so its type name is skipped and value stays empty.
    if (source.get_type_size_max() > 0) {
        SplitTypeName(source.get_type_name(), option);
    }
    option.defaultValue = source.get_default_str();
    option.description = source.get_description();
    for (const CLI::Option* other : source.get_excludes()) {
        option.excludes.push_back(other->nonpositional() ? other->get_name()
                                                         : other->get_name(true));
    }
    option.required = source.get_required();
    option.repeats = source.get_items_expected_max() > 1;
    return option;
}

std::vector<OptionTable::Option> OptionsOf(const CLI::App& app) {
    std::vector<OptionTable::Option> options;
    // Two passes put positionals before options; each pass keeps the parser's order.
    for (const bool positionals : {true, false}) {
        for (const CLI::Option* option : app.get_options()) {
            // The hidden group holds what is not for users.
            if (option->get_group().empty() || option->nonpositional() == positionals) {
                continue;
            }
            options.push_back(Describe(*option));
        }
    }
    return options;
}

} // namespace

OptionTable OptionTable::Of(const CLI::App& app) {
    OptionTable table;
    table.global = OptionsOf(app);
    // Without a filter get_subcommands gives only the commands parsed on this run; one that
    // accepts everything gives all that are defined.
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
        table.commands.push_back(
            {command->get_name(), command->get_description(), OptionsOf(*command)});
    }
    return table;
}

} // namespace korvex::cli
