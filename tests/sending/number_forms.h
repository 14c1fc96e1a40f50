#pragma once

#include <QString>
#include <QtTest>

// One mobile, 6971000018, written as tills, phones and contact files write it. Every send path
// must read each form as that number: a listed customer gets nothing, another gets exactly it.
namespace orv::testing {

// The rows of a data table with the one column "typed".
inline void addNumberForms()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("zero-width space") << QString::fromUtf8("697\u200B1000018");
    QTest::newRow("left-to-right mark") << QString::fromUtf8("\u200E6971000018");
    QTest::newRow("soft hyphen") << QString::fromUtf8("697\u00AD100\u00AD0018");
    QTest::newRow("en dashes") << QString::fromUtf8("697\u2013100\u20130018");
    QTest::newRow("tel: prefix") << QStringLiteral("tel:+306971000018");
    QTest::newRow("word after the digits") << QString::fromUtf8("6971000018 κινητό");
    QTest::newRow("fullwidth digits") << QString::fromUtf8("\uFF16\uFF19\uFF17\uFF11\uFF10\uFF10\uFF10\uFF10\uFF11\uFF18");
    QTest::newRow("arabic-indic digits") << QString::fromUtf8("\u0666\u0669\u0667\u0661\u0660\u0660\u0660\u0660\u0661\u0668");
    QTest::newRow("trunk zero") << QStringLiteral("06971000018");
    QTest::newRow("0030 and blanks") << QStringLiteral("0030 697 100 0018");
    QTest::newRow("+30 (0)") << QStringLiteral("+30 (0) 697 100 0018");
}

// The same form written for the next number, 6971000019: its last digit (an 8 of any script)
// becomes a 9 of the same script.
inline QString otherNumberInSameForm(QString typed)
{
    for (qsizetype i = typed.size() - 1; i >= 0; --i) {
        if (typed.at(i).isDigit()) {
            typed[i] = QChar(typed.at(i).unicode() + 1);
            return typed;
        }
    }
    return typed;
}

} // namespace orv::testing
