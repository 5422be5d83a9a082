#pragma once

namespace varqo {

// The start of the process: assembles the shell, builds the application
// context on its own 8 MiB thread and runs the event loop on the calling
// (main) thread. Never returns: the process exits with the loop's status, or
// with status 101 after printing a start-up failure on stderr.
[[noreturn]] void run(int argc, char** argv);

}  // namespace varqo
