#include "storage/StoredDate.h"

#include <QDate>

// Written and read by hand, from and to milliseconds since the epoch: the stored form never
// depends on locale, calendar or zone, and reading a thousand rows or writing one on every
// keystroke pause must not spend its time in general date code.

namespace {

constexpr qint64 millisecondsPerDay = 24 * 60 * 60 * 1000;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and back
// (Howard Hinnant's algorithms; year 0 is 1 BC).
qint64 daysFromCivil(qint64 year, int month, int day)
{
    year -= month <= 2;
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void civilFromDays(qint64 days, qint64 &year, int &month, int &day)
{
    days += 719468;
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 dayOfEra = days - era * 146097;
    const qint64 yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 monthIndex = (5 * dayOfYear + 2) / 153;
    day = int(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = int(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    year = yearOfEra + era * 400 + (month <= 2);
}

std::optional<QDateTime> parseStoredForm(QUtf8StringView text)
{
    // yyyy-MM-dd HH:mm:ss.SSS, read in one pass: a fetch parses one per lamel.
    if (text.size() != 23)
        return std::nullopt;
    const char *characters = text.data();
    bool wellFormed = characters[4] == '-' && characters[7] == '-' && characters[10] == ' ' &&
                      characters[13] == ':' && characters[16] == ':' && characters[19] == '.';
    const auto number = [characters, &wellFormed](int from, int count) {
        int value = 0;
        for (int i = from; i < from + count; ++i) {
            const unsigned digit = unsigned(characters[i]) - unsigned('0');
            wellFormed = wellFormed && digit <= 9;
            value = value * 10 + int(digit);
        }
        return value;
    };
    const int year = number(0, 4);
    const int month = number(5, 2);
    const int day = number(8, 2);
    const int hour = number(11, 2);
    const int minute = number(14, 2);
    const int second = number(17, 2);
    const int millisecond = number(20, 3);
    // Year 0 does not exist in Qt's calendar.
    if (!wellFormed || year == 0 || !QDate::isValid(year, month, day) || hour > 23 || minute > 59 ||
        second > 59)
        return std::nullopt;
    const qint64 milliseconds = daysFromCivil(year, month, day) * millisecondsPerDay +
                                ((hour * 60 + minute) * 60 + second) * 1000 + millisecond;
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}

} // namespace

namespace StoredDate {

QString format(const QDateTime &moment)
{
    if (!moment.isValid())
        return {};
    const qint64 milliseconds = moment.toMSecsSinceEpoch();
    qint64 days = milliseconds / millisecondsPerDay;
    qint64 ofDay = milliseconds % millisecondsPerDay;
    if (ofDay < 0) {
        ofDay += millisecondsPerDay;
        --days;
    }
    qint64 year;
    int month;
    int day;
    civilFromDays(days, year, month, day);
    if (year < 1 || year > 9999) {
        // Beyond four digits, or before year 1 (where Qt's calendar has no year 0).
        const QDateTime utc = moment.toUTC();
        return QString::number(utc.date().year()) + utc.toString(u"-MM-dd HH:mm:ss.zzz");
    }
    char text[23];
    const auto put = [&text](int at, qint64 value, int width) {
        for (int i = at + width - 1; i >= at; --i, value /= 10)
            text[i] = char('0' + value % 10);
    };
    put(0, year, 4);
    text[4] = '-';
    put(5, month, 2);
    text[7] = '-';
    put(8, day, 2);
    text[10] = ' ';
    put(11, ofDay / 3600000, 2);
    text[13] = ':';
    put(14, ofDay / 60000 % 60, 2);
    text[16] = ':';
    put(17, ofDay / 1000 % 60, 2);
    text[19] = '.';
    put(20, ofDay % 1000, 3);
    return QString::fromLatin1(text, sizeof(text));
}

DatabaseValue databaseValue(const QDateTime &moment)
{
    return moment.isValid() ? DatabaseValue(format(moment)) : DatabaseValue(std::monostate{});
}

std::optional<QDateTime> parse(QUtf8StringView text)
{
    return parseStoredForm(text);
}

} // namespace StoredDate
