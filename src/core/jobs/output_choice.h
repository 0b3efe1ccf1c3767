#pragma once
// What a resize job writes: the file format and how much photo information is kept.
#include <string_view>

namespace velora {

// JPEG, PNG (lossless) or WebP (lossy); Same keeps the format of JPEG, PNG and WebP
// sources and writes every other source as JPEG.
enum class OutputFormat { Jpeg, Png, Webp, Same };

// None removes all photo information; NoLocation keeps EXIF without the GPS directory and
// without XMP; All keeps EXIF and XMP.
enum class MetadataChoice { None, NoLocation, All };

// Each choice has one word, the same for velora-resize's options and the settings file:
// "jpeg", "png", "webp", "same"; "none", "no-location", "all".
const char* ChoiceWord(OutputFormat format);
const char* ChoiceWord(MetadataChoice metadata);
// False, leaving `value` as it was, for a word that names no choice.
bool ParseChoiceWord(std::string_view word, OutputFormat& value);
bool ParseChoiceWord(std::string_view word, MetadataChoice& value);

}  // namespace velora
