#include "cli/run_cli.h"
#include "platform/memory.h"

#include <iostream>

int main(int argc, char** argv)
{
    platform::Bound_Thread_Memory();
    return Run_Cli(argc, argv, std::cout, std::cerr);
}
