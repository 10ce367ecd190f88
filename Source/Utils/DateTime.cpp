/*
 * Converts between calendar days and day counts from 30 December 1899 through std::chrono, adding
 * the time of day as a fraction of 86,400,000 milliseconds.
 */
#include "Utils/DateTime.h"

#include "Base/Exceptions.h"

#include <chrono>
#include <cmath>
#include <string>

namespace OrvoStore {

namespace {

using namespace std::chrono;

constexpr sys_days kEpoch = sys_days(year(1899) / December / 30);

} // namespace

TDateTime EncodeDate(int y, unsigned m, unsigned d)
{
    const sys_days day = sys_days(year(y) / month(m) / std::chrono::day(d));
    // 1 January 1900 lies two days after the epoch, giving 2.0.
    return static_cast<double>((day - kEpoch).count());
}

TDateTime EncodeDateTime(int y, unsigned m, unsigned d, unsigned hour, unsigned minute,
                         unsigned second, unsigned millisecond)
{
    const double fraction =
        (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond) / 86400000.0;
    return EncodeDate(y, m, d) + fraction;
}

void DecodeDate(TDateTime value, int& y, unsigned& m, unsigned& d)
{
    // About ±27,000 years around 1899: beyond that (or NaN) the value is no date.
    if (!(std::fabs(value) < 1e7))
        throw EConvertError("invalid date value " + std::to_string(value));
    // floor sends times before midnight of day 0 backward: -0.25 becomes day -1, 29 December 1899.
    // NaN fails the check above, since any comparison with it is false.
    const year_month_day ymd(kEpoch + days(static_cast<long>(std::floor(value))));
    y = static_cast<int>(ymd.year());
    m = static_cast<unsigned>(ymd.month());
    d = static_cast<unsigned>(ymd.day());
}

} // namespace OrvoStore
