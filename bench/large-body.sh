#!/usr/bin/env bash
# Typing in the inspector and dragging a node with a 1 MiB request body on the
# canvas, "Exportar código" open against closed (see large-body.mjs).
# Usage: bench/large-body.sh [[label=]path/to/varqo ...]   (default build/varqo)
#        SHAPE=line bench/large-body.sh ...   the body on one line
exec "$(dirname "$0")/app-run.sh" bench/large-body.mjs "$@"
