// The compact JSON text of a packet, written straight into one string: the
// same bytes as jsoncpp's stream writer with no indentation and UTF-8 kept,
// at a fraction of its cost (a bill's packet is written on every save).
#pragma once

#include <json/json.h>

#include <string>
#include <utility>
#include <vector>

namespace vel::packet {

std::string CompactJson(const Json::Value& value);

// The suite's layout of the same text: a CR LF after every comma that
// separates two elements or members, and one at the end.
std::string SuiteJson(const Json::Value& value);

// The text as CompactJson writes a string: quoted, escaped, UTF-8 kept.
void AppendJsonString(std::string& out, const char* text, size_t length);

// Values of a tree whose text is already written (a large list read
// straight from the database): each is written as its text.
using JsonSplices = std::vector<std::pair<const Json::Value*, const std::string*>>;

// CompactJson with the spliced values; false (out undefined) when the tree
// holds a floating-point number, which only jsoncpp's writer formats.
bool CompactJsonSpliced(std::string& out, const Json::Value& value, const JsonSplices& splices);

} // namespace vel::packet
