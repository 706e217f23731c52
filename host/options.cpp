/*
 * Turns the command line into Options in two scans. The first only looks for --help and the
 * library to list with it. The second takes each option, with its value either inline after '=' or
 * as the next argument, and a single type name, throwing std::invalid_argument on anything it
 * refuses. The file also holds the built-in type table, which Usage and TypeNames both print in
 * its order.
 */
#include "options.h"

#include <cctype>
#include <stdexcept>
#include <utility>

#include "escape.h"
#include "vq_error.h"
#include "vq_inspect.h"

#ifndef BRANTEL_VERSION
// A build that sets no BRANTEL_VERSION reports its version as this text.
#define BRANTEL_VERSION "unknown"
#endif

namespace vqhost {

namespace {
// Type names and formats are taken in any letter case.
std::string Upper(std::string text) {
  // The cast to unsigned char keeps bytes above 0x7F from reaching toupper as negative values,
  // which it does not accept.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

// An option whose value is the next argument when it is not given as
// --OPTION=VALUE.
bool TakesNextArgument(const std::string& arg) { return arg == "--set" || arg == "--format" || arg == "--library"; }

// Only the text is upper-cased, so `end` must already be upper case: "lib.So" ends with ".SO", but
// nothing ends with ".so".
bool EndsWith(const std::string& text, const char* end) {
  const std::string tail = end;
  return text.size() >= tail.size() && Upper(text.substr(text.size() - tail.size())) == tail;
}

// What a shell made of a path whose blank was not quoted reads as.
bool LooksLikePath(const std::string& arg) {
  return arg.find('/') != std::string::npos || EndsWith(arg, ".SO") || EndsWith(arg, ".DLL");
}

// --help wins over anything else on the line, including arguments that
// would be refused; values of options and what follows "--" are not options.
// The help lists the types of the library given with it (the last one, an
// empty one ignored), whatever else the line holds.
bool AsksForHelp(int argc, char** argv, std::string& library) {
  bool help = false;
  // The scan goes on after --help is found, so that a later --library still sets the library
  // listed in the help.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Past "--" every argument is the type, so "-- --help" is not a request for help.
    if (arg == "--") break;
    if (IsHelp(arg)) help = true;
    std::string given;
    if (arg.rfind("--library=", 0) == 0) given = arg.substr(10);
    else if (arg == "--library" && i + 1 < argc) given = argv[i + 1];
    // An empty value, as in --library=, leaves an earlier library in place instead of clearing it.
    if (!given.empty()) library = given;
    // The option's value is skipped, so "--set --help" hands --help to --set instead of asking for
    // help; the --OPTION=VALUE form does not match here and skips nothing.
    if (TakesNextArgument(arg)) ++i;
  }
  return help;
}
}  // namespace

const std::vector<TypeInfo>& TopLevelTypes() {
  // Listed in alphabetical order; Usage and TypeNames keep this order.
  static const std::vector<TypeInfo> kTypes = {
      {"ANGLEDOMAIN", "a domain over an angle; everything else is a DOMAIN's"},
      {"CONNECTION", "a connection model between two connection ports (SOURCE, DEST)"},
      {"CONTROLSIGNAL", "a signal model between two control ports (SOURCE, DEST)"},
      {"DISTRIBUTION1D", "a variable over the nodes of one domain, its derivatives and integrals (the default)"},
      {"DISTRIBUTION2D", "a variable over the nodes of two domains, its derivatives and integrals"},
      {"DISTRIBUTION3D", "a variable over the nodes of three domains, its derivatives and integrals"},
      {"DOMAIN", "a node grid over one axis, in sections, for one of the ten methods"},
      {"GENERICCONNECTION", "the generic connection model CONNECTION derives from"},
      {"GENERICCONTROLSIGNAL", "the generic signal model CONTROLSIGNAL derives from"},
      {"GENERICMODEL", "a model with notes, a component list and two signal ports, no equations"},
      {"GENERICSTREAM", "a stream: a generic model with two unconnectable ports"},
      {"GENERICSTRUCTURE", "a structure with notes and a component list"},
      {"LENGTHDOMAIN", "a domain over a length; everything else is a DOMAIN's"},
      {"SECTIONDATAMODEL", "one section of a domain: its geometry and node numbering"},
  };
  return kTypes;
}

std::string TypeNames() {
  std::string names;
  for (const TypeInfo& type : TopLevelTypes()) names += (names.empty() ? "" : ", ") + std::string(type.name);
  return names;
}

const char* Version() { return BRANTEL_VERSION; }

std::string Usage() {
  std::string text =
      "usage: vqhost [TYPE] [--set PATH=VALUE]... [--format text|json] [--library FILE]\n"
      "       vqhost --help | --version\n"
      "  TYPE      a top-level type, any letter case (default DISTRIBUTION1D)\n"
      "  --set     a user value: LENGTH=2.0, SECTION(2).NODECOUNT=6, XDOMAIN.NUMSECTIONS=3,\n"
      "            INTEGRALS=idx (sets take comma-separated elements; INTEGRALS= is empty)\n"
      "  --format  text (default) or json, any letter case\n"
      "  --library the model library to load\n"
      "            (with --help, this text ends with the types it exports)\n"
      "  --help    this text; --version the library's version\n"
      "  --        ends the options: what follows is the type\n"
      "Options take their value as the next argument or after '=' (--set=PATH=VALUE).\n"
      "Quote paths with parentheses in the shell: --set 'SECTION(2).NODECOUNT=6'.\n"
      "The types of Brantel300_1 (a model library given with --library adds its own, by the names it\n"
      "exports):\n";
  for (const TypeInfo& type : TopLevelTypes()) {
    std::string name = "  " + std::string(type.name);
    // Pads the indent and name to 24 columns so the descriptions line up; resize would cut a
    // longer name, and the longest here, GENERICCONTROLSIGNAL, takes 22 with its indent.
    name.resize(24, ' ');
    text += name + type.description + "\n";
  }
  return text;
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  std::string library;
  // A help request returns before anything else on the line is parsed, so an argument that would
  // be refused cannot stop the help.
  if (AsksForHelp(argc, argv, library)) {
    options.help = true;
    options.library = library;
    return options;
  }
  bool typeGiven = false;
  bool optionsEnded = false;
  int typeAt = 0;
  int libraryEnd = 0;  // the argument that ends --library's value
  // Records whether the library came as --library=VALUE; together with libraryEnd it shapes the
  // quoted hint given when a blank splits the path.
  bool libraryInline = false;
  auto value = [&](int& i, const std::string& flag) -> std::string {
    // Consumes the next argument as the value, advancing i past it; a flag with nothing after it
    // is refused.
    if (i + 1 >= argc) throw std::invalid_argument(flag + " needs a value");
    return argv[++i];
  };
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // An argument starting with '-' is an option until "--" ends them, so a lone "-" is refused as
    // an unknown option.
    if (!optionsEnded && arg.rfind("-", 0) == 0) {
      std::string inlineValue;
      bool hasInline = false;
      size_t eq = arg.find('=');
      // Only the double-dash form splits, at the first '=', so "--set=A=B" gives the value "A=B".
      if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
        inlineValue = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
        hasInline = true;
      }
      // An option that takes no value is refused one given after '='.
      if ((arg == "--" || arg == "--version" || arg == "--help") && hasInline)
        throw std::invalid_argument(arg + " takes no value, not \"" + vq_rt::UserText(inlineValue) + "\"");
      if (arg == "--") {
        optionsEnded = true;
      } else if (arg == "--version") {
        options.version = true;
      } else if (arg == "--set") {
        std::string assignment = hasInline ? inlineValue : value(i, arg);
        const size_t split = vq_rt::AssignmentSplit(assignment);
        // A split at 0 would leave the path empty; the value after the split may be empty, as in
        // INTEGRALS=.
        if (split == std::string::npos || split == 0)
          throw std::invalid_argument("--set takes PATH=VALUE, not \"" + vq_rt::UserText(assignment) + "\"");
        options.sets.emplace_back(assignment.substr(0, split), assignment.substr(split + 1));
      } else if (arg == "--format") {
        std::string format = hasInline ? inlineValue : value(i, arg);
        const std::string name = Upper(format);
        if (name == "TEXT") options.format = Options::Format::Text;
        else if (name == "JSON") options.format = Options::Format::Json;
        else throw std::invalid_argument("unknown format \"" + vq_rt::UserText(format) + "\" (text or json)");
      } else if (arg == "--library") {
        std::string library = hasInline ? inlineValue : value(i, arg);
        // The help scan ignores an empty library, but the run refuses one.
        if (library.empty()) throw std::invalid_argument("--library takes a file, not \"\"");
        // A run loads one model library: taking the last of two would drop the other unsaid.
        if (!options.library.empty())
          throw std::invalid_argument("more than one library given (" + QuotedPath(options.library) + ", " +
                                      QuotedPath(library) + ")");
        options.library = std::move(library);
        libraryEnd = i;
        libraryInline = hasInline;
      } else {
        throw std::invalid_argument("unknown option \"" + vq_rt::UserText(arg) +
                                    "\"; vqhost --help lists the options");
      }
    } else if (!typeGiven) {
      // The type is stored upper-cased, so a name given in any letter case matches.
      if (arg.empty()) throw std::invalid_argument("the type name is empty");
      options.type = Upper(arg);
      typeGiven = true;
      typeAt = i;
    } else {
      std::string message = "more than one type given (\"" + vq_rt::UserText(options.type) + "\", \"" +
                            vq_rt::UserText(arg) + "\")";
      // The rest of a library's path, split at a blank the shell was not told to keep.
      for (int at : {typeAt, i})
        if (libraryEnd > 0 && at == libraryEnd + 1 && LooksLikePath(argv[at])) {
          // The blank is put back as one space, since how many the shell dropped cannot be told
          // from argv.
          const std::string whole = options.library + " " + argv[at];
          message += "; a path with a blank is quoted (" +
                     QuotedPath((libraryInline ? "--library='" : "--library '") + whole + "'") + ")";
        }
      throw std::invalid_argument(message);
    }
  }
  return options;
}

}  // namespace vqhost
