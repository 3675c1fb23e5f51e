/*
 * Builds the bash completion script from an OptionTable. Script first writes the generated part:
 * two variables with the global options and the command names, then two shell functions that are
 * case statements over the table. The fixed Body follows; while the user types, it calls those
 * functions and decides what to offer from the variables they set or the text they echo. The shell
 * names are therefore shared between the generated text and Body, and a change to one must be made
 * in the other.
 */
#include "cli/docs/BashCompletion.h"

namespace korvex::cli {

namespace {

// The shell splits these lists at blanks again, in compgen -W and in names=($positionals), so a
// word must not contain a blank itself.
std::string Words(const std::vector<std::string>& words) {
    std::string joined;
    for (const std::string& word : words) {
        joined += (joined.empty() ? "" : " ") + word;
    }
    return joined;
}

// The script's fixed part: finds the command, the option whose value is
// being typed, and the positional's name, then completes from the tables
// that the generated part of _korvex_cli_command fills in.
constexpr const char* Body = R"(
# The names of the blocks of the archive $1 that begin with $cur.
_korvex_cli_blocks() {
    local program=$1 archive=$2 name
    archive=${archive/#\~/$HOME}
    [[ -f $archive ]] || return 0
    while IFS= read -r name; do
        [[ $name == "$cur"* ]] && COMPREPLY+=("$name")
    done < <("$program" list -- "$archive" 2>/dev/null |
        awk 'NR > 1 { sub(/^ *[0-9]+ +[0-9]+  /, ""); print }')
    # Names with blanks or other special characters stay one word.
    compopt -o filenames 2>/dev/null
    return 0
}

_korvex_cli() {
    local cur prev words cword split
    _init_completion -s || return

    local command='' i
    for ((i = 1; i < cword; i++)); do
        if [[ ${words[i]} != -* ]]; then
            command=${words[i]}
            break
        fi
    done
    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "$_korvex_cli_global $_korvex_cli_commands" -- "$cur"))
        return
    fi

    local options='' valued='' positionals='' repeats=''
    _korvex_cli_command "$command" || return

    # The value of an option.
    if [[ " $valued " == *" $prev "* ]]; then
        local choices
        choices=$(_korvex_cli_choices "$command" "$prev")
        case $choices in
        '') _filedir ;;
        -) ;;
        *) COMPREPLY=($(compgen -W "$choices" -- "$cur")) ;;
        esac
        return
    fi
    $split && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace 2>/dev/null
        return
    fi

    # Which positional is being typed: the words after the command that are
    # neither options nor their values.
    local -a given=()
    local after=false
    for ((i = i + 1; i < cword; i++)); do
        if ! $after && [[ ${words[i]} == -- ]]; then
            after=true
        elif ! $after && [[ ${words[i]} == -* ]]; then
            [[ ${words[i]} != *=* && " $valued " == *" ${words[i]} "* ]] && ((i++))
        else
            given+=("${words[i]}")
        fi
    done
    local -a names=($positionals)
    local index=${#given[@]}
    if ((index >= ${#names[@]})); then
        [[ -n $repeats ]] || return
        index=$((${#names[@]} - 1))
    fi
    # The archive a BLOCK belongs to: the positional named ARCHIVE (grep's
    # comes after its PATTERN).
    local archive=0
    while ((archive < ${#names[@]})) && [[ ${names[archive]} != ARCHIVE ]]; do
        ((archive++))
    done
    case ${names[index]} in
    ARCHIVE) _filedir '@(cfs|CFS)' ;;
    BLOCK) _korvex_cli_blocks "${words[0]}" "${given[archive]-}" ;;
    PATTERN) ;;
    DIR) _filedir -d ;;
    *) _filedir ;;
    esac
}
complete -F _korvex_cli korvex-cli
)";

} // namespace

std::string BashCompletion::Script(const OptionTable& table) {
    std::string script =
        "# bash completion for korvex-cli, written by korvex-cli from its own option table.\n"
        "# shellcheck shell=bash disable=SC2207\n\n";
    std::vector<std::string> global;
    for (const OptionTable::Option& option : table.global) {
        global.insert(global.end(), option.names.begin(), option.names.end());
    }
    std::vector<std::string> commands;
    for (const OptionTable::Command& command : table.commands) {
        commands.push_back(command.name);
    }
    script += "_korvex_cli_global='" + Words(global) + "'\n";
    script += "_korvex_cli_commands='" + Words(commands) + "'\n\n";

    // The options, the options that take a value, the positionals' names and
    // whether the last one repeats, per command.
    script += "_korvex_cli_command() {\n    case $1 in\n";
    for (const OptionTable::Command& command : table.commands) {
        std::vector<std::string> options;
        std::vector<std::string> valued;
        std::vector<std::string> positionals;
        bool repeats = false;
        for (const OptionTable::Option& option : command.options) {
            if (!option.positional.empty()) {
                positionals.push_back(option.positional);
                // Each positional overwrites the flag, so the last one decides. Body sends surplus
                // words to that last positional: for ARCHIVE BLOCK... with three words already
                // given, index 3 is past the two names and becomes 1, which is BLOCK.
                repeats = option.repeats;
                continue;
            }
            for (const std::string& name : option.names) {
                const bool takesValue = !option.value.empty();
                // A long option with a value is offered as --output=, and Body then suppresses the
                // blank after it so that the value can follow directly. valued keeps the bare
                // --output, because Body compares it with the previous word. A short -o stays as
                // it is in both lists.
                options.push_back(takesValue && name.rfind("--", 0) == 0 ? name + "=" : name);
                if (takesValue) {
                    valued.push_back(name);
                }
            }
        }
        // The assignments below have no local of their own: they land in the locals that
        // _korvex_cli declares before the call, since bash functions see their caller's variables.
        script += "    " + command.name + ")\n";
        script += "        options='" + Words(options) + "'\n";
        script += "        valued='" + Words(valued) + "'\n";
        script += "        positionals='" + Words(positionals) + "'\n";
        // Body tests only whether repeats is non-empty, so a word such as no would count as yes.
        script += std::string("        repeats=") + (repeats ? "yes" : "''") + "\n";
        script += "        ;;\n";
    }
    // For an unknown command the function fails, and Body then returns without offering anything.
    script += "    *) return 1 ;;\n    esac\n}\n\n";

    // An option's value: its choices, "-" for a number (nothing to offer),
    // empty for a file name.
    script += "_korvex_cli_choices() {\n    case \"$1 $2\" in\n";
    for (const OptionTable::Command& command : table.commands) {
        for (const OptionTable::Option& option : command.options) {
            if (option.positional.empty() && !option.value.empty()) {
                // Listed choices win over the kind of value, so an INT with choices still offers
                // them. A value of another kind without choices leaves this empty.
                const std::string choices =
                    !option.choices.empty() ? Words(option.choices)
                    : option.value == "INT" || option.value == "UINT" || option.value == "FLOAT"
                        ? "-"
                        : "";
                // Without a case the shell function echoes nothing, which Body takes as the sign
                // to complete file names.
                if (choices.empty()) {
                    continue;
                }
                // Body looks the option up as it was typed, so each of its names, short or long,
                // needs a case of its own.
                for (const std::string& name : option.names) {
                    script +=
                        "    \"" + command.name + " " + name + "\") echo '" + choices + "' ;;\n";
                }
            }
        }
    }
    script += "    esac\n}\n";
    // Body starts with a line break, which sets it off from the function above, and ends with the
    // line that registers _korvex_cli for the command.
    script += Body;
    return script;
}

} // namespace korvex::cli
