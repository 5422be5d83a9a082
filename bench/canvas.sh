#!/usr/bin/env bash
# Canvas render, auto-layout, drag, pan and idle frame time at 20, 200 and
# 1,000 nodes, each against 20 nodes in the same run; median of ROUNDS=5
# interleaved rounds (see canvas.mjs). Given several executables, each round
# measures all of them, so a build can be compared with another in one run.
# Usage: bench/canvas.sh [[label=]path/to/varqo ...]   (default build/varqo)
#        VIEW=wide bench/canvas.sh ...   four times as many nodes in view
#        STILL=1 bench/canvas.sh ...   with CSS animations (the edges' dash) stopped
#        taskset -c 0,1 bench/canvas.sh ...   the whole run on two cores
exec "$(dirname "$0")/app-run.sh" bench/canvas.mjs "$@"
