#pragma once
// Comma text: the one-line form of a list of texts that change records and the uninstall
// log store. Items holding a blank, a control character, a comma or a quote are quoted
// with double quotes (quotes inside doubled); other items stand as they are. Reading
// splits unquoted items at commas and at blanks, so "a b" reads as two items.
#include <string>
#include <string_view>
#include <vector>

namespace qv::text {

std::string ToCommaText(const std::vector<std::string>& items);
// The same with another delimiter, which then is what forces the quotes instead of the
// comma ("a|b" for the lists Find All Files gives).
std::string ToDelimitedText(const std::vector<std::string>& items, char delimiter);
std::vector<std::string> FromCommaText(std::string_view text);

// A list written as the single item of another comma text is read back whole. Only a
// reader that knows the line holds such a list unwraps it: a single plain item with a
// blank (a path) would otherwise fall apart into two.
std::vector<std::string> FromNestedCommaText(std::string_view text);

}  // namespace qv::text
