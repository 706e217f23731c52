// vqhost as users run it: its output and its refusals.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/address_sanitizer.h"
#include "support/run_host.h"

namespace {

// The frame calls of a type with one generated class level, in JSON.
const std::string kFirstLevelFrames =
    "  \"frames\": [\n"
    "    \"SetDims\",\n"
    "    \"ExecuteAssignments a=0 b=0\",\n"
    "    \"SetUpEquations -> 0\",\n"
    "    \"SetLocalEqnCount 0\",\n"
    "    \"ResetExpressions\",\n"
    "    \"JacPattern -> 0\"\n"
    "  ],\n";

TEST(Host, GenericModelAsJson) {
  Result r = RunHost({"genericmodel", "--format", "json", "--set", "USERNOTES=hello"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "{\n"
            "  \"type\": \"Model GENERICMODEL\\tV8.4\",\n"
            "  \"properties\": [\n"
            "    {\"name\": \"USERNOTES\", \"description\": null, \"direction\": 0},\n"
            "    {\"name\": \"COMPONENTLIST\", \"description\": null, \"direction\": 0},\n"
            "    {\"name\": \"INPUTSIGNAL\", \"description\": null, \"direction\": 4},\n"
            "    {\"name\": \"OUTPUTSIGNAL\", \"description\": null, \"direction\": 8}\n"
            "  ],\n"
            "  \"values\": {\n"
            "    \"USERNOTES\": \"hello\",\n"
            "    \"COMPONENTLIST\": \"\"\n"
            "  },\n" +
                kFirstLevelFrames +
                "  \"equations\": [\n"
                "  ]\n"
                "}\n");
}

TEST(Host, DefaultRunIsAOneDimensionalDistribution) {
  Result r = RunHost({});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("type: Model DISTRIBUTION1D\\tV8.4\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("INPUTSIGNAL  direction 4"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("grid of XDOMAIN: BFD1, 1 section(s), end node 8"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("equations: 9\n  group 2: 9\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("VQ_Eqn2 [group 2] + * DDX(0) XDOMAIN.SECTION(1).ELEMENTLENGTH - VALUE(0) VALUE(1)\n"),
            std::string::npos)
      << r.out;
}

// A distribution over two domains gets one domain per reference, each
// set and shown on its own.
TEST(Host, TwoDimensionalDistribution) {
  Result r = RunHost({"distribution2d", "--set", "XDOMAIN.SPACINGPREFERENCE=0.5", "--set",
                      "YDOMAIN.DISCRETIZATIONMETHOD=OCFE2", "--set", "YDOMAIN.SPACINGPREFERENCE=0.5", "--set",
                      "INTEGRALS=idy"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("type: Model DISTRIBUTION2D\\tV8.4\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("grid of XDOMAIN: BFD1, 1 section(s), end node 2"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("grid of YDOMAIN: OCFE2, 1 section(s), end node 2"), std::string::npos) << r.out;
  // 3 start rows of IDY, 9 DDX rows, 9 DDY rows, 6 IDY rows.
  EXPECT_NE(r.out.find("equations: 27\n  group 2: 3\n  group 4: 9\n  group 19: 15\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("VQ_Eqn147 [group 19] + * DDY(0,1) YDOMAIN.SECTION(1).ELEMENTLENGTH - VALUE(0,0) VALUE(0,2)\n"),
            std::string::npos)
      << r.out;
}

// Sections of one node interval suit the first-order methods.
TEST(Host, FirstOrderSectionsOfOneInterval) {
  Result r = RunHost({"distribution2d", "--set", "XDOMAIN.NUMSECTIONS=2", "--set", "XDOMAIN.MINNODECOUNT=1", "--set",
                      "XDOMAIN.SPACINGPREFERENCE=1.0", "--set", "YDOMAIN.DISCRETIZATIONMETHOD=FFD1", "--set",
                      "YDOMAIN.SECTION(1).NODECOUNT=1"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("grid of XDOMAIN: BFD1, 2 section(s), end node 2, interior {1}\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("grid of YDOMAIN: FFD1, 1 section(s), end node 1, interior {}\n"), std::string::npos) << r.out;
  // One DDX row and one DDY row at each of the 3 x 2 nodes.
  EXPECT_NE(r.out.find("\nequations: 12\n"), std::string::npos) << r.out;
}

// The fourteen top-level types, as the library exports them.
const char* const kTypes[] = {"ANGLEDOMAIN",          "CONNECTION",      "CONTROLSIGNAL", "DISTRIBUTION1D",
                              "DISTRIBUTION2D",       "DISTRIBUTION3D",  "DOMAIN",        "GENERICCONNECTION",
                              "GENERICCONTROLSIGNAL", "GENERICMODEL",    "GENERICSTREAM", "GENERICSTRUCTURE",
                              "LENGTHDOMAIN",         "SECTIONDATAMODEL"};
const std::string kTypeNames = [] {
  std::string names;
  for (const char* type : kTypes) names += (names.empty() ? "" : ", ") + std::string(type);
  return names;
}();

// --help names every type the host can make with a line on what it is, and
// every one of them is made by that name; --version gives the library's.
TEST(Host, HelpListsTheTypesAndVersionTheLibrary) {
  Result help = RunHost({"--help"});
  ASSERT_EQ(help.status, 0) << help.err;
  EXPECT_EQ(help.err, "");
  const std::string usage = "usage: vqhost [TYPE] [--set PATH=VALUE]... [--format text|json] [--library FILE]\n";
  EXPECT_EQ(help.out.rfind(usage, 0), 0u) << help.out;
  for (const char* type : kTypes) {
    const size_t line = help.out.find("\n  " + std::string(type) + " ");
    ASSERT_NE(line, std::string::npos) << type << " missing from\n" << help.out;
    const size_t end = help.out.find('\n', line + 1);
    const std::string description = help.out.substr(line + 3 + std::strlen(type), end - line - 3 - std::strlen(type));
    EXPECT_GT(description.find_first_not_of(' '), 1u) << type;
    EXPECT_GT(description.size(), 20u) << type;
  }
  Result version = RunHost({"--version"});
  EXPECT_EQ(version.status, 0) << version.err;
  EXPECT_EQ(version.out, "Brantel300_1 30.0.2.35\n");
  EXPECT_EQ(version.err, "");
}

// Options take their value after '=' as well as in the next argument, "--"
// ends the options, --help wins over every other argument before "--" (those
// that would be refused too), --version over a run: each line gives what
// its plain counterpart gives.
TEST(Host, CommandLineConventions) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> same;
  } cases[] = {
      {{"--set=USERNOTES=a=b", "genericmodel"}, {"genericmodel", "--set", "USERNOTES=a=b"}},
      {{"domain", "--set=NUMSECTIONS=2", "--format=json"}, {"domain", "--set", "NUMSECTIONS=2", "--format", "json"}},
      {{"--set=INTEGRALS="}, {"--set", "INTEGRALS="}},
      {{"--", "domain"}, {"domain"}},
      {{"--set", "LENGTH=2", "--", "domain"}, {"domain", "--set", "LENGTH=2"}},
      {{"-h"}, {"--help"}},
      {{"--bogus", "--help"}, {"--help"}},
      {{"NOSUCHTYPE", "--format", "xml", "--set", "=", "--help", "another"}, {"--help"}},
      {{"--version", "--help"}, {"--help"}},
      {{"domain", "--version"}, {"--version"}},
      {{"--version=banana", "--help"}, {"--help"}},
  };
  for (const Case& c : cases) {
    Result r = RunHost(c.args);
    Result expected = RunHost(c.same);
    ASSERT_EQ(expected.status, 0) << c.same[0] << ": " << expected.err;
    EXPECT_EQ(r.status, 0) << c.args[0] << ": " << r.err;
    EXPECT_EQ(r.out, expected.out) << c.args[0];
    EXPECT_EQ(r.err, "") << c.args[0];
  }
}

// --set splits PATH=VALUE at the first '=' outside the path's indices, in
// either form of the option: the value keeps every '=' after it, parentheses
// in it included.
TEST(Host, AnAssignmentSplitsAtTheFirstEqualsSignOutsideAnIndex) {
  struct Case {
    std::vector<std::string> args;
    std::string line;  // of the report
  } cases[] = {
      {{"genericmodel", "--set", "USERNOTES=a=b"}, "  USERNOTES = \"a=b\"\n"},
      {{"genericmodel", "--set=USERNOTES=a=b"}, "  USERNOTES = \"a=b\"\n"},
      {{"genericmodel", "--set", "USERNOTES=(x=y)="}, "  USERNOTES = \"(x=y)=\"\n"},
      {{"lengthdomain", "--set=LENGTH=2.0"}, "  LENGTH = 2.0\n"},
      {{"domain", "--set", "SECTION(1).NODECOUNT=4"}, "  SECTION(1).NODECOUNT = 4\n"},
  };
  for (const Case& c : cases) {
    Result r = RunHost(c.args);
    ASSERT_EQ(r.status, 0) << c.args[1] << ": " << r.err;
    EXPECT_NE(r.out.find(c.line), std::string::npos) << c.args[1] << "\n" << r.out;
  }
}

TEST(Host, BadInputIsOneLineOnStderrAndStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string mentions;
  } cases[] = {
      {{"NOSUCHTYPE"}, "NOSUCHTYPE"},
      {{"--set", "NOSUCH=1"}, "NOSUCH"},
      {{"--set", "USERNOTES.X=1"}, "X"},
      {{"--set", "INPUTSIGNAL=1"}, "INPUTSIGNAL"},
      {{"--format", "xml"}, "xml"},
      {{""}, "type name is empty"},
      {{"", "--format", "json"}, "type name is empty"},
      {{"--bogus"}, "--bogus"},
      {{"--set"}, "--set"},
      {{"--set", "USERNOTES"}, "USERNOTES"},
      {{"--library", "/nonexistent/lib.so"}, "/nonexistent/lib.so"},
      {{"domain", "--set", "SECTION(1)(2).LOCATION=0.5"}, "SECTION(1)(2).LOCATION"},
      {{"domain", "--set", "VALUE(3)xyz)=7"}, "VALUE(3)xyz)"},
      // After "--" nothing is an option; an option's value is never one.
      {{"--", "--help"}, "unknown type \"--HELP\""},
      {{"--", "domain", "--set", "LENGTH=2"}, "more than one type given"},
      {{"--set", "--help"}, "--set takes PATH=VALUE, not \"--help\""},
      {{"--set="}, "--set takes PATH=VALUE, not \"\""},
      {{"--set==1"}, "--set takes PATH=VALUE, not \"=1\""},
      {{"--set", "VALUE(a=b)"}, "--set takes PATH=VALUE, not \"VALUE(a=b)\""},
      {{"--format="}, "unknown format \"\""},
      // An option that takes no value is given none; one that takes a file
      // is given one.
      {{"--version=banana"}, "--version takes no value, not \"banana\""},
      {{"--version="}, "--version takes no value, not \"\""},
      {{"--help=x"}, "--help takes no value, not \"x\""},
      {{"--=domain"}, "-- takes no value, not \"domain\""},
      {{"--library="}, "--library takes a file, not \"\""},
      {{"--library", ""}, "--library takes a file, not \"\""},
  };
  for (const Case& c : cases) {
    Result r = RunHost(c.args);
    EXPECT_EQ(r.status, 2) << c.mentions;
    EXPECT_EQ(r.out, "") << c.mentions;
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

// Every top-level type the library exports is created by name (any letter
// case), driven through both passes and reported, in text and in JSON.
TEST(Host, EveryTopLevelTypeIsCreatedDrivenAndReported) {
  struct Case {
    const char* type;
    const char* signature;
    int equations;
  } cases[] = {
      {"angledomain", "Model ANGLEDOMAIN\\tV8.4", 0},
      {"Connection", "Model CONNECTION\\tV8.4", 0},
      {"CONTROLSIGNAL", "Model CONTROLSIGNAL\\tV8.4", 0},
      {"distribution1d", "Model DISTRIBUTION1D\\tV8.4", 9},
      {"Distribution2D", "Model DISTRIBUTION2D\\tV8.4", 162},
      {"distribution3D", "Model DISTRIBUTION3D\\tV8.4", 2187},
      {"domain", "Model DOMAIN\\tV8.4", 0},
      {"genericconnection", "Model GENERICCONNECTION\\tV8.4", 0},
      {"GenericControlSignal", "Model GENERICCONTROLSIGNAL\\tV8.4", 0},
      {"genericmodel", "Model GENERICMODEL\\tV8.4", 0},
      {"genericstream", "Stream GENERICSTREAM\\tV8.4", 0},
      {"genericstructure", "Structure GENERICSTRUCTURE\\tV8.4", 0},
      {"LengthDomain", "Model LENGTHDOMAIN\\tV8.4", 0},
      {"sectiondatamodel", "Model SECTIONDATAMODEL\\tV8.4", 0},
  };
  for (const Case& c : cases) {
    Result text = RunHost({c.type});
    ASSERT_EQ(text.status, 0) << c.type << ": " << text.err;
    EXPECT_EQ(text.err, "") << c.type;
    EXPECT_EQ(text.out.rfind(std::string("type: ") + c.signature + "\n", 0), 0u) << text.out;
    EXPECT_NE(text.out.find("\nequations: " + std::to_string(c.equations) + "\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("\nframe calls:\n  SetDims\n"), std::string::npos) << text.out;
    Result json = RunHost({c.type, "--format", "JSON"});
    ASSERT_EQ(json.status, 0) << c.type << ": " << json.err;
    EXPECT_EQ(json.out.rfind(std::string("{\n  \"type\": \"") + c.signature + "\",\n", 0), 0u) << json.out;
    EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '{'), std::count(json.out.begin(), json.out.end(), '}'))
        << c.type;
  }
}

// Every top-level type of the connectivity types, created by name: its
// registrations, and the frame calls of each class level. The derived types
// lower the first assignment argument twice and count and reset once per
// level.
TEST(Host, ConnectivityTypesShowTheirRegistrationsAndClassLevels) {
  const std::string derived =
      "  \"frames\": [\n"
      "    \"SetDims\",\n"
      "    \"ExecuteAssignments a=-1 b=0\",\n"
      "    \"SetUpEquations -> 0\",\n"
      "    \"SetLocalEqnCount 0\",\n"
      "    \"SetLocalEqnCount 0\",\n"
      "    \"ResetExpressions\",\n"
      "    \"ResetExpressions\",\n"
      "    \"JacPattern -> 0\"\n"
      "  ],\n";
  const std::string signalPorts =
      "    {\"name\": \"USERNOTES\", \"description\": null, \"direction\": 0},\n"
      "    {\"name\": \"SOURCE\", \"description\": null, \"direction\": 4},\n"
      "    {\"name\": \"DEST\", \"description\": null, \"direction\": 8}\n";
  struct Case {
    const char* type;
    const char* signature;
    std::string properties;
    const std::string& frames;
  } cases[] = {
      {"genericstream", "Stream GENERICSTREAM\\tV8.4",
       "    {\"name\": \"USERNOTES\", \"description\": null, \"direction\": 0},\n"
       "    {\"name\": \"COMPONENTLIST\", \"description\": null, \"direction\": 0},\n"
       "    {\"name\": \"VQ_UNCONNECTABLEINPUT\", \"description\": null, \"direction\": 4},\n"
       "    {\"name\": \"VQ_UNCONNECTABLEOUTPUT\", \"description\": null, \"direction\": 8},\n"
       "    {\"name\": \"INPUTSIGNAL\", \"description\": null, \"direction\": 4},\n"
       "    {\"name\": \"OUTPUTSIGNAL\", \"description\": null, \"direction\": 8}\n",
       kFirstLevelFrames},
      {"GenericStructure", "Structure GENERICSTRUCTURE\\tV8.4",
       "    {\"name\": \"USERNOTES\", \"description\": null, \"direction\": 0},\n"
       "    {\"name\": \"COMPONENTLIST\", \"description\": null, \"direction\": 0}\n",
       kFirstLevelFrames},
      {"GENERICCONTROLSIGNAL", "Model GENERICCONTROLSIGNAL\\tV8.4", signalPorts, kFirstLevelFrames},
      {"controlsignal", "Model CONTROLSIGNAL\\tV8.4", signalPorts, derived},
      {"genericconnection", "Model GENERICCONNECTION\\tV8.4", signalPorts, kFirstLevelFrames},
      {"connection", "Model CONNECTION\\tV8.4", signalPorts, derived},
  };
  for (const Case& c : cases) {
    Result r = RunHost({c.type, "--format", "json"});
    ASSERT_EQ(r.status, 0) << c.type << ": " << r.err;
    EXPECT_EQ(r.out.rfind(std::string("{\n  \"type\": \"") + c.signature + "\",\n  \"properties\": [\n" + c.properties +
                              "  ],\n",
                          0),
              0u)
        << r.out;
    EXPECT_NE(r.out.find("  },\n" + c.frames + "  \"equations\": [\n  ]\n}\n"), std::string::npos) << r.out;
  }
  // The text report ends with the same calls.
  Result text = RunHost({"connection"});
  ASSERT_EQ(text.status, 0) << text.err;
  const std::string tail =
      "equations: 0\nframe calls:\n  SetDims\n  ExecuteAssignments a=-1 b=0\n  SetUpEquations -> 0\n"
      "  SetLocalEqnCount 0\n  SetLocalEqnCount 0\n  ResetExpressions\n  ResetExpressions\n  JacPattern -> 0\n";
  ASSERT_GE(text.out.size(), tail.size());
  EXPECT_EQ(text.out.substr(text.out.size() - tail.size()), tail) << text.out;
}

}  // namespace

namespace {

TEST(Host, DomainGridInTextAndJson) {
  Result text = RunHost({"domain", "--set", "DISCRETIZATIONMETHOD=OCFE3", "--set", "NUMSECTIONS=2"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("grid: OCFE3, 2 section(s), end node 18, interior {1..17}\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("  section 2: LOCATION 0.5 LENGTH 0.5 BASE 9 NODECOUNT 9 NUMELEMENTS 3 ELEMENTLENGTH "
                          "0.16666666666666666\n"),
            std::string::npos)
      << text.out;
  Result json = RunHost({"DOMAIN", "--set", "DISCRETIZATIONMETHOD=OCFE3", "--set", "NUMSECTIONS=2", "--format", "json"});
  ASSERT_EQ(json.status, 0) << json.err;
  for (const char* entry : {"\"ENDNODE\": 18", "\"SECTION(2).BASE\": 9", "\"SECTION(1).LOCATION\": 0.0",
                            "\"VALUE(18)\": 1.0", "\"INTERIOR\": [1, 2, 3", "\"POLYPOINT(2)\": 0.78868"})
    EXPECT_NE(json.out.find(entry), std::string::npos) << entry;
}

// A set at the limits of int is shown as given, here in the refusal of an
// interior the grid does not have.
TEST(Host, IntegerSetsAtTheLimitsOfIntAreShown) {
  Result r = RunHost({"domain", "--set", "INTERIOR=2147483647,-2147483648"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "vqhost: DOMAIN.INTERIOR: {-2147483648, 2147483647} is not {1..7}, the interior nodes the grid "
                   "gives\n");
}

// Sets as the report prints them are read back by --set.
TEST(Host, PrintedSetsReadBack) {
  struct Case {
    std::vector<std::string> args;
    std::string shown;
  } cases[] = {
      {{"domain"}, "interior {1..7}"},
      {{"domain", "--set", "NUMSECTIONS=2", "--set", "HIGHESTORDERDERIVATIVE=2"}, "interior {1..7, 9..15}"},
      {{"domain", "--set", "DISCRETIZATIONMETHOD=OCFE2", "--set", "HIGHESTORDERDERIVATIVE=2"}, "interior {1, 3, 5, 7}"},
  };
  for (const Case& c : cases) {
    Result first = RunHost(c.args);
    ASSERT_EQ(first.status, 0) << first.err;
    const size_t at = first.out.find(c.shown + "\n");
    ASSERT_NE(at, std::string::npos) << first.out;
    std::vector<std::string> again = c.args;
    again.insert(again.end(), {"--set", "INTERIOR=" + c.shown.substr(10, c.shown.size() - 11)});
    Result second = RunHost(again);
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, first.out);
  }
  for (const char* bad : {"INTERIOR=7..1", "INTERIOR=1..x", "INTERIOR=1...7"}) {
    Result r = RunHost({"domain", "--set", bad});
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_NE(r.err.find("is not a range of integers, low..high"), std::string::npos) << r.err;
  }
}

// Sound grids: a section ending at 0, inputs a section's own values
// override. Each runs.
TEST(Host, SoundGridsRun) {
  const std::vector<std::vector<std::string>> cases = {
      {"--set", "XDOMAIN.SECTION(1).LOCATION=-0.1", "--set", "XDOMAIN.LENGTH=0.1", "--set",
       "XDOMAIN.SPACINGPREFERENCE=0.009"},
      {"domain", "--set", "SECTION(1).LOCATION=-1", "--set", "LENGTH=2", "--set", "NUMSECTIONS=2", "--set",
       "SPACINGPREFERENCE=0.0204"},
      {"domain", "--set", "SPACINGPREFERENCE=1e-9", "--set", "SECTION(1).NODECOUNT=8"},
      // Decimal notation in each of its forms.
      {"domain", "--set", "LENGTH=+.5E1", "--set", "SPACINGPREFERENCE=1.", "--set", "NUMSECTIONS=+2", "--set",
       "SECTION(1).LOCATION= -0e-0 "},
      {"domain", "--set", "SPACINGPREFERENCE=0", "--set", "SECTION(1).SPACINGPREFERENCE=0.1"},
      {"domain", "--set", "MINNODECOUNT=20000000", "--set", "SECTION(1).NODECOUNT=8"},
      // Flat axes: a section of no node interval, by count or by spacing.
      {"domain", "--set", "SECTION(1).NODECOUNT=0"},
      {"distribution3d", "--set", "ZDOMAIN.SECTION(1).NODECOUNT=0", "--set", "HIGHESTORDERZDERIVATIVE=0"},
      {"distribution2d", "--set", "XDOMAIN.MINNODECOUNT=0", "--set", "XDOMAIN.SPACINGPREFERENCE=5", "--set",
       "HIGHESTORDERXDERIVATIVE=0", "--set", "INTEGRALS=idx,idy,idxdy"},
  };
  for (const auto& args : cases) {
    Result r = RunHost(args);
    EXPECT_EQ(r.status, 0) << args[1] << ": " << r.err;
    EXPECT_EQ(r.err, "");
  }
}

// Every refusal is one line naming the property by its path from the
// instance, the value as the user gave it (escaped, cut) and the real reason;
// nothing is printed on stdout.
TEST(Host, RefusalsAreOneLineNamingThePathTheValueAndTheReason) {
  const std::string longName(300, 'M');
  const std::string ownTypes = "a model library's own types need --library FILE";
  // What a domain's user may name, internal index sets left out.
  const std::string domainProperties =
      "SECTION, LENGTH, SPACINGPREFERENCE, VALUE, USERNOTES, INPUTSIGNAL, OUTPUTSIGNAL, DISCRETIZATIONMETHOD, "
      "NUMSECTIONS, MINNODECOUNT, NUMPOLYPOINTS, POLYPOINT, HIGHESTORDERDERIVATIVE, INTERIOR, ENDNODE";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"distribution2d", "--set", "YDOMAIN.LENGTH=0"},
       "YDOMAIN.LENGTH: 0.0 must be finite and greater than 0"},
      {{"distribution3d", "--set", "ZDOMAIN.SECTION(1).NODECOUNT=1", "--set", "ZDOMAIN.DISCRETIZATIONMETHOD=CFD2"},
       "ZDOMAIN.SECTION(1).NODECOUNT: 1 is not a whole number of elements of 2 intervals"},
      {{"domain", "--set", "LENGTH=0"}, "DOMAIN.LENGTH: 0.0 must be finite and greater than 0"},
      {{"distribution3d", "--set", "ZDOMAIN.MINNODECOUNT=0", "--set", "ZDOMAIN.SPACINGPREFERENCE=5"},
       "ZDOMAIN.MINNODECOUNT: 0 leaves ZDOMAIN flat (the single node 0, without a node interval), where the "
       "distribution takes derivatives of order 1 along z: set HIGHESTORDERZDERIVATIVE to 0, or lay node intervals"},
      {{"domain", "--set", "SECTION(1).LOCATION=1e7", "--set", "LENGTH=1e-9", "--set", "NUMSECTIONS=2"},
       "DOMAIN.LENGTH: 1e-09 is too short for 2 sections from 1e+07, where section 1 begins: section 2 would begin "
       "at 1e+07, no further than the section before"},
      {{"domain", "--set", "LENGTH=1e999"}, "DOMAIN.LENGTH: \"1e999\" is not a finite real number"},
      // A number is read in decimal notation alone: not in hexadecimal, nor
      // after a control character the C library would pass over.
      {{"domain", "--set", "LENGTH=0x10"},
       "DOMAIN.LENGTH: \"0x10\" is not a number in decimal notation (such as 2.5 or 1e-3)"},
      {{"domain", "--set", "LENGTH=-0X1p3"},
       "DOMAIN.LENGTH: \"-0X1p3\" is not a number in decimal notation (such as 2.5 or 1e-3)"},
      {{"domain", "--set", "LENGTH=\v2"}, "DOMAIN.LENGTH: \"\\x0b2\" is not a finite real number"},
      {{"domain", "--set", "NUMSECTIONS=\f2"}, "DOMAIN.NUMSECTIONS: \"\\x0c2\" is not an integer"},
      {{"domain", "--set", "DISCRETIZATIONMETHOD=x\ty\nz"},
       "DOMAIN.DISCRETIZATIONMETHOD: \"x\\ty\\nz\" is not one of the valid values {\"BFD1\", \"BFD2\", \"CFD2\", "
       "\"CFD4\", \"FFD1\", \"FFD2\", \"OCFE2\", \"OCFE3\", \"OCFE4\", \"UBFD4\"}"},
      {{"domain", "--set", "DISCRETIZATIONMETHOD=" + longName},
       "DOMAIN.DISCRETIZATIONMETHOD: \"" + longName.substr(0, 100) + "...\" is not one of the valid values {\"BFD1\", "
       "\"BFD2\", \"CFD2\", \"CFD4\", \"FFD1\", \"FFD2\", \"OCFE2\", \"OCFE3\", \"OCFE4\", \"UBFD4\"}"},
      // An array takes values by element; an input is named when a value
      // derived from it is what fails; a linked domain's properties are named
      // from its reference in every message.
      {{"distribution1d", "--set", "VALUE=x"},
       "DISTRIBUTION1D.VALUE: \"x\" cannot be given to the whole array; VALUE takes a value per element, as VALUE(i)"},
      {{"domain", "--set", "VALUE=10.0"},
       "DOMAIN.VALUE: \"10.0\" cannot be given to the whole array; VALUE takes a value per element, as VALUE(i)"},
      {{"distribution2d", "--set", "DDX=1"},
       "DISTRIBUTION2D.DDX: \"1\" cannot be given to the whole array; DDX takes a value per element, as DDX(i,j)"},
      {{"domain", "--set", "LENGTH=5e-324"}, "DOMAIN.LENGTH: 5e-324 is too small to lay: the spacing it gives is 0.0"},
      // A real nearer 0 than any is refused as given, not as the 0.0 it reads as.
      {{"domain", "--set", "LENGTH=1e-400"},
       "DOMAIN.LENGTH: 1e-400 is too near 0 for a real number, which would hold 0.0; the nearest to 0 is 5e-324"},
      {{"distribution1d", "--set", "XDOMAIN.SECTION(1).LOCATION= -1e-330"},
       "XDOMAIN.SECTION(1).LOCATION: -1e-330 is too near 0 for a real number, which would hold 0.0; the nearest to "
       "0 is 5e-324"},
      // Zero nodes at least lays a flat axis; fewer is below the bound.
      {{"domain", "--set", "MINNODECOUNT=-1", "--set", "SPACINGPREFERENCE=5"},
       "DOMAIN.MINNODECOUNT: -1 is below the lower bound 0"},
      {{"domain", "--set", "NUMPOLYPOINTS=-1"}, "DOMAIN.NUMPOLYPOINTS: -1 is below the lower bound 0"},
      {{"--set", "XDOMAIN.SECTION(1).NODECOUNT=-1"}, "XDOMAIN.SECTION(1).NODECOUNT: -1 is below the lower bound 0"},
      {{"distribution1d", "--set", "XDOMAIN.SECTION(2).NOSUCH=1"},
       "XDOMAIN.SECTION(2) has no property \"NOSUCH\"; its properties are USERNOTES, COMPONENTLIST, INPUTSIGNAL, "
       "OUTPUTSIGNAL, MINNODECOUNT, LOCATION, SPACINGPREFERENCE, SPACINGUSED, LENGTH, NODECOUNT, BASE, NUMELEMENTS, "
       "ELEMENTLENGTH, INTERIOR"},
      // A misspelt name gets the nearest there is, in any letter case, where
      // it differs in no more than a third of its letters; a tie gets each.
      {{"domain", "--set", "LENGHT=2"}, "DOMAIN has no property \"LENGHT\"; the nearest is LENGTH"},
      {{"domain", "--set", "lenth=2"}, "DOMAIN has no property \"lenth\"; the nearest is LENGTH"},
      {{"domain", "--set", "LENGXX=2"}, "DOMAIN has no property \"LENGXX\"; the nearest is LENGTH"},
      {{"domain", "--set", "LEXXXH=2"}, "DOMAIN has no property \"LEXXXH\"; its properties are " + domainProperties},
      {{"distribution2d", "--set", "XDOMAIN.NUMSECTION=2"},
       "XDOMAIN has no property \"NUMSECTION\"; the nearest is NUMSECTIONS"},
      {{"--set", "XDX(1)=1"}, "DISTRIBUTION1D has no property \"XDX\"; the nearest are DDX, IDX"},
      // An integer beyond the range of int is one, refused with the limit.
      {{"domain", "--set", "NUMSECTIONS=2147483648"},
       "DOMAIN.NUMSECTIONS: 2147483648 is too large for an integer; the largest is 2147483647"},
      {{"domain", "--set", "NUMSECTIONS=2147483647"},
       "DOMAIN.NUMSECTIONS: 2147483647 is more than the 10000 sections a domain may have"},
      {{"domain", "--set", "NUMSECTIONS= -2147483649"},
       "DOMAIN.NUMSECTIONS: -2147483649 is too small for an integer; the smallest is -2147483648"},
      {{"domain", "--set", "NUMSECTIONS=-2147483648"}, "DOMAIN.NUMSECTIONS: -2147483648 is below the lower bound 1"},
      {{"domain", "--set", "MINNODECOUNT=99999999999999999999999"},
       "DOMAIN.MINNODECOUNT: 99999999999999999999999 is too large for an integer; the largest is 2147483647"},
      {{"domain", "--set", "INTERIOR=1, 2147483648"},
       "DOMAIN.INTERIOR: 2147483648 is too large for an integer; the largest is 2147483647"},
      {{"domain", "--set", "INTERIOR=-2147483649..1"},
       "DOMAIN.INTERIOR: -2147483649 is too small for an integer; the smallest is -2147483648"},
      {{"domain", "--set", "MINNODECOUNT=1e3"}, "DOMAIN.MINNODECOUNT: \"1e3\" is not an integer"},
      // So is an index, in any of its places; one that is no integer is
      // quoted as given.
      {{"--set", "VALUE(2147483647)=1"},
       "DISTRIBUTION1D.VALUE(2147483647): 1.0 belongs to an element the model does not have: VALUE has the elements "
       "{0..8}, and no input gives it this one; clear the value"},
      {{"--set", "VALUE(2147483648)=1"},
       "DISTRIBUTION1D.VALUE: \"(2147483648)\" is not an index of this array: 2147483648 is too large for an integer; "
       "the largest is 2147483647"},
      {{"--set", "VALUE(-2147483649)=1"},
       "DISTRIBUTION1D.VALUE: \"(-2147483649)\" is not an index of this array: -2147483649 is too small for an "
       "integer; the smallest is -2147483648"},
      {{"distribution2d", "--set", "DDX(0,99999999999999999999999)=1"},
       "DISTRIBUTION2D.DDX: \"(0,99999999999999999999999)\" is not an index of this array: 99999999999999999999999 "
       "is too large for an integer; the largest is 2147483647"},
      {{"--set", "VALUE(1.5)=1"}, "DISTRIBUTION1D.VALUE: \"(1.5)\" is not an index of this array: \"1.5\" is not an integer"},
      {{"distribution2d", "--set", "DDX(x,0)=1"},
       "DISTRIBUTION2D.DDX: \"(x,0)\" is not an index of this array: \"x\" is not an integer"},
      {{"--set", "VALUE()=1"}, "DISTRIBUTION1D.VALUE: \"()\" is not an index of this array: \"\" is not an integer"},
      {{"--bogus"}, "unknown option \"--bogus\"; vqhost --help lists the options"},
      {{"domain", "-x"}, "unknown option \"-x\"; vqhost --help lists the options"},
      {{"distribution1d", "--set", "XDOMAIN.SECTION(2).LENGTH=x"},
       "XDOMAIN.SECTION(2).LENGTH: \"x\" is not a finite real number"},
      // Quoted text cannot end its quotes early, fake an escape or pass bytes
      // that are not UTF-8.
      {{"domain", "--set", "LENGTH=1\" is fine; DOMAIN.ENDNODE: \"9"},
       "DOMAIN.LENGTH: \"1\\\" is fine; DOMAIN.ENDNODE: \\\"9\" is not a finite real number"},
      {{"domain", "--set", "DISCRETIZATIONMETHOD=a\\nb\\"},
       "DOMAIN.DISCRETIZATIONMETHOD: \"a\\\\nb\\\\\" is not one of the valid values {\"BFD1\", \"BFD2\", \"CFD2\", "
       "\"CFD4\", \"FFD1\", \"FFD2\", \"OCFE2\", \"OCFE3\", \"OCFE4\", \"UBFD4\"}"},
      {{"domain", "--set", "NUMSECTIONS=\xff\xc3(\xc3\xa9"}, "DOMAIN.NUMSECTIONS: \"\\xff\\xc3(\xc3\xa9\" is not an integer"},
      {{"domain", "--set", "NUMSECTIONS=1\xe2\x80\xa8x\xc2\x85"},
       "DOMAIN.NUMSECTIONS: \"1\\u2028x\\u0085\" is not an integer"},
      {{"domain", "--set", "NO\xe2\x82SUCH=1"},
       "DOMAIN has no property \"NO\\xe2\\x82SUCH\"; its properties are " + domainProperties},
      {{"domain", "--set", "SECTION(1)\xff=1"},
       "DOMAIN: the property path \"SECTION(1)\\xff\" has an unexpected \"\\xff\" at position 11"},
      {{"--set", "VALUE(\"=1"},
       "DISTRIBUTION1D: the property path \"VALUE(\\\"\" has an index at position 6 that is not closed"},
      {{"distribution2d", "--set", "XDOMAIN..LENGTH=1"},
       "DISTRIBUTION2D: the property path \"XDOMAIN..LENGTH\" has a step without a name at position 9"},
      {{"domain", "--set", " \t=1"}, "DOMAIN: the property path \" \\t\" is empty"},
      // A type gets the nearest names there are, as a property does; one of
      // a model library needs the library.
      {{"do\xffmain"}, "unknown type \"DO\\xffMAIN\"; the nearest is DOMAIN; " + ownTypes},
      {{"do\nmain"}, "unknown type \"DO\\nMAIN\"; the nearest is DOMAIN; " + ownTypes},
      {{"domian"}, "unknown type \"DOMIAN\"; the nearest is DOMAIN; " + ownTypes},
      {{"distribution"},
       "unknown type \"DISTRIBUTION\"; the nearest are DISTRIBUTION1D, DISTRIBUTION2D, DISTRIBUTION3D; " + ownTypes},
      {{"rod"}, "unknown type \"ROD\"; the types are " + kTypeNames + "; " + ownTypes},
      // A run loads one model library, as it makes one type; file paths are
      // quoted whole.
      {{"rod", "--library", "a.so", "--library=" + longName + ".so"},
       "more than one library given (\"a.so\", \"" + longName + ".so\")"},
      {{"--library=a.so", "--library", "a.so"}, "more than one library given (\"a.so\", \"a.so\")"},
      // A library not there names the folder it was looked for in.
      {{"--library", "/nonexistent/lib.so"},
       "cannot load the model library \"/nonexistent/lib.so\": cannot open shared object file: No such file or "
       "directory; looked for in the folder \"/nonexistent\", which does not exist"},
      // A library's path split at a blank leaves its rest as a type: where
      // that looks like a path and follows the library, quoting is advised.
      {{"wall", "--library", "my", "models/build/libX.so"},
       "more than one type given (\"WALL\", \"models/build/libX.so\"); a path with a blank is quoted (\"--library "
       "'my models/build/libX.so'\")"},
      {{"wall", "--library=my", "libX.DLL"},
       "more than one type given (\"WALL\", \"libX.DLL\"); a path with a blank is quoted (\"--library='my "
       "libX.DLL'\")"},
      {{"--library", "my", "libX.so", "wall"},
       "more than one type given (\"LIBX.SO\", \"wall\"); a path with a blank is quoted (\"--library 'my "
       "libX.so'\")"},
      {{"wall", "--library", "my", "models"}, "more than one type given (\"WALL\", \"models\")"},
      {{"wall", "--library", "my", "libX.so.30"}, "more than one type given (\"WALL\", \"libX.so.30\")"},
      {{"wall", "--library", "my", "--format", "json", "models/libX.so"},
       "more than one type given (\"WALL\", \"models/libX.so\")"},
      {{"wall", "models/libX.so"}, "more than one type given (\"WALL\", \"models/libX.so\")"},
      {{"domain", "--set", "USERNOTES\n"}, "--set takes PATH=VALUE, not \"USERNOTES\\n\""},
      {{"domain", "--set", "MINNODECOUNT=10000001"},
       "DOMAIN.MINNODECOUNT: 10000001 node intervals in a section give more than the 10000000 node intervals a grid "
       "may have"},
      {{"domain", "--set", "LENGTH=1e308", "--set", "NUMSECTIONS=3"},
       "DOMAIN.LENGTH: 1e+308 takes the sections' locations beyond the largest real number"},
      {{"domain", "--set", "ENDNODE=20000000"},
       "DOMAIN.ENDNODE: 20000000 is more than the 10000000 node intervals a grid may have"},
      {{"domain", "--set", "ENDNODE=-5"}, "DOMAIN.ENDNODE: -5 is not 8, the node intervals of all sections"},
      {{"domain", "--set", "NUMSECTIONS=3", "--set", "SECTION(1).LENGTH=0.5"},
       "DOMAIN.SECTION(1).LENGTH: 0.5 ends the section at 0.5, not at 0.3333333333333333 where the next section "
       "begins"},
      {{"domain", "--set", "SECTION(99999999).NODECOUNT=5"},
       "DOMAIN.SECTION(99999999).NODECOUNT: 5 belongs to an element the model does not have: SECTION has the "
       "elements {1}, and no input gives it this one; clear the value"},
      {{"lengthdomain", "--set", "SECTION(3).NODECOUNT=4"},
       "LENGTHDOMAIN.SECTION(3).NODECOUNT: 4 belongs to an element the model does not have: SECTION has the "
       "elements {1}; raise NUMSECTIONS, or clear the value"},
      {{"domain", "--set", "DISCRETIZATIONMETHOD=OCFE3", "--set", "POLYPOINT(3)=0.9"},
       "DOMAIN.POLYPOINT(3): 0.9 belongs to an element the model does not have: POLYPOINT has the elements {1, 2}; "
       "choose a method with more inner points, or clear the value"},
      {{"--set", "VALUE(9)=1"},
       "DISTRIBUTION1D.VALUE(9): 1.0 belongs to an element the model does not have: VALUE has the elements {0..8}; "
       "lay more nodes in the distribution's domains, or clear the value"},
      {{"distribution2d", "--set", "DDX(0,9)=1"},
       "DISTRIBUTION2D.DDX(0,9): 1.0 belongs to an element the model does not have: DDX has the elements {0..8} x "
       "{0..8}; raise the derivative order or lay more nodes in the distribution's domains, or clear the value"},
      {{"distribution3d", "--set", "IDX(0,0,0)=1"},
       "DISTRIBUTION3D.IDX(0,0,0): 1.0 belongs to an element the model does not have: IDX has the elements {} x "
       "{0..8} x {0..8}; request the integral in INTEGRALS or lay more nodes in the distribution's domains, or clear "
       "the value"},
      {{"domain", "--set", "VALUE(9)=1.2"},
       "DOMAIN.VALUE(9): 1.2 belongs to an element the model does not have: VALUE has the elements {0..8}; lay more "
       "node intervals, or clear the value"},
      {{"distribution2d", "--set", "XDOMAIN.SECTION(1).NODECOUNT=10000", "--set", "YDOMAIN.SECTION(1).NODECOUNT=1000"},
       "XDOMAIN.SECTION(1).NODECOUNT: 10000 takes the distribution to 10011001 nodes over its domains, more than the "
       "10000001 a distribution may have: beside the 1001 nodes of the others its domain may have at most 9989 node "
       "intervals"},
      {{"domain", "--set", "DISCRETIZATIONMETHOD=OCFE2", "--set", "POLYPOINT(1)=1.5"},
       "DOMAIN.POLYPOINT(1): 1.5 is not within 0.0001 of 0.5, the fraction of an element at which OCFE2 puts inner "
       "point 1 (its fractions: 0.5)"},
      {{"domain", "--set", "SECTION(1).LOCATION=10000", "--set", "LENGTH=1e-12"},
       "DOMAIN.LENGTH: 1e-12 puts nodes 0 and 1 of section 1 at 10000.0 and 10000.0, not in increasing order: its "
       "node spacing 1.2126596023639043e-13 is finer than the 1.8189894035458565e-12 that coordinates near 10000.0 "
       "resolve"},
      {{"domain", "--set", "SECTION(1).SPACINGUSED=0.2"},
       "DOMAIN.SECTION(1).SPACINGUSED: 0.2 is not 0.125, the spacing the grid gives (the section's length 1.0 over "
       "its 8 node intervals)"},
  };
  for (const Case& c : cases) {
    Result r = RunHost(c.args);
    EXPECT_EQ(r.status, 2) << c.err;
    EXPECT_EQ(r.out, "") << c.err;
    EXPECT_EQ(r.err, "vqhost: " + c.err + "\n");
  }
}

// A value on an element the model does not have is refused with advice on
// what gives the array that element only where some input can: a count
// raised within its cap. An index below the first element any model has,
// or past every cap, gets none.
TEST(Host, ElementsTheModelDoesNotHaveGetAdviceOnlyWhereItHelps) {
  const std::string none = ", and no input gives it this one; clear the value";
  const std::string distribution = "lay more nodes in the distribution's domains, or clear the value";
  const std::string derivative = "; raise the derivative order or " + distribution;
  struct Case {
    std::vector<std::string> args;
    std::string err;  // after the path and value
  } cases[] = {
      {{"domain", "--set", "SECTION(2).LOCATION=0.5"},
       "SECTION has the elements {1}; raise NUMSECTIONS, or clear the value"},
      {{"domain", "--set", "SECTION(10000).LOCATION=0.5"},
       "SECTION has the elements {1}; raise NUMSECTIONS, or clear the value"},
      {{"domain", "--set", "SECTION(10001).LOCATION=0.5"}, "SECTION has the elements {1}" + none},
      {{"domain", "--set", "SECTION(2147483647).LOCATION=0.5"}, "SECTION has the elements {1}" + none},
      {{"domain", "--set", "SECTION(0).LOCATION=0.5"}, "SECTION has the elements {1}" + none},
      {{"domain", "--set", "SECTION(-1).LOCATION=0.5"}, "SECTION has the elements {1}" + none},
      {{"domain", "--set", "VALUE(10000000)=0.5"},
       "VALUE has the elements {0..8}; lay more node intervals, or clear the value"},
      {{"domain", "--set", "VALUE(10000001)=0.5"}, "VALUE has the elements {0..8}" + none},
      {{"domain", "--set", "VALUE(-1)=0.5"}, "VALUE has the elements {0..8}" + none},
      {{"domain", "--set", "VALUE(-2147483648)=0.5"}, "VALUE has the elements {0..8}" + none},
      {{"domain", "--set", "POLYPOINT(3)=0.5"},
       "POLYPOINT has the elements {}; choose a method with more inner points, or clear the value"},
      {{"domain", "--set", "POLYPOINT(4)=0.5"}, "POLYPOINT has the elements {}" + none},
      {{"domain", "--set", "POLYPOINT(0)=0.5"}, "POLYPOINT has the elements {}" + none},
      {{"--set", "VALUE(10000000)=0.5"}, "VALUE has the elements {0..8}; " + distribution},
      {{"--set", "VALUE(10000001)=0.5"}, "VALUE has the elements {0..8}" + none},
      {{"--set", "VALUE(-1)=0.5"}, "VALUE has the elements {0..8}" + none},
      {{"--set", "D2DX2(-1)=0.5"}, "D2DX2 has the elements {}" + none},
      // Over several domains, all of them together have at most 10000001
      // nodes, and each at least two.
      {{"distribution2d", "--set", "DDX(3333332,2)=0.5"}, "DDX has the elements {0..8} x {0..8}" + derivative},
      {{"distribution2d", "--set", "DDX(3333333,2)=0.5"}, "DDX has the elements {0..8} x {0..8}" + none},
      {{"distribution2d", "--set", "DDX(4999999,0)=0.5"}, "DDX has the elements {0..8} x {0..8}" + derivative},
      {{"distribution2d", "--set", "DDX(5000000,0)=0.5"}, "DDX has the elements {0..8} x {0..8}" + none},
      {{"distribution2d", "--set", "DDX(0,-1)=0.5"}, "DDX has the elements {0..8} x {0..8}" + none},
      {{"distribution3d", "--set", "DDZ(214,214,214)=0.5"},
       "DDZ has the elements {0..8} x {0..8} x {0..8}" + derivative},
      {{"distribution3d", "--set", "DDZ(214,215,215)=0.5"}, "DDZ has the elements {0..8} x {0..8} x {0..8}" + none},
      {{"distribution3d", "--set", "IDXDY(-1,0,0)=0.5"}, "IDXDY has the elements {} x {0..8} x {0..8}" + none},
  };
  for (const Case& c : cases) {
    const std::string& set = c.args.back();
    const size_t eq = set.find('=');
    Result r = RunHost(c.args);
    EXPECT_EQ(r.status, 2) << set;
    EXPECT_EQ(r.out, "") << set;
    std::string type = c.args.size() > 2 ? c.args[0] : "distribution1d";
    std::transform(type.begin(), type.end(), type.begin(), [](char ch) { return static_cast<char>(std::toupper(ch)); });
    EXPECT_EQ(r.err, "vqhost: " + type + "." + set.substr(0, eq) +
                         ": 0.5 belongs to an element the model does not have: " + c.err + "\n");
  }
}

// A real number too small to be normal is still a finite number; values set
// before the pass that lays the sections are taken; a long value is kept
// whole (only messages cut what they quote).
TEST(Host, TinyLengthsSectionsSetWithTheirCountAndLongValuesAreTaken) {
  const std::string notes(300, 'n');
  Result kept = RunHost({"genericmodel", "--set", "USERNOTES=" + notes});
  EXPECT_EQ(kept.status, 0) << kept.err;
  EXPECT_NE(kept.out.find(notes), std::string::npos);
  Result tiny = RunHost({"domain", "--set", "LENGTH=1e-308"});
  EXPECT_EQ(tiny.status, 0) << tiny.err;
  EXPECT_NE(tiny.out.find("grid: BFD1, 1 section(s), end node 8, interior {1..7}\n"), std::string::npos) << tiny.out;
  Result sections = RunHost({"domain", "--set", "NUMSECTIONS=2", "--set", "SECTION(2).NODECOUNT=1"});
  EXPECT_EQ(sections.status, 0) << sections.err;
  EXPECT_NE(sections.out.find("grid: BFD1, 2 section(s), end node 9, interior {1..8}\n"), std::string::npos)
      << sections.out;
}

TEST(Host, RefusedGridIsAnError) {
  Result r = RunHost({"DOMAIN", "--set", "SPACINGPREFERENCE=0"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "vqhost: DOMAIN.SPACINGPREFERENCE: 0.0 must be finite and greater than 0\n");
}

}  // namespace

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Whole reports, byte for byte, as users and scripts have them.
TEST(Host, ReportsStayByteForByte) {
  struct Case {
    std::vector<std::string> args;
    const char* golden;
  } cases[] = {
      {{}, "distribution1d.txt"},
      {{"--format", "json"}, "distribution1d.json"},
      {{"distribution2d", "--set", "XDOMAIN.SPACINGPREFERENCE=0.5", "--set", "YDOMAIN.DISCRETIZATIONMETHOD=OCFE2",
        "--set", "YDOMAIN.SPACINGPREFERENCE=0.5", "--set", "INTEGRALS=idy"},
       "distribution2d-ocfe2-idy.txt"},
      {{"domain", "--set", "DISCRETIZATIONMETHOD=OCFE3", "--set", "NUMSECTIONS=2"}, "domain-ocfe3.txt"},
      // x over two sections of two intervals, y and z flat: the x block's
      // twelve rows, DDX(2,0,0) defined by both sections.
      {{"distribution3d", "--set", "XDOMAIN.NUMSECTIONS=2", "--set", "XDOMAIN.SPACINGPREFERENCE=0.25", "--set",
        "YDOMAIN.SECTION(1).NODECOUNT=0", "--set", "ZDOMAIN.SECTION(1).NODECOUNT=0", "--set",
        "HIGHESTORDERYDERIVATIVE=0", "--set", "HIGHESTORDERZDERIVATIVE=0", "--set", "HIGHESTORDERXDERIVATIVEUSED=2",
        "--set", "INTEGRALS=idx"},
       "distribution3d-flat-yz.txt"},
  };
  for (const Case& c : cases) {
    const std::string expected = ReadFile(std::string(HOST_GOLDEN_DIR) + "/" + c.golden);
    ASSERT_FALSE(expected.empty()) << c.golden;
    Result r = RunHost(c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, expected) << c.golden;
  }
}

// A user string cannot start a report line of its own, a terminal's command
// or put bytes that are not UTF-8 into the report or an error line, which
// escape it alike; valid UTF-8 passes as it is. JSON escapes what it must
// alone: its readers take no Unicode line break in a string for one.
TEST(Host, UserStringsAreEscaped) {
  struct Case {
    std::string notes;
    std::string text;  // USERNOTES as the text report shows it, and an error line
    std::string json;
  } cases[] = {
      {"line\nvalues:\n  forged = 1", "\"line\\nvalues:\\n  forged = 1\"", "\"line\\nvalues:\\n  forged = 1\""},
      {"tab\tcr\r\x01\x7f", "\"tab\\tcr\\r\\x01\\x7f\"", "\"tab\\tcr\\r\\u0001\x7f\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\"", "\"a\\\"b\\\\c\""},
      {"\xff\xc3(\xed\xa0\x80\xe2\x82", "\"\\xff\\xc3(\\xed\\xa0\\x80\\xe2\\x82\"",
       "\"\\ufffd\\ufffd(\\ufffd\\ufffd\\ufffd\\ufffd\\ufffd\""},
      {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"",
       "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\""},
      // The Unicode line breaks U+0085, U+2028 and U+2029; U+2027, U+202A
      // and another character after 0xc2 pass.
      {"a\xc2\x85" "b\xe2\x80\xa8" "c\xe2\x80\xa9" "d", "\"a\\u0085b\\u2028c\\u2029d\"",
       "\"a\xc2\x85" "b\xe2\x80\xa8" "c\xe2\x80\xa9" "d\""},
      {"\xe2\x80\xa7\xe2\x80\xaa\xc2\xa9", "\"\xe2\x80\xa7\xe2\x80\xaa\xc2\xa9\"",
       "\"\xe2\x80\xa7\xe2\x80\xaa\xc2\xa9\""},
      // The C1 controls U+0080 to U+009F, the 8-bit CSI U+009B among them;
      // U+007F below them is an ASCII control, U+00A0 above them passes.
      {"a\x7f" "b", "\"a\\x7fb\"", "\"a\x7f" "b\""},
      {"a\xc2\x80" "b", "\"a\\u0080b\"", "\"a\xc2\x80" "b\""},
      {"a\xc2\x9b" "31m", "\"a\\u009b31m\"", "\"a\xc2\x9b" "31m\""},
      {"a\xc2\x9f" "b", "\"a\\u009fb\"", "\"a\xc2\x9f" "b\""},
      {"a\xc2\xa0" "b", "\"a\xc2\xa0" "b\"", "\"a\xc2\xa0" "b\""},
  };
  for (const Case& c : cases) {
    Result text = RunHost({"genericmodel", "--set", "USERNOTES=" + c.notes});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("\n  USERNOTES = " + c.text + "\n  COMPONENTLIST = \"\"\n"), std::string::npos)
        << text.out;
    Result json = RunHost({"genericmodel", "--set", "USERNOTES=" + c.notes, "--format", "json"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find("\n    \"USERNOTES\": " + c.json + ",\n"), std::string::npos) << json.out;
    Result refused = RunHost({"domain", "--set", "NUMSECTIONS=" + c.notes});
    EXPECT_EQ(refused.err, "vqhost: DOMAIN.NUMSECTIONS: " + c.text + " is not an integer\n");
  }
  // The elements of a set of strings, likewise.
  Result text = RunHost({"--set", "INTEGRALS=idx,a\nb"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("\n  INTEGRALS = {\"a\\nb\", \"idx\"}\n"), std::string::npos) << text.out;
  Result json = RunHost({"--set", "INTEGRALS=idx,a\nb", "--format", "json"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.out.find("\n    \"INTEGRALS\": [\"a\\nb\", \"idx\"],\n"), std::string::npos) << json.out;
}

// A value the user gives a variable is shown with the values, in text and
// JSON alike, where the elements of its array would be; the elements without
// one are not shown, as variables never were.
TEST(Host, UserValuesOfVariablesAreShownWithTheValues) {
  struct Case {
    std::vector<std::string> args;
    std::string text, json;  // the values around it
  } cases[] = {
      {{"distribution1d", "--set", "VALUE(1)=3"}, "\n  VQ_VALUE_SET1 = {0..8}\n  VALUE(1) = 3.0\n  USERNOTES = \"\"\n",
       "\n    \"VQ_VALUE_SET1\": [0, 1, 2, 3, 4, 5, 6, 7, 8],\n    \"VALUE(1)\": 3.0,\n    \"USERNOTES\": \"\",\n"},
      // In slot order, whatever the order given; the first and last node.
      {{"distribution1d", "--set", "DDX(8)=-1.5", "--set", "DDX(0)=2"},
       "\n  VQ_DDX_SET1 = {0..8}\n  DDX(0) = 2.0\n  DDX(8) = -1.5\n  VQ_D2DX2_SET1 = {}\n",
       "\n    \"DDX(0)\": 2.0,\n    \"DDX(8)\": -1.5,\n"},
      {{"distribution2d", "--set", "VALUE(0,8)=1e-3"}, "\n  VQ_VALUE_SET2 = {0..8}\n  VALUE(0,8) = 0.001\n",
       "\n    \"VALUE(0,8)\": 0.001,\n"},
      {{"distribution3d", "--set", "DDZ(1,2,3)=7"}, "\n  DDZ(1,2,3) = 7.0\n", "\n    \"DDZ(1,2,3)\": 7.0,\n"},
  };
  for (const Case& c : cases) {
    const std::string& set = c.args.back();
    Result text = RunHost(c.args);
    ASSERT_EQ(text.status, 0) << set << ": " << text.err;
    EXPECT_NE(text.out.find(c.text), std::string::npos) << set << "\n" << text.out;
    // Every other element of the array stays out of the values.
    const std::string values = text.out.substr(0, text.out.find("\nequations: "));
    const std::string array = set.substr(0, set.find('('));
    size_t shown = 0;
    for (size_t at = values.find("\n  " + array + "("); at != std::string::npos;
         at = values.find("\n  " + array + "(", at + 1))
      ++shown;
    EXPECT_EQ(shown, static_cast<size_t>(std::count(c.args.begin(), c.args.end(), "--set"))) << set;
    std::vector<std::string> json = c.args;
    json.insert(json.end(), {"--format", "json"});
    Result r = RunHost(json);
    ASSERT_EQ(r.status, 0) << set << ": " << r.err;
    EXPECT_NE(r.out.find(c.json), std::string::npos) << set << "\n" << r.out;
  }
}

// A report that does not reach its destination is a failure: one line on
// stderr and status 1, whether the first write fails or a later one; once
// part of the report went out, the line says the report is incomplete.
TEST(Host, FailedWritesFail) {
  struct Case {
    std::vector<std::string> args;
    Launch launch;
    const char* reason;
    bool incomplete;
  } cases[] = {
      {{"domain"}, {"/dev/full"}, "No space left on device", false},
      {{"genericmodel", "--format", "json"}, {"/dev/full"}, "No space left on device", false},
      {{"--help"}, {"/dev/full"}, "No space left on device", false},
      // Far more than a pipe holds, so that writes go on after the reader
      // left with the first bytes.
      {{"distribution3d"}, {nullptr, RLIM_INFINITY, true}, "Broken pipe", true},
  };
  for (const Case& c : cases) {
    Result r = RunHost(c.args, c.launch);
    EXPECT_EQ(r.status, 1) << c.args[0];
    EXPECT_EQ(r.err, std::string("vqhost: cannot write the report: ") + c.reason +
                         (c.incomplete ? " (the report on standard output is incomplete)" : "") + "\n")
        << c.args[0];
  }
}

// A file that reaches its size limit (`ulimit -f`) is a failed write like a
// full disk, not a death by SIGXFSZ: a report one byte over the limit is
// cut there and said to be incomplete; one that fits is written whole.
TEST(Host, AFileSizeLimitIsAFailedWrite) {
  const std::vector<std::string> args = {"domain", "--set", "NUMSECTIONS=3"};
  const Result whole = RunHost(args);
  ASSERT_EQ(whole.status, 0) << whole.err;
  const rlim_t size = whole.out.size();
  std::string path = testing::TempDir() + "vqhost-report-XXXXXX";
  const int fd = mkstemp(path.data());
  ASSERT_GE(fd, 0) << path;
  close(fd);
  struct Case {
    rlim_t limit;
    int status;
    std::string err;
  } cases[] = {
      {size, 0, ""},
      {size - 1, 1, "vqhost: cannot write the report: File too large (the report on standard output is incomplete)\n"},
      {0, 1, "vqhost: cannot write the report: File too large\n"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(truncate(path.c_str(), 0), 0);
    Launch launch{path.c_str()};
    launch.fileSize = c.limit;
    Result r = RunHost(args, launch);
    EXPECT_EQ(r.status, c.status) << c.limit;
    EXPECT_EQ(r.err, c.err) << c.limit;
    EXPECT_EQ(ReadFile(path), whole.out.substr(0, c.limit)) << c.limit;
  }
  unlink(path.c_str());
}

// The same, with the host in a pipeline as a shell builds it: the reader
// takes ten bytes and leaves; the host says so and ends with status 1.
TEST(Host, AReaderThatLeavesEarlyIsAFailedWriteInAShellPipeline) {
  const std::string script = "{ \"$0\" distribution3d --format json; echo \"status $?\" >&2; } | head -c 10";
  int errPipe[2];
  ASSERT_EQ(pipe(errPipe), 0);
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(errPipe[1], 2);
    close(errPipe[0]);
    signal(SIGPIPE, SIG_DFL);
    execl("/bin/sh", "sh", "-c", script.c_str(), VQHOST, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(errPipe[1]);
  std::string err;
  char buffer[4096];
  ssize_t n;
  while ((n = read(errPipe[0], buffer, sizeof buffer)) > 0) err.append(buffer, static_cast<size_t>(n));
  close(errPipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(err, "vqhost: cannot write the report: Broken pipe (the report on standard output is incomplete)\nstatus 1\n");
}

// A distribution of 51^3 nodes: the passes need some 60 MB of address space.
const std::vector<std::string> kMidSizeGrid = {"distribution3d", "--set", "XDOMAIN.SPACINGPREFERENCE=0.02", "--set",
                                               "YDOMAIN.SPACINGPREFERENCE=0.02", "--set",
                                               "ZDOMAIN.SPACINGPREFERENCE=0.02"};

#if defined(BRANTEL_ADDRESS_SANITIZER)
#define SKIP_UNDER_ADDRESS_SANITIZER() \
  GTEST_SKIP() << "the address sanitizer reserves more address space than any limit here allows"
#else
#define SKIP_UNDER_ADDRESS_SANITIZER() (void)0
#endif

// Running out of memory is an error like any other, and the passes end
// before the report begins, so nothing of it is written.
TEST(Host, OutOfMemoryIsAnError) {
  SKIP_UNDER_ADDRESS_SANITIZER();
  Result r = RunHost(kMidSizeGrid, {nullptr, rlim_t{32} << 20});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "vqhost: out of memory\n");
}

// However little memory a model that runs without a limit is given, it ends
// with its report or with "out of memory": never by a signal, and never as
// a refusal of its input. Each runs out at another step: laying a grid of
// 10^7 nodes and undoing it, and the pattern's columns of a 3D grid, whose
// variables lie outside the heap's range under a limit.
TEST(Host, ExhaustedMemoryIsOutOfMemoryWhereverItHappens) {
  SKIP_UNDER_ADDRESS_SANITIZER();
  const std::vector<std::string> cube = {"distribution3d", "--set", "XDOMAIN.SPACINGPREFERENCE=0.0102", "--set",
                                         "YDOMAIN.SPACINGPREFERENCE=0.0102", "--set",
                                         "ZDOMAIN.SPACINGPREFERENCE=0.0102"};
  struct Case {
    std::vector<std::string> args;
    rlim_t megabytes;
  } cases[] = {
      {{"domain", "--set", "MINNODECOUNT=10000000"}, 256},
      {{"domain", "--set", "NUMSECTIONS=10000"}, 232},
      {{"domain", "--set", "NUMSECTIONS=10000"}, 256},
      {{"distribution2d", "--set", "XDOMAIN.MINNODECOUNT=3000", "--set", "YDOMAIN.MINNODECOUNT=3000"}, 256},
      {{"distribution2d", "--set", "XDOMAIN.MINNODECOUNT=3000", "--set", "YDOMAIN.MINNODECOUNT=3000"}, 448},
      {{"distribution2d", "--set", "XDOMAIN.MINNODECOUNT=3000", "--set", "YDOMAIN.MINNODECOUNT=3000"}, 576},
      {{"distribution1d", "--set", "XDOMAIN.MINNODECOUNT=1000000", "--set", "HIGHESTORDERXDERIVATIVE=2", "--set",
        "INTEGRALS=idx"},
       208},
      {cube, 256},
      {cube, 320},
      {cube, 384},
  };
  for (const Case& c : cases) {
    Result r = RunHost(c.args, {"/dev/null", c.megabytes << 20});
    SCOPED_TRACE(c.args[0] + " in " + std::to_string(c.megabytes) + " MB");
    EXPECT_TRUE(r.status == 0 || r.status == 1) << r.status << ": " << r.err;
    if (r.status == 1) {
      EXPECT_EQ(r.err, "vqhost: out of memory\n");
    }
  }
}

// A limit on address space a little above what a model holds at its peak
// is enough: the heap reserves as it goes, not ahead. Below the peak the run
// fails as any run out of memory does.
TEST(Host, AModelRunsUnderALimitOnAddressSpaceALittleAboveItsPeak) {
  SKIP_UNDER_ADDRESS_SANITIZER();
  const std::vector<std::string> model = {"--set", "XDOMAIN.MINNODECOUNT=300000", "--set", "HIGHESTORDERXDERIVATIVE=2",
                                          "--set", "INTEGRALS=idx"};
  const Result unlimited = RunHost(model, {"/dev/null"});
  ASSERT_EQ(unlimited.status, 0) << unlimited.err;
  ASSERT_GT(unlimited.peakResidentBytes, 50 << 20);  // the model, not the program, sets the peak
  struct Case {
    double timesPeak;
    int status;
    const char* err;
  };
  for (const Case c : {Case{1.6, 0, ""}, Case{0.9, 1, "vqhost: out of memory\n"}}) {
    const auto limit = static_cast<rlim_t>(c.timesPeak * static_cast<double>(unlimited.peakResidentBytes));
    const Result r = RunHost(model, {"/dev/null", limit});
    EXPECT_EQ(r.status, c.status) << c.timesPeak << " times " << unlimited.peakResidentBytes << " bytes";
    EXPECT_EQ(r.err, c.err) << c.timesPeak;
  }
}

// What the counts refute is refused before a node is laid: on a grid of
// 10,000,000 node intervals, each of these is refused (not out of memory)
// in 512 MB.
TEST(Host, ContradictionsOfTheCountsAreRefusedBeforeTheGridIsLaid) {
  SKIP_UNDER_ADDRESS_SANITIZER();
  struct Case {
    const char* set;
    const char* err;
  } cases[] = {
      {"ENDNODE=16", "DOMAIN.ENDNODE: 16 is not 10000000, the node intervals of all sections"},
      {"SECTION(2).LOCATION=0",
       "DOMAIN.SECTION(2).LOCATION: 0.0 belongs to an element the model does not have: SECTION has the elements {1}; "
       "raise NUMSECTIONS, or clear the value"},
      {"VALUE(0)=5", "DOMAIN.VALUE(0): 5.0 is not 0.0, where section 1 begins"},
      {"VALUE(20000000)=5",
       "DOMAIN.VALUE(20000000): 5.0 belongs to an element the model does not have: VALUE has the elements "
       "{0..10000000}, and no input gives it this one; clear the value"},
      {"VALUE(-1)=5",
       "DOMAIN.VALUE(-1): 5.0 belongs to an element the model does not have: VALUE has the elements {0..10000000}, "
       "and no input gives it this one; clear the value"},
      {"VALUE(10000000)=5", "DOMAIN.VALUE(10000000): 5.0 is not 1e+06, the coordinate the grid gives node 10000000"},
  };
  for (const Case& c : cases) {
    Result r = RunHost({"domain", "--set", "LENGTH=1000000", "--set", "SPACINGPREFERENCE=0.1", "--set", c.set},
                       {nullptr, rlim_t{512} << 20});
    EXPECT_EQ(r.status, 2) << c.set;
    EXPECT_EQ(r.err, std::string("vqhost: ") + c.err + "\n");
  }
}

// Grids each within a domain's cap but too large together are refused from
// the counts alone, before any domain lays a node: in 64 MB, whichever
// domain it is, wherever its first section begins. Of two sections of the
// most node intervals, the first names the input.
TEST(Host, DistributionsTooLargeAreRefusedBeforeAnyGridIsLaid) {
  SKIP_UNDER_ADDRESS_SANITIZER();
  const std::string tail = " takes the distribution to 90000009 nodes over its domains, more than the 10000001 a "
                           "distribution may have: beside the 9 nodes of the others its domain may have at most "
                           "1111110 node intervals\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"distribution2d", "--set", "YDOMAIN.MINNODECOUNT=10000000"}, "YDOMAIN.MINNODECOUNT: 10000000" + tail},
      {{"distribution2d", "--set", "XDOMAIN.MINNODECOUNT=10000000"}, "XDOMAIN.MINNODECOUNT: 10000000" + tail},
      {{"distribution2d", "--set", "XDOMAIN.SECTION(1).LOCATION=-2.5", "--set", "XDOMAIN.SPACINGPREFERENCE=1e-7"},
       "XDOMAIN.SPACINGPREFERENCE: 1e-07" + tail},
      {{"distribution2d", "--set", "YDOMAIN.SECTION(1).LOCATION=3", "--set", "YDOMAIN.NUMSECTIONS=2", "--set",
        "YDOMAIN.SPACINGPREFERENCE=1e-7"},
       "YDOMAIN.SPACINGPREFERENCE: 1e-07" + tail},
      {{"distribution2d", "--set", "XDOMAIN.NUMSECTIONS=2", "--set", "XDOMAIN.SECTION(1).NODECOUNT=5000000", "--set",
        "XDOMAIN.SECTION(2).SPACINGPREFERENCE=1e-7"},
       "XDOMAIN.SECTION(1).NODECOUNT: 5000000" + tail},
      {{"distribution3d", "--set", "XDOMAIN.SPACINGPREFERENCE=1e-6"},
       "XDOMAIN.SPACINGPREFERENCE: 1e-06 takes the distribution to 81000081 nodes over its domains, more than the "
       "10000001 a distribution may have: beside the 81 nodes of the others its domain may have at most 123455 node "
       "intervals\n"},
  };
  for (const Case& c : cases) {
    Result r = RunHost(c.args, {nullptr, rlim_t{64} << 20});
    EXPECT_EQ(r.status, 2) << c.err;
    EXPECT_EQ(r.err, "vqhost: " + c.err);
  }
}

// Every model the caps accept is affordable: a domain of the most sections
// it may have, each of the fewest node intervals, fits in 512 MB.
TEST(Host, TheMostSectionsFitInLittleMemory) {
  SKIP_UNDER_ADDRESS_SANITIZER();
  Result r = RunHost({"domain", "--set", "DISCRETIZATIONMETHOD=OCFE2", "--set", "NUMSECTIONS=10000"},
                     {"/dev/null", rlim_t{512} << 20});
  EXPECT_EQ(r.status, 0) << r.err;
  Result over = RunHost({"domain", "--set", "DISCRETIZATIONMETHOD=OCFE2", "--set", "NUMSECTIONS=10001"});
  EXPECT_EQ(over.status, 2);
  EXPECT_EQ(over.err, "vqhost: DOMAIN.NUMSECTIONS: 10001 is more than the 10000 sections a domain may have\n");
}

// The report is written as it is produced: in either format it needs little
// memory beyond what the passes hold.
TEST(Host, ReportNeedsLittleMemoryBeyondThePasses) {
  SKIP_UNDER_ADDRESS_SANITIZER();
  for (const char* format : {"text", "json"}) {
    std::vector<std::string> args = kMidSizeGrid;
    args.insert(args.end(), {"--format", format});
    Result r = RunHost(args, {nullptr, rlim_t{300} << 20});
    ASSERT_EQ(r.status, 0) << format << ": " << r.err;
    const bool json = std::string(format) == "json";
    EXPECT_NE(r.out.find(json ? "\"equations\": [" : "\nequations: "), std::string::npos);
    const std::string end = json ? "]}\n  ]\n}\n" : "JacPattern -> 0\n";
    ASSERT_GT(r.out.size(), end.size());
    EXPECT_EQ(r.out.substr(r.out.size() - end.size()), end) << format;
  }
}

}  // namespace
