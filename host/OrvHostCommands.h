#pragma once
// The orvhost command line: options, then commands run in order; the first failing command
// ends the run with a non-zero status.
#include <cstdio>

namespace orvhost
{
int RunOrvHost(int argc, char** argv, FILE* out, FILE* err);
}
