// The lookup replies over any reply body: the number check's split into the HLR fields and the
// single-number portability lookup.
#include "app/sending/number_check.h"
#include "app/shell/webpages.h"
#include "common/net/codepage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString reply =
        orv::codepage::fromWindows1253(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    orv::numbercheck::parseReply(reply);
    orv::numbercheck::storedPhone(reply);
    orv::webpages::portabilityAnswer(QStringLiteral("+306971234567"), reply);
    return 0;
}
