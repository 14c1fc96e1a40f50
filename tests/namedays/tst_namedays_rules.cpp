/*
 * Checks the name-day rules on two kinds of data: small calendars built in memory, where a test
 * controls the bytes of each line, and the calendar and name-form files that ship with the
 * program. Text goes through the Windows-1253 codec into a Calendar, whose names for a date then
 * feed either the strip or a CelebrantFinder that compares them with customer names. Expected
 * dates are written out by hand instead of being computed, so an error in the Easter arithmetic
 * cannot hide itself. The tests that use shipped data depend on the content of those files, so
 * editing a feast there can require a change here.
 */
#include "app/namedays/calendar.h"
#include "app/namedays/celebrants.h"
#include "app/namedays/easter.h"
#include "app/namedays/name_forms.h"
#include "app/namedays/namedays.h"
#include "common/net/codepage.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QtTest>

using namespace orv;
using namespace orv::namedays;

// The calendar (fixed, Easter-relative and moved feasts), the strip and the matching of names.
class TestNameDaysRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs the private slots in the order declared. A slot ending in _data is not a test
    // of its own: it fills the table for the slot of the same name, which then runs once per row.
    void orthodoxEasterOfKnownYears_data();
    void orthodoxEasterOfKnownYears();
    void fixedLookup_data();
    void fixedLookup();
    void movableLinesAndSkippedLines();
    void shippedFilesAreWellFormed();
    void shippedCalendarFollowsEaster_data();
    void shippedCalendarFollowsEaster();
    void stripKeepsTheLineAsWrittenUnlessARuleChangesTheDay();
    void stripKeepsDateWhenCalendarIsMissing();
    void nameKeysMeetAcrossSpellings_data();
    void nameKeysMeetAcrossSpellings();
    void celebrantsInEveryWrittenForm_data();
    void celebrantsInEveryWrittenForm();
    void celebrantsAreInGreekOrderWithHowTheyMatched();

private:
    // Leaving out the movable text gives an empty movable calendar, so a test of fixed days sees
    // no feast rules from it.
    static Calendar calendarOf(const QByteArray &fixed, const QByteArray &movable = {});
    // Passed to stripFor, so the month and weekday names come out in Greek whatever the locale of
    // the machine running the tests.
    const QLocale greek{QLocale::Greek, QLocale::Greece};
};

Calendar TestNameDaysRules::calendarOf(const QByteArray &fixed, const QByteArray &movable)
{
    Calendar calendar;
    // QBuffer takes a pointer to a non-const QByteArray and does not own it, so the bytes are
    // copied into locals that live until both reads are done.
    QByteArray fixedCopy = fixed;
    QByteArray movableCopy = movable;
    QBuffer fixedFile(&fixedCopy);
    QBuffer movableFile(&movableCopy);
    fixedFile.open(QIODevice::ReadOnly);
    movableFile.open(QIODevice::ReadOnly);
    calendar.readFixed(fixedFile);
    calendar.readMovable(movableFile);
    return calendar;
}

void TestNameDaysRules::orthodoxEasterOfKnownYears_data()
{
    QTest::addColumn<QDate>("easter");
    // Gregorian dates. The years are mixed on purpose for the feast of 23 April: Easter falls
    // after it in 2000, 2024 and 2027, and before it in 2010, 2025, 2026 and 2028.
    for (const QDate &easter : {QDate(2024, 5, 5), QDate(2025, 4, 20), QDate(2026, 4, 12), QDate(2027, 5, 2),
                                QDate(2028, 4, 16), QDate(2000, 4, 30), QDate(2010, 4, 4)})
        QTest::newRow(qPrintable(QString::number(easter.year()))) << easter;
}

void TestNameDaysRules::orthodoxEasterOfKnownYears()
{
    QFETCH(QDate, easter);
    // Only the year goes in. The row for 2024, for example, must give back 5 May 2024 in full, so
    // month and day are both checked.
    QCOMPARE(orthodoxEaster(easter.year()), easter);
}

void TestNameDaysRules::fixedLookup_data()
{
    QTest::addColumn<QByteArray>("calendar");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("names");
    QTest::addColumn<int>("skipped");
    // The reader expects Windows-1253 bytes, so Greek text has to be encoded first. The plain
    // ASCII rows below can be written directly, because ASCII is the same in both encodings.
    const QByteArray nikolaos = codepage::toWindows1253(QStringLiteral("Νικόλαος, Νίκος"));
    QTest::newRow("match") << QByteArray("5\t12\t") + nikolaos + "\r\n" << QDate(2026, 12, 5) << "Νικόλαος, Νίκος" << 0;
    // Day and month must be written without a leading zero. Both lines count as skipped, and 5
    // December stays without names although 05 and 012 would convert to the right numbers.
    QTest::newRow("leading zero never matches")
        << QByteArray("05\t12\tX\r\n5\t012\tY\r\n") << QDate(2026, 12, 5) << QString() << 2;
    // A repeated day is not an error: the later line replaces the earlier one, and the skipped
    // count stays 0.
    QTest::newRow("last of two wins") << QByteArray("6\t12\tA\r\n6\t12\tB\r\n") << QDate(2026, 12, 6) << "B" << 0;
    // The names end at the next tab, so a fourth field neither joins the names nor makes the line
    // invalid.
    QTest::newRow("further fields ignored") << QByteArray("7\t1\tJohn\textra\r\n") << QDate(2027, 1, 7) << "John" << 0;
    // Two fields are too few, so the first line is counted as skipped and the next one still gives
    // Z. Lines may end in LF alone.
    QTest::newRow("short line skipped, LF only") << QByteArray("8\t1\n8\t1\tZ\n") << QDate(2027, 1, 8) << "Z" << 1;
    // Day 5 must not be found when 15 is asked for, as a search by text fragment might do.
    QTest::newRow("other day") << QByteArray("5\t12\tX\r\n") << QDate(2026, 12, 15) << QString() << 0;
    // The impossible 31 February and the line with words for numbers make up the 2 skipped lines.
    // The blank line between them is passed over without being counted.
    QTest::newRow("no such day, text, blank lines")
        << QByteArray("31\t2\tA\r\n\r\nday\tmonth\tB\r\n3\t1\tC\r\n") << QDate(2027, 1, 3) << "C" << 2;
}

void TestNameDaysRules::fixedLookup()
{
    QFETCH(QByteArray, calendar);
    QFETCH(QDate, date);
    QFETCH(QString, names);
    QFETCH(int, skipped);
    const Calendar read = calendarOf(calendar);
    // A day without an entry gives an empty optional. It is turned into an empty string here, so
    // the table can write "no names" as QString().
    QCOMPARE(read.fixedText(date).value_or(QString()), names);
    QCOMPARE(read.skippedLines(), skipped);
}

void TestNameDaysRules::movableLinesAndSkippedLines()
{
    // The comment, the blank line and the first three rules are accepted. The five after them fail
    // in turn on an offset that is no number, an impossible date, a missing names field, an empty
    // names field and a word in place of the offset.
    const QByteArray movable = codepage::toWindows1253(QStringLiteral(
        "# σχόλιο\r\n\r\n-8\tΛάζαρος\tΣάββατο του Λαζάρου\r\n+5\tΖωή, Πηγή\r\n23/4\t1\tΓεώργιος\r\n"
        "x\tΚάτι\r\n31/2\t1\tΚάτι\r\n7\r\n7\t\r\n23/4\tένα\tΓεώργιος\r\n"));
    // The fixed line is well formed, so the 5 skipped lines all come from the movable text.
    const Calendar calendar = calendarOf("23\t4\tΓ\r\n", movable);
    QCOMPARE(calendar.skippedLines(), 5);
    // Easter 2024 is 5 May, so the offset -8 lands on 27 April and +5 on 10 May. The second rule
    // also shows that a comma-separated field is split into single trimmed names.
    QCOMPARE(calendar.namesOn(QDate(2024, 4, 27)), QStringList{"Λάζαρος"});
    QCOMPARE(calendar.namesOn(QDate(2024, 5, 10)), (QStringList{"Ζωή", "Πηγή"}));
    // No skipped lines means no message at all. One line has its own singular wording, and higher
    // counts put the number into the plural sentence.
    QCOMPARE(skippedLinesMessage(0), QString());
    QCOMPARE(skippedLinesMessage(1), QStringLiteral("Μία γραμμή του ημερολογίου εορτών δεν διαβάστηκε και παραλείφθηκε."));
    QCOMPARE(skippedLinesMessage(5), QStringLiteral("5 γραμμές του ημερολογίου εορτών δεν διαβάστηκαν και παραλείφθηκαν."));
}

void TestNameDaysRules::shippedFilesAreWellFormed()
{
    for (const QString &path : {fixedCalendarPath(), movableCalendarPath(), nameFormsPath()}) {
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const QByteArray content = file.readAll();
        QVERIFY(content.endsWith("\r\n"));
        // Equal counts mean that each LF belongs to a CRLF pair, so no line was saved with a bare
        // LF. The check on fields below relies on this when it cuts off one byte.
        QVERIFY(content.count('\n') == content.count("\r\n"));
        // Decoding and encoding again must give back the same bytes. A byte that the codec cannot
        // carry both ways would show up here as a difference.
        QCOMPARE(codepage::toWindows1253(codepage::fromWindows1253(content)), content);
    }
    QFile fixed(fixedCalendarPath());
    QVERIFY(fixed.open(QIODevice::ReadOnly));
    QSet<QDate> days;
    for (const QByteArray &line : fixed.readAll().split('\n')) {
        // The file ends in CRLF, so splitting at LF leaves one empty piece after the last line.
        if (line.isEmpty())
            continue;
        // Drops the CR that splitting at LF leaves at the end of the line.
        const QList<QByteArray> fields = line.chopped(1).split('\t');
        QCOMPARE(fields.size(), 3);
        // 2024 is a leap year, so 29 February counts as a valid day. A field that is not a number
        // converts to 0, which makes the date invalid and fails the next check.
        const QDate day(2024, fields[1].toInt(), fields[0].toInt());
        QVERIFY2(day.isValid() && !fields[0].startsWith('0') && !fields[1].startsWith('0'), line.constData());
        QVERIFY2(!days.contains(day), line.constData());
        days.insert(day);
    }
    // The days in the set are valid, distinct and of one leap year, so 366 of them means that no
    // day of the year lacks a line.
    QCOMPARE(days.size(), 366);
    const LoadedCalendar loaded = loadCalendar();
    QVERIFY(loaded.errors.isEmpty());
    QCOMPARE(loaded.calendar.skippedLines(), 0);
}

void TestNameDaysRules::shippedCalendarFollowsEaster_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    const QStringList george{"Γεώργιος", "Γεωργία"};
    // 2024: Easter 5 May; 23 and 25 April fall in Lent.
    QTest::newRow("2024 George leaves 23 April") << QDate(2024, 4, 23) << QStringList() << george;
    // George has the offset of one day after Easter, here 5 May + 1 = 6 May, and Mark two days, 7
    // May. Each move is checked from both ends: the name is gone from its fixed day and present on
    // the new one.
    QTest::newRow("2024 George on Easter Monday") << QDate(2024, 5, 6) << george << QStringList();
    QTest::newRow("2024 Mark leaves 25 April") << QDate(2024, 4, 25) << QStringList() << QStringList{"Μάρκος"};
    QTest::newRow("2024 Mark on Easter Tuesday") << QDate(2024, 5, 7) << QStringList{"Μάρκος", "Ραφαήλ"} << QStringList();
    QTest::newRow("2024 Lazarus") << QDate(2024, 4, 27) << QStringList{"Λάζαρος"} << QStringList();
    QTest::newRow("2024 Easter") << QDate(2024, 5, 5) << QStringList{"Αναστάσιος", "Αναστασία", "Λάμπρος"}
                                 << QStringList();
    // 24 June is Easter plus 50 days in 2024, which carries the count across two month ends.
    QTest::newRow("2024 Holy Spirit") << QDate(2024, 6, 24) << QStringList{"Τριαντάφυλλος", "Ιωάννης Πρόδρομος"}
                                      << QStringList();
    // 2025: Easter 20 April; George stays.
    QTest::newRow("2025 George stays") << QDate(2025, 4, 23) << george << QStringList();
    // Easter comes before 23 April in this year, so the rule must not act: George may not appear a
    // second time on Easter Monday.
    QTest::newRow("2025 Easter Monday") << QDate(2025, 4, 21) << QStringList() << george;
    QTest::newRow("2025 Palm Sunday") << QDate(2025, 4, 13) << QStringList{"Βάιος"} << QStringList();
    QTest::newRow("2025 Mark stays") << QDate(2025, 4, 25) << QStringList{"Μάρκος"} << QStringList();
    // 2026: Easter 12 April.
    QTest::newRow("2026 Life-giving Spring") << QDate(2026, 4, 17) << QStringList{"Ζωή", "Πηγή"} << QStringList();
    QTest::newRow("2026 George stays") << QDate(2026, 4, 23) << george << QStringList();
    QTest::newRow("2026 Thomas Sunday") << QDate(2026, 4, 19) << QStringList{"Θωμάς"} << QStringList();
    // 2027: Easter 2 May; George moves to 3 May, Mark to 4 May.
    QTest::newRow("2027 George leaves 23 April") << QDate(2027, 4, 23) << QStringList() << george;
    QTest::newRow("2027 George on Easter Monday") << QDate(2027, 5, 3) << george << QStringList();
    QTest::newRow("2027 Mark on Easter Tuesday") << QDate(2027, 5, 4) << QStringList{"Μάρκος"} << QStringList();
    QTest::newRow("2027 Myrrh-bearers") << QDate(2027, 5, 16) << QStringList{"Σαλώμη"} << QStringList();
    // 2028: Easter 16 April.
    QTest::newRow("2028 George stays") << QDate(2028, 4, 23) << george << QStringList();
    QTest::newRow("2028 Lazarus") << QDate(2028, 4, 8) << QStringList{"Λάζαρος"} << QStringList();
    QTest::newRow("2028 Easter") << QDate(2028, 4, 16) << QStringList{"Αναστάσιος"} << QStringList();
    // 29 February's names fall on 28 February in common years only.
    QTest::newRow("2026 28 Feb") << QDate(2026, 2, 28) << QStringList{"Κυράννα", "Κασσιανός"} << QStringList();
    QTest::newRow("2028 28 Feb") << QDate(2028, 2, 28) << QStringList{"Κυράννα"} << QStringList{"Κασσιανός"};
    QTest::newRow("2028 29 Feb") << QDate(2028, 2, 29) << QStringList{"Κασσιανός"} << QStringList();
    QTest::newRow("26 September") << QDate(2026, 9, 26) << QStringList{"Ιωάννης ο Θεολόγος", "Θεολόγος"}
                                  << QStringList();
}

void TestNameDaysRules::shippedCalendarFollowsEaster()
{
    QFETCH(QDate, date);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    // Static, so the files are read once and the rows share the result.
    static const LoadedCalendar loaded = loadCalendar();
    const QStringList names = loaded.calendar.namesOn(date);
    // The lists name only what matters to the row. Other names on the same day are allowed, so
    // adding a name to the shipped file does not break a row unless it is listed as absent.
    for (const QString &name : present)
        QVERIFY2(names.contains(name), qPrintable(names.join(", ")));
    for (const QString &name : absent)
        QVERIFY2(!names.contains(name), qPrintable(names.join(", ")));
    // The strip must agree with namesOn: the same names joined by a comma and a blank, or the
    // fixed text for a day that has none.
    QCOMPARE(stripFor(loaded.calendar, date, greek).names, names.isEmpty() ? kNoNameDay : names.join(", "));
}

void TestNameDaysRules::stripKeepsTheLineAsWrittenUnlessARuleChangesTheDay()
{
    // The first line has no blank after its comma. That makes it possible to tell the line as
    // written from a list that was split and joined again.
    const QByteArray fixed = codepage::toWindows1253(
        QStringLiteral("6\t12\tΝικόλαος,Νίκος\r\n23\t4\tΓεώργιος, Αλεξάνδρα\r\n28\t2\tΚυράννα\r\n29\t2\tΚασσιανός\r\n"));
    const Calendar calendar = calendarOf(fixed, codepage::toWindows1253(QStringLiteral("23/4\t1\tΓεώργιος\r\n")));
    // No rule touches 6 December, so the text comes back without the blank that joining would add.
    QCOMPARE(stripFor(calendar, QDate(2026, 12, 6), greek).names, QStringLiteral("Νικόλαος,Νίκος"));
    // Easter 2027 is 2 May, after 23 April, so Γεώργιος moves to 3 May and Αλεξάνδρα stays behind
    // alone. In 2026 Easter is 12 April, and the line below expects both names on 23 April.
    QCOMPARE(stripFor(calendar, QDate(2027, 4, 23), greek).names, QStringLiteral("Αλεξάνδρα"));
    QCOMPARE(stripFor(calendar, QDate(2027, 5, 3), greek).names, QStringLiteral("Γεώργιος"));
    QCOMPARE(stripFor(calendar, QDate(2026, 4, 23), greek).names, QStringLiteral("Γεώργιος, Αλεξάνδρα"));
    QCOMPARE(stripFor(calendar, QDate(2026, 2, 28), greek).names, QStringLiteral("Κυράννα, Κασσιανός"));
    QCOMPARE(stripFor(calendar, QDate(2028, 2, 28), greek).names, QStringLiteral("Κυράννα"));
    QCOMPARE(stripFor(calendar, QDate(2026, 3, 1), greek).names, kNoNameDay);
}

void TestNameDaysRules::stripKeepsDateWhenCalendarIsMissing()
{
    const QString missing = QDir::temp().filePath("no-such-calendar.txt");
    // Both paths lead to the same absent file, so each of the two reads reports its own error.
    // Loading still returns a calendar, an empty one, and the strip can be built from it.
    const LoadedCalendar loaded = loadCalendar(missing, missing);
    QCOMPARE(loaded.errors.size(), 2);
    QCOMPARE(loaded.errors[0].number, ErrorNumber::FileNotFound);
    const Strip strip = stripFor(loaded.calendar, QDate(2026, 12, 5), greek);
    QCOMPARE(strip.monthYear, QStringLiteral("Δεκέμβριος,2026"));
    // The day is padded to two digits, so 5 December shows 05.
    QCOMPARE(strip.day, QStringLiteral("05"));
    QCOMPARE(strip.weekday, QStringLiteral("Σάββατο"));
    QCOMPARE(strip.names, kNoNameDay);
}

void TestNameDaysRules::nameKeysMeetAcrossSpellings_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    // True pairs differ in case, accents or alphabet, or in the way a Greek name is spelled in
    // Latin letters. False pairs differ in the ending, which keeps masculine, feminine and
    // genitive forms apart: Γεώργιος must meet neither Γεωργία nor Γεωργίου.
    const QList<std::tuple<const char *, const char *, bool>> pairs{
        {"Γιώργος", "ΓΙΩΡΓΟΣ", true},       {"Γιώργος", "Γιωργος", true},      {"Γιώργος", "Giorgos", true},
        {"Γιώργος", "Yiorgos", true},       {"Γεώργιος", "Georgios", true},    {"Κώστας", "Kostas", true},
        {"Κώστας", "Costas", true},         {"Κωνσταντίνος", "Konstantinos", true}, {"Ιωάννης", "Ioannis", true},
        {"Γιάννης", "Giannis", true},       {"Γιάννης", "Yannis", true},       {"Βαγγέλης", "Vaggelis", true},
        {"Ευάγγελος", "Evangelos", true},   {"Χαράλαμπος", "Haralambos", true}, {"Παναγιώτης", "Panagiotis", true},
        {"Θανάσης", "Thanasis", true},      {"Ευθύμιος", "Efthymios", true},   {"Ευαγγελία", "Evangelia", true},      {"Αντώνης", "Antonis", true},      {"Ζωή", "Zoi", true},
        {"Δημήτρης", "Dimitris", true},     {"Χρήστος", "Christos", true},     {"Ελευθέριος", "Eleftherios", true},
        {"Γεώργιος", "Γεωργία", false},     {"Ιωάννης", "Ιωάννα", false},      {"Μαρία", "Μάριος", false},
        {"Γεώργιος", "Γεωργίου", false},    {"Αναστάσιος", "Αναστασία", false},
    };
    for (const auto &[a, b, same] : pairs)
        QTest::newRow(qPrintable(QString::fromUtf8(a) + " " + QString::fromUtf8(b)))
            << QString::fromUtf8(a) << QString::fromUtf8(b) << same;
}

void TestNameDaysRules::nameKeysMeetAcrossSpellings()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    // Two empty keys would be equal, so a pair could pass as the same name without having been
    // read at all.
    QVERIFY(!nameKey(a).isEmpty());
    QCOMPARE(nameKey(a) == nameKey(b), same);
}

void TestNameDaysRules::celebrantsInEveryWrittenForm_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("feast"); // empty: does not celebrate
    QTest::addColumn<bool>("lastWord");
    const QDate george(2026, 4, 23);
    const QDate constantine(2026, 5, 21);
    const QDate john(2027, 1, 7);
    QTest::newRow("formal") << george << "Γεώργιος Παπαδόπουλος" << "Γεώργιος" << false;
    // The expected feast is the spelling in the calendar that the word matched, here the everyday
    // Γιώργος and not the formal Γεώργιος.
    QTest::newRow("everyday, capitals") << george << "ΓΙΩΡΓΟΣ ΠΑΠΑΔΟΠΟΥΛΟΣ" << "Γιώργος" << false;
    QTest::newRow("no accent") << george << "Γιωργος Νικολάου" << "Γιώργος" << false;
    QTest::newRow("Latin letters") << george << "Giorgos Papadopoulos" << "Γιώργος" << false;
    QTest::newRow("surname first") << george << "Παπαδόπουλος Γιώργος" << "Γιώργος" << true;
    QTest::newRow("surname first with comma") << george << "Παπαδοπούλου, Γεωργία" << "Γεωργία" << true;
    QTest::newRow("feminine") << george << "Γεωργία Ιωάννου" << "Γεωργία" << false;
    // Γιωργάκης is not a spelling of a calendar name but is tied to one by the table of name
    // forms, so the feast reported is the formal Γεώργιος.
    QTest::newRow("pet name from the table") << george << "Γιωργάκης Λαμπράκης" << "Γεώργιος" << false;
    // The surname Γεωργίου is a genitive and has a different key from Γεώργιος, so a customer does
    // not celebrate because of a surname derived from the name.
    QTest::newRow("surname like the name") << george << "Νίκος Γεωργίου" << QString() << false;
    QTest::newRow("another day's name") << george << "Νίκος Παπάς" << QString() << false;
    QTest::newRow("Kostas") << constantine << "Kostas Nikolaou" << "Κώστας" << false;
    QTest::newRow("Ντίνος") << constantine << "Ντίνος Δημητρίου" << "Ντίνος" << false;
    QTest::newRow("Κωστής from the table") << constantine << "Κωστής Ρήγας" << "Κωνσταντίνος" << false;
    QTest::newRow("Κωνσταντίνα") << constantine << "Κωνσταντίνα Ρήγα" << "Κωνσταντίνα" << false;
    QTest::newRow("Γιάννης") << john << "Γιάννης Αντωνίου" << "Γιάννης" << false;
    QTest::newRow("Yannis") << john << "Yannis Antoniou" << "Γιάννης" << false;
    QTest::newRow("Ioannis surname first") << john << "ANTONIOU IOANNIS" << "Ιωάννης" << true;
    QTest::newRow("empty name") << john << "" << QString() << false;
    const QDate themistocles(2026, 12, 21);
    QTest::newRow("Θέμης") << themistocles << "Θέμης Παπαδόπουλος" << "Θεμιστοκλής" << false;
    // The Latin spelling has to reach the same feast as the Greek Θέμης in the row above.
    QTest::newRow("Themis") << themistocles << "Themis Papadopoulos" << "Θεμιστοκλής" << false;
    QTest::newRow("Ζάχος") << QDate(2026, 9, 5) << "Ζάχος Ρήγας" << "Ζαχαρίας" << false;
    QTest::newRow("Χρύσα") << QDate(2026, 3, 19) << "Χρύσα Ρήγα" << "Χρύσανθος" << false;
    QTest::newRow("Κώτσος") << constantine << "Κώτσος Ρήγας" << "Κωνσταντίνος" << false;
}

void TestNameDaysRules::celebrantsInEveryWrittenForm()
{
    QFETCH(QDate, day);
    QFETCH(QString, customer);
    QFETCH(QString, feast);
    QFETCH(bool, lastWord);
    static const LoadedCalendar loaded = loadCalendar();
    static const NameForms forms = loadNameForms();
    // The finder is built for the names of one day, so each row needs its own, while the calendar
    // and the name forms are shared by the rows.
    const CelebrantFinder finder(loaded.calendar.namesOn(day), forms);
    const std::optional<Celebrant> found = finder.match({customer, "+306970000001", {}});
    QCOMPARE(found.has_value(), !feast.isEmpty());
    // For a row without a feast the comparison above has already shown that nothing was found, and
    // there is nothing left to look at.
    if (found) {
        QCOMPARE(found->feast, feast);
        QCOMPARE(found->word == NameWord::Last, lastWord);
    }
}

void TestNameDaysRules::celebrantsAreInGreekOrderWithHowTheyMatched()
{
    const NameForms forms = loadNameForms();
    // The last entry is a feast of two words. The customer with exactly that name is missing from
    // the expected results, as is Μαρία Δέλτα, so four of the six customers are found.
    const CelebrantFinder finder({"Γεώργιος", "Γιώργος", "Τριών Ιεραρχών"}, forms);
    const QList<Customer> customers{{"Ωραίος Γιώργος", "1", {}}, {"Giorgos Άλφας", "2", {}},
                                    {"γιώργος Βήτας", "3", {}},  {"Μαρία Δέλτα", "4", {}},
                                    {"Γεώργιος Ζήτας", "5", {}}, {"Τριών Ιεραρχών", "6", {}}};
    QStringList names;
    QStringList how;
    for (const Celebrant &celebrant : finder.find(customers)) {
        names.append(celebrant.customer.name);
        how.append(howMatched(celebrant));
    }
    // Greek names in Greek order; where Latin-letter names go is the comparison's own business.
    const qsizetype latin = names.indexOf("Giorgos Άλφας");
    QVERIFY(latin >= 0);
    QCOMPARE(how.takeAt(latin), QStringLiteral("Πρώτη λέξη «Giorgos» → Γιώργος (λατινικοί χαρακτήρες)"));
    names.removeAt(latin);
    // The order follows the whole customer name and not the matched word. Sorting by character
    // code would put the capital Ω before the small γ, so this order also shows that case does not
    // decide.
    QCOMPARE(names, (QStringList{"Γεώργιος Ζήτας", "γιώργος Βήτας", "Ωραίος Γιώργος"}));
    QCOMPARE(how, (QStringList{"Πρώτη λέξη «Γεώργιος» → Γεώργιος (ίδιο όνομα)",
                               "Πρώτη λέξη «γιώργος» → Γιώργος (ίδιο όνομα)",
                               "Τελευταία λέξη «Γιώργος» → Γιώργος (ίδιο όνομα)"}));
    // On a day without names nobody celebrates, whoever is on the customer list.
    QVERIFY(CelebrantFinder({}, forms).find(customers).isEmpty());
}

// Starts a core application without a GUI, so no display is needed. The include after it brings in
// the moc output, which a Q_OBJECT class declared in a .cpp file requires.
QTEST_GUILESS_MAIN(TestNameDaysRules)
#include "tst_namedays_rules.moc"
