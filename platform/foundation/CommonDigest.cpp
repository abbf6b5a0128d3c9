#include "CommonDigest.h"

#include <QCryptographicHash>

#include <cstring>

// Qt Core's MD5 rather than OpenSSL's: the program then starts without loading libcrypto, which
// is nothing else in it needs, and a short signature text hashes no slower.
unsigned char* CC_MD5(const void* data, CC_LONG len, unsigned char* md) {
    if (!md) return nullptr;
    const QByteArrayView bytes(len ? static_cast<const char*>(data) : "", static_cast<qsizetype>(len));
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
    std::memcpy(md, digest.constData(), CC_MD5_DIGEST_LENGTH);
    return md;
}
