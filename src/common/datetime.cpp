#include "common/datetime.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace brivona {

bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12) return 0;
    return m == 2 && isLeapYear(y) ? 29 : days[m - 1];
}

bool Date::valid() const {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= daysInMonth(year, month);
}

std::int64_t Date::toDayNumber() const {
    using namespace std::chrono;
    const sys_days d{std::chrono::year{year} / std::chrono::month{unsigned(month)} /
                     std::chrono::day{unsigned(day)}};
    const sys_days origin{std::chrono::year{1} / January / 1};
    return (d - origin).count() + 1;
}

Date Date::fromDayNumber(std::int64_t days) {
    using namespace std::chrono;
    const sys_days origin{std::chrono::year{1} / January / 1};
    const year_month_day ymd{origin + std::chrono::days{days - 1}};
    return {int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day()))};
}

Date Date::today() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

std::string Date::iso() const {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
    return buf;
}

std::optional<Date> Date::fromIso(const std::string& text) {
    Date d;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &d.year, &d.month, &d.day, &tail) != 3)
        return std::nullopt;
    if (!d.valid()) return std::nullopt;
    return d;
}

}  // namespace brivona
