/*
 * Runs the program on the standard streams; Run_Cli's result is the exit code.
 */
#include "cli/run_cli.h"

#include <iostream>

int main(int argc, char** argv)
{
    return Run_Cli(argc, argv, std::cout, std::cerr);
}
