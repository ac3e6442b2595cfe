# Bash completion for linedrift-cli: its options (read from its own --help, so they are always
# the program's), the modes, the values of the options that take a word, and file names after
# the options that name an output file.

# The options that take a value, as --help lists them: "  --runs N    Number of runs ...".
_linedrift_cli_value_options()
{
    "$1" --help 2>/dev/null | sed -n 's/^ *\(--[a-z0-9-]*\) [^ ].*/\1/p'
}

_linedrift_cli()
{
    local cur prev words cword split
    _init_completion -s || return

    case $prev in
        --engine)
            COMPREPLY=($(compgen -W 'fast reference' -- "$cur"))
            return
            ;;
        --precision)
            COMPREPLY=($(compgen -W '64 53' -- "$cur"))
            return
            ;;
        --measure)
            COMPREPLY=($(compgen -W 'deviation error-1 error-2' -- "$cur"))
            return
            ;;
        --csv)
            _filedir csv
            return
            ;;
        --plot)
            _filedir '@(png|svg)'
            return
            ;;
        --report)
            _filedir html
            return
            ;;
    esac

    local value_options
    value_options=" $(_linedrift_cli_value_options "$1" | tr '\n' ' ') "
    # Any other option that takes a value takes a number: nothing to offer.
    if [[ $prev == --* && $value_options == *" $prev "* ]] || $split; then
        return
    fi

    # The mode is the one word that is neither an option nor an option's value.
    local i have_mode=false
    for ((i = 1; i < cword; i++)); do
        if [[ ${words[i]} == -* ]]; then
            [[ ${words[i]} != *=* && $value_options == *" ${words[i]} "* ]] && ((i++))
        else
            have_mode=true
        fi
    done

    if [[ $cur == -* ]] || $have_mode; then
        COMPREPLY=($(compgen -W '$(_parse_help "$1")' -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
    else
        COMPREPLY=($(compgen -W 'lines intersections' -- "$cur"))
    fi
} &&
    complete -F _linedrift_cli linedrift-cli
