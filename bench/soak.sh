#!/usr/bin/env bash
# A long session on the real app under Xvfb (see soak.mjs): the web process's
# resident memory and the size of local storage's write-ahead log after each
# round, for each executable given, the first being the reference.
# Usage: bench/soak.sh [[label=]path/to/varqo ...]   (default build/varqo)
#        ROUNDS=12 ANSWER_KIB=140 REPEAT=20 bench/soak.sh ...
exec "$(dirname "$0")/app-run.sh" bench/soak.mjs "$@"
