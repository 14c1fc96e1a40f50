#pragma once

#include <QString>

namespace orv::net {

// Form encoding of one name or value: letters A-Z, a-z and digits stay, a blank becomes "+",
// every other character becomes "%" and the two uppercase hex digits of its Windows-1253 byte
// ("?" for a character the code page lacks). Linear in the length of the text.
QString encodeFormText(QStringView text);

// A value for the query of a URL that is otherwise built by hand: only the characters that would
// add or change parameters ("&", "=", "#", "%", "+", "?", blank) and characters outside ASCII are
// percent-encoded (the latter as their Windows-1253 byte), so a plain value stays byte-identical.
QString escapeQueryValue(QStringView value);

} // namespace orv::net
