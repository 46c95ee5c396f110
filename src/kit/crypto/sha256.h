#pragma once
// SHA-256 over OpenSSL's EVP interface (hardware accelerated where the CPU allows).

#include <QByteArray>
#include <QString>
#include <memory>

namespace velumo::kit {

// Incremental digest for data that arrives in pieces (large files are hashed in chunks).
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(const char* data, qsizetype size);
    void add(const QByteArray& data) { add(data.constData(), data.size()); }
    // The 32-byte digest; the object cannot be used afterwards.
    QByteArray finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

QByteArray sha256(const QByteArray& data);
// 64 lower-case hex digits.
QString sha256Hex(const QByteArray& data);

} // namespace velumo::kit
