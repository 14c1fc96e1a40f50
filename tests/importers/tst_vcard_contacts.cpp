// vCard files as phones write them: names, numbers and which number is the mobile.
#include "app/phonebook/import/vcard_contacts.h"
#include "common/net/codepage.h"

#include <QStringEncoder>
#include <QtTest>

using namespace orv;

namespace {

// A file that cannot be opened gives an empty array, so a wrong ORVANTA_FIXTURES shows up as a
// failed check in the calling test, not as a message about the path.
QByteArray fixture(const QString &name)
{
    QFile file(qEnvironmentVariable("ORVANTA_FIXTURES") + QLatin1Char('/') + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "name|mobile|others" per contact, as the import takes them.
QStringList describe(const VCardReading &reading)
{
    // Goes through vcardEntries, so each comparison covers the choice of the mobile as well as the
    // parsing. A contact without numbers still gives a line, such as "Β||".
    QStringList lines;
    for (const ImportEntry &entry : vcardEntries(reading.contacts))
        lines << entry.name + '|' + entry.mobile + '|' + entry.otherNumbers.join(" / ");
    return lines;
}

} // namespace

class TestVCardContacts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void androidVCard21WithQuotedPrintableGreek();
    void iPhoneVCard30WithLabels();
    // QtTest pairs the two slots by the _data suffix: the data slot runs first and the test slot
    // then runs once for each row.
    void contactsOfEveryVersion_data();
    void contactsOfEveryVersion();
    void damagedFilesSayWhatIsWrong_data();
    void damagedFilesSayWhatIsWrong();
};

void TestVCardContacts::androidVCard21WithQuotedPrintableGreek()
{
    const VCardReading reading = readVCards(fixture("android-2.1.vcf"), "android-2.1.vcf");
    QVERIFY(!reading.error);
    // Numbers come out as the file writes them: the blanks in "697 123 4567" are kept, not
    // normalised.
    QCOMPARE(describe(reading), QStringList({"Γιώργος Παπαδόπουλος|697 123 4567|210 123 4567",
                                             "Ελένη Νικολάου|6944555666|+302310555666"}));
}

void TestVCardContacts::iPhoneVCard30WithLabels()
{
    const VCardReading reading = readVCards(fixture("iphone-3.0.vcf"), "iphone-3.0.vcf");
    QVERIFY(!reading.error);
    QCOMPARE(describe(reading), QStringList({"Μαρία Ιωάννου|+30 697 111 2233|210 765 4321",
                                             "Κώστας Δημητρίου|+30 693 222 3344|+30 210 111 2222"}));
}

void TestVCardContacts::contactsOfEveryVersion_data()
{
    QTest::addColumn<QByteArray>("vcf");
    QTest::addColumn<QStringList>("contacts");
    // Unfolding drops the line break and one blank, so the second blank is what keeps "Σοφία" and
    // "Κ." apart. The mobile is the second TEL, with "cell" second in its quoted list; the tel:
    // prefix and ;ext=2 go, the hyphens stay.
    QTest::newRow("4.0, tel: URIs, quoted type list, folded name")
        << QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Σοφία\r\n  Κ. Γεωργίου\r\n"
                      "TEL;VALUE=uri;TYPE=work:tel:+302101112222\r\n"
                      "TEL;VALUE=uri;TYPE=\"voice,cell\":tel:+30-697-000-1111;ext=2\r\nEND:VCARD\r\n")
        << QStringList{"Σοφία Κ. Γεωργίου|+30-697-000-1111|+302101112222"};
    // The escaped comma belongs to the family name and must not split it. N holds the family name
    // first, and the shown name turns that round.
    QTest::newRow("no FN: given and family names of N, escapes undone")
        << QByteArray("BEGIN:VCARD\nVERSION:3.0\nN:Παπάς\\, Jr;Νίκος;;;\nTEL:6932222222\nEND:VCARD\n")
        << QStringList{"Νίκος Παπάς, Jr|6932222222|"};
    // Byte 0xB6 is Ά in ISO-8859-7 but a pilcrow sign in Windows-1253, so this row fails if the
    // declared CHARSET is ignored. The types stand bare here, without TYPE=.
    QTest::newRow("2.1 CHARSET=ISO-8859-7, 8-bit")
        << QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-7:\xb6\xed\xed\xe1;;;\r\n"
                      "TEL;WORK;VOICE:2101234567\r\nTEL;CELL;PREF:6970002222\r\nEND:VCARD\r\n")
        << QStringList{"Άννα|6970002222|2101234567"};
    // These bytes cannot be UTF-8, as 0xC6 would need a continuation byte after it, so the reader
    // has to fall back to the Greek code page.
    QTest::newRow("8-bit Greek without a CHARSET: Windows-1253")
        << QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nFN:\xc6\xf9\xde\r\nTEL:6970003333\r\nEND:VCARD\r\n")
        << QStringList{"Ζωή|6970003333|"};
    // Neither number is typed CELL; the WORK one is taken because it starts like a Greek mobile,
    // and the HOME one goes to the others. The second card shows that a name without a number is
    // still a contact.
    QTest::newRow("no mobile type: a number that looks like one")
        << QByteArray("BEGIN:VCARD\nVERSION:3.0\nFN:Α\nTEL;TYPE=HOME:2101234567\nTEL;TYPE=WORK:6971231231\n"
                      "END:VCARD\nBEGIN:VCARD\nVERSION:3.0\nFN:Β\nEND:VCARD\n")
        << QStringList{"Α|6971231231|2101234567", "Β||"};
    // The inner END:VCARD must close only the inner card: the TEL after it belongs to Α, and Β is
    // not listed.
    QTest::newRow("an AGENT card inside keeps its numbers to itself")
        << QByteArray("BEGIN:VCARD\nVERSION:2.1\nFN:Α\nAGENT:\nBEGIN:VCARD\nFN:Β\nTEL;CELL:6970000009\n"
                      "END:VCARD\nTEL;CELL:6970000001\nEND:VCARD\n")
        << QStringList{"Α|6970000001|"};
    QTest::newRow("photo lines and blank lines between cards")
        << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Α\r\nPHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ\r\n SkZJRg==\r\n"
                      "TEL;TYPE=CELL:6970000001\r\nEND:VCARD\r\n\r\n\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nFN:Β\r\n"
                      "TEL;TYPE=CELL:6970000002\r\nEND:VCARD\r\n")
        << QStringList{"Α|6970000001|", "Β|6970000002|"};
    // Pictures of any size are passed over unread; so is a line no name or number could fill.
    QTest::newRow("a 16 MB photo, folded, and an endless note")
        << "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Α\r\nPHOTO;ENCODING=b;TYPE=JPEG:" +
               QByteArray(" " + QByteArray(75, 'Q') + "\r\n").repeated(200000) +
               "TEL;TYPE=CELL:6970000001\r\nNOTE:" + QByteArray(3 << 20, 'n') +
               "\r\nEND:VCARD\r\nBEGIN:VCARD\nFN:Β\nitem1.PHOTO;VALUE=uri:" + QByteArray(2 << 20, 'u') +
               "\nTEL;CELL:6970000002\nEND:VCARD\n"
        << QStringList{"Α|6970000001|", "Β|6970000002|"};
    // WriteBom makes the encoder put the byte order mark FF FE in front of the text.
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    QTest::newRow("UTF-16 file") << QByteArray(utf16(QStringLiteral(
                                        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ελένη\r\nTEL;TYPE=CELL:6970000004\r\nEND:VCARD\r\n")))
                                 << QStringList{"Ελένη|6970000004|"};
}

void TestVCardContacts::contactsOfEveryVersion()
{
    QFETCH(QByteArray, vcf);
    QFETCH(QStringList, contacts);
    const VCardReading reading = readVCards(vcf, "x.vcf");
    QVERIFY(!reading.error);
    QCOMPARE(describe(reading), contacts);
}

void TestVCardContacts::damagedFilesSayWhatIsWrong_data()
{
    QTest::addColumn<QByteArray>("vcf");
    QTest::addColumn<QString>("message");
    // The first card is complete, yet the whole file is refused: the test expects no contacts
    // beside the error.
    QTest::newRow("cut in the middle of a contact")
        << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Α\r\nTEL:6970000001\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:Β\r\nTE")
        << "3274 - Το αρχείο «x.vcf» είναι κομμένο: τελειώνει στη μέση μιας επαφής.";
    QTest::newRow("no contact at all") << QByteArray("Όνομα,Κινητό\r\nΆννα,6971111111\r\n")
                                       << "3274 - Το αρχείο «x.vcf» δεν είναι αρχείο επαφών vCard: δεν έχει καμία "
                                          "επαφή.";
    // The length is given because the bytes include NULs; without it the array would end at the
    // first one and lose the IHDR part.
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\0", 20)
                            << "3274 - Το αρχείο «x.vcf» δεν είναι αρχείο επαφών vCard.";
    // One card past the limit of 1,048,576. The cards are empty, so they count even without a name
    // or a number.
    QTest::newRow("past 1,048,576 contacts")
        << QByteArray("BEGIN:VCARD\nEND:VCARD\n").repeated(1048577)
        << "3274 - Το αρχείο «x.vcf» δεν είναι αρχείο επαφών vCard: έχει περισσότερες από 1.048.576 επαφές.";
}

void TestVCardContacts::damagedFilesSayWhatIsWrong()
{
    QFETCH(QByteArray, vcf);
    QFETCH(QString, message);
    // The path has a directory but the expected messages name only x.vcf.
    const VCardReading reading = readVCards(vcf, "/a/x.vcf");
    QVERIFY(reading.error);
    QCOMPARE(reading.error->text(), message);
    QVERIFY(reading.contacts.isEmpty());
}

// Needs no GUI application. The .moc include below is required because the Q_OBJECT class is
// defined in a .cpp file.
QTEST_GUILESS_MAIN(TestVCardContacts)
#include "tst_vcard_contacts.moc"
