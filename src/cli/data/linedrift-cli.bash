# Bash completion for linedrift-cli. The options, and the values of those that take one of a few
# words, are read from the program's own --help ("--engine reference|fast"), so they are always
# the program's; file names follow the options that name an output file.

# Each option that takes a value, with the name of its value: "--runs N", "--engine reference|fast".
_linedrift_cli_values()
{
    "$1" --help 2>/dev/null | sed -n 's/^ *\(--[a-z0-9-]*\) \([^ ]\{1,\}\)\( .*\)\{0,1\}$/\1 \2/p'
}

_linedrift_cli()
{
    local cur prev words cword split
    _init_completion -s || return

    local values value_name
    values=$(_linedrift_cli_values "$1")
    value_name=$(awk -v option="$prev" '$1 == option { print $2 }' <<<"$values")
    if [[ -n $value_name ]]; then
        case $prev in
            --csv) _filedir csv ;;
            --plot) _filedir '@(png|svg)' ;;
            --report) _filedir html ;;
            *)
                # One of a few words, else a number or a name: nothing to offer.
                [[ $value_name == *'|'* ]] &&
                    COMPREPLY=($(compgen -W "${value_name//|/ }" -- "$cur"))
                ;;
        esac
        return
    fi
    $split && return

    # The mode is the one word that is neither an option nor an option's value.
    local i have_mode=false
    for ((i = 1; i < cword; i++)); do
        if [[ ${words[i]} == -* ]]; then
            [[ ${words[i]} != *=* ]] &&
                awk -v option="${words[i]}" '$1 == option { found = 1 } END { exit !found }' \
                    <<<"$values" && ((i++))
        else
            have_mode=true
        fi
    done

    if [[ $cur == -* ]] || $have_mode; then
        COMPREPLY=($(compgen -W '$(_parse_help "$1")' -- "$cur"))
    else
        COMPREPLY=($(compgen -W 'lines intersections' -- "$cur"))
    fi
} &&
    complete -F _linedrift_cli linedrift-cli
