#include "gateway-sim/sim_pages.h"

#include <QLocale>

namespace orv::sim::pages {

namespace {

// toHtmlEscaped() covers angle brackets, ampersands and double quotes but leaves the apostrophe,
// which would end the single-quoted attributes that recordSetXml() writes. The apostrophe is
// replaced last, so the ampersand of its entity is not escaped a second time.
QString escaped(const QString &text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;"));
}

// Escapes the title but not the body, which is markup already; callers must escape any data they
// put in it. Both go into one arg() call, so a "%1" inside the body stays as text. The page
// declares windows-1253, so the sender has to encode it that way for the Greek to be readable.
QString html(const QString &title, const QString &body)
{
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"el\"><head><meta charset=\"windows-1253\">"
                          "<title>%1</title><style>body{font-family:sans-serif;margin:2em;max-width:50em}"
                          "table{border-collapse:collapse}td,th{border:1px solid #999;padding:.2em .6em}</style>"
                          "</head><body><h1>%1</h1>\n%2\n<p><small>Vellamo SMS Halberd — δοκιμαστικός server "
                          "(sandbox)</small></p></body></html>\n")
        .arg(escaped(title), body);
}

// The comparison is exact, including case: "dateTime" matches but "datetime" would be described as
// a string, as is any type not listed.
QString typeAttributes(const QString &type)
{
    if (type == QLatin1String("currency"))
        return QStringLiteral(
            "dt:type='number' rs:dbtype='currency' dt:maxLength='8' rs:precision='19' rs:fixedlength='true'");
    if (type == QLatin1String("boolean"))
        return QStringLiteral("dt:type='boolean' dt:maxLength='2' rs:fixedlength='true'");
    if (type == QLatin1String("i4"))
        return QStringLiteral("dt:type='int' dt:maxLength='4' rs:precision='10' rs:fixedlength='true'");
    if (type == QLatin1String("r8"))
        return QStringLiteral("dt:type='float' dt:maxLength='8' rs:precision='15' rs:fixedlength='true'");
    if (type == QLatin1String("dateTime"))
        return QStringLiteral("dt:type='dateTime' rs:dbtype='timestamp' dt:maxLength='16' rs:fixedlength='true'");
    return QStringLiteral("dt:type='string' rs:dbtype='str' dt:maxLength='255'");
}

// Any nonzero number counts as True, including -1. Amounts get 15 significant digits and a decimal
// point whatever the locale, which hides binary rounding: 50.0 gives "50" and 0.1 + 0.2 gives
// "0.3".
QString valueText(const QVariant &value, const QString &type)
{
    if (type == QLatin1String("boolean"))
        return value.toLongLong() != 0 ? QStringLiteral("True") : QStringLiteral("False");
    if (type == QLatin1String("currency") || type == QLatin1String("r8"))
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

} // namespace

// Subtracts the same shift from each UTF-16 unit; with a shift of 1, "BCD" would give "ABC". The
// subtraction is done in int and the cast brings it back to 16 bits, so a unit smaller than the
// shift wraps around.
QString unshiftPassword(const QString &shifted)
{
    QString clear = shifted;
    for (QChar &c : clear)
        c = QChar(char16_t(c.unicode() - kProfilePasswordShift));
    return clear;
}

// Writes the schema first, then one element per row whose attributes carry the column names. A
// currency column "amount" holding 50 and a null column "visible" give a row with amount='50' and
// no visible attribute.
QString recordSetXml(const Rows &rows)
{
    QString xml = QStringLiteral("<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'\n"
                                 "\txmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'\n"
                                 "\txmlns:rs='urn:schemas-microsoft-com:rowset'\n"
                                 "\txmlns:z='#RowsetSchema'>\n"
                                 "<s:Schema id='RowsetSchema'>\n"
                                 "\t<s:ElementType name='row' content='eltOnly' rs:updatable='true'>\n");
    // The rowset numbers its columns from 1, hence i + 1 for the index.
    for (int i = 0; i < rows.columns.size(); ++i) {
        const Column &c = rows.columns[i];
        xml += QStringLiteral("\t\t<s:AttributeType name='%1' rs:number='%2' rs:nullable='true' rs:write='true'>\n"
                              "\t\t\t<s:datatype %3/>\n\t\t</s:AttributeType>\n")
                   .arg(escaped(c.name))
                   .arg(i + 1)
                   .arg(typeAttributes(c.type));
    }
    xml += QStringLiteral("\t\t<s:extends type='rs:rowbase'/>\n\t</s:ElementType>\n</s:Schema>\n<rs:data>\n");
    for (const QList<QVariant> &row : rows.rows) {
        xml += QStringLiteral("\t<z:row");
        // Stops at the shorter of the two lists: a short row lacks its last attributes, and values
        // beyond the last column are dropped.
        for (int i = 0; i < rows.columns.size() && i < row.size(); ++i) {
            // A null is expressed by leaving the attribute out. Writing it as empty text would
            // make it look the same as an empty string.
            if (!row[i].isNull())
                xml += QStringLiteral(" %1='%2'")
                           .arg(rows.columns[i].name, escaped(valueText(row[i], rows.columns[i].type)));
        }
        xml += QStringLiteral("/>\n");
    }
    xml += QStringLiteral("</rs:data>\n</xml>\n");
    return xml;
}

// Matches the path exactly, including case, and returns a null string for a path it has no page
// for, so the caller can tell that from a real page.
QString fixedPage(const QString &path)
{
    if (path == QLatin1String("/sms/rss.asp"))
        return html(QStringLiteral("Νέα"),
                    QStringLiteral("<h2>Καλωσήλθατε στο δοκιμαστικό περιβάλλον</h2><p>Αυτός ο server απαντά όπως η "
                                   "πύλη SMS, χωρίς να στέλνει πραγματικά μηνύματα. Συνδεθείτε με το όνομα χρήστη "
                                   "<b>demo</b> και τον κωδικό <b>demo</b>.</p><h2>Νέες τιμές</h2><p>Τα μηνύματα "
                                   "προς όλα τα δίκτυα κοστίζουν 0,045 €.</p>"));
    if (path == QLatin1String("/sms/passwordretr.asp"))
        return html(QStringLiteral("Ανάκτηση κωδικού"),
                    QStringLiteral("<form><p>Email: <input name=\"email\"></p><p><button>Αποστολή κωδικού</button>"
                                   "</p></form><p>Ο κωδικός θα σταλεί στο κινητό και στο email του λογαριασμού.</p>"));
    // The prices are fixed text and do not follow any account's data, so a change of prices has to
    // be made here by hand.
    if (path == QLatin1String("/sms/registervel.asp"))
        return html(QStringLiteral("Τιμές αποστολής και παραγγελία SMS"),
                    QStringLiteral("<table><tr><th>Δίκτυο</th><th>Τιμή ανά μήνυμα</th></tr><tr><td>Cosmote</td>"
                                   "<td>0,045 €</td></tr><tr><td>Wind</td><td>0,045 €</td></tr><tr><td>Vodafone</td>"
                                   "<td>0,045 €</td></tr><tr><td>Q</td><td>0,050 €</td></tr></table>"
                                   "<p>Παραγγελία: 1.000 SMS 45 €, 10.000 SMS 400 €.</p>"));
    if (path == QLatin1String("/gateway/smsgatewayhalberd.html"))
        return html(
            QStringLiteral("HTTP API / ActiveX"),
            QStringLiteral("<p>Αποστολή: POST στο <code>/sms/halberd.asp</code> με τα πεδία Userid, Password, "
                           "From, To, Message (κωδικοσελίδα Windows-1253). Απάντηση <code>ID=</code> και ο "
                           "κωδικός του μηνύματος, ή <code>ERR:</code> και η αιτία.</p><p>Υπόλοιπο: "
                           "<code>/sms/balance.asp</code>. Κατάσταση: <code>/sms/viewstatus.asp?msgid=</code>.</p>"));
    if (path == QLatin1String("/sms/selectuser.aspx"))
        return html(QStringLiteral("Αγορά SMS με πιστωτική κάρτα"),
                    QStringLiteral("<p>Στο δοκιμαστικό περιβάλλον δεν γίνονται πληρωμές.</p>"));
    if (path == QLatin1String("/sms/paypal_buy_sms.htm"))
        return html(QStringLiteral("Αγορά SMS με PayPal"),
                    QStringLiteral("<p>Στο δοκιμαστικό περιβάλλον δεν γίνονται πληρωμές.</p>"));
    // The field names of this form are the ones the API page above documents for the same script;
    // keep the two in step.
    if (path == QLatin1String("/") || path == QLatin1String("/index.html"))
        return html(
            QStringLiteral("Αποστολή SMS χωρίς το πρόγραμμα"),
            QStringLiteral("<form method=\"post\" action=\"/sms/halberd.asp\"><p>Χρήστης: <input name=\"Userid\">"
                           "</p><p>Κωδικός: <input name=\"Password\" type=\"password\"></p><p>Αποστολέας: "
                           "<input name=\"From\"></p><p>Τηλέφωνο: <input name=\"To\"></p><p>Μήνυμα: <textarea "
                           "name=\"Message\"></textarea></p><p><button>Αποστολή</button></p></form>"));
    return QString();
}

// No value and an empty list mean different things: the first gives the page about wrong login
// details, the second a table with only its heading row.
QString liveReport(const std::optional<QList<Store::Message>> &messages)
{
    if (!messages)
        return html(QStringLiteral("Live αναφορά παράδοσης"), QStringLiteral("<p>Λάθος στοιχεία εισόδου.</p>"));
    QString table = QStringLiteral("<table><tr><th>Κωδικός</th><th>Τηλέφωνο</th><th>Αποστολέας</th><th>Μήνυμα</th>"
                                   "<th>Παράδοση</th></tr>");
    // The id is filled in first, then the other four values in a single arg() call. Chained calls
    // would treat a "%5" typed in a message as a placeholder and put the delivery time there.
    for (const Store::Message &m : *messages)
        table += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td></tr>")
                     .arg(m.id)
                     .arg(escaped(m.recipient), escaped(m.sender), escaped(m.text),
                          m.deliverAt.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    return html(QStringLiteral("Live αναφορά παράδοσης"), table + QStringLiteral("</table>"));
}

QString profile(const std::optional<Store::Account> &account)
{
    if (!account)
        return html(QStringLiteral("Το προφίλ μου"), QStringLiteral("<p>Λάθος στοιχεία εισόδου.</p>"));
    // Fixes the number format to Greek whatever the machine's locale, so 1234.5 appears as
    // 1.234,50.
    const QLocale greek(QLocale::Greek, QLocale::Greece);
    return html(QStringLiteral("Το προφίλ μου"),
                QStringLiteral("<table><tr><td>Username</td><td>%1</td></tr><tr><td>Επωνυμία</td><td>%2</td></tr>"
                               "<tr><td>Διεύθυνση</td><td>%3</td></tr><tr><td>Πόλη</td><td>%4</td></tr>"
                               "<tr><td>Κινητό</td><td>%5</td></tr><tr><td>Email</td><td>%6</td></tr>"
                               "<tr><td>Υπόλοιπο</td><td>%7 €</td></tr></table>")
                    .arg(escaped(account->username), escaped(account->name), escaped(account->address),
                         escaped(account->city), escaped(account->phone), escaped(account->email),
                         greek.toString(account->amount, 'f', 2)));
}

// Stays outside html() so that it resembles a web server's own error page, in English and without
// the sandbox footer. It is only the body; the caller sets the status code.
QString serverError()
{
    return QStringLiteral("<html><head><title>500 - Internal server error.</title></head><body><h2>500 - Internal "
                          "server error.</h2><h3>There is a problem with the resource you are looking for, and it "
                          "cannot be displayed.</h3></body></html>");
}

QString notFound()
{
    return html(QStringLiteral("404 - Η σελίδα δεν βρέθηκε"), QStringLiteral("<p>Η διεύθυνση δεν υπάρχει.</p>"));
}

// Carries no message id, so a client cannot read one from this reply even though the text speaks
// of acceptance.
QString acceptedPage()
{
    return QStringLiteral("<html><body><p>Message accepted for delivery.</p></body></html>");
}

// The string is built once, on the first call, which C++ makes safe across threads. The reference
// stays valid until the program exits, and since the content is constant, a signature made over
// these bytes keeps matching.
const std::string &installer()
{
    static const std::string script = "#!/bin/sh\n"
                                      "# Orvanta setup from the sandbox gateway: it installs nothing.\n"
                                      "echo \"Orvanta setup (sandbox): nothing to install.\"\n";
    return script;
}

} // namespace orv::sim::pages
