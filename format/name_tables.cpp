/*
 * Fixed English names, with the short and long table of each kind in the same order, so that one
 * index serves both: 5 gives May in either month table, 6 gives Fri or Friday.
 */
#include "format/name_tables.h"

namespace wbr {

const char *const MonthShortNames[13] = {"",    "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char *const MonthLongNames[13] = {"",        "January",  "February", "March",  "April",
                                        "May",     "June",     "July",     "August", "September",
                                        "October", "November", "December"};
const char *const WeekdayShortNames[7] = {"Sat", "Sun", "Mon", "Tue", "Wed", "Thu", "Fri"};
const char *const WeekdayLongNames[7] = {"Saturday",  "Sunday",   "Monday", "Tuesday",
                                         "Wednesday", "Thursday", "Friday"};
}  // namespace wbr
