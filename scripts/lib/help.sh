# Answers --help (or -h) among a script's arguments with the script's own header
# comment and exits, before anything is installed or built. Arguments after "--"
# belong to a program and are not looked at.
# Usage: answer_help "$0" "$@"

answer_help() {
    local script=$1 arg
    shift
    for arg in "$@"; do
        [ "$arg" = "--" ] && return 0
        if [ "$arg" = "--help" ] || [ "$arg" = "-h" ]; then
            sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$script"
            exit 0
        fi
    done
}
