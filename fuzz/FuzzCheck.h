#pragma once
// A property that does not hold ends the run as a sanitizer report does: with a message on
// stderr and abort(), so that libFuzzer keeps the input that broke it as a crash file.

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void fuzzFail(const char* file, int line, const char* format, ...) {
    std::fprintf(stderr, "\n==== property failed at %s:%d\n", file, line);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    std::abort();
}

#define FUZZ_FAIL(...) fuzzFail(__FILE__, __LINE__, __VA_ARGS__)
#define FUZZ_REQUIRE(holds, what) ((holds) ? void() : fuzzFail(__FILE__, __LINE__, "%s", what))
