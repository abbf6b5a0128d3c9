#pragma once
// The MD5 digest of the platform's crypto library, on Qt Core's QCryptographicHash.

#include <cstdint>

using CC_LONG = std::uint32_t;
constexpr int CC_MD5_DIGEST_LENGTH = 16;

// Writes the 16-byte MD5 digest of len bytes at data into md and returns md.
unsigned char* CC_MD5(const void* data, CC_LONG len, unsigned char* md);
