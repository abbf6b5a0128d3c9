#pragma once
// arc4random() and arc4random_uniform(): uniformly distributed 32-bit random numbers from the
// kernel's cryptographic source (getrandom), the latter without modulo bias.
//
// The C library (glibc 2.36 and later) provides both with exactly that contract, and its
// declarations in <stdlib.h> cannot be shadowed, so this header only makes sure they are there.

#include <stdlib.h>

#if !defined(__GLIBC__) || __GLIBC__ < 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ < 36)
#error "arc4random and arc4random_uniform need glibc 2.36 or later (Debian 12)"
#endif
