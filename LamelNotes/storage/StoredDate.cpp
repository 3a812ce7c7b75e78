#include "StoredDate.h"

namespace StoredDate {

// Written and read by hand: the stored form never depends on locale, calendar or zone, and
// reading a thousand rows must not spend its time in a general date parser.
QString format(const QDateTime &moment)
{
    const QDateTime utc = moment.toUTC();
    const QDate date = utc.date();
    const QTime time = utc.time();
    const auto pad = [](int value, int width) {
        return QString::number(value).rightJustified(width, u'0');
    };
    return pad(date.year(), 4) + u'-' + pad(date.month(), 2) + u'-' + pad(date.day(), 2) + u' ' +
           pad(time.hour(), 2) + u':' + pad(time.minute(), 2) + u':' + pad(time.second(), 2) +
           u'.' + pad(time.msec(), 3);
}

DatabaseValue databaseValue(const QDateTime &moment)
{
    return moment.isValid() ? DatabaseValue(format(moment)) : DatabaseValue(std::monostate{});
}

std::optional<QDateTime> parse(QStringView text)
{
    // yyyy-MM-dd HH:mm:ss.SSS
    static constexpr char shape[] = "dddd-dd-dd dd:dd:dd.ddd";
    constexpr qsizetype length = sizeof(shape) - 1;
    if (text.size() != length)
        return std::nullopt;
    for (qsizetype i = 0; i < length; ++i) {
        const QChar character = text[i];
        if (shape[i] == 'd' ? !(character >= u'0' && character <= u'9')
                            : character != QLatin1Char(shape[i]))
            return std::nullopt;
    }
    const auto number = [text](qsizetype from, qsizetype count) {
        int value = 0;
        for (qsizetype i = from; i < from + count; ++i)
            value = value * 10 + (text[i].unicode() - u'0');
        return value;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2), number(20, 3));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

} // namespace StoredDate
