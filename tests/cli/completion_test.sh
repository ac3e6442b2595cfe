#!/usr/bin/env bash
# Installs the build into a scratch prefix, lets bash-completion find linedrift-cli's completion
# there as it finds any other, and completes command lines through the function that `complete`
# registered for the command.
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null

export HOME=$scratch/home XDG_DATA_DIRS=$scratch/prefix/share PATH=$scratch/prefix/bin:$PATH
mkdir -p "$HOME"
source /usr/share/bash-completion/bash_completion
set +u # bash-completion's functions read unset variables

fail() {
  echo "completion test: $*" >&2
  exit 1
}

__load_completion linedrift-cli || fail "bash-completion finds no completion for linedrift-cli"
registration=$(complete -p linedrift-cli) || fail "loading registered nothing for linedrift-cli"
function=$(sed -n 's/.*-F \([^ ]*\) .*/\1/p' <<<"$registration")
[ -n "$function" ] || fail "the completion is no function: $registration"

# The words bash offers for the command line $1 with the cursor at its end, sorted, one a line.
completions() {
  COMP_LINE=$1
  COMP_POINT=${#COMP_LINE}
  read -ra COMP_WORDS <<<"$COMP_LINE"
  [[ $COMP_LINE == *' ' ]] && COMP_WORDS+=('')
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  "$function" linedrift-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort
}

expect() {
  local got
  got=$(completions "$1" | tr '\n' ' ')
  [ "$got" == "$2" ] || fail "'$1' completes to '$got', not '$2'"
}

mkdir "$scratch/work"
cd "$scratch/work"
mkdir pictures
touch runs.csv notes.txt worst.png worst.svg page.html
expect 'linedrift-cli ' 'intersections lines '
expect 'linedrift-cli i' 'intersections '
expect 'linedrift-cli --workers 4 ' 'intersections lines '
expect 'linedrift-cli --tone ' 'intersections lines '
expect 'linedrift-cli lines --prec' '--precision '
expect 'linedrift-cli lines --precision ' '53 64 '
expect 'linedrift-cli lines --precision=5' '53 '
expect 'linedrift-cli intersections --engine r' 'reference '
expect 'linedrift-cli intersections --measure ' 'deviation error-1 error-2 '
expect 'linedrift-cli intersections --measure error-' 'error-1 error-2 '
expect 'linedrift-cli lines --runs ' ''
expect 'linedrift-cli lines --csv ' 'pictures runs.csv '
expect 'linedrift-cli lines --analysis --plot w' 'worst.png worst.svg '
expect 'linedrift-cli lines --report ' 'page.html pictures '

# Every option the program lists, and nothing else, once a mode is given.
listed=$(linedrift-cli --help | grep -o -- '--[a-z][a-z0-9-]*' | sort -u | tr '\n' ' ')
offered=$(completions 'linedrift-cli lines --' | tr '\n' ' ')
[ "$offered" == "$listed" ] || fail "offers '$offered' where --help lists '$listed'"
offered=$(completions 'linedrift-cli intersections ' | tr '\n' ' ')
[ "$offered" == "$listed" ] || fail "after the mode offers '$offered', not the options"
echo "completion test: passed"
