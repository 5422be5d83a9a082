/*
 * Hands the arguments to run, which ends the process itself.
 */
#include "app/run.hpp"

int main(int argc, char** argv) { varqo::run(argc, argv); }
