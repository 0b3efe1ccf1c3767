/*
 * Maps OutputFormat and MetadataChoice to and from their fixed words through the choice_words.h
 * tables, so options and stored settings share one spelling. Matching is exact: "JPEG" names no
 * format.
 */
#include "jobs/output_choice.h"

#include "util/choice_words.h"

namespace velora {

namespace {

constexpr ChoiceWordRow<OutputFormat> kFormatWords[] = {{"jpeg", OutputFormat::Jpeg},
                                                        {"png", OutputFormat::Png},
                                                        {"webp", OutputFormat::Webp},
                                                        {"same", OutputFormat::Same}};
constexpr ChoiceWordRow<MetadataChoice> kMetadataWords[] = {
    {"none", MetadataChoice::None},
    {"no-location", MetadataChoice::NoLocation},
    {"all", MetadataChoice::All}};

}  // namespace

// A value found in no row yields the first row's word, "jpeg" here and "none" below.
const char* ChoiceWord(OutputFormat format) {
  return FindChoiceWord(kFormatWords, format);
}

const char* ChoiceWord(MetadataChoice metadata) {
  return FindChoiceWord(kMetadataWords, metadata);
}

bool ParseChoiceWord(std::string_view word, OutputFormat& value) {
  return FindChoiceValue(kFormatWords, word, value);
}

bool ParseChoiceWord(std::string_view word, MetadataChoice& value) {
  return FindChoiceValue(kMetadataWords, word, value);
}

}  // namespace velora
