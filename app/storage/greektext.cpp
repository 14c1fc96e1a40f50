#include "app/storage/greektext.h"

#include <QList>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <string>

namespace orv::greektext {

namespace {

// Folded form of every code point below this bound, precomputed once; zero marks a
// combining mark that comparison skips. Covers Latin, Greek, Cyrillic and polytonic Greek.
constexpr char32_t kTableSize = 0x3000;

const std::array<char16_t, kTableSize> &foldTable()
{
    static const std::array<char16_t, kTableSize> table = [] {
        std::array<char16_t, kTableSize> t{};
        for (char32_t c = 0; c < kTableSize; ++c) {
            const QChar ch(static_cast<char16_t>(c));
            if (ch.category() == QChar::Mark_NonSpacing) {
                t[c] = 0;
                continue;
            }
            // The base letter of the decomposed form ("ό" -> "ο"), then its case-folded form
            // ("Σ", "ς" -> "σ").
            const QString base = QString(ch).normalized(QString::NormalizationForm_D);
            t[c] = QChar::toCaseFolded(base.isEmpty() ? ch.unicode() : base.at(0).unicode());
        }
        return t;
    }();
    return table;
}

char32_t fold(char32_t c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if (c < kTableSize)
        return foldTable()[c];
    return QChar::toCaseFolded(c);
}

// Reads code points from UTF-8 (SQLite's text) or UTF-16 (QString) and yields them folded,
// skipping combining marks.
class Utf8Reader
{
public:
    Utf8Reader(const unsigned char *data, int size) : m_p(data), m_end(data + size) {}
    bool next(char32_t &out)
    {
        while (m_p < m_end) {
            const char32_t c = fold(decode());
            if (c != 0) {
                out = c;
                return true;
            }
        }
        return false;
    }

private:
    char32_t decode()
    {
        const unsigned char lead = *m_p++;
        int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        char32_t c = extra == 3 ? lead & 0x07 : extra == 2 ? lead & 0x0F : extra == 1 ? lead & 0x1F : lead;
        while (extra-- > 0 && m_p < m_end && (*m_p & 0xC0) == 0x80)
            c = (c << 6) | (*m_p++ & 0x3F);
        return c;
    }
    const unsigned char *m_p;
    const unsigned char *m_end;
};

std::u32string folded(QStringView text)
{
    std::u32string out;
    out.reserve(text.size());
    for (const uint c : text.toUcs4()) {
        if (const char32_t f = fold(c))
            out.push_back(f);
    }
    return out;
}

std::u32string folded(const unsigned char *utf8, int size)
{
    std::u32string out;
    out.reserve(size);
    Utf8Reader reader(utf8, size);
    for (char32_t c; reader.next(c);)
        out.push_back(c);
    return out;
}

// One "[...]" set starting at pattern[i] == '['; on success moves i past ']' and tells
// whether c is in (or, with '!', not in) the set. A '[' without ']' is a literal.
bool matchSet(const std::u32string &p, size_t &i, char32_t c, bool &matched)
{
    size_t j = i + 1;
    const bool negate = j < p.size() && p[j] == U'!';
    if (negate)
        ++j;
    const size_t first = j;
    while (j < p.size() && (p[j] != U']' || j == first))
        ++j;
    if (j >= p.size())
        return false;
    bool in = false;
    for (size_t k = first; k < j; ++k) {
        if (k + 2 < j && p[k + 1] == U'-') {
            in = in || (c >= p[k] && c <= p[k + 2]);
            k += 2;
        } else {
            in = in || c == p[k];
        }
    }
    matched = in != negate;
    i = j + 1;
    return true;
}

bool isDigit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}

bool matchFolded(const std::u32string &p, const std::u32string &t, char32_t escape)
{
    size_t pi = 0, ti = 0;
    size_t starP = std::u32string::npos, starT = 0;
    while (ti < t.size()) {
        bool advanced = false;
        if (pi < p.size()) {
            const char32_t pc = p[pi];
            if (escape != 0 && pc == escape && pi + 1 < p.size()) {
                if (p[pi + 1] == t[ti]) {
                    pi += 2;
                    ++ti;
                    advanced = true;
                }
            } else if (pc == U'*' || pc == U'%') {
                starP = ++pi;
                starT = ti;
                continue;
            } else if (pc == U'?' || pc == U'_' || (pc == U'#' && isDigit(t[ti]))) {
                ++pi;
                ++ti;
                advanced = true;
            } else if (pc == U'[') {
                size_t next = pi;
                bool inSet = false;
                if (matchSet(p, next, t[ti], inSet)) {
                    if (inSet) {
                        pi = next;
                        ++ti;
                        advanced = true;
                    }
                } else if (t[ti] == pc) {
                    ++pi;
                    ++ti;
                    advanced = true;
                }
            } else if (pc != U'#' && pc == t[ti]) {
                ++pi;
                ++ti;
                advanced = true;
            }
        }
        if (advanced)
            continue;
        if (starP == std::u32string::npos)
            return false;
        pi = starP;
        ti = ++starT;
    }
    while (pi < p.size() && (p[pi] == U'*' || p[pi] == U'%'))
        ++pi;
    return pi == p.size();
}

int collateNoCase(void *, int sizeA, const void *a, int sizeB, const void *b)
{
    // Equal ASCII bytes are equal code points after folding too (none folds to a skipped mark),
    // so a common ASCII start, all of most numbers and many names, is passed over at once.
    const auto *pa = static_cast<const unsigned char *>(a);
    const auto *pb = static_cast<const unsigned char *>(b);
    const int common = std::min(sizeA, sizeB);
    int same = 0;
    while (same < common && pa[same] == pb[same] && pa[same] < 0x80)
        ++same;
    Utf8Reader ra(pa + same, sizeA - same);
    Utf8Reader rb(pb + same, sizeB - same);
    for (;;) {
        char32_t ca = 0, cb = 0;
        const bool hasA = ra.next(ca);
        const bool hasB = rb.next(cb);
        if (!hasA || !hasB)
            return hasA ? 1 : hasB ? -1 : 0;
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
}

std::u32string argument(sqlite3_value *value)
{
    const auto *text = sqlite3_value_text(value);
    return folded(text, sqlite3_value_bytes(value));
}

void sqlLike(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    // SQL's "x LIKE y" calls like(y, x); NULL on either side gives NULL.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(context);
    char32_t escape = 0;
    if (argc == 3) {
        const std::u32string e = argument(argv[2]);
        if (e.size() != 1)
            return sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
        escape = e[0];
    }
    sqlite3_result_int(context, matchFolded(argument(argv[0]), argument(argv[1]), escape) ? 1 : 0);
}

} // namespace

int compare(QStringView a, QStringView b)
{
    const std::u32string fa = folded(a);
    const std::u32string fb = folded(b);
    return fa.compare(fb);
}

bool contains(QStringView text, QStringView part)
{
    return folded(text).find(folded(part)) != std::u32string::npos;
}

bool like(QStringView pattern, QStringView text, char32_t escape)
{
    return matchFolded(folded(pattern), folded(text), escape == 0 ? 0 : fold(escape));
}

int registerOn(sqlite3 *db)
{
    foldTable(); // build it before the first statement needs it
    constexpr int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    int rc = sqlite3_create_collation_v2(db, "NOCASE", SQLITE_UTF8, nullptr, collateNoCase, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "like", 2, flags, nullptr, sqlLike, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "like", 3, flags, nullptr, sqlLike, nullptr, nullptr, nullptr);
    return rc;
}

} // namespace orv::greektext
