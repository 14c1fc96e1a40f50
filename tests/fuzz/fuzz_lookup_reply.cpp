// The portability lookup's reply split over any reply body.
#include "app/shell/webpages.h"
#include "common/net/codepage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString reply =
        orv::codepage::fromWindows1253(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    orv::webpages::portabilityAnswer(QStringLiteral("+306971234567"), reply);
    return 0;
}
