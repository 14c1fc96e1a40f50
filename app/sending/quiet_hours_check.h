#pragma once

#include <QDateTime>

#include <optional>

class QComboBox;
class QDateEdit;
class QRadioButton;
class QWidget;

namespace orv {

// When a send asks to go out: at once, or at a scheduled moment.
struct SendTiming
{
    bool sendNow = true;
    QDateTime at; // the scheduled moment; unused for sendNow

    bool operator==(const SendTiming &) const = default;
};

// The one check every send path makes before it sends, against the setting "Ώρες ησυχίας":
// a send at once during quiet hours asks whether it goes at their end (Yes) or now anyway (No);
// a scheduled moment inside them is moved to their end and the user told. Nothing when the user
// cancelled; else the timing to send with (the one asked for when nothing changed).
std::optional<SendTiming> keepOutOfQuietHours(const SendTiming &asked, QWidget *parent);

// For a message the program sends on its own with no one to ask (the end-of-run notification):
// "" to send at once, or, during quiet hours, their end as the gateway's scheduled moment.
QString quietHoursDelayUntil();

// The timing a window's "Αποστολή τώρα" / "Αποστολή την" controls hold, and the same controls set
// to another timing: the windows' one call around keepOutOfQuietHours. False when cancelled.
bool checkQuietHours(QRadioButton *sendNow, QRadioButton *scheduled, QDateEdit *date, QComboBox *hour,
                     QComboBox *minute, QWidget *parent);

} // namespace orv
