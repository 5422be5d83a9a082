#!/bin/sh
# Stands in for the system browser (VARQO_OPENER_COMMAND): loads the address
# and follows its redirects, as a browser would after the person agrees.
exec curl -sS -L --noproxy '*' --max-time 20 -o /dev/null "$1"
