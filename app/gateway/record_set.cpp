/*
 * Turns an XML reply of the account scripts into rows of typed values that can be looked up by
 * field name. open() fetches the body and parse() reads it in one forward pass: the schema first
 * fills a list of field definitions, and each row is then checked against that list and converted
 * by it. A fault at any point returns a fresh failed set, so rows read before it are not handed
 * out. Field names and row values share one order, which is what lets indexOf() address a column
 * in each row.
 */
#include "app/gateway/record_set.h"

#include "app/gateway/web_fetch.h"
#include "common/net/codepage.h"

#include <algorithm>

#include <QDateTime>
#include <QStringDecoder>
#include <QXmlStreamReader>

namespace orv {

namespace {

// Elements are matched by these URIs, so a reply may use other prefixes than s, dt, rs and z.
constexpr QLatin1String kSchemaNs("uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882");
constexpr QLatin1String kDataTypeNs("uuid:C2F41010-65B3-11d1-A29F-00AA00C14882");
constexpr QLatin1String kRowsetNs("urn:schemas-microsoft-com:rowset");
constexpr QLatin1String kRowNs("#RowsetSchema");

struct FieldDef
{
    QString attribute; // attribute name on z:row (may be an alias such as c0)
    QString name;      // real field name
    QString type;      // dt:type
};

// Converts by the schema's type name and falls back to the unchanged text when the value does not
// fit: "12" as i4 gives the number 12, "abc" as i4 stays "abc". A field without a declared type
// stays text too.
QVariant typedValue(const QString &text, const QString &type)
{
    const QString t = type.toLower();
    bool ok = false;
    if (t == QLatin1String("boolean")) {
        const QString v = text.trimmed().toLower();
        // Both 1 and -1 stand for true; another word, such as "yes", falls through and stays text.
        if (v == QLatin1String("true") || v == QLatin1String("1") || v == QLatin1String("-1"))
            return true;
        if (v == QLatin1String("false") || v == QLatin1String("0"))
            return false;
    } else if (t == QLatin1String("i1") || t == QLatin1String("i2") || t == QLatin1String("i4") ||
               t == QLatin1String("i8") || t == QLatin1String("ui1") || t == QLatin1String("ui2") ||
               t == QLatin1String("ui4") || t == QLatin1String("ui8") || t == QLatin1String("int")) {
        // Unsigned types take this path as well, so a ui8 value above 9223372036854775807 fails to
        // convert and stays text.
        const qlonglong v = text.trimmed().toLongLong(&ok);
        if (ok)
            return v;
    } else if (t == QLatin1String("float") || t == QLatin1String("r4") || t == QLatin1String("r8") ||
               t == QLatin1String("number") || t == QLatin1String("fixed.14.4")) {
        const double v = text.trimmed().toDouble(&ok);
        if (ok)
            return v;
    } else if (t.startsWith(QLatin1String("datetime")) || t == QLatin1String("date")) {
        QDateTime v = QDateTime::fromString(text.trimmed(), Qt::ISODate);
        // A text that is no full date and time is tried as a bare date, taken at midnight.
        if (!v.isValid())
            v = QDateTime(QDate::fromString(text.trimmed(), Qt::ISODate), QTime(0, 0));
        if (v.isValid())
            return v;
    }
    return text;
}

// The text of the body. Saved record sets are UTF-8 unless they declare otherwise; a body that is
// not valid UTF-8 and declares nothing is read as Windows-1253, the gateway's code page.
QString bodyText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() converts only when its result becomes a QString. Naming the type here forces that,
    // so hasError() below speaks of the finished conversion; with auto it would be asked too
    // early.
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return codepage::fromWindows1253(bytes);
}

} // namespace

RecordSet RecordSet::failure(const AppError &error, bool unreachable)
{
    // Fields and rows stay empty, so a caller that skips ok() sees atEnd() true and null values.
    RecordSet set;
    set.m_error = error;
    set.m_unreachable = unreachable;
    return set;
}

RecordSet RecordSet::open(const QString &url)
{
    const net::Reply reply = fetchUrl(url);
    const AppError error = fetchError(reply);
    // A time-out also ends here with its error, but unreachable() is true only when no connection
    // was made.
    if (error.number != 0)
        return failure(error, reply.failure == net::Failure::Unreachable);
    return parse(reply.body);
}

RecordSet RecordSet::parse(const QByteArray &xml)
{
    const auto notARecordSet = [](const QString &detail) {
        return failure(
            {kNotARecordSet, QStringLiteral("Η απάντηση του server δεν είναι σύνολο εγγραφών (%1)").arg(detail)});
    };
    QXmlStreamReader reader;
    // A declared encoding other than UTF-8 is left to the reader; otherwise feed decoded text.
    if (xml.trimmed().startsWith("<?xml") && !xml.left(100).toLower().contains("utf-8") &&
        xml.left(100).toLower().contains("encoding"))
        reader.addData(xml);
    else
        reader.addData(bodyText(xml));

    RecordSet set;
    QList<FieldDef> defs;
    bool sawRoot = false;
    bool sawSchema = false;
    bool inRowType = false;
    // Every row carries exactly the schema's fields; a schema that changes after the first row
    // is another shape, not a record set.
    bool sawRow = false;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) {
            // The end of an ElementType closes the row description; AttributeType elements after
            // it are not taken as fields.
            if (reader.isEndElement() && reader.namespaceUri() == kSchemaNs &&
                reader.name() == QLatin1String("ElementType"))
                inRowType = false;
            continue;
        }
        const QStringView ns = reader.namespaceUri();
        const QStringView name = reader.name();
        if (!sawRoot) {
            // The first element must be "xml" without a namespace. An HTML page sent in place of
            // the data is refused here.
            if (name != QLatin1String("xml") || !ns.isEmpty())
                return notARecordSet(QStringLiteral("άλλη μορφή εγγράφου"));
            sawRoot = true;
        } else if (ns == kSchemaNs && (sawRow || (sawSchema && name == QLatin1String("Schema")))) {
            // Tested before the schema branches below, which would otherwise add fields after rows
            // had been stored with fewer values.
            return notARecordSet(QStringLiteral("δεύτερη περιγραφή πεδίων"));
        } else if (ns == kSchemaNs && name == QLatin1String("Schema")) {
            sawSchema = true;
        } else if (ns == kSchemaNs && name == QLatin1String("ElementType")) {
            inRowType = reader.attributes().value(QLatin1String("name")) == QLatin1String("row");
        } else if (inRowType && ns == kSchemaNs && name == QLatin1String("AttributeType")) {
            const QXmlStreamAttributes attrs = reader.attributes();
            FieldDef def;
            def.attribute = attrs.value(QLatin1String("name")).toString();
            // A column name that cannot serve as an XML attribute has an alias: name="c0" with
            // rowset name "Full Name" is read from attribute c0 and looked up as "Full Name".
            def.name = attrs.hasAttribute(kRowsetNs, QLatin1String("name"))
                           ? attrs.value(kRowsetNs, QLatin1String("name")).toString()
                           : def.attribute;
            defs.append(def);
        } else if (inRowType && ns == kSchemaNs && name == QLatin1String("datatype") && !defs.isEmpty()) {
            // The datatype element sits inside its AttributeType, so it belongs to the definition
            // added last.
            defs.last().type = reader.attributes().value(kDataTypeNs, QLatin1String("type")).toString();
        } else if (ns == kRowNs && name == QLatin1String("row")) {
            if (!sawSchema || defs.isEmpty())
                return notARecordSet(QStringLiteral("εγγραφές χωρίς περιγραφή πεδίων"));
            sawRow = true;
            const QXmlStreamAttributes attrs = reader.attributes();
            // An absent attribute is a null value; one the schema does not name is a value too many.
            for (const QXmlStreamAttribute &attr : attrs) {
                // Attributes with a namespace are not field values and are passed over.
                if (!attr.namespaceUri().isEmpty())
                    continue;
                const auto named = std::find_if(defs.cbegin(), defs.cend(), [&attr](const FieldDef &def) {
                    return def.attribute == attr.name();
                });
                if (named == defs.cend())
                    return notARecordSet(QStringLiteral("τιμή πεδίου που δεν περιγράφεται"));
            }
            QList<QVariant> row;
            row.reserve(defs.size());
            // Going through the definitions, not the attributes, gives each row one value per
            // field in schema order, whatever order the attributes came in.
            for (const FieldDef &def : std::as_const(defs)) {
                if (attrs.hasAttribute(def.attribute))
                    row.append(typedValue(attrs.value(def.attribute).toString(), def.type));
                else
                    row.append(QVariant());
            }
            set.m_rows.append(row);
        }
    }
    // The reader's own (English) wording of the fault stays out of the message.
    if (reader.hasError())
        return notARecordSet(QStringLiteral("κομμένο ή κατεστραμμένο έγγραφο"));
    // A schema without rows is a valid, empty record set; a document without fields is not.
    if (!sawSchema || defs.isEmpty())
        return notARecordSet(QStringLiteral("χωρίς περιγραφή πεδίων"));
    for (const FieldDef &def : std::as_const(defs))
        set.m_fields.append(def.name);
    return set;
}

int RecordSet::indexOf(const QString &name) const
{
    // When two fields have the same name apart from case, the first is found.
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// An unknown field, a row out of range and an absent attribute all give the same null value;
// hasField() tells the first case apart.
QVariant RecordSet::value(int row, const QString &name) const
{
    const int column = indexOf(name);
    if (column < 0 || row < 0 || row >= m_rows.size() || column >= m_rows[row].size())
        return QVariant();
    return m_rows[row][column];
}

} // namespace orv
