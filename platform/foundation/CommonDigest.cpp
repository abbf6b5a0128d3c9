#include "CommonDigest.h"

#include <QCryptographicHash>

#include <cstring>

// Qt Core's MD5 rather than OpenSSL's: the program then starts without loading libcrypto, which
// is nothing else in it needs, and a short signature text hashes no slower.
unsigned char* CC_MD5(const void* data, CC_LONG len, unsigned char* md) {
    if (!md) return nullptr;
    // One hasher per thread, reset for each digest: making one costs more than hashing a
    // signature's text.
    thread_local QCryptographicHash hash(QCryptographicHash::Md5);
    hash.reset();
    hash.addData(QByteArrayView(len ? static_cast<const char*>(data) : "", static_cast<qsizetype>(len)));
    const QByteArrayView digest = hash.resultView();
    std::memcpy(md, digest.data(), CC_MD5_DIGEST_LENGTH);
    return md;
}
