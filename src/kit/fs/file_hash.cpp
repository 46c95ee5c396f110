/*
 * Streams a file through one SHA-256 object, 256 KiB at a time, and returns the finished digest.
 */
#include "kit/fs/file_hash.h"

#include "kit/crypto/sha256.h"
#include "kit/fs/file_read.h"

namespace velumo::kit {

QByteArray sha256OfFile(const QString& path)
{
    Sha256 digest;
    readRegularFileInChunks(path, 256 * 1024, [&digest](const char* data, qsizetype size) { digest.add(data, size); });
    return digest.finish();
}

} // namespace velumo::kit
