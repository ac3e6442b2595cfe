/*
 * Passes the command line to Application_Main, whose result becomes the exit code.
 */
#include "ui/application.h"

int main(int argc, char** argv)
{
    return Application_Main(argc, argv);
}
