#include "CommonDigest.h"

#include <QCryptographicHash>

#include <openssl/evp.h>

#include <cstring>

unsigned char* CC_MD5(const void* data, CC_LONG len, unsigned char* md) {
    if (!md) return nullptr;
    unsigned int size = 0;
    if (EVP_Digest(len ? data : "", len, md, &size, EVP_md5(), nullptr) == 1 && size == CC_MD5_DIGEST_LENGTH) return md;
    // OpenSSL refuses MD5 only when its provider configuration forbids it (FIPS mode); the digest
    // is still needed to talk to the server, so take Qt's.
    const QByteArray digest =
        QCryptographicHash::hash(QByteArrayView(static_cast<const char*>(len ? data : ""), static_cast<qsizetype>(len)),
                                 QCryptographicHash::Md5);
    std::memcpy(md, digest.constData(), CC_MD5_DIGEST_LENGTH);
    return md;
}
