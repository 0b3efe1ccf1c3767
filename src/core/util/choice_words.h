#pragma once
// Choices spelled as words (in options and in stored settings): a table of word and
// value, searched both ways.
#include <cstddef>
#include <string_view>

namespace velora {

template <class T>
struct ChoiceWordRow {
  const char* word;
  T value;
};

// The row's value whose word is `text`; false, leaving `value` as it was, when none is.
template <class T, size_t N>
bool FindChoiceValue(const ChoiceWordRow<T> (&rows)[N], std::string_view text, T& value) {
  for (const ChoiceWordRow<T>& row : rows) {
    if (text == row.word) {
      value = row.value;
      return true;
    }
  }
  return false;
}

// The word of `value`; the first row's when no row holds it.
template <class T, size_t N>
const char* FindChoiceWord(const ChoiceWordRow<T> (&rows)[N], T value) {
  for (const ChoiceWordRow<T>& row : rows) {
    if (row.value == value) return row.word;
  }
  return rows[0].word;
}

}  // namespace velora
