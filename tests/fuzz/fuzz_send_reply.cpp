// The reply handling of a send over any reply body, decoded from Windows-1253 as the HTTP layer
// does, with either account flag.
#include "app/gateway/send_protocol.h"
#include "common/net/codepage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString reply =
        orv::codepage::fromWindows1253(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    orv::sendWindowReplyUpdate(reply, QStringLiteral("NAI"));
    orv::sendWindowReplyUpdate(reply, QStringLiteral("OXI"));
    orv::replyIdOf(reply);
    return 0;
}
