/*
 * Rewords the command-line library's parse errors as module-host's own one-sentence messages, by
 * picking the option name and detail out of the library's text and matching a few known detail
 * shapes. Any other error text is passed on unchanged.
 */
#include "command_line_messages.h"

#include "expression_plugin/diagnostics/shown_text.h"

namespace cli {
namespace {

using expression_diagnostics::inQuotes;

// "svg,png,pdf" as "svg, png or pdf".
std::string alternatives(const std::string& list) {
    std::string said = list;
    size_t last = said.rfind(',');
    if (last != std::string::npos) said.replace(last, 1, " or ");
    // Each replacement turns one comma into two characters, so the search goes on from at + 2. For
    // example, "svg,png,pdf" becomes "svg,png or pdf" and then "svg, png or pdf".
    for (size_t at = said.find(','); at != std::string::npos; at = said.find(',', at + 2))
        said.replace(at, 1, ", ");
    return said;
}

}  // namespace

std::string plainMessage(const CLI::ParseError& error) {
    // The library says "OPTION: DETAIL" for a fault of one option.
    std::string what = error.what();
    size_t colon = what.find(": ");
    std::string option = colon == std::string::npos ? "" : what.substr(0, colon);
    std::string detail = colon == std::string::npos ? what : what.substr(colon + 2);
    std::string kind = error.get_name();
    // A repeated option is recognised by "At Most" in the detail of an ArgumentMismatch.
    if (kind == "ArgumentMismatch" && detail.find("At Most") != std::string::npos)
        return option + " is given more than once; give it once";
    // "1 required DIR missing": the value's type name stands between "required " and " missing".
    size_t required = detail.find("required ");
    size_t missing = detail.rfind(" missing");
    // "required " is 9 characters. In "1 required DIR missing", it starts at 2 and " missing" at
    // 14, so the type name is the 3 characters from 11: "DIR".
    if (kind == "ArgumentMismatch" && required != std::string::npos &&
        missing != std::string::npos && missing > required + 9)
        return option + " needs a value (" + detail.substr(required + 9, missing - required - 9) +
               ")";
    if (kind == "ValidationError") {
        // " not in {" is 9 characters, and the trailing '}' is dropped too. "foo not in
        // {svg,png,pdf}" gives "--scope takes svg, png or pdf, not " followed by "foo" in quotes.
        size_t notIn = detail.find(" not in {");
        if (notIn != std::string::npos && detail.back() == '}')
            return option + " takes " +
                   alternatives(detail.substr(notIn + 9, detail.size() - notIn - 10)) + ", not " +
                   inQuotes(detail.substr(0, notIn));
        return option + ": " + detail;
    }
    return what;
}

}  // namespace cli
