// Lookup of an enumeration's value by its wire name (the JSON text), for
// enumerations whose values are 0..N-1 in the order of a names table.
// Thread rule: pure functions, safe from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace orlisk {

// The value whose name equals `name` exactly (case-sensitive), or none.
template <class E, std::size_t N>
std::optional<E> enum_from_wire(const std::array<std::string_view, N>& names,
                                std::string_view name) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == name) return static_cast<E>(i);
  }
  return std::nullopt;
}

}  // namespace orlisk
