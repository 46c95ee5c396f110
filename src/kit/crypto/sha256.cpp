/*
 * Wraps an OpenSSL digest context: the constructor starts it, add feeds it pieces in order and
 * finish closes it. The free functions run that sequence once for data already in memory.
 */
#include "kit/crypto/sha256.h"

#include <openssl/evp.h>
#include <stdexcept>

namespace velumo::kit {

struct Sha256::State {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~State() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256() : m_state(std::make_unique<State>())
{
    if (!m_state->context || EVP_DigestInit_ex(m_state->context, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
}

// Defined here because unique_ptr needs the complete State to delete it.
Sha256::~Sha256() = default;

void Sha256::add(const char* data, qsizetype size)
{
    EVP_DigestUpdate(m_state->context, data, static_cast<size_t>(size));
}

QByteArray Sha256::finish()
{
    // Room for OpenSSL's largest digest, cut below to the length it reports.
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_state->context, reinterpret_cast<unsigned char*>(digest.data()), &length);
    digest.resize(static_cast<int>(length));
    return digest;
}

QByteArray sha256(const QByteArray& data)
{
    Sha256 digest;
    digest.add(data);
    return digest.finish();
}

QString sha256Hex(const QByteArray& data)
{
    return QString::fromLatin1(sha256(data).toHex());
}

} // namespace velumo::kit
