#pragma once

#include <QString>

struct sqlite3;

namespace orv::greektext {

// Text comparison as the phone book expects it: letter case, Greek accents and the final
// sigma are ignored, so "Παπαδόπουλος" equals "ΠΑΠΑΔΌΠΟΥΛΟΣ".
// <0, 0 or >0 like strcmp.
int compare(QStringView a, QStringView b);

// Whether `part` occurs anywhere in `text`, compared as above ("νικος" is found in "ΝΊΚΟΣ").
bool contains(QStringView text, QStringView part);

// Access-style LIKE: '*' (or '%') any run of characters, '?' (or '_') one character, '#' one
// digit, "[abc]", "[a-z]" and "[!abc]" one character of (or not of) a set. Text compared as above.
// `escape` (0 for none) makes the character after it literal.
bool like(QStringView pattern, QStringView text, char32_t escape = 0);

// Registers on an open SQLite connection the collation NOCASE (replacing SQLite's ASCII-only
// one) and the functions like(X,Y) and like(X,Y,Z) with the rules above.
// Returns SQLite's result code (0 on success).
int registerOn(sqlite3 *db);

} // namespace orv::greektext
