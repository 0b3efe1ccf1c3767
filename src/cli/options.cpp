/*
 * Turns velora-resize's command-line arguments into an Options record and supplies the usage text.
 * ParseOptions walks the arguments once, from left to right. It accepts each valued option as
 * "--name=value" or "--name value" and stores it in the Options or in its ResizeSettings, using
 * the helpers in the unnamed namespaces to check the text. The first bad argument ends the walk
 * with a message in `error` and a false result. A repeated option overwrites its earlier value,
 * while inputs accumulate.
 */
#include "options.h"

#include <charconv>

#include "jobs/run_threads.h"
#include "resample/filters.h"
#include "util/choice_words.h"

namespace velora::cli {

namespace {

// A whole decimal number that fits 32 bits, and nothing else.
bool ParseInt(const std::string& text, int& value) {
  const char* end = text.data() + text.size();
  // from_chars reads an optional '-' and digits only. ec rejects empty text and values beyond int,
  // such as "3000000000". ptr == end rejects trailing text, such as "12px" or "12 ".
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

// Folds only ASCII A to Z, so "b-spline" equals "B-Spline" but non-ASCII letters must match byte
// for byte.
bool EqualsIgnoringCase(const std::string& a, const char* b) {
  std::string lower;
  for (char c : a) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  std::string other;
  for (const char* p = b; *p; ++p)
    other += static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p - 'A' + 'a' : *p);
  return lower == other;
}

// "W" or "W.T", with W 1..10 and T 0..9 as the factor boxes allow.
bool ParseFactor(const std::string& text, int& whole, int& tenths) {
  // Only the first '.' splits. "2.5" gives w "2" and t "5", "3" gives t "0", and "1.2.3" gives t
  // "2.3", which fails the one-digit test.
  const size_t point = text.find('.');
  const std::string w = text.substr(0, point);
  const std::string t = point == std::string::npos ? "0" : text.substr(point + 1);
  // Limiting w to two digits keeps stoi far from overflow. An empty t, as in "2.", fails because
  // its size is not 1.
  if (w.empty() || t.size() != 1 || w.find_first_not_of("0123456789") != std::string::npos ||
      t.find_first_not_of("0123456789") != std::string::npos || w.size() > 2) {
    return false;
  }
  whole = std::stoi(w);
  tenths = t[0] - '0';
  // Tenths are already 0 to 9 from the digit check, so only the whole part is tested against
  // kRoundBox's bounds.
  return whole >= kRoundBox.Lower && whole <= kRoundBox.Upper;
}

// The words of --mode.
constexpr ChoiceWordRow<ResizeMode> kModes[] = {
    {"decrease", ResizeMode::DecreaseTimes}, {"increase", ResizeMode::IncreaseTimes},
    {"size", ResizeMode::SameSize},          {"width", ResizeMode::SameWidth},
    {"height", ResizeMode::SameHeight},      {"fit", ResizeMode::FitInBox}};
}  // namespace

// One string literal, so the pointer stays valid for the whole run and is never freed.
const char* UsageText() {
  return "usage: velora-resize [options] FOLDER|FILE...\n"
         "       velora-resize [options] --files-from LIST [FOLDER|FILE...]\n"
         "Resizes pictures (JPEG, BMP, PNG, GIF, HEIC/HEIF, AVIF, WebP, TIFF) and writes\n"
         "them as JPEG, PNG or WebP files into the subfolder Output/ of each picture's folder.\n"
         "Photos are turned upright (EXIF or TIFF orientation) and keep their colour (ICC)\n"
         "profile.\n"
         "No output of a run replaces another: a name already written gets \" (2)\" and so on.\n"
         "\n"
         "  --mode MODE        decrease (default), increase, size, width, height or fit\n"
         "  --factor W.T       the factor of decrease and increase, 1.1 to 10.9 (default 2.0)\n"
         "  --width N          the width in size and fit modes (default 200)\n"
         "  --height N         the height in size and fit modes (default 151, at least 10)\n"
         "  --side N           the fixed side in width and height modes (default 600)\n"
         "  --no-enlarge       in size, width, height and fit modes, a picture already no\n"
         "                     larger than the target keeps its own size\n"
         "  --filter NAME      Box, Triangle, Hermite, Bell, B-Spline, Lanczos3 or Mitchell\n"
         "                     (default Mitchell)\n"
         "  --quality Q        JPEG and WebP quality, 5 to 95 (default 74)\n"
         "  --format FORMAT    jpeg (default), png, webp, or same: JPEG, PNG and WebP\n"
         "                     pictures keep their format, the others become JPEG\n"
         "  --metadata WHAT    photo information (EXIF, XMP) kept: none (default),\n"
         "                     no-location (EXIF without GPS, no XMP) or all\n"
         "  --add-filter-name  append the filter's name to output file names\n"
         "  --no-overwrite     skip pictures whose output exists already (safe re-runs)\n"
         "  --no-protect       also convert pictures wider and higher than 10000 pixels\n"
         "  --recursive, -r    also the pictures of every subfolder, mirrored under Output/\n"
         "                     (never Output folders, hidden folders or links to folders)\n"
         "  --files-from LIST  also the paths listed in LIST, one a line (\"-\": standard\n"
         "                     input); relative paths keep their folders under --output\n"
         "  -0, --null         the list's paths are separated by NUL bytes (find -print0)\n"
         "  --shard K/N        only every N-th picture, starting with the K-th, of all the\n"
         "                     pictures named, sorted by path: N runs cover each once\n"
         "  --jobs N           threads of work in all (default: the number of processors)\n"
         "  --output DIR       write every output into DIR instead of Output/\n"
         "  --quiet            print no job log and no progress, only the summary line\n"
         "  --help, --version\n"
         "\n"
         "The last line is a summary: \"Summary: W written, S skipped, F failed\"; skipped\n"
         "pictures kept an existing output. The exit status is 0 when every picture has its\n"
         "output, 1 when any failed, 2 for a usage error.\n";
}

namespace {

// "K/N" with 1 <= K <= N.
bool ParseShard(const std::string& text, int& k, int& n) {
  // "2/5" gives k 2 and n 5. "0/3", "4/3" and "2/" fail, and "1/2/3" fails because ParseInt
  // rejects "2/3".
  const size_t slash = text.find('/');
  return slash != std::string::npos && ParseInt(text.substr(0, slash), k) &&
         ParseInt(text.substr(slash + 1), n) && n >= 1 && k >= 1 && k <= n;
}

}  // namespace

bool ParseOptions(const std::vector<std::string>& args, Options& o, std::string& error) {
  // Set before the loop so that a later --jobs or -j replaces it.
  o.Jobs = DefaultJobs();
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::string value;
    bool hasValue = false;
    // Only long options split at the first '=': "--output=a=b" gives arg "--output" and value
    // "a=b". A short form such as "-j=4" is left whole and reaches the unknown-option branch.
    if (arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
      value = arg.substr(arg.find('=') + 1);
      arg = arg.substr(0, arg.find('='));
      hasValue = true;
    }
    // Without an inline value, this consumes the next argument by advancing i, taken as it is even
    // when it starts with '-'. For example, "--output -q" sets OutputDir to "-q".
    auto needValue = [&]() -> bool {
      if (hasValue) return true;
      if (i + 1 >= args.size()) {
        error = "option " + arg + " needs a value";
        return false;
      }
      value = args[++i];
      return true;
    };
    // Reports a missing value through needValue's message, and text such as "ten" with its own
    // message.
    auto needInt = [&](int& out) -> bool {
      if (!needValue()) return false;
      if (!ParseInt(value, out)) {
        error = "option " + arg + " needs a whole number, not '" + value + "'";
        return false;
      }
      return true;
    };
    ResizeSettings& s = o.Settings;
    if (arg == "--help" || arg == "-h") {
      o.Help = true;
    } else if (arg == "--version") {
      o.Version = true;
    } else if (arg == "--mode") {
      if (!needValue()) return false;
      // The comparison is exact, so "Fit" or "FIT" is an unknown mode.
      if (!FindChoiceValue(kModes, value, s.Mode)) {
        error = "unknown mode '" + value + "'";
        return false;
      }
    } else if (arg == "--factor") {
      if (!needValue()) return false;
      if (!ParseFactor(value, s.FactorWhole, s.FactorTenths)) {
        error = "the factor must be W.T with W from 1 to 10 and T from 0 to 9, not '" + value + "'";
        return false;
      }
    } else if (arg == "--width") {
      if (!needInt(s.BoxWidth)) return false;
    } else if (arg == "--height") {
      if (!needInt(s.BoxHeight)) return false;
      // Unlike --quality, an out-of-range height is passed through kHeightBox.Limit here instead
      // of failing.
      s.BoxHeight = kHeightBox.Limit(s.BoxHeight);
    } else if (arg == "--side") {
      if (!needInt(s.SideLength)) return false;
    } else if (arg == "--filter") {
      if (!needValue()) return false;
      // Reset first so that an earlier valid --filter cannot leave an unknown name unreported. The
      // loop does not break, so the last row whose name matches wins.
      s.FilterIndex = -1;
      for (size_t f = 0; f < FilterTable.size(); ++f) {
        if (EqualsIgnoringCase(value, FilterTable[f].Name)) s.FilterIndex = static_cast<int>(f);
      }
      if (s.FilterIndex < 0) {
        error = "unknown filter '" + value + "'";
        return false;
      }
    } else if (arg == "--quality") {
      if (!needInt(s.Quality)) return false;
      // The range is checked after parsing, so "100" reaches this message rather than the
      // whole-number one.
      if (s.Quality < 5 || s.Quality > 95) {
        error = "the quality must be from 5 to 95";
        return false;
      }
    } else if (arg == "--format") {
      if (!needValue()) return false;
      // The words and their exact spelling come from output_choice.cpp's tables.
      if (!ParseChoiceWord(value, s.Format)) {
        error = "unknown format '" + value + "' (jpeg, png, webp or same)";
        return false;
      }
    } else if (arg == "--metadata") {
      if (!needValue()) return false;
      if (!ParseChoiceWord(value, s.Metadata)) {
        error = "unknown metadata choice '" + value + "' (none, no-location or all)";
        return false;
      }
    } else if (arg == "--add-filter-name") {
      s.AddFilterName = true;
    } else if (arg == "--no-overwrite") {
      s.OverwriteOutput = false;
    } else if (arg == "--no-protect") {
      s.ProtectHuge = false;
    } else if (arg == "--no-enlarge") {
      s.NeverEnlarge = true;
    } else if (arg == "--recursive" || arg == "-r") {
      o.Recursive = true;
    } else if (arg == "--files-from") {
      if (!needValue()) return false;
      // "--files-from=" yields an empty value, which would otherwise name no list. "-" is the way
      // to ask for standard input.
      if (value.empty()) {
        error = "--files-from needs a file, or - for standard input";
        return false;
      }
      o.FilesFrom = value;
    } else if (arg == "--null" || arg == "-0") {
      // Only stored here, so -0 works whether it comes before or after --files-from.
      o.ListSeparator = '\0';
    } else if (arg == "--shard") {
      if (!needValue()) return false;
      // Both numbers must be whole and 1 <= K <= N, as ParseShard checks.
      if (!ParseShard(value, o.ShardIndex, o.ShardCount)) {
        error = "--shard needs K/N with 1 <= K <= N, not '" + value + "'";
        return false;
      }
    } else if (arg == "--jobs" || arg == "-j") {
      if (!needInt(o.Jobs)) return false;
      if (o.Jobs < 1) {
        error = "--jobs needs at least 1";
        return false;
      }
    } else if (arg == "--output") {
      if (!needValue()) return false;
      o.OutputDir = value;
    } else if (arg == "--quiet" || arg == "-q") {
      o.Quiet = true;
    } else if (arg == "--") {
      // Everything after "--" is an input, even text starting with '-', such as a file named
      // "-r.jpg". The cast gives the iterator a signed offset.
      o.Inputs.insert(o.Inputs.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    } else if (arg.size() > 1 && arg[0] == '-') {
      error = "unknown option " + arg;
      return false;
    } else {
      o.Inputs.push_back(arg);
    }
  }
  // Help and version need no inputs, and a --files-from list alone is enough to run.
  if (!o.Help && !o.Version && o.Inputs.empty() && o.FilesFrom.empty()) {
    error = "no folder or file given";
    return false;
  }
  return true;
}

}  // namespace velora::cli
