// Texts a person may put into a number field of a window (typed, pasted or
// set), and what a save makes of each: refused before any statement, or
// stored as the number it is. The product windows' saves share the table.
#pragma once

#include "NumberField.h"

namespace vel::testing {

// A number field of a window under test: its control, the caption its tip
// names, its range and the T_Prod column a save stores it in.
struct NumberFieldUnderTest {
    int id;
    const wchar_t* caption;
    vel::NumberRange range;
    const wchar_t* column;
};

struct NumberInput {
    const wchar_t* text;
    bool refused;
    double stored; // when taken
};

inline constexpr NumberInput kNumberInputs[] = {
    {L"inf", true, 0},     {L"nan", true, 0},           {L"1e308", true, 0}, {L"-0", false, 0},
    {L"1e-400", true, 0},  {L"abc", true, 0},           {L"12元", true, 0},  {L"1\n2", true, 0},
    {L"0x10", true, 0},    {L"123456789012", true, 0},  {L"12.5", false, 12.5},
};

} // namespace vel::testing
