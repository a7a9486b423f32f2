// The tests' own checks are left out of a fuzzer's coverage: they run after every step of an input,
// and counted as the program's code they would both slow each input several times over and steer
// the fuzzer towards inputs that only exercise the check. (Other compilers build them as usual.)
#pragma once

#if defined(__clang__)
#define NOT_COVERED __attribute__((no_sanitize("coverage")))
#else
#define NOT_COVERED
#endif
