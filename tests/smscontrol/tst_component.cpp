/*
 * Checks how a component gets registered from its library, created by class name and unregistered
 * again. The command line tool runs as a separate process and the components functions run inside
 * the test; the two meet in the registry file, which is removed before each test. The failure
 * cases are tables that use a missing file, a real library without the entry points, and a class
 * its library does not offer.
 */
#include "common/component/component.h"

#include <QApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QLibraryInfo>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QtTest>

using namespace orv;

namespace {

const QString kClassName = QStringLiteral("Vellamo_SMS_Halberd.SMSPost");
const QString kLibrary = QStringLiteral(VELLAMOSMS_LIBRARY);

struct ToolRun
{
    // Stays -1 when the tool could not be started or did not finish in time, which matches none of
    // the expected exit codes.
    int status = -1;
    QString output; // stdout and stderr
};

ToolRun regsvr(const QStringList &arguments)
{
    QProcess tool;
    // With both streams merged, the checks for exactly one line of output cover stdout and stderr
    // together.
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral(REGSVR_TOOL), arguments);
    if (!tool.waitForFinished(30000))
        return {};
    return {tool.exitCode(), QString::fromLocal8Bit(tool.readAll())};
}

QString qtCoreLibrary()
{
    // A library that exists and loads but has none of the component entry points, which sets it
    // apart from a missing file.
    return QLibraryInfo::path(QLibraryInfo::LibrariesPath) + QStringLiteral("/libQt6Core.so.6");
}

} // namespace

class TestComponent : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An entry left by an earlier test would change the outcome of the next one; it does not
    // matter if there is no file to remove.
    void init() { QFile::remove(components::registryFile()); }
    void regsvrRegistersAndUnregistersTheControl();
    void regsvrReportsFailures_data();
    void regsvrReportsFailures();
    void createComponentExplainsWhyItCannot_data();
    void createComponentExplainsWhyItCannot();
    void libraryMayUnloadOnlyWithoutInstances();
    void firstStartRegistersOnlyWhenNeeded_data();
    void firstStartRegistersOnlyWhenNeeded();
};

void TestComponent::regsvrRegistersAndUnregistersTheControl()
{
    const ToolRun registered = regsvr({kLibrary});
    QCOMPARE(registered.status, 0);
    QCOMPARE(registered.output.count(QLatin1Char('\n')), 1);
    QVERIFY2(registered.output.contains(QStringLiteral("succeeded")), qPrintable(registered.output));

    QSettings registry(components::registryFile(), QSettings::IniFormat);
    registry.beginGroup(kClassName);
    // The registry holds the absolute path, so the entry does not depend on the directory the tool
    // was started in.
    QCOMPARE(registry.value("library").toString(), QFileInfo(kLibrary).absoluteFilePath());
    QCOMPARE(registry.value("typelibrary").toString(), QStringLiteral("Vellamo_SMS_Halberd"));
    QCOMPARE(registry.value("interfaces").toString(), QStringLiteral("_SMSPost"));

    QWidget host;
    AppError error;
    // The name is given in lower case on purpose: class lookup ignores case, although the entry
    // was written as kClassName.
    QWidget *control = createComponent(QStringLiteral("vellamo_sms_halberd.smspost"), &host, &error);
    QVERIFY2(control, qPrintable(error.text()));
    QCOMPARE(control->parentWidget(), &host);
    QVERIFY(control->metaObject()->indexOfMethod("SendSMS()") >= 0);

    const ToolRun unregistered = regsvr({QStringLiteral("-u"), kLibrary});
    QCOMPARE(unregistered.status, 0);
    QVERIFY(!components::findClass(kClassName));
    // This process has already created the control once, yet creation is refused as soon as the
    // entry is gone: the registry decides, not what happens to be loaded.
    QVERIFY(!createComponent(kClassName, &host, &error));
    QCOMPARE(error.number, components::CannotCreateObject);
    QCOMPARE(error.description, QStringLiteral("Το στοιχείο «Vellamo_SMS_Halberd.SMSPost» δεν είναι καταχωρημένο"));
}

void TestComponent::regsvrReportsFailures_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says");
    // Exit status 2 stands for a wrong command line, 1 for a library that could not be loaded or
    // lacks the entry point.
    QTest::newRow("no library") << QStringList() << 2 << "usage: orvanta-regsvr [-u] LIBRARY";
    QTest::newRow("two libraries") << QStringList{kLibrary, kLibrary} << 2 << "usage";
    QTest::newRow("missing file") << QStringList{"/nonexistent/libNone.so"} << 1 << "cannot load";
    QTest::newRow("not a component library")
        << QStringList{qtCoreLibrary()} << 1 << "no entry point orv_register_server";
    QTest::newRow("unregister, not a component library")
        << QStringList{"-u", qtCoreLibrary()} << 1 << "no entry point orv_unregister_server";
}

void TestComponent::regsvrReportsFailures()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, says);
    const ToolRun run = regsvr(arguments);
    QCOMPARE(run.status, status);
    QCOMPARE(run.output.count(QLatin1Char('\n')), 1);
    QVERIFY2(run.output.contains(says), qPrintable(run.output));
    // A failed run must leave no entry behind; the registry file itself may or may not exist.
    QVERIFY(!QFile::exists(components::registryFile()) || !components::findClass(kClassName));
}

void TestComponent::createComponentExplainsWhyItCannot_data()
{
    QTest::addColumn<QString>("registeredClass");
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("description");
    // The %1 is filled by the test with the class it asked for.
    QTest::newRow("not registered") << ""
                                    << ""
                                    << "Το στοιχείο «%1» δεν είναι καταχωρημένο";
    QTest::newRow("library gone") << kClassName << "/nonexistent/libVellamoSMS.so"
                                  << "Η βιβλιοθήκη «/nonexistent/libVellamoSMS.so» του στοιχείου «%1» δεν φορτώνεται";
    // Here the library path is filled in already, so no marker is left for the test to replace.
    QTest::newRow("not a component library")
        << kClassName << qtCoreLibrary()
        << QStringLiteral("Η βιβλιοθήκη «%1» δεν είναι βιβλιοθήκη στοιχείων").arg(qtCoreLibrary());
    // The library is a proper one and loads; it is the class name that it does not know.
    QTest::newRow("class not offered by the library")
        << "Vellamo_SMS_Halberd.Other" << kLibrary
        << QStringLiteral("Η βιβλιοθήκη «%1» δεν προσφέρει το στοιχείο «%2»")
               .arg(kLibrary, "Vellamo_SMS_Halberd.Other");
}

void TestComponent::createComponentExplainsWhyItCannot()
{
    QFETCH(QString, registeredClass);
    QFETCH(QString, library);
    QFETCH(QString, description);
    if (!registeredClass.isEmpty())
        QVERIFY(components::registerClass({registeredClass, library, "Vellamo_SMS_Halberd", {"_SMSPost"}}));
    // With nothing registered, the test asks for the real control's name, which is then missing
    // from the registry.
    const QString asked = registeredClass.isEmpty() ? kClassName : registeredClass;

    AppError error;
    QVERIFY(!createComponent(asked, nullptr, &error));
    // The literal pins the number itself; comparing with the named constant would follow a changed
    // value unnoticed.
    QCOMPARE(error.number, 429);
    // Only the beginning is compared, which leaves room for further detail after the expected
    // text. For rows without a %1, arg() leaves the text as it is.
    QVERIFY2(error.description.startsWith(description.arg(asked)), qPrintable(error.description));
    QVERIFY(!createComponent(asked, nullptr)); // no error wanted: still no crash
}

void TestComponent::libraryMayUnloadOnlyWithoutInstances()
{
    QCOMPARE(regsvr({kLibrary}).status, 0);
    QLibrary library(kLibrary);
    // Resolving the symbol loads the library into this process, where createComponent() loads it
    // too, so the function sees the instance created below.
    const auto canUnloadNow = reinterpret_cast<OrvCanUnloadNow>(library.resolve(components::CanUnloadNowSymbol));
    QVERIFY(canUnloadNow);
    // 0 means the library may be unloaded, 1 that an instance is still alive.
    QCOMPARE(canUnloadNow(), 0);
    // Without a parent the control belongs to the test, which deletes it to bring the answer back
    // to 0.
    QPointer<QWidget> control = createComponent(kClassName, nullptr);
    QVERIFY(control);
    QCOMPARE(canUnloadNow(), 1);
    delete control;
    QCOMPARE(canUnloadNow(), 0);
}

void TestComponent::firstStartRegistersOnlyWhenNeeded_data()
{
    QTest::addColumn<QString>("registered"); // library of an existing entry; "" for none
    QTest::addColumn<QStringList>("candidates");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("libraryAfter"); // "" for no entry
    const QString gone = QStringLiteral("/nonexistent/libVellamoSMS.so");
    // Candidates are tried in order: the first does not exist and is passed over, the second gets
    // registered.
    QTest::newRow("not registered") << "" << QStringList{gone, kLibrary} << true << kLibrary;
    QTest::newRow("registered library gone") << gone << QStringList{kLibrary} << true << kLibrary;
    // An entry whose library file exists is left alone even though this one is no component
    // library; the candidate is not used and the result is still true.
    QTest::newRow("registered elsewhere, kept") << qtCoreLibrary() << QStringList{kLibrary} << true << qtCoreLibrary();
    QTest::newRow("no candidate exists") << "" << QStringList{gone} << false << "";
    // Existing is not enough for a candidate: it must also register itself, or no entry is made.
    QTest::newRow("candidate is no component library") << "" << QStringList{qtCoreLibrary()} << false << "";
}

void TestComponent::firstStartRegistersOnlyWhenNeeded()
{
    QFETCH(QString, registered);
    QFETCH(QStringList, candidates);
    QFETCH(bool, result);
    QFETCH(QString, libraryAfter);
    if (!registered.isEmpty())
        QVERIFY(components::registerClass({kClassName, registered, "Vellamo_SMS_Halberd", {"_SMSPost"}}));

    QCOMPARE(components::registerIfMissing(kClassName, candidates), result);
    const auto entry = components::findClass(kClassName);
    // A missing entry reads as an empty path here, which matches the rows that expect none.
    QCOMPARE(entry ? entry->libraryPath : QString(),
             libraryAfter.isEmpty() ? QString() : QFileInfo(libraryAfter).absoluteFilePath());
}

QTEST_MAIN(TestComponent)
#include "tst_component.moc"
