// The compact JSON text of a packet, written straight into one string: the
// same bytes as jsoncpp's stream writer with no indentation and UTF-8 kept,
// at a fraction of its cost (a bill's packet is written on every save).
#pragma once

#include <json/json.h>

#include <string>

namespace vel::packet {

std::string CompactJson(const Json::Value& value);

} // namespace vel::packet
