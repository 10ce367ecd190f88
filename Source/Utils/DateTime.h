#pragma once
// Calendar dates as the program stores them: a double counting days since 30 December 1899,
// the fraction being the time of day. Pure functions, thread-safe.
namespace OrvoStore {

using TDateTime = double;

// The date (midnight) of a calendar day.
TDateTime EncodeDate(int year, unsigned month, unsigned day);
TDateTime EncodeDateTime(int year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                         unsigned second, unsigned millisecond = 0);
// The calendar day of a date; times before midnight of day 0 belong to the day before.
// EConvertError for NaN, infinities and values tens of thousands of years away.
void DecodeDate(TDateTime value, int& year, unsigned& month, unsigned& day);

} // namespace OrvoStore
