/*
 * Rewrites SQL that uses bracketed names, COUNTER or Yes/No column types, DELETE * and LIKE into
 * text for SQLite or PostgreSQL. A statement is cut into tokens once, the helpers edit those
 * tokens in place, and joining them gives the result. translate runs the server-only edits first,
 * then the ones both engines share, and adds the clause that skips conflicting rows last. Column
 * types come from columnType, which maps to a SQLite type first and from there to the server's.
 * withRowId is a separate entry that uses the same tokens to add a row id column to a simple
 * SELECT.
 */
#include "app/storage/sqldialect.h"

#include <QHash>
#include <QList>

#include <algorithm>

namespace orv::sqldialect {

namespace {

// Quoted keeps its opening and closing marks in text, and a Symbol is one character, so "<>" gives
// two tokens. Joining the texts of all tokens in order must give back the input unchanged.
struct Token
{
    enum Kind { Space, Quoted, Word, Number, Symbol, Comment };
    Kind kind;
    QString text;
};

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.isMark();
}

// The first character decides the kind. Digits are tested before word characters, so a word cannot
// start with a digit: "1e5" becomes Number "1" and Word "e5", which still joins back to the same
// text.
QList<Token> tokenize(const QString &sql)
{
    QList<Token> tokens;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    auto take = [&](Token::Kind kind, qsizetype end) {
        tokens.append({kind, sql.mid(i, end - i)});
        i = end;
    };
    while (i < n) {
        const QChar c = sql.at(i);
        qsizetype j = i + 1;
        if (c.isSpace()) {
            while (j < n && sql.at(j).isSpace())
                ++j;
            take(Token::Space, j);
        } else if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            for (;;) {
                // With 'it''s', the first stop is at the doubled quote; j jumps over both marks
                // and the search goes on, so the whole literal is one token. A bracketed name has
                // no such escape and ends at the first ].
                while (j < n && sql.at(j) != close)
                    ++j;
                // A doubled quote inside a literal stands for itself.
                if (c != u'[' && j + 1 < n && sql.at(j + 1) == close) {
                    j += 2;
                    continue;
                }
                break;
            }
            // A quote that is never closed leaves j at n, and the limit keeps the token within the
            // text.
            take(Token::Quoted, qMin(j + 1, n));
        } else if (c == u'-' && j < n && sql.at(j) == u'-') {
            // The line break is left out of the comment and becomes a Space token.
            while (j < n && sql.at(j) != u'\n')
                ++j;
            take(Token::Comment, j);
        } else if (c == u'/' && j < n && sql.at(j) == u'*') {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), j + 1);
            take(Token::Comment, end < 0 ? n : end + 2);
        } else if (c.isDigit()) {
            while (j < n && (sql.at(j).isDigit() || sql.at(j) == u'.'))
                ++j;
            take(Token::Number, j);
        } else if (isWordChar(c)) {
            while (j < n && isWordChar(sql.at(j)))
                ++j;
            take(Token::Word, j);
        } else {
            take(Token::Symbol, j);
        }
    }
    return tokens;
}

// The tokens that carry meaning (no blanks, no comments), as indexes into the token list,
// so edits can blank or replace tokens in place and keep the rest of the text as written.
class Statement
{
public:
    explicit Statement(const QString &sql) : m_tokens(tokenize(sql))
    {
        for (qsizetype i = 0; i < m_tokens.size(); ++i) {
            if (m_tokens[i].kind != Token::Space && m_tokens[i].kind != Token::Comment)
                m_sig.append(i);
        }
    }

    qsizetype size() const { return m_sig.size(); }
    const Token &at(qsizetype k) const { return m_tokens[m_sig[k]]; }
    // An index past the end answers false, so callers can look ahead without checking the size. A
    // negative index is not checked here; callers must rule it out.
    bool isWord(qsizetype k, QLatin1String word) const
    {
        return k < size() && at(k).kind == Token::Word && at(k).text.compare(word, Qt::CaseInsensitive) == 0;
    }
    bool isSymbol(qsizetype k, char16_t symbol) const
    {
        return k < size() && at(k).kind == Token::Symbol && at(k).text == QChar(symbol);
    }
    bool isName(qsizetype k) const { return k < size() && (at(k).kind == Token::Word || at(k).kind == Token::Quoted); }

    // Replaces the meaningful tokens first..last (inclusive) and everything between them.
    // Removing tokens also removes the blank after them.
    void replace(qsizetype first, qsizetype last, const QString &text)
    {
        // Replaced tokens are emptied, not removed, so every index a caller holds stays valid. The
        // first one carries the whole new text but keeps its old kind. Comments between first and
        // last are emptied too. Removing the star of "DELETE * FROM t" also takes the blank after
        // it and leaves "DELETE FROM t".
        qsizetype end = m_sig[last];
        if (text.isEmpty() && end + 1 < m_tokens.size() && m_tokens[end + 1].kind == Token::Space)
            ++end;
        for (qsizetype i = m_sig[first]; i <= end; ++i)
            m_tokens[i].text.clear();
        m_tokens[m_sig[first]].text = text;
    }
    void setText(qsizetype k, const QString &text) { m_tokens[m_sig[k]].text = text; }
    // Inserts text in front of the meaningful token k.
    void prepend(qsizetype k, const QString &text) { m_tokens[m_sig[k]].text.prepend(text); }
    void append(qsizetype k, const QString &text) { m_tokens[m_sig[k]].text += text; }

    QString text() const
    {
        QString out;
        for (const Token &t : m_tokens)
            out += t.text;
        return out;
    }

private:
    QList<Token> m_tokens;
    QList<qsizetype> m_sig;
};

bool isAnyWord(const Statement &s, qsizetype k, std::initializer_list<const char *> words)
{
    return std::any_of(words.begin(), words.end(), [&](const char *w) { return s.isWord(k, QLatin1String(w)); });
}

// "Yes/No", "Date/Time", "Text(50)", "Double" starting at k: replaces the phrase with its
// SQLite type and returns the index after it.
qsizetype translateType(Statement &s, qsizetype k, Engine engine)
{
    if (k >= s.size() || s.at(k).kind != Token::Word)
        return k;
    qsizetype last = k;
    QString phrase = s.at(k).text;
    // The slash form is tried first and accepted only if columnType knows the pair; otherwise the
    // first word is looked up alone.
    if (s.isSymbol(k + 1, u'/') && k + 2 < s.size() && s.at(k + 2).kind == Token::Word) {
        const QString two = phrase + u'/' + s.at(k + 2).text;
        if (!columnType(two, engine).isEmpty()) {
            phrase = two;
            last = k + 2;
        }
    }
    QString type = columnType(phrase, engine);
    // An unknown type stays as written, and the caller goes on right behind it.
    if (type.isEmpty())
        return k + 1;
    // A size in brackets is dropped: SQLite text has no fixed width.
    if (s.isSymbol(last + 1, u'(')) {
        qsizetype close = last + 2;
        while (close < s.size() && !s.isSymbol(close, u')'))
            ++close;
        if (close < s.size())
            last = close;
    }
    // COUNTER already makes the column the primary key.
    if (type.contains(QLatin1String("PRIMARY KEY")) && s.isWord(last + 1, QLatin1String("PRIMARY")) &&
        s.isWord(last + 2, QLatin1String("KEY")))
        last += 2;
    // "Id COUNTER PRIMARY KEY" has the range COUNTER to KEY replaced, as the new type already
    // contains PRIMARY KEY and a second one would be a syntax error.
    s.replace(k, last, type);
    return last + 1;
}

void translateCreateTable(Statement &s, Engine engine)
{
    qsizetype k = 2;
    while (k < s.size() && !s.isSymbol(k, u'('))
        ++k;
    int depth = 0;
    bool atDefinitionStart = true;
    // depth counts brackets inside the column list, so only commas at depth 0 start a new
    // definition, and the bracket that closes the list ends the work.
    for (++k; k < s.size(); ++k) {
        if (s.isSymbol(k, u'(')) {
            ++depth;
        } else if (s.isSymbol(k, u')')) {
            if (depth-- == 0)
                return;
        } else if (depth == 0 && s.isSymbol(k, u',')) {
            atDefinitionStart = true;
        } else if (atDefinitionStart) {
            atDefinitionStart = false;
            // Only bare words count as constraints, so a column named [Primary] still gets its
            // type translated. Below, the 1 is taken off because the loop adds it again: with
            // Text(50) at tokens 8 to 11, translateType returns 12, k becomes 11 and the loop
            // resumes at 12.
            const bool isConstraint = isAnyWord(s, k, {"CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "FOREIGN"});
            if (!isConstraint && s.isName(k))
                k = translateType(s, k + 1, engine) - 1;
        }
    }
}

void translateAlterTable(Statement &s, Engine engine)
{
    qsizetype k = 2;
    // Without ADD, k ends up past the last token; the tests below then answer false and nothing is
    // changed.
    while (k < s.size() && !s.isWord(k, QLatin1String("ADD")))
        ++k;
    if (s.isWord(++k, QLatin1String("COLUMN")))
        ++k;
    if (s.isName(k))
        translateType(s, k + 1, engine);
}

// [Name], "Name" and `Name` as the server's quoted name: ASCII letters in lower case, which is what
// the server makes of the same name written bare, so both spellings reach one column.
void quoteNamesForServer(Statement &s)
{
    for (qsizetype k = 0; k < s.size(); ++k) {
        const QString &text = s.at(k).text;
        if (s.at(k).kind != Token::Quoted || text.startsWith(u'\''))
            continue;
        QString name = text.mid(1, text.size() - (text.size() > 1 ? 2 : 1));
        // A doubled mark is reduced to one here and doubled again when the name is written back,
        // so it is not escaped twice.
        if (text.startsWith(u'"'))
            name.replace(QLatin1String("\"\""), QLatin1String("\""));
        // Letters outside ASCII keep their case.
        for (QChar &c : name) {
            if (c >= u'A' && c <= u'Z')
                c = QChar(c.unicode() + (u'a' - u'A'));
        }
        s.setText(k, u'"' + name.replace(u'"', QLatin1String("\"\"")) + u'"');
    }
}

// "X LIKE Y" and "X NOT LIKE Y", X a (qualified) name and Y one value, as calls of orv_like.
void translateLikeForServer(Statement &s)
{
    for (qsizetype k = 1; k + 1 < s.size(); ++k) {
        if (!s.isWord(k, QLatin1String("LIKE")))
            continue;
        const bool negated = s.isWord(k - 1, QLatin1String("NOT"));
        qsizetype first = negated ? k - 2 : k - 1;
        // A left side that ends in something else, such as the bracket of a function call, leaves
        // the LIKE untouched. The test for a negative index must come first, because isName does
        // not make it.
        if (first < 0 || !(s.isName(first) || s.isSymbol(first, u'?')))
            continue;
        // Walks back over the qualifiers: "c.Name NOT LIKE ?" starts at Name, moves to c and
        // becomes "NOT orv_like(c.Name, ?)".
        while (first >= 2 && s.isSymbol(first - 1, u'.') && s.isName(first - 2))
            first -= 2;
        QString left;
        for (qsizetype j = first; j < (negated ? k - 1 : k); ++j)
            left += s.at(j).text;
        const QString right = s.at(k + 1).text;
        s.replace(first, k + 1,
                  (negated ? QStringLiteral("NOT orv_like(") : QStringLiteral("orv_like(")) + left +
                      QStringLiteral(", ") + right + u')');
        ++k;
    }
}

// INSERT ... ON CONFLICT DO NOTHING: rows that would break a unique index are dropped.
void ignoreConflictsOnServer(Statement &s)
{
    for (qsizetype k = 0; k + 1 < s.size(); ++k) {
        if (s.isWord(k, QLatin1String("ON")) && s.isWord(k + 1, QLatin1String("CONFLICT")))
            return;
    }
    // The clause is attached to the last meaningful token, not to the end of the text, where a
    // closing "--" comment would swallow it. A final semicolon must stay behind it.
    qsizetype last = s.size() - 1;
    if (s.isSymbol(last, u';'))
        s.prepend(last, QStringLiteral(" ON CONFLICT DO NOTHING"));
    else
        s.append(last, QStringLiteral(" ON CONFLICT DO NOTHING"));
}

} // namespace

std::optional<TraceableSelect> withRowId(const QString &select, const QString &rowId)
{
    Statement s(select);
    // The new column goes directly after SELECT, where these words would have to stand. With
    // DISTINCT, a row id would also make equal rows differ.
    if (!s.isWord(0, QLatin1String("SELECT")) || isAnyWord(s, 1, {"DISTINCT", "DISTINCTROW", "TOP", "ALL"}))
        return std::nullopt;
    // FROM at the outer level, then one table, an optional alias, and only WHERE / ORDER BY / LIMIT after it.
    qsizetype from = -1;
    int depth = 0;
    // A FROM inside brackets, as in a subquery among the columns, is passed over.
    for (qsizetype k = 1; k < s.size() && from < 0; ++k) {
        if (s.isSymbol(k, u'('))
            ++depth;
        else if (s.isSymbol(k, u')'))
            --depth;
        else if (depth == 0 && s.isWord(k, QLatin1String("FROM")))
            from = k;
    }
    if (from < 0 || !s.isName(from + 1))
        return std::nullopt;
    QString table = s.at(from + 1).text;
    if (s.at(from + 1).kind == Token::Quoted)
        table = table.mid(1, table.size() - 2);
    qsizetype k = from + 2;
    // Once a table has an alias, its columns must be qualified by the alias, so that replaces the
    // table name here.
    QString qualifier = s.at(from + 1).text;
    if (s.isWord(k, QLatin1String("AS")))
        ++k;
    if (s.isName(k) && !isAnyWord(s, k, {"WHERE", "ORDER", "LIMIT"})) {
        qualifier = s.at(k).text;
        ++k;
    }
    // Refuses a second table after a comma. A JOIN right after the table is first taken for an
    // alias, and the name after it then fails this test.
    if (k < s.size() && !isAnyWord(s, k, {"WHERE", "ORDER", "LIMIT"}) && !s.isSymbol(k, u';'))
        return std::nullopt;
    // The search ignores brackets, so a subquery in WHERE that uses one of these words is refused
    // as well.
    for (qsizetype j = k; j < s.size(); ++j) {
        if (isAnyWord(s, j, {"GROUP", "UNION", "INTERSECT", "EXCEPT", "JOIN"}))
            return std::nullopt;
    }
    // With rowId "rowid", "SELECT Name FROM [People] p" becomes "SELECT p.rowid AS orv_rowid, Name
    // FROM [People] p", and the table returned is People.
    s.prepend(1, qualifier + u'.' + rowId + QStringLiteral(" AS orv_rowid, "));
    return TraceableSelect{s.text(), table};
}

QString columnType(const QString &accessType, Engine engine)
{
    // The server's type for each SQLite one.
    static const QHash<QString, QString> serverTypes = {
        {QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"),
         QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")},
        {QStringLiteral("TEXT COLLATE NOCASE"), QStringLiteral("TEXT COLLATE orv_greek")},
        {QStringLiteral("LONGTEXT COLLATE NOCASE"), QStringLiteral("TEXT COLLATE orv_greek")},
        {QStringLiteral("DATETIME"), QStringLiteral("orv_datetime")},
        {QStringLiteral("BOOLEAN DEFAULT 0"), QStringLiteral("BOOLEAN DEFAULT FALSE")},
        {QStringLiteral("INTEGER"), QStringLiteral("INTEGER")},
        {QStringLiteral("REAL"), QStringLiteral("DOUBLE PRECISION")},
    };
    // The types on the right are also the lookup keys of serverTypes. A text changed here must be
    // changed there too, or the type counts as unknown on the server.
    static const QHash<QString, QString> types = [] {
        QHash<QString, QString> t;
        const auto add = [&t](std::initializer_list<const char *> words, const char *type) {
            for (const char *w : words)
                t.insert(QString::fromLatin1(w), QString::fromLatin1(type));
        };
        add({"counter", "autoincrement", "autonumber", "identity"}, "INTEGER PRIMARY KEY AUTOINCREMENT");
        add({"text", "varchar", "char", "character", "string", "alphanumeric", "nvarchar", "nchar"},
            "TEXT COLLATE NOCASE");
        add({"memo", "longtext", "longchar", "note", "ntext", "hyperlink"}, "LONGTEXT COLLATE NOCASE");
        add({"datetime", "date/time", "date", "time", "timestamp"}, "DATETIME");
        add({"yes/no", "yesno", "bit", "logical", "logical1", "boolean", "bool"}, "BOOLEAN DEFAULT 0");
        add({"long", "integer", "int", "int4", "integer4", "short", "smallint", "integer2", "byte", "tinyint"},
            "INTEGER");
        add({"double", "float", "float8", "ieeedouble", "number", "single", "real", "float4", "ieeesingle", "currency",
             "money", "decimal", "numeric"},
            "REAL");
        return t;
    }();
    // Case and blanks do not matter: "Yes / No" is looked up as "yes/no".
    QString key = accessType.simplified().toLower();
    key.remove(u' ');
    const QString type = types.value(key);
    return engine == Engine::SQLite || type.isEmpty() ? type : serverTypes.value(type);
}

QString translate(const QString &statement, Purpose purpose, Engine engine)
{
    Statement s(statement);
    if (engine == Engine::PostgreSQL) {
        quoteNamesForServer(s);
        translateLikeForServer(s);
        // Only reaches a COLLATE written in the statement; types inserted later already bring
        // their collation from columnType.
        for (qsizetype k = 1; k < s.size(); ++k) {
            if (s.isWord(k - 1, QLatin1String("COLLATE")) && s.isWord(k, QLatin1String("NOCASE")))
                s.setText(k, QStringLiteral("orv_greek"));
        }
    }
    // Handles both "DELETE * FROM t" and "DELETE t.* FROM t".
    if (s.isWord(0, QLatin1String("DELETE"))) {
        if (s.isSymbol(1, u'*') && s.isWord(2, QLatin1String("FROM")))
            s.replace(1, 1, QString());
        else if (s.isName(1) && s.isSymbol(2, u'.') && s.isSymbol(3, u'*') && s.isWord(4, QLatin1String("FROM")))
            s.replace(1, 3, QString());
    } else if (s.isWord(0, QLatin1String("CREATE")) && s.isWord(1, QLatin1String("TABLE"))) {
        translateCreateTable(s, engine);
    } else if (s.isWord(0, QLatin1String("ALTER")) && s.isWord(1, QLatin1String("TABLE"))) {
        translateAlterTable(s, engine);
    }
    if (engine == Engine::PostgreSQL) {
        // Only INSERT gets the clause, as PostgreSQL has none for UPDATE.
        if (purpose == Purpose::Execute && s.isWord(0, QLatin1String("INSERT")))
            ignoreConflictsOnServer(s);
        return s.text();
    }
    // "INSERT INTO t" becomes "INSERT OR IGNORE INTO t"; a statement with its own OR clause keeps
    // it.
    if (purpose == Purpose::Execute && (s.isWord(0, QLatin1String("INSERT")) || s.isWord(0, QLatin1String("UPDATE"))) &&
        !s.isWord(1, QLatin1String("OR")))
        s.append(0, QStringLiteral(" OR IGNORE"));
    return s.text();
}

} // namespace orv::sqldialect
