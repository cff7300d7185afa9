// qvtrace: decodes a trace stream (see qvtrace_program.cpp).
#include <cstdio>

#include "tools/qvtrace/trace_sinks.h"

int main(int argc, char** argv)
{
    return Quorvel::QvTrace::RunQvTrace(argc, argv, stdin, stdout, stderr);
}
