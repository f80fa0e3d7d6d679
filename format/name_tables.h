// Month and weekday names shared by the date forms and the date-time
// pictures.
#ifndef WBR_FORMAT_NAME_TABLES_H
#define WBR_FORMAT_NAME_TABLES_H

#include <cstdint>

namespace wbr {

// Months count from 1; entry 0 is empty.
extern const char *const MonthShortNames[13];
extern const char *const MonthLongNames[13];
// Indexed by the weekday index: 0 is Saturday.
extern const char *const WeekdayShortNames[7];
extern const char *const WeekdayLongNames[7];

}  // namespace wbr

#endif
