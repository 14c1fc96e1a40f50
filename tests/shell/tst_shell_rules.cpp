/*
 * Checks the plain functions behind the shell: choice of look, balance and price texts, page
 * addresses, sign-up data, browser switches, version numbers and installer signatures. Most tests
 * hand values to a function and compare the result, with tables of rows where a rule has several
 * cases. The look and signature tests also work on files in temporary directories, and the look
 * test redirects the resource folder through an environment variable for a while. No window is
 * opened, so the program runs without a display.
 */
#include "app/shell/balance_rules.h"
#include "app/shell/browser_engine.h"
#include "app/shell/looks.h"
#include "app/shell/signin_rules.h"
#include "app/shell/update_rules.h"
#include "app/shell/webpages.h"
#include "common/folders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sodium.h>

using namespace orv;

// Rules of the start-up, main window, balance, pages and update, without windows.
class TestShellRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lookChoice_data();
    void lookChoice();
    void missingLookFallsBackToDefault();
    void decimalFieldsReadTypedOrText_data();
    void decimalFieldsReadTypedOrText();
    void balanceTextsFollowTheUserFormat();
    void flagsAndProvider();
    void pageAddresses();
    void portabilityAnswers_data();
    void portabilityAnswers();
    void signUpNeedsThreeCharacters_data();
    void signUpNeedsThreeCharacters();
    void signUpPairsAreFormEncoded();
    void versionNumbers();
    void browserSwitches_data();
    void browserSwitches();
    void installerSignatureIsChecked();

private:
    // Passed explicitly to the text functions, so the expected decimal comma does not depend on
    // the locale of the machine.
    const QLocale greek{QLocale::Greek, QLocale::Greece};
};

void TestShellRules::lookChoice_data()
{
    QTest::addColumn<QString>("skin");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("next");
    QTest::addColumn<QString>("nextName");
    QTest::newRow("1") << "1" << 1 << 2 << "Theme ITunes";
    QTest::newRow("3") << "3" << 3 << 4 << "Theme Luna";
    QTest::newRow("5") << "5" << 5 << 6 << "Theme Royale";
    // There are six looks here, so the one after 6 is 1 again.
    QTest::newRow("6 wraps") << "6" << 6 << 1 << "Theme Vista";
    // An unknown number counts as look 1, and the next look is then also 1, not 2: the first
    // change from a bad setting lands on the default.
    QTest::newRow("9") << "9" << 1 << 1 << "Theme Vista";
    QTest::newRow("empty") << "" << 1 << 1 << "Theme Vista";
    // The stored text must match exactly. A leading blank is not trimmed, so " 2" is treated as
    // unknown and not as look 2.
    QTest::newRow("blank before") << " 2" << 1 << 1 << "Theme Vista";
}

void TestShellRules::lookChoice()
{
    QFETCH(QString, skin);
    QFETCH(int, current);
    QFETCH(int, next);
    QFETCH(QString, nextName);
    QCOMPARE(looks::lookFor(skin).number, current);
    QCOMPARE(looks::nextLook(skin).number, next);
    QCOMPARE(looks::nextLook(skin).displayName, nextName);
}

void TestShellRules::missingLookFallsBackToDefault()
{
    // Runs against the normal resources, so it must stay ahead of the redirection below; the row
    // number is the message when a sheet is missing.
    for (int n = 1; n <= looks::kLookCount; ++n)
        QVERIFY2(!looks::styleSheet(looks::lookFor(QString::number(n))).isEmpty(), qPrintable(QString::number(n)));
    QTemporaryDir resources;
    QDir(resources.path()).mkpath("looks");
    QFile vista(resources.filePath("looks/VISTA.STYLE")); // names match without regard to case
    QVERIFY(vista.open(QIODevice::WriteOnly));
    vista.write("QLabel { color: red; }");
    vista.close();
    const QByteArray saved = qgetenv("ORVANTA_RESOURCES");
    // From here the looks are read from the temporary directory, which holds a single style file.
    qputenv("ORVANTA_RESOURCES", resources.path().toLocal8Bit());
    // Look 4 has no file of its own here, so the sheet of the default look is returned in its
    // place, and likewise for look 2.
    QCOMPARE(looks::styleSheet(looks::lookFor("4")), QStringLiteral("QLabel { color: red; }"));
    QCOMPARE(looks::styleSheet(looks::lookFor("2")), QStringLiteral("QLabel { color: red; }"));
    vista.remove();
    // With the default file gone as well, the result is an empty string and not an error.
    QCOMPARE(looks::styleSheet(looks::lookFor("2")), QString());
    // The environment belongs to the whole process, so the former value is put back for the tests
    // that follow.
    qputenv("ORVANTA_RESOURCES", saved);
}

void TestShellRules::decimalFieldsReadTypedOrText_data()
{
    QTest::addColumn<QVariant>("field");
    QTest::addColumn<double>("expected");
    QTest::addColumn<bool>("readable");
    QTest::newRow("typed") << QVariant(12.5) << 12.5 << true;
    QTest::newRow("integer") << QVariant(7) << 7.0 << true;
    QTest::newRow("point text") << QVariant("12.5") << 12.5 << true;
    // Text is read with either separator: "12.5" and "0,045" both give a number.
    QTest::newRow("comma text") << QVariant("0,045") << 0.045 << true;
    // A null field yields no value at all, which keeps "unknown" apart from a real balance of 0.
    QTest::newRow("null") << QVariant() << 0.0 << false;
    QTest::newRow("letters") << QVariant("abc") << 0.0 << false;
}

void TestShellRules::decimalFieldsReadTypedOrText()
{
    QFETCH(QVariant, field);
    QFETCH(double, expected);
    QFETCH(bool, readable);
    const std::optional<double> value = balance::readDecimal(field);
    QCOMPARE(value.has_value(), readable);
    // The optional may be dereferenced only when it holds a value; for unreadable rows the
    // expected number is just a filler.
    if (readable)
        QCOMPARE(*value, expected);
}

void TestShellRules::balanceTextsFollowTheUserFormat()
{
    const float balance = balance::roundedBalance(12.5);
    QCOMPARE(balance::balanceItemText(balance, greek), QStringLiteral("Υπόλοιπο : 12,50 €"));
    // The same balance has two forms: the panel item has two decimals (12,50), the built text only
    // as many as needed (12,5).
    QCOMPARE(balance::balanceBuiltText(balance, greek), QStringLiteral("Υπόλοιπο : 12,5 €"));
    // A price of 0.045 is shown as 0,04, while 0.05 keeps its 0,05.
    QCOMPARE(balance::priceItemText("Cosmote", 0.045f, greek), QStringLiteral("Cosmote : 0,04 €"));
    QCOMPARE(balance::priceItemText("Wind", 0.05f, greek), QStringLiteral("Wind : 0,05 €"));
    QCOMPARE(balance::singleText(0.0f, greek), QStringLiteral("0"));
    QCOMPARE(balance::singleText(100000.0f, greek), QStringLiteral("100000")); // never "1e+05"
    QCOMPARE(balance::balanceBuiltText(100000.0f, greek), QStringLiteral("Υπόλοιπο : 100000 €"));
    // Small numbers are written out too, without an exponent.
    QCOMPARE(balance::singleText(0.00001f, greek), QStringLiteral("0,00001"));
    QCOMPARE(balance::roundedBalance(10.125), 10.12f); // a half goes to the even neighbour
    // 10.135 lies between 10.13 and 10.14 and goes to 10.14, whose last digit is even; 10.125
    // above goes down to 10.12 by the same rule.
    QCOMPARE(balance::roundedBalance(10.135), 10.14f);
    QCOMPARE(balance::roundedBalance(3.14159), 3.14f);
    // The three trailing blanks are part of the text.
    QCOMPARE(balance::usernamePanelText("demo"), QStringLiteral("Username:demo   "));
}

void TestShellRules::flagsAndProvider()
{
    QCOMPARE(balance::flagText(true), QStringLiteral("NAI"));
    QCOMPARE(balance::flagText(false), QStringLiteral("OXI"));
    QCOMPARE(balance::flagText("True"), QStringLiteral("NAI"));
    // A flag may arrive as a bool, as a word or as a number in text: "True" and "-1" count as set,
    // "0" and null as not set.
    QCOMPARE(balance::flagText("-1"), QStringLiteral("NAI"));
    QCOMPARE(balance::flagText("0"), QStringLiteral("OXI"));
    QCOMPARE(balance::flagText(QVariant()), QStringLiteral("OXI"));
    // A missing provider gets a fixed text, while a present one only loses its surrounding blanks.
    QCOMPARE(balance::providerText(QVariant()), QStringLiteral("REZ ADE"));
    QCOMPARE(balance::providerText(" vodafone "), QStringLiteral("vodafone"));
}

void TestShellRules::pageAddresses()
{
    const webpages::Hosts hosts{"http://gw:81/sms", "gw:81", "web:82", "http://send.example"};
    const webpages::Account account{"demo", "abc"};
    QCOMPARE(webpages::newsPage(hosts), QStringLiteral("http://gw:81/sms/rss.asp"));
    QCOMPARE(webpages::pricesPage(hosts), QStringLiteral("http://gw:81/sms/registervel.asp"));
    QCOMPARE(webpages::apiSupportPage(hosts), QStringLiteral("http://gw:81/Gateway/smsgatewayhalberd.html"));
    QCOMPARE(webpages::liveReportPage(hosts, account),
             QStringLiteral("http://gw:81/sms/smslogin.aspx?mail=demo&password=abc"));
    // Here the password appears with each letter moved three places on, abc becoming def, while
    // the live report address above carries it unchanged.
    QCOMPARE(webpages::profilePage(hosts, account),
             QStringLiteral("http://web:82/sms/profile.aspx?username=demo&pwd=def"));
    QCOMPARE(webpages::payPalPage(hosts), QStringLiteral("http://web:82/sms/paypal_buy_sms.htm"));
    QCOMPARE(webpages::accountRecoveryPage(hosts), QStringLiteral("http://web:82/sms/passwordretr.asp"));
    // Both plus signs are taken out of the number, the leading one and the one inside: +30697+1
    // becomes 306971.
    QCOMPARE(webpages::portabilityLookup(hosts, account, "+30697+1"),
             QStringLiteral("http://web:82/sms/halberd_hlr.asp?userid=demo&password=abc&msisdn=306971"));
}

void TestShellRules::portabilityAnswers_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("isError");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("unknown");
    // The reply is split at "|" and the blanks around each field are dropped. The first field does
    // not appear in the text; the other four fill the lines after the phone number in order.
    QTest::newRow("five fields") << "OK| Yes |Cosmote| Vodafone |GR" << false
                                 << "Tηλέφωνο : +306971234567\r\nPorted = Yes\r\nOld Network = Cosmote\r\n"
                                    "New Network = Vodafone\r\nCountry = GR\r\n"
                                 << false;
    // A reply without any "|" is taken as an error message and handed on unchanged.
    QTest::newRow("one field") << "Invalid login" << true << "Invalid login" << false;
    // The third field decides the unknown flag. The reply still counts as a report and not as an
    // error, although its first field is ERR.
    QTest::newRow("unknown subscriber") << "ERR|No|unknown subscriber||GR" << false
                                        << "Tηλέφωνο : +306971234567\r\nPorted = No\r\nOld Network = unknown "
                                           "subscriber\r\nNew Network = \r\nCountry = GR\r\n"
                                        << true;
    // Missing fields at the end become empty lines: b and c fill Ported and Old Network, and the
    // last two stay blank.
    QTest::newRow("three fields") << "a|b|c" << false
                                  << "Tηλέφωνο : +306971234567\r\nPorted = b\r\nOld Network = c\r\nNew Network = "
                                     "\r\nCountry = \r\n"
                                  << false;
}

void TestShellRules::portabilityAnswers()
{
    QFETCH(QString, reply);
    QFETCH(bool, isError);
    QFETCH(QString, text);
    QFETCH(bool, unknown);
    const webpages::PortabilityAnswer answer = webpages::portabilityAnswer("+306971234567", reply);
    QCOMPARE(answer.isError, isError);
    QCOMPARE(answer.text, text);
    QCOMPARE(answer.unknownSubscriber, unknown);
    // An error row compares the character with itself, so the check bears on the reports alone. A
    // Greek capital tau looks the same but has another code and would fail.
    QCOMPARE(answer.text.at(0).unicode(), isError ? answer.text.at(0).unicode() : u'T'); // a Latin T
}

void TestShellRules::signUpNeedsThreeCharacters_data()
{
    QTest::addColumn<QString>("city");
    QTest::addColumn<bool>("complete");
    // Two Greek letters take four bytes in UTF-8, so this row fails if the length is ever counted
    // in bytes instead of characters.
    QTest::newRow("two") << "Ρο" << false;
    QTest::newRow("three") << "Ρόδ" << true;
    QTest::newRow("empty") << "" << false;
}

void TestShellRules::signUpNeedsThreeCharacters()
{
    QFETCH(QString, city);
    QFETCH(bool, complete);
    // Only the city varies. The first field and the last three are empty, and the account still
    // counts as complete with "Ρόδ", so those four are not required.
    signin::NewAccount account{"", "Κώστας", "Οδός 1", city, "k@x.gr", "6971234567", "", "", ""};
    QCOMPARE(signin::isComplete(account), complete);
}

void TestShellRules::signUpPairsAreFormEncoded()
{
    const signin::NewAccount account{"new&user", "Α Β",  "Οδός 1", "Νέα Σμύρνη", "k@x.gr",
                                     "+30 697", "12 3", "Α ΔΟΥ",  "Μη χανικός"};
    const auto pairs = signin::signUpPairs(account);
    // Nine fields of the account plus the fixed device pair at the end.
    QCOMPARE(pairs.size(), 10);
    // Windows-1253 bytes: Α = C1, Β = C2, Ν = CD...; a blank is "+", a "+" is "%2B".
    QCOMPARE(pairs[0], qMakePair(QStringLiteral("Username"), QStringLiteral("new%26user")));
    QCOMPARE(pairs[1], qMakePair(QStringLiteral("customername"), QStringLiteral("%C1+%C2")));
    QCOMPARE(pairs[3].second, QStringLiteral("%CD%DD%E1+%D3%EC%FD%F1%ED%E7"));
    // The pairs do not follow the order of the struct: the phone number comes at index 4 and the
    // mail address at 5, the reverse of the initialiser above.
    QCOMPARE(pairs[4].second, QStringLiteral("%2B30+697")); // no longer read as a blank
    // The dot is encoded as well, which many form encoders leave alone.
    QCOMPARE(pairs[5].second, QStringLiteral("k%40x%2Egr"));
    QCOMPARE(pairs[6].second, QStringLiteral("12+3"));
    QCOMPARE(pairs[7].second, QStringLiteral("%C1+%C4%CF%D5"));
    QCOMPARE(pairs[9], qMakePair(QStringLiteral("device"), QStringLiteral("Orvanta")));
    QCOMPARE(signin::signInCheckUrl("acc", "u", "p"),
             QStringLiteral("http://acc/sms/checkfromorvanta.asp?mUsername=u&mPassword=p"));
    QCOMPARE(signin::contactTakenUrl("acc", "697", "a@b"),
             QStringLiteral("http://acc/sms/checkmobile.asp?mphone=697&email=a@b"));
}

void TestShellRules::browserSwitches_data()
{
    QTest::addColumn<QString>("flags");
    QTest::addColumn<bool>("superuser");
    QTest::addColumn<bool>("hasGpu");
    QTest::addColumn<QString>("expected");
    QTest::newRow("user with gpu") << "" << false << true << "";
    QTest::newRow("root with gpu") << "" << true << true << "--no-sandbox";
    QTest::newRow("user without gpu") << "" << false << false << "--disable-gpu";
    // The user's own flags stay in front, a switch that is already there is not repeated, and the
    // missing one is appended after a blank.
    QTest::newRow("own flags kept") << "--lang=el --no-sandbox" << true << false
                                    << "--lang=el --no-sandbox --disable-gpu";
}

void TestShellRules::browserSwitches()
{
    QFETCH(QString, flags);
    QFETCH(bool, superuser);
    QFETCH(bool, hasGpu);
    QTEST(browser_engine::chromiumFlags(flags, superuser, hasGpu), "expected");
}

void TestShellRules::versionNumbers()
{
    // The number has the digits of the version without its dots, which is also the form of the
    // published 20338 below, so the two can be compared as integers.
    QCOMPARE(update::localVersionNumber("2.0.337"), 20337);
    QCOMPARE(update::localVersionNumber(update::programVersion()),
             update::localVersionNumber(QStringLiteral(ORVANTA_VERSION)));
    QCOMPARE(update::versionPanelText("2.0.337"), QStringLiteral("ver. 2.0.337"));
    // The line end that a text file brings along must not spoil the number.
    QCOMPARE(update::publishedVersion("20338\r\n").number, 20338);
    QVERIFY(!update::publishedVersion("20338").error);
    const update::Published letters = update::publishedVersion("2.0.3a");
    // Unreadable text gives 0 together with an error, so callers have to look at the error and not
    // take 0 for a version.
    QCOMPARE(letters.number, 0);
    QVERIFY(letters.error.has_value());
}

void TestShellRules::installerSignatureIsChecked()
{
    // sodium_init() returns 0 the first time, 1 when the library is already initialised and -1 on
    // failure, hence the comparison with 0.
    QVERIFY(sodium_init() >= 0);
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    // A new key pair for each run, so no key has to be kept with the tests.
    crypto_sign_keypair(publicKey, secretKey);
    const QString hexKey = QByteArray(reinterpret_cast<char *>(publicKey), sizeof publicKey).toHex();
    const QString base64Key = QByteArray(reinterpret_cast<char *>(publicKey), sizeof publicKey).toBase64();

    QTemporaryDir dir;
    const QString path = dir.filePath("setup.exe");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray content = "#!/bin/sh\necho installed\n";
    file.write(content);
    // Closing flushes the content to disk; the check opens the file by its path and must find all
    // of it.
    file.close();
    // A detached signature has this fixed length, so the buffer is sized beforehand and the call
    // below can pass nullptr for the length.
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(content.constData()), size_t(content.size()),
                         secretKey);

    QVERIFY(update::isSignedBy(path, signature, hexKey));
    // Key and signature may each come as hex or as Base64; the next line adds a trailing newline,
    // as a downloaded text may have.
    QVERIFY(update::isSignedBy(path, update::signatureBytes(signature.toBase64()), base64Key));
    QVERIFY(update::isSignedBy(path, update::signatureBytes(signature.toHex() + "\n"), hexKey));
    // A key or signature that cannot be decoded gives false, like a signature that does not match.
    QVERIFY(!update::isSignedBy(path, signature, QStringLiteral("not a key")));
    QVERIFY(!update::isSignedBy(path, update::signatureBytes("garbage"), hexKey));
    QByteArray wrong = signature;
    // Flipping a single bit is enough for the signature to be refused.
    wrong[0] = char(wrong[0] ^ 1);
    QVERIFY(!update::isSignedBy(path, wrong, hexKey));
    // The signature covers the whole content, so text appended after signing makes the same file
    // fail.
    QVERIFY(file.open(QIODevice::Append));
    file.write("rm -rf ~\n");
    file.close();
    QVERIFY(!update::isSignedBy(path, signature, hexKey));
    QVERIFY(!update::isSignedBy(dir.filePath("missing.exe"), signature, hexKey));
}

// Starts a QCoreApplication only. A test that creates a widget cannot be added here; it needs
// QTEST_MAIN.
QTEST_GUILESS_MAIN(TestShellRules)
#include "tst_shell_rules.moc"
