#pragma once

#include <QString>

namespace orv::messagetext {

// The first name of a customer in the vocative, as one greets them: "Γιώργος Παπαδόπουλος" gives
// "Γιώργο", "Θεμιστοκλής Νίκου" "Θεμιστοκλή", "Κώστας" "Κώστα", "Άγγελος" "Άγγελε", "Μαρία"
// "Μαρία". The first name is the first word, or the first word after a comma ("Νίκου, Ελένη").
// Greek endings follow the grammar's rules (-ος by where the accent falls, -ης, -ας), with the
// common names that break them; names in Latin letters and other endings stay as written.
QString vocativeOfFirstName(const QString &customerName);

} // namespace orv::messagetext
