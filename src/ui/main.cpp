/*
 * Hands the command line to Application_Main and exits with its result.
 */
#include "ui/application.h"

int main(int argc, char** argv)
{
    return ui::Application_Main(argc, argv);
}
