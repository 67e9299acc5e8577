/*
 * Hands the arguments and standard streams to RunOrvHost, whose result becomes the exit status.
 */
#include "host/OrvHostCommands.h"

#include <cstdio>

int main(int argc, char** argv)
{
    return orvhost::RunOrvHost(argc, argv, stdout, stderr);
}
