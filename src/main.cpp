/*
 * Process entry; run ends in std::exit, so main never returns.
 */
#include "lib/run.hpp"

int main(int argc, char** argv) { varqo::run(argc, argv); }
