/*
 * Checks how RecordSet turns the gateway's XML rowset into fields that are read by name. Half of
 * the tests give parse() byte arrays cut or edited from one sample, the others let open() fetch
 * replies over HTTP from a Sandbox started in the test. Three results are kept apart: a set with a
 * row, a valid set without rows (ok and at end), and an error (not ok, and at end as well).
 */
#include "app/gateway/record_set.h"
#include "common/net/formtext.h"
#include "gateway/sandbox.h"

#include <QtTest>

using namespace orv;

class TestRecordSet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsFieldsByRealNameWithAnyPrefix();
    void schemaWithoutRowsIsAtEnd();
    void badRepliesAreErrors_data();
    void badRepliesAreErrors();
    void accountDataFromSandbox();
    void wrongPasswordGivesNoRow();
    void httpErrorAndUnreachableAreErrors();
    void escapedQueryValuesReachTheScriptIntact();
};

// Other prefixes than the usual ones, an aliased field and a null value.
static const char kSample[] = R"(<xml xmlns:a='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'
     xmlns:b='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'
     xmlns:r='urn:schemas-microsoft-com:rowset' xmlns:row='#RowsetSchema'>
<a:Schema id='RowsetSchema'>
  <a:ElementType name='row' content='eltOnly'>
    <a:AttributeType name='Amount'><a:datatype b:type='number' r:dbtype='currency'/></a:AttributeType>
    <a:AttributeType name='c1' r:name='Full Name'><a:datatype b:type='string'/></a:AttributeType>
    <a:AttributeType name='provider'><a:datatype b:type='string'/></a:AttributeType>
    <a:AttributeType name='tim_gr'><a:datatype b:type='boolean'/></a:AttributeType>
    <a:AttributeType name='visible'><a:datatype b:type='i2'/></a:AttributeType>
    <a:AttributeType name='Since'><a:datatype b:type='dateTime'/></a:AttributeType>
  </a:ElementType>
</a:Schema>
<r:data>
  <row:row Amount='12.5' c1='Κατάστημα &amp; Σια' tim_gr='True' visible='1' Since='2012-03-05T09:05:00'/>
  <row:row Amount='1'/>
</r:data>
</xml>)";

void TestRecordSet::readsFieldsByRealNameWithAnyPrefix()
{
    const RecordSet set = RecordSet::parse(QByteArray(kSample));
    QVERIFY2(set.ok(), qPrintable(set.error().text()));
    QVERIFY(!set.atEnd());
    QCOMPARE(set.rowCount(), 2);
    // Names come in the order of the schema. The rows call the second field c1, but it is listed
    // and found under its r:name, "Full Name".
    QCOMPARE(set.fieldNames(), QStringList({"Amount", "Full Name", "provider", "tim_gr", "visible", "Since"}));
    // Lookup ignores case, and the datatype in the schema decides how the text is read: "12.5"
    // becomes a number, "True" a boolean, and "1" of type i2 an integer.
    QCOMPARE(set.field("amount"), QVariant(12.5));
    QCOMPARE(set.field("FULL NAME"), QVariant(QStringLiteral("Κατάστημα & Σια")));
    QVERIFY(set.hasField("Provider"));
    // The schema declares provider but the first row has no such attribute, so the value is null.
    // An unknown name reads as null too; only hasField() tells the two cases apart.
    QVERIFY(set.field("provider").isNull());
    QCOMPARE(set.field("tim_gr"), QVariant(true));
    QCOMPARE(set.field("visible"), QVariant(qlonglong(1)));
    QCOMPARE(set.field("Since").toDateTime(), QDateTime(QDate(2012, 3, 5), QTime(9, 5)));
    QVERIFY(set.field("nosuchfield").isNull());
    QVERIFY(!set.hasField("nosuchfield"));
}

void TestRecordSet::schemaWithoutRowsIsAtEnd()
{
    QByteArray xml(kSample);
    // Keeps the sample up to the end of its schema and closes it with an empty data element, so
    // the fields are known but no row follows.
    xml = xml.left(xml.indexOf("<r:data>")) + "<r:data>\n</r:data>\n</xml>";
    const RecordSet set = RecordSet::parse(xml);
    QVERIFY(set.ok());
    QVERIFY(set.atEnd());
}

void TestRecordSet::badRepliesAreErrors_data()
{
    QTest::addColumn<QByteArray>("body");
    const QByteArray sample(kSample);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("html error page") << QByteArray(
        "<html><head><title>500 - Internal server error.</title></head></html>");
    QTest::newRow("plain text") << QByteArray("ERR: no such user");
    // The length is given because the bytes start with a NUL: four bytes, the five of "<xml>" and
    // a last NUL make ten. Without it the array would be empty, the same as the first row.
    QTest::newRow("binary") << QByteArray("\x00\x01\xFF\xFE<xml>\x00", 10);
    QTest::newRow("cut off") << sample.left(sample.size() / 2);
    QTest::newRow("no schema") << QByteArray("<xml xmlns:z='#RowsetSchema'><z:row a='1'/></xml>");
    // Well-formed XML of a little over 4 MiB that has no schema, so size and missing structure are
    // tried together.
    QTest::newRow("several megabytes") << QByteArray("<xml>") + QByteArray(4 * 1024 * 1024, 'x') + "</xml>";
    // A second schema after the rows named a field the rows had no value for, and reading it read
    // past the row.
    const QByteArray extra = "<a:Schema id='More'><a:ElementType name='row'>"
                             "<a:AttributeType name='balance'/></a:ElementType></a:Schema>";
    QByteArray afterRows = sample;
    // "</r:data>" has nine characters, so adding 9 puts the schema just behind the closing tag.
    afterRows.insert(afterRows.indexOf("</r:data>") + 9, extra);
    QTest::newRow("second schema after the rows") << afterRows;
    QByteArray twoSchemas = sample;
    twoSchemas.insert(twoSchemas.indexOf("<r:data>"), extra);
    QTest::newRow("second schema before the rows") << twoSchemas;
    QByteArray fieldAfterRow = sample;
    // The declaration lands between the two rows, when the first row has already been read against
    // six fields.
    fieldAfterRow.insert(fieldAfterRow.indexOf("<row:row Amount='1'/>"),
                         "<a:AttributeType name='balance'/>");
    QTest::newRow("field declared between rows") << fieldAfterRow;
    QByteArray extraValue = sample;
    extraValue.replace("<row:row Amount='1'/>", "<row:row Amount='1' balance='9'/>");
    QTest::newRow("row with a value the schema does not name") << extraValue;
}

void TestRecordSet::badRepliesAreErrors()
{
    QFETCH(QByteArray, body);
    const RecordSet set = RecordSet::parse(body);
    QVERIFY(!set.ok());
    QCOMPARE(set.error().number, RecordSet::kNotARecordSet);
    // Greek only: no English words of the XML reader ("Premature end of document").
    QVERIFY2(set.error().description.startsWith(QStringLiteral("Η απάντηση του server δεν είναι σύνολο εγγραφών (")),
             qPrintable(set.error().description));
    // "server" is the one Latin word the message may hold, so it is taken out before the search
    // for Latin letters.
    QVERIFY2(!QString(set.error().description).remove(QStringLiteral("server")).contains(QRegularExpression("[A-Za-z]")),
             qPrintable(set.error().description));
    // A caller that looks only at atEnd() also finds no row after an error, and value() for row 0
    // gives an empty variant although nothing was kept.
    QVERIFY(set.atEnd());
    QCOMPARE(set.value(0, QStringLiteral("balance")), QVariant());
}

void TestRecordSet::accountDataFromSandbox()
{
    Sandbox sandbox;
    QVERIFY(sandbox.started);
    sandbox.gateway->setAccountField("demo", "provider", QString());
    // The address comes from the shared state::WebBase and not from sandbox.url(). The null
    // provider set above shows up only if that base leads to this sandbox.
    const RecordSet set = RecordSet::open(state::WebBase + "/data.asp?mUsername=demo&mPassword=demo");
    QVERIFY2(set.ok(), qPrintable(set.error().text()));
    QCOMPARE(set.field("Amount").toDouble(), 50.0);
    QVERIFY(set.field("provider").isNull());
    QCOMPARE(set.field("Cosmote").toDouble(), 0.045);
    QCOMPARE(set.field("q").toDouble(), 0.05);
    QCOMPARE(set.field("visible").toLongLong(), 1);
    QCOMPARE(set.field("tim_gr"), QVariant(true));
    QCOMPARE(set.field("q_gr"), QVariant(false));

    // The user name is matched without regard to case: DEMO signs in to the account demo.
    const RecordSet signIn = RecordSet::open(sandbox.url("/sms/checkfromorvanta.asp?mUsername=DEMO&mPassword=demo"));
    QCOMPARE(signIn.field("Amount").toDouble(), 50.0);
    QVERIFY(RecordSet::open(state::WebBase + "/checkKinisis.asp?mUsername=demo").ok());
}

void TestRecordSet::wrongPasswordGivesNoRow()
{
    Sandbox sandbox;
    QVERIFY(sandbox.started);
    const RecordSet set = RecordSet::open(sandbox.url("/sms/checkfromorvanta.asp?mUsername=demo&mPassword=nope"));
    // A refused sign-in is a valid set without rows, not an error. Callers must test atEnd(),
    // since ok() says nothing about whether the account was found.
    QVERIFY(set.ok());
    QVERIFY(set.atEnd());
    QVERIFY(RecordSet::open(sandbox.url("/sms/check.asp?mUsername=nobody")).atEnd());
    QVERIFY(!RecordSet::open(sandbox.url("/sms/check.asp?mUsername=demo")).atEnd());
}

void TestRecordSet::httpErrorAndUnreachableAreErrors()
{
    QString url;
    {
        Sandbox sandbox;
        QVERIFY(sandbox.started);
        // A rate of 1 makes the script request fail with status 500. The server did answer, so the
        // error must not count as unreachable.
        sandbox.gateway->setFailRate(1);
        url = sandbox.url("/sms/data.asp?mUsername=demo&mPassword=demo");
        const RecordSet set = RecordSet::open(url);
        QCOMPARE(set.error().number, 500);
        QVERIFY(!set.unreachable());
    }
    const RecordSet set = RecordSet::open(url);
    QVERIFY(!set.ok());
    QVERIFY(set.unreachable());
    // There is no HTTP status here, yet the error number must differ from 0.
    QVERIFY(set.error().number != 0);
}

void TestRecordSet::escapedQueryValuesReachTheScriptIntact()
{
    Sandbox sandbox;
    QVERIFY(sandbox.started);
    const QString user = QStringLiteral("Νίκος & Σια");
    const QString password = QStringLiteral("a&b=c #%+?");
    // The 7 is the starting balance, read back below as Amount.
    QVERIFY(sandbox.gateway->addAccount(user, password, 7));
    const QString base = sandbox.url("/sms/checkfromorvanta.asp?mUsername=");
    // Inserted as typed, "&", "=" and "#" cut the query apart and the account is not found.
    QVERIFY(RecordSet::open(base + user + "&mPassword=" + password).atEnd());
    // The two values are escaped one at a time, so the "&" and "=" between the pairs keep their
    // meaning while those inside the values do not.
    const RecordSet set =
        RecordSet::open(base + net::escapeQueryValue(user) + "&mPassword=" + net::escapeQueryValue(password));
    QVERIFY(!set.atEnd());
    QCOMPARE(set.field("Amount").toDouble(), 7.0);
}

QTEST_MAIN(TestRecordSet)
#include "tst_record_set.moc"
