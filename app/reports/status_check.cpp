#include "app/reports/status_check.h"

#include "common/net/formtext.h"

namespace orv::reports {

StatusRequest statusRequestFor(const QVariant &status)
{
    if (status.isNull())
        return StatusRequest::None;
    const QString text = status.toString();
    const auto has = [&text](const char16_t *word) { return text.contains(QStringView(word), Qt::CaseSensitive); };
    // First rule that applies wins; the order matters ("Sent" inside "Delivered, Sent" is final).
    if (has(u"Success") || has(u"Failed") || has(u"Delivered"))
        return StatusRequest::None;
    if (has(u"Scheduled") || has(u"Sent"))
        return StatusRequest::ById;
    if (has(u"Άγνωστο"))
        return StatusRequest::ByIdAndNumber;
    if (has(u"Queued"))
        return StatusRequest::ById;
    if (has(u"Unknown"))
        return StatusRequest::ByIdAndNumber;
    return StatusRequest::ByCleanedIdAndNumber;
}

namespace {

// Trims blanks only: a trailing line break of a stored id stays part of the id.
QString trimSpaces(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    return text.mid(begin, end - begin);
}

QString queryValue(const QString &value)
{
    // '+' stays as it is: the script has always received numbers such as +3069... this way.
    QStringList pieces = value.split(u'+');
    for (QString &piece : pieces)
        piece = net::escapeQueryValue(piece);
    return pieces.join(u'+');
}

} // namespace

QString statusRequestPath(StatusRequest request, const QString &msgid, const QString &phone)
{
    QString id;
    switch (request) {
    case StatusRequest::None: return {};
    case StatusRequest::ById:
    case StatusRequest::ByIdAndNumber: id = trimSpaces(msgid); break;
    case StatusRequest::ByCleanedIdAndNumber: id = trimSpaces(QString(msgid).remove(u'\r').remove(u'\n')); break;
    }
    QString path = QStringLiteral("/sms/viewstatus.asp?msgid=") + queryValue(id);
    if (request != StatusRequest::ById)
        path += QStringLiteral("&number=") + queryValue(phone);
    return path;
}

void StatusTally::add(const QString &status)
{
    ++records;
    counts.add(deliveryOf(status));
}

QString StatusTally::text() const
{
    QString text = QStringLiteral("Εγγραφές : %1").arg(records);
    for (const Delivery delivery : {Delivery::Delivered, Delivery::Failed, Delivery::Pending, Delivery::Unknown})
        text += QStringLiteral(" | %1 : %2").arg(deliveryCaption(delivery)).arg(counts.of(delivery));
    return text;
}

} // namespace orv::reports
