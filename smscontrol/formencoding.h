#pragma once

#include <QString>

namespace orv::sms {

// Form encoding of AddNameValue: letters A-Z, a-z and digits stay, a blank becomes "+", every
// other character "%XX" of its Windows-1253 byte ("%3F" when the code page lacks it).
QString encodeFormText(QStringView text);

} // namespace orv::sms
