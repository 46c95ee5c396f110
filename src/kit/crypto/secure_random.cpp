/*
 * Fills a buffer from OpenSSL's generator and throws if that fails, so uninitialized bytes are
 * never returned as random ones.
 */
#include "kit/crypto/secure_random.h"

#include <openssl/rand.h>
#include <stdexcept>

namespace velumo::kit {

QByteArray secureRandomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), count) != 1)
        throw std::runtime_error("secure random generator failed");
    return bytes;
}

} // namespace velumo::kit
