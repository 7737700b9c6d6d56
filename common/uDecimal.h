// Number texts of the file formats and the settings file, "." as decimal
// separator whatever the locale. One parser; the grammar differences between
// its callers are the fields of TDecimalSyntax.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

struct TDecimalSyntax {
    // An exponent after the digits: "e" or "E", an optional sign, digits.
    bool Exponent = true;
    // "inf", "infinity" and "nan" (ASCII case ignored) after the sign.
    bool InfinityAndNan = false;
    // A "+" in front of a "-": "+-5" reads as -5.
    bool PlusBeforeMinus = false;
};

// The whole text as a number: an optional "+" or "-", digits with at most one
// "." (at least one digit in all), then what syntax allows. No blanks, no
// hexadecimal, no other characters; a value out of the double range fails.
std::optional<double> ParseDotDecimal(std::string_view text, TDecimalSyntax syntax);
std::optional<double> ParseDotDecimal(std::u16string_view text, TDecimalSyntax syntax);

// ISO 6709 location texts: no exponent.
inline constexpr TDecimalSyntax Iso6709Decimal{false, false, false};
// XMP coordinates: exponent allowed.
inline constexpr TDecimalSyntax XmpDecimal{true, false, false};
// The settings file's "home" value.
inline constexpr TDecimalSyntax SettingsDecimal{true, true, true};

// Plain digits (no sign, no blanks) as an unsigned number not above max.
bool ParseUnsignedDecimal(std::u16string_view text, std::uint64_t max, std::uint64_t& value);
