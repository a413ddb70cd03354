#!/bin/sh
# Writes a help2man include file with a COMMANDS section: the help of each
# tavelin-cli command, as the tool prints it, so the manual page holds
# every option and not only the overview.
#
#   cli-commands-h2m.sh path/to/tavelin-cli OUT.h2m
set -eu
cli=$1
out=$2
{
    echo '[COMMANDS]'
    for command in ports find download text erase convert; do
        echo ".SS $command"
        echo '.nf'
        # roff: a backslash is \e, a line may not start with . or '.
        "$cli" "$command" --help | sed -e 's/\\/\\e/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"
        echo '.fi'
    done
} >"$out.tmp"
mv "$out.tmp" "$out"
