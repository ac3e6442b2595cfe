/*
 * Makes the platform set-up calls, then hands the arguments and standard streams to Run_Cli, whose
 * result is returned.
 */
#include "cli/run_cli.h"
#include "platform/language.h"
#include "platform/memory.h"

#include <iostream>

int main(int argc, char** argv)
{
    platform::Prepare_Language(platform::Language_From_Environment());
    platform::Return_Freed_Memory_Promptly();
    platform::Bound_Thread_Memory();
    platform::Set_Locale_From_Environment();
    return cli::Run_Cli(argc, argv, std::cout, std::cerr);
}
