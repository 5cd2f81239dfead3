#pragma once
// How a name or a value from the input appears in a message: control bytes escaped and a long
// name cut short, so that no input can take over the terminal or flood it. Which messages
// there are is each unit's own.

#include <cstddef>
#include <string>
#include <string_view>

/// The bytes of a name kept in a message; the rest is cut and marked.
inline constexpr std::size_t uzenet_nev_bajtjai = 200;

/// `nev` as it may appear in a message: '\n', '\r', '\t' and other control bytes shown as
/// `\n`, `\r`, `\t`, `\xHH`; past uzenet_nev_bajtjai bytes (at a character's start, where
/// the name is UTF-8) cut, with "...(+N bajt)" telling how many bytes were left out.
std::string kiirhato(std::string_view nev);
