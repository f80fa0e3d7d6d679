/*
 * Writes a number format as ODF data style XML at the end of the caller's string. A format of
 * several sections becomes several styles: those for values below 0 and for 0 come first, and the
 * main style comes last with style:map entries that point to them. A section's form picks the
 * element, and its tokens are then written in their order, so the shown text follows the token
 * order.
 */
#include "conversion/ods_number_styles.h"

#include "conversion/xml_text.h"

namespace wbrconv {

namespace {

// time is worked out for the whole format, so the date sections of one format agree on the
// element. General, Digits, Scientific and Empty share number:number-style.
const char *styleElement(const FormatSection &section, bool time) {
    switch (section.form) {
        case SectionForm::Percent: return "number:percentage-style";
        case SectionForm::Date: return time ? "number:time-style" : "number:date-style";
        case SectionForm::Text: return "number:text-style";
        default: return "number:number-style";
    }
}

void appendText(std::string &out, const std::string &text) {
    out += "<number:text>";
    appendXmlEscaped(out, text);
    out += "</number:text>";
}

// Both decimal attributes get the same count, so trailing zeros stay: with 2 decimals 1.5 shows as
// 1.50.
void appendNumber(std::string &out, const FormatSection &section) {
    const std::string places = std::to_string(section.decimals);
    if (section.form == SectionForm::Scientific) {
        out += "<number:scientific-number number:decimal-places=\"" + places +
               "\" number:min-decimal-places=\"" + places +
               "\" number:min-integer-digits=\"1\" number:min-exponent-digits=\"3\"/>";
        return;
    }
    out += "<number:number number:decimal-places=\"" + places + "\" number:min-decimal-places=\"" +
           places + "\" number:min-integer-digits=\"" + std::to_string(section.minInteger) + "\"";
    if (section.grouping) out += " number:grouping=\"true\"";
    out += "/>";
    // The sign goes out together with the digits, so a literal after the Number token stands
    // behind it.
    if (section.form == SectionForm::Percent) appendText(out, "%");
}

// ODF's plain element is the short form and the long style the padded or full one: March is 3 for
// Month and 03 for Month2.
void appendDateToken(std::string &out, TokenKind kind) {
    switch (kind) {
        case TokenKind::Day: out += "<number:day/>"; break;
        case TokenKind::Day2: out += "<number:day number:style=\"long\"/>"; break;
        case TokenKind::WeekdayShort: out += "<number:day-of-week/>"; break;
        case TokenKind::WeekdayLong: out += "<number:day-of-week number:style=\"long\"/>"; break;
        case TokenKind::Month: out += "<number:month/>"; break;
        case TokenKind::Month2: out += "<number:month number:style=\"long\"/>"; break;
        case TokenKind::MonthShort: out += "<number:month number:textual=\"true\"/>"; break;
        case TokenKind::MonthLong:
            out += "<number:month number:style=\"long\" number:textual=\"true\"/>";
            break;
        case TokenKind::Year2: out += "<number:year/>"; break;
        case TokenKind::Year4: out += "<number:year number:style=\"long\"/>"; break;
        case TokenKind::Hour: out += "<number:hours/>"; break;
        case TokenKind::Hour2: out += "<number:hours number:style=\"long\"/>"; break;
        case TokenKind::Minute: out += "<number:minutes/>"; break;
        case TokenKind::Minute2: out += "<number:minutes number:style=\"long\"/>"; break;
        case TokenKind::Second: out += "<number:seconds/>"; break;
        case TokenKind::Second2: out += "<number:seconds number:style=\"long\"/>"; break;
        case TokenKind::AmPm: out += "<number:am-pm/>"; break;
        default: break;
    }
}

void appendSection(std::string &out, const std::string &name, const FormatSection &section,
                   bool time, const std::string &maps) {
    const char *element = styleElement(section, time);
    out += "<";
    out += element;
    out += " style:name=\"" + name + "\"";
    // Keeps the parts in the order written; a true value would let the locale reorder them.
    if (section.form == SectionForm::Date) out += " number:automatic-order=\"false\"";
    out += ">";
    switch (section.form) {
        case SectionForm::Empty: out += "<number:text></number:text>"; break;
        case SectionForm::Text: out += "<number:text-content/>"; break;
        // Reached just for a General section beside others, since a format of that section alone
        // gets no style.
        case SectionForm::General: out += "<number:number number:min-integer-digits=\"1\"/>"; break;
        default:
            for (const FormatToken &t : section.tokens) {
                if (t.kind == TokenKind::Literal)
                    appendText(out, t.text);
                else if (t.kind == TokenKind::Space)
                    appendText(out, " ");
                else if (t.kind == TokenKind::Number)
                    appendNumber(out, section);
                else
                    appendDateToken(out, t.kind);
            }
    }
    out += maps;
    out += "</";
    out += element;
    out += ">";
}

}  // namespace

// A format with both a date and a time counts as a date style.
bool isOdsTimeStyle(const TargetFormat &format) { return format.isDate() && !format.hasDate(); }

bool appendOdsDataStyle(std::string &out, const std::string &name, const TargetFormat &format) {
    const auto &sections = format.sections;
    if (sections.empty() || (sections.size() == 1 && sections[0].form == SectionForm::General))
        return false;
    const bool time = isOdsTimeStyle(format);
    std::string maps;
    // With two sections the main style covers 0 and up, with three just the values above 0. A
    // format named N3 gives N3n, N3z and then N3, whose maps name the other two. name goes in
    // unescaped, so it must be plain XML text.
    if (sections.size() >= 2) {
        appendSection(out, name + "n", sections[1], time, {});
        maps += "<style:map style:condition=\"value()&lt;0\" style:apply-style-name=\"" + name +
                "n\"/>";
    }
    if (sections.size() >= 3) {
        appendSection(out, name + "z", sections[2], time, {});
        maps +=
            "<style:map style:condition=\"value()=0\" style:apply-style-name=\"" + name + "z\"/>";
    }
    appendSection(out, name, sections[0], time, maps);
    return true;
}

}  // namespace wbrconv
