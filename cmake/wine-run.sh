#!/bin/sh
# Runs a Windows program under Wine without a display and without Wine's own chatter.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
exec wine "$@"
