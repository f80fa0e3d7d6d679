#include "conversion/cell_values.h"

#include <charconv>
#include <cmath>


namespace wbrconv {

const char *valueTypeName(wbr::ValueType type) {
    switch (type) {
        case wbr::ValueType::Blank: return "blank";
        case wbr::ValueType::Number: return "number";
        case wbr::ValueType::Date: return "date";
        case wbr::ValueType::Time: return "time";
        case wbr::ValueType::DateTime: return "datetime";
        case wbr::ValueType::Text: return "text";
        case wbr::ValueType::Error: return "error";
    }
    return "blank";
}

const char *formatKindName(wbr::FormatFamily family) {
    switch (family) {
        case wbr::FormatFamily::General: return "general";
        case wbr::FormatFamily::Fixed: return "fixed";
        case wbr::FormatFamily::Scientific: return "scientific";
        case wbr::FormatFamily::Currency: return "currency";
        case wbr::FormatFamily::Percent: return "percent";
        case wbr::FormatFamily::Comma: return "comma";
        case wbr::FormatFamily::Bar: return "bar";
        case wbr::FormatFamily::Hidden: return "hidden";
        case wbr::FormatFamily::DateForm: return "date";
        case wbr::FormatFamily::TimeForm: return "time";
        case wbr::FormatFamily::Custom: return "custom";
    }
    return "general";
}

void appendShortestDouble(std::string &out, double value) {
    if (value == 0 && std::signbit(value)) {
        out.append("-0.0");
        return;
    }
    char digits[32];
    auto written = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, written.ptr);
}

void appendValueText1252(std::string &out, const wbr::CellValue &value) {
    switch (value.type) {
        case wbr::ValueType::Number:
            if (std::isnan(value.number))
                out.append("nan");
            else if (std::isinf(value.number))
                out.append(value.number < 0 ? "-inf" : "inf");
            else
                appendShortestDouble(out, value.number);
            return;
        case wbr::ValueType::Date:
        case wbr::ValueType::Time:
        case wbr::ValueType::DateTime: out.append(value.iso, value.isoLength); return;
        case wbr::ValueType::Text: out.append(value.text, value.textLength); return;
        case wbr::ValueType::Blank:
        case wbr::ValueType::Error: return;
    }
}

}  // namespace wbrconv
