#include "CommonDigest.h"

#include <QCryptographicHash>

#include <openssl/evp.h>

#include <cstring>

namespace {

// OpenSSL 3 looks a digest given by EVP_md5() up in its provider tables at every use (locks and a
// property query), which costs more than hashing a request's signature text: look it up once.
// Null where the provider configuration forbids MD5.
const EVP_MD* md5() {
    static EVP_MD* const fetched = EVP_MD_fetch(nullptr, "MD5", nullptr);
    return fetched;
}

}  // namespace

unsigned char* CC_MD5(const void* data, CC_LONG len, unsigned char* md) {
    if (!md) return nullptr;
    unsigned int size = 0;
    if (const EVP_MD* digest = md5();
        digest && EVP_Digest(len ? data : "", len, md, &size, digest, nullptr) == 1 && size == CC_MD5_DIGEST_LENGTH)
        return md;
    // OpenSSL refuses MD5 only when its provider configuration forbids it (FIPS mode); the digest
    // is still needed to talk to the server, so take Qt's.
    const QByteArray digest =
        QCryptographicHash::hash(QByteArrayView(static_cast<const char*>(len ? data : ""), static_cast<qsizetype>(len)),
                                 QCryptographicHash::Md5);
    std::memcpy(md, digest.constData(), CC_MD5_DIGEST_LENGTH);
    return md;
}
