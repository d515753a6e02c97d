// Calendar date and time of day, independent of any locale.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace brivona {

struct Date {
    int year = 0;
    int month = 0;
    int day = 0;

    auto operator<=>(const Date&) const = default;

    bool valid() const;
    // Days since 0001-01-01 (day 1 = 01/01/0001), as the Paradox format counts.
    std::int64_t toDayNumber() const;
    static Date fromDayNumber(std::int64_t days);
    static Date today();
    // yyyy-mm-dd, the form Firebird reads as a DATE literal.
    std::string iso() const;
    static std::optional<Date> fromIso(const std::string& text);
};

bool isLeapYear(int year);
int daysInMonth(int year, int month);

struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    auto operator<=>(const TimeOfDay&) const = default;
};

struct DateTime {
    Date date;
    TimeOfDay time;
    auto operator<=>(const DateTime&) const = default;
};

}  // namespace brivona
