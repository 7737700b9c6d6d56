// UTF-16 text between char16_t and wchar_t at the Win32 boundary: both are
// 16-bit code units on Windows, so the text is the same, only the type differs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline const wchar_t* WideText(std::u16string_view text) { return reinterpret_cast<const wchar_t*>(text.data()); }
inline const wchar_t* WideText(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }
inline wchar_t* WideBuffer(std::u16string& text) { return reinterpret_cast<wchar_t*>(text.data()); }
inline const char16_t* U16Text(const wchar_t* text) { return reinterpret_cast<const char16_t*>(text); }
inline std::u16string U16String(const wchar_t* text) { return std::u16string(U16Text(text)); }
inline std::u16string U16String(const wchar_t* text, std::size_t length) { return std::u16string(U16Text(text), length); }
