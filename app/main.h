#pragma once
// The application library's entry point: the host program hands over its arguments and gets the exit code.

int korvaniMain(int argc, char **argv);
