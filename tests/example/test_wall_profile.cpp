// The example model library (examples/wall_profile), built against the
// installed package alone: what it exports, what it registers and emits
// under the host, its equations evaluated, and every block it takes from the
// runtime's heap given back.
#include <elf.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kyvexp.h"
#include "support/address_sanitizer.h"
#include "support/evaluated_row.h"
#include "support/own_allocators.h"
#include "support/run_host.h"
#include "vq_driver.h"
#include "vq_dynlib.h"
#include "vq_evaluator.h"
#include "vq_inspect.h"

namespace {

using Factory = VQ_ModelType* (*)();

class Loaded {
 public:
  explicit Loaded(const char* path = BRANTEL_EXAMPLE_LIBRARY) {
    std::string error;
    m_Library = vq_rt::OpenLibrary(path, error);
    EXPECT_NE(m_Library, nullptr) << error;
  }
  ~Loaded() {
    if (m_Library != nullptr) vq_rt::CloseLibrary(m_Library);
  }
  void* Handle() const { return m_Library; }
  // An export of the example or of a library it links (the domain's
  // factory comes from Brantel300_1).
  void* Export(const char* name) const { return m_Library ? vq_rt::FindSymbol(m_Library, name) : nullptr; }
  VQ_ModelType* Make(const std::string& type) const {
    auto factory = reinterpret_cast<Factory>(Export((type + "Factory").c_str()));
    return factory != nullptr ? factory() : nullptr;
  }

 private:
  void* m_Library = nullptr;
};

TEST(WallProfile, ExportsItsTypeAsTheLibraryDoes) {
  Loaded library;
  ASSERT_NE(library.Handle(), nullptr);
  const auto* compatibility = static_cast<const int32_t*>(library.Export("_CompatibilityWALLPROFILE"));
  ASSERT_NE(compatibility, nullptr);
  EXPECT_EQ(compatibility[0], 6);
  EXPECT_EQ(compatibility[1], 0);
  using PropertyInfo = int32_t* (*)();
  auto info = reinterpret_cast<PropertyInfo>(library.Export("WALLPROFILEPropertyInfo"));
  auto domainInfo = reinterpret_cast<PropertyInfo>(library.Export("DOMAINPropertyInfo"));
  ASSERT_NE(info, nullptr);
  ASSERT_NE(domainInfo, nullptr);
  EXPECT_EQ(info(), info());
  EXPECT_NE(info(), domainInfo());
  EXPECT_EQ(*info(), 0);
  // Its frame keeps the global allocation inside the module.
  EXPECT_EQ(OwnAllocatorExports(library.Handle(), "WALLPROFILEFactory"), std::vector<std::string>{});
}

// A wall of length 1 in steps of 0.5: nodes 0, 1, 2. The generic model's
// properties first, then the example's; one frame per class level; one
// equation per node, each defining its own T(k), with the references the
// counting pass registered in the order the stream has them.
TEST(WallProfile, HostRegistersAndEmitsBothClassLevels) {
  Result r = RunHost({"wallprofile", "--library", BRANTEL_EXAMPLE_LIBRARY, "--format", "json", "--set",
                      "XDOMAIN.SPACINGPREFERENCE=0.5", "--set", "GRADIENT=-40"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("{\n  \"type\": \"Model WALLPROFILE\\tV8.4\",\n", 0), 0u) << r.out;
  const std::string properties =
      "  \"properties\": [\n"
      "    {\"name\": \"USERNOTES\", \"description\": null, \"direction\": 0},\n"
      "    {\"name\": \"COMPONENTLIST\", \"description\": null, \"direction\": 0},\n"
      "    {\"name\": \"INPUTSIGNAL\", \"description\": null, \"direction\": 4},\n"
      "    {\"name\": \"OUTPUTSIGNAL\", \"description\": null, \"direction\": 8},\n"
      "    {\"name\": \"XDOMAIN\", \"description\": null, \"direction\": 0},\n"
      "    {\"name\": \"TSURFACE\", \"description\": \"Temperature at the surface\", \"direction\": 0},\n"
      "    {\"name\": \"GRADIENT\", \"description\": \"Temperature gradient through the wall\", \"direction\": 0},\n"
      "    {\"name\": \"VQ_T_SET1\", \"description\": null, \"direction\": 0},\n"
      "    {\"name\": \"T\", \"description\": \"Temperature at a node point\", \"direction\": 0}\n"
      "  ],\n";
  EXPECT_NE(r.out.find(properties), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("    \"GRADIENT\": -40.0,\n    \"VQ_T_SET1\": [0, 1, 2]\n"), std::string::npos) << r.out;
  const std::string frames =
      "  \"frames\": [\n"
      "    \"SetDims\",\n"
      "    \"ExecuteAssignments a=-1 b=0\",\n"
      "    \"SetUpEquations -> 0\",\n"
      "    \"SetLocalEqnCount 0\",\n"
      "    \"SetLocalEqnCount 3\",\n"
      "    \"ResetExpressions\",\n"
      "    \"ResetExpressions\",\n"
      "    \"JacPattern -> 0\"\n"
      "  ],\n";
  EXPECT_NE(r.out.find(frames), std::string::npos) << r.out;
  std::string equations = "  \"equations\": [\n";
  for (int k = 0; k <= 2; ++k) {
    const std::string node = std::to_string(k);
    equations += "    {\"name\": \"VQ_Eqn1\", \"group\": 1, \"stream\": [\"-\", \"T(" + node +
                 ")\", \"+\", \"TSURFACE\", \"*\", \"GRADIENT\", \"XDOMAIN.VALUE(" + node +
                 ")\"], \"nonzeros\": [\"T(" + node + ")\", \"TSURFACE\", \"GRADIENT\", \"XDOMAIN.VALUE(" + node +
                 ")\"]}" + (k < 2 ? ",\n" : "\n");
  }
  equations += "  ]\n}\n";
  EXPECT_NE(r.out.find(equations), std::string::npos) << r.out;
}

// The types of the library the example reaches, as a refusal names them.
const char* const kReached =
    "ANGLEDOMAIN, CONNECTION, CONTROLSIGNAL, DISTRIBUTION1D, DISTRIBUTION2D, DISTRIBUTION3D, DOMAIN, "
    "GENERICCONNECTION, GENERICCONTROLSIGNAL, GENERICMODEL, GENERICSTREAM, GENERICSTRUCTURE, LENGTHDOMAIN, "
    "SECTIONDATAMODEL";

// The folder the example library lies in: the host runs there, so that a
// message can name the library by a path that does not depend on where the
// project is.
const std::string kExampleFolder = [] {
  const std::string path = BRANTEL_EXAMPLE_LIBRARY;
  return path.substr(0, path.rfind('/'));
}();

// A folder as a refusal names it: whole, between quotes.
std::string QuotedFolder(const std::string& folder) { return "\"" + vq_rt::QuotedText(folder) + "\""; }

// A set past what an int counts, from a user's value of the library's type:
// the set and the input are named.
const std::vector<std::string> kOversizedSetRun = {"parametertable", "--library", BRANTEL_FAULTY_LIBRARY, "--set",
                                                   "NODES=2147483647"};
const std::string kOversizedSet =
    "PARAMETERTABLE.VQ_P_SET1: {0..2147483647} is a set of 2147483648 elements, more than the 2147483647 a set may "
    "hold; it follows from PARAMETERTABLE.NODES = 2147483647";

// Copies of a model library cut short: its first `bytes` bytes, as
// `head -c` gives them, in the test's temporary folder; removed at the end
// of the test.
class CutCopies {
 public:
  ~CutCopies() {
    for (const std::string& path : m_Paths) unlink(path.c_str());
  }
  std::string Make(const std::string& library, uint64_t bytes) {
    const std::string path =
        testing::TempDir() + "cut-" + std::to_string(getpid()) + "-" + std::to_string(bytes) + ".so";
    std::ifstream in(library, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_LE(bytes, content.size()) << library;
    std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(bytes));
    m_Paths.push_back(path);
    return path;
  }

 private:
  std::vector<std::string> m_Paths;
};

// A library's loadable segments, by its program headers.
std::vector<Elf64_Phdr> LoadableSegments(const std::string& library) {
  std::ifstream in(library, std::ios::binary);
  Elf64_Ehdr header{};
  in.read(reinterpret_cast<char*>(&header), sizeof header);
  std::vector<Elf64_Phdr> segments;
  for (int k = 0; k < header.e_phnum; ++k) {
    Elf64_Phdr segment{};
    in.seekg(static_cast<std::streamoff>(header.e_phoff + k * sizeof segment));
    in.read(reinterpret_cast<char*>(&segment), sizeof segment);
    if (segment.p_type == PT_LOAD) segments.push_back(segment);
  }
  return segments;
}

// Where a library's loadable segments end in its file.
uint64_t LoadableEnd(const std::string& library) {
  uint64_t end = 0;
  for (const Elf64_Phdr& segment : LoadableSegments(library))
    end = std::max<uint64_t>(end, segment.p_offset + segment.p_filesz);
  return end;
}

// Where they end in memory, from its load address: the room the loader
// reserves for it.
uint64_t LoadableSpan(const std::string& library) {
  uint64_t end = 0;
  for (const Elf64_Phdr& segment : LoadableSegments(library))
    end = std::max<uint64_t>(end, segment.p_vaddr + segment.p_memsz);
  return end;
}

const uint64_t kExampleLoadableEnd = LoadableEnd(BRANTEL_EXAMPLE_LIBRARY);

// Mistakes of a model library's author fail loudly, in one line that begins
// with what is wrong, and never with a signal: a counting pass whose
// equations and group-limit records disagree (which would leave equations
// without references), an emission pass that refers to other variables than
// were registered, a type the library does not export (naming those it
// reaches), what a factory or hook throws (memory run out being no fault
// of the input), groups below the first, a variable registered nowhere,
// signatures and factories that break the frame's rules, a library file
// that is none and one cut short (as `head -c 2000` cuts it, and by a
// byte of its loadable segments), an array or index set registered nowhere,
// a group that leaves none above it, a value on a connection a multiport
// does not have, a call of INTERP bound past its table's set, hooks that
// link a reference to an instance of their own making (one frees it before
// the check) or relink it on their first count only, and a domain linked
// after the models' SetDims.
TEST(WallProfile, MistakesInAModelLibraryAreRefused) {
  const std::string fifo = testing::TempDir() + "faulty-types-fifo-" + std::to_string(getpid());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << fifo;
  ASSERT_GT(kExampleLoadableEnd, 2000u);
  CutCopies cut;
  const std::string headOnly = cut.Make(BRANTEL_EXAMPLE_LIBRARY, 2000);
  const std::string lastByteCut = cut.Make(BRANTEL_EXAMPLE_LIBRARY, kExampleLoadableEnd - 1);
  auto cutShort = [](const std::string& path, uint64_t bytes) {
    return "cannot load the model library \"" + path + "\": the file is cut short: it holds " +
           std::to_string(bytes) + " bytes, where its loadable segments reach to byte " +
           std::to_string(kExampleLoadableEnd) + "\n";
  };
  auto faulty = [](const char* type) { return std::vector<std::string>{type, "--library", BRANTEL_FAULTY_LIBRARY}; };
  const std::string form = " (the kind, Model, Stream or Structure, a space, the name, a tab, V8.4)";
  struct Case {
    std::vector<std::string> args;
    std::string err;  // how the message begins
    int status = 2;
  } cases[] = {
      {{"onegroupperloop", "--library", BRANTEL_FAULTY_LIBRARY},
       "ONEGROUPPERLOOP: class level ONEGROUPPERLOOP counted 2 equations with 1 SetGroupLimits call; every "
       "equation needs one of its own, before its AddNonZero calls"},
      {{"TwoGroupsPerEquation", "--library", BRANTEL_FAULTY_LIBRARY, "--format", "json"},
       "TWOGROUPSPEREQUATION: class level TWOGROUPSPEREQUATION counted 2 equations with 4 SetGroupLimits calls; "
       "every equation needs one of its own, before its AddNonZero calls"},
      {{"secondgroup", "--library", BRANTEL_FAULTY_LIBRARY},
       "SECONDGROUP: equation VQ_Eqn1 (number 1 of the emission pass) is in group 2 where the counting pass "
       "registered it in group 1"},
      {{"groupzero", "--library", BRANTEL_FAULTY_LIBRARY},
       "GROUPZERO: equation VQ_Eqn1 (number 1 of the emission pass) is in group 0 where the counting pass "
       "registered it in group 1"},
      {{"throwingconstructor", "--library", BRANTEL_FAULTY_LIBRARY},
       "THROWINGCONSTRUCTOR: the factory threw a value of type int, which is not an exception (std::exception)"},
      {{"throwingcount", "--library", BRANTEL_FAULTY_LIBRARY},
       "THROWINGCOUNT: CountOwnEquations threw a value of type int, which is not an exception (std::exception)"},
      {{"swappedreferences", "--library", BRANTEL_FAULTY_LIBRARY},
       "SWAPPEDREFERENCES: equation VQ_Eqn1 (number 1 of the emission pass) refers to other variables, or to them "
       "in another order, than the counting pass registered for it: reference 1 of the equation is "
       "SWAPPEDREFERENCES.Y where the counting pass registered SWAPPEDREFERENCES.X\n"},
      {{"rod", "--library", "./libWallProfile.so"},
       std::string("unknown type \"ROD\": \"./libWallProfile.so\" exports no RODFactory; it exports SLAB, "
                   "WALLPROFILE; of the library's types it reaches ") +
           kReached},
      // Its own types are those it exports itself; the library's it reaches
      // through the library.
      {{"domainx", "--library", "../brantel install/lib/libBrantel300_1.so"},
       "unknown type \"DOMAINX\": \"../brantel install/lib/libBrantel300_1.so\" exports no DOMAINXFactory; it "
       "exports " + std::string(kReached) + "; the nearest is DOMAIN\n"},
      // A file that does not link the library, such as the procedure
      // library beside it, reaches none of its types.
      {{"domain", "--library", "../brantel install/lib/libDornvale.so"},
       "unknown type \"DOMAIN\": \"../brantel install/lib/libDornvale.so\" exports no DOMAINFactory; it exports no "
       "type; it does not link libBrantel300_1.so.30, so the library's types are not reached from it\n"},
      {{"misnamed", "--library", BRANTEL_FAULTY_LIBRARY},
       "MISNAMED: MISNAMEDFactory makes an instance whose signature \"Model OTHERNAME\\tV8.4\" names the type "
       "OTHERNAME, not MISNAMED; a type's signature names the type it is exported as"},
      {kOversizedSetRun, kOversizedSet},
      {{"chain", "--library", BRANTEL_FAULTY_LIBRARY},
       "CHAIN.NEXT refers to a CHAIN, the type of an instance it lies in: an instance made for it would hold the "
       "same reference, without end; the host links references to other types only"},
      {faulty("counterpastemitted"),
       "COUNTERPASTEMITTED: JacPattern returned the equation counter 2 where its 1 equation, numbered from 0, ends "
       "at 1"},
      {faulty("squareregisteredonce"),
       "SQUAREREGISTEREDONCE: equation VQ_Eqn1 (number 1 of the emission pass) refers to 2 variables where the "
       "counting pass registered 1 for it"},
      {faulty("runtimeerrorcount"),
       "RUNTIMEERRORCOUNT: CountOwnEquations threw std::runtime_error: the table of coefficients is empty"},
      {faulty("lengtherrorcount"),
       "LENGTHERRORCOUNT: CountOwnEquations threw std::length_error: the table of coefficients is empty"},
      {faulty("invalidargumentcount"),
       "INVALIDARGUMENTCOUNT: CountOwnEquations threw std::invalid_argument: the table of coefficients is empty"},
      {faulty("runtimeerrorfactory"),
       "RUNTIMEERRORFACTORY: the factory threw std::runtime_error: the table of coefficients is empty"},
      {faulty("badalloccount"), "out of memory", 1},
      {faulty("noreference"),
       "NOREFERENCE: NOREFERENCEFactory makes an instance that holds no reference; a factory hands over its "
       "instance with one reference (AddRef), which the host releases"},
      {faulty("data"), "unknown type \"DATA\": \"" BRANTEL_FAULTY_LIBRARY
                       "\" exports DATAFactory as data, not as a function; it exports BADALLOCCOUNT, CHAIN, "},
      {faulty("groupzerobothpasses"),
       "GROUPZEROBOTHPASSES: equation VQ_Eqn1 (number 1 of the emission pass) is in group 0, below the model's first "
       "group 1"},
      {faulty("negativegroup"),
       "NEGATIVEGROUP: equation VQ_Eqn1 (number 1 of the emission pass) is in group -1, below the model's first "
       "group 1"},
      {faulty("groupintmin"),
       "GROUPINTMIN: equation VQ_Eqn1 (number 1 of the emission pass) is in group -2147483648, below the model's "
       "first group 1"},
      {faulty("unregistered"),
       "UNREGISTERED: equation VQ_Eqn1 (number 1 of the emission pass) refers to a variable registered in no model "
       "(reference 2 of the equation); a model registers each variable it refers to (Register)\n"},
      {faulty("nullsignature"),
       "NULLSIGNATURE: NULLSIGNATUREFactory makes an instance whose signature is missing (null); a type's signature "
       "is of the form \"Model NULLSIGNATURE\\tV8.4\"" + form},
      {faulty("emptysignature"),
       "EMPTYSIGNATURE: EMPTYSIGNATUREFactory makes an instance whose signature is empty; a type's signature is of "
       "the form \"Model EMPTYSIGNATURE\\tV8.4\"" + form},
      {faulty("noversion"),
       "NOVERSION: NOVERSIONFactory makes an instance whose signature \"Model NOVERSION\" is not of the form "
       "\"Model NOVERSION\\tV8.4\"" + form},
      {faulty("nokind"),
       "NOKIND: NOKINDFactory makes an instance whose signature \"NOKIND\\tV8.4\" is not of the form \"Model "
       "NOKIND\\tV8.4\"" + form},
      {faulty("portkind"),
       "PORTKIND: PORTKINDFactory makes an instance whose signature \"Port PORTKIND\\tV8.4\" is not of the form "
       "\"Model PORTKIND\\tV8.4\"" + form},
      // A signature's name that sorts before the exported one (MISNAMED's
      // sorts after it).
      {faulty("wrongname"),
       "WRONGNAME: WRONGNAMEFactory makes an instance whose signature \"Model ANOTHERNAME\\tV8.4\" names the type "
       "ANOTHERNAME, not WRONGNAME; a type's signature names the type it is exported as"},
      {{"wallprofile", "--library", fifo},
       "cannot load the model library \"" + fifo + "\": it is not a regular file"},
      {{"wallprofile", "--library", headOnly}, cutShort(headOnly, 2000)},
      {{"wallprofile", "--library", lastByteCut}, cutShort(lastByteCut, kExampleLoadableEnd - 1)},
      {faulty("hiddenarray"),
       "HIDDENARRAY: equation VQ_Eqn1 (number 1 of the emission pass) refers to a variable registered in no "
       "model (reference 1 of the equation); a model registers each variable it refers to (Register)\n"},
      {faulty("hiddendefault"),
       "HIDDENDEFAULT: ExecuteAssignments: AssignDefaults gives the default 4 (statement 2) to a "
       "VQ_INTEGERPARAMETER registered in no model, which nothing reads; a type's Construct registers each of its "
       "members (Register), and a derived type's calls its base's Construct() first, which registers the base's\n"},
      // Refused before a value for the array would be judged by the set.
      {{"hiddenindexset", "--library", BRANTEL_FAULTY_LIBRARY, "--set", "X(5)=1"},
       "HIDDENINDEXSET: the array X is bound to an index set registered in no model; a model registers each index "
       "set it binds an array to (Register)\n"},
      {faulty("groupintmax"),
       "GROUPINTMAX: equation 1 of the counting pass is in group 2147483647, which leaves no group for the models "
       "after it; a model's groups lie below 2147483647\n"},
      {{"inletholder", "--library", BRANTEL_FAULTY_LIBRARY, "--set", "INLETS.CONNECTION(x).ISLINKED=true"},
       "INLETHOLDER.INLETS.CONNECTION(x).ISLINKED: true belongs to an element the model does not have: "
       "INLETS.CONNECTION has the elements {\"feed\"}, the connection names of INLETS, and no input gives it this one; "
       "clear the value\n"},
      // Each names what the author must fix: the equation, the member and
      // the call it lacks, the hook, the name.
      {faulty("noterms"), "NOTERMS: equation VQ_Eqn1 (number 1 of the emission pass): malformed stream: no token"},
      {faulty("fewerreferences"),
       "FEWERREFERENCES: equation VQ_Eqn2 (number 2 of the emission pass) refers to 1 variables where the counting "
       "pass registered 2 for it"},
      {faulty("nobaseconstruct"),
       "NOBASECONSTRUCT: ExecuteAssignments: (unnamed) is not linked to an instance: a reference to a VQ_DOMAIN "
       "registered in no model; a type's Construct registers each of its members (Register), and a derived type's "
       "calls its base's Construct() first, which registers the base's"},
      {faulty("nobindarrays"),
       "NOBINDARRAYS: SetUpEquations: NOBINDARRAYS.U(0) lies outside the declared index set (none) of its dimension: "
       "no index set is bound to dimension 1 of NOBINDARRAYS.U; the BindArrays of a type binds each of its arrays to "
       "the sets that size it (SetDim)"},
      {faulty("throwingsignature"),
       "THROWINGSIGNATURE: the signature function (VQ_ContainerId) threw std::runtime_error: no signature for this "
       "build"},
      {faulty("ownvqerrorcount"),
       "OWNVQERRORCOUNT: CountOwnEquations threw VQ_Error: no table of conductivities for this material\n"},
      // The whole line: the text is cut.
      {faulty("longmessagecount"),
       "LONGMESSAGECOUNT: CountOwnEquations threw LongMessage: " + std::string(100, 'x') + "...\n"},
      // No text: what() gives null, or "". The line ends at the type.
      {faulty("nullwhatcount"), "NULLWHATCOUNT: CountOwnEquations threw NullWhat\n"},
      {faulty("emptywhatcount"), "EMPTYWHATCOUNT: CountOwnEquations threw EmptyWhat\n"},
      {faulty("dottedname"), "DOTTEDNAME: a property named \"A.B\" cannot be reached by a path"},
      {faulty("indexedname"), "INDEXEDNAME: a property named \"X(1)\" cannot be reached by a path"},
      {faulty("emptyequationname"), "EMPTYEQUATIONNAME: an equation needs a name"},
      // A call counted before it is laid out and bound has no equation to give.
      {faulty("unboundcall"),
       "UNBOUNDCALL: INTERP: counted before its arguments were laid out and bound (0 elements bound; LastArgument "
       "ends the description that lays them out, a second description binds them)\n"},
      {faulty("laidoutcall"), "LAIDOUTCALL: INTERP: counted before its arguments were bound (0 of 4 elements)\n"},
      // An element bound past its set: made by the assignments, it never was
      // part of the model; in the counting pass, one more than the sizes.
      {faulty("outsidecall"),
       "OUTSIDECALL: INTERP: argument 2 is bound to OUTSIDECALL.XA(2), which was never part of the model: it lies "
       "outside its index set: OUTSIDECALL.S was {1}; describe the call in CountOwnEquations, anew in every counting "
       "pass\n"},
      {faulty("onemorecall"),
       "ONEMORECALL: INTERP: element ONEMORECALL.XA(2) is one more than argument 2 takes, and lies outside the "
       "declared index set S\n"},
      // A hook that links R to an instance of its own making: what it freed
      // is not read, and what the refused call held goes with the model.
      {faulty("countedfresh"),
       "COUNTEDFRESH: equation VQ_Eqn1 (number 1 of the emission pass) refers to other variables, or to them in "
       "another order, than the counting pass registered for it: reference 2 of the equation is R.X of another "
       "instance than the counting pass registered\n"},
      {faulty("emittedfresh"),
       "EMITTEDFRESH: equation VQ_Eqn1 (number 1 of the emission pass) refers to other variables, or to them in "
       "another order, than the counting pass registered for it: reference 2 of the equation is R.X of another "
       "instance than the counting pass registered\n"},
      // Relinked by its first count only: counted again to find where the
      // passes part, it registers what was emitted, in every equation.
      {faulty("relinkonce"),
       "RELINKONCE: the emission pass referred to other variables than the counting pass registered, and the "
       "counting hook registered other variables when it was called again, so the equation where the passes part "
       "is not known; a counting hook registers the same variables each time it is called, and no hook links a "
       "reference anew between the passes\n"},
      {faulty("freshincall"),
       "FRESHINCALL: INTERP: argument 1 is bound to R.X, which lies in an instance the run does not drive: it had no "
       "SetDims, assignments or count in this run (a reference linked to it while the models are counted comes too "
       "late)\n"},
      {faulty("freshincallthenback"),
       "FRESHINCALLTHENBACK: INTERP: argument 1 is bound to MADE.X, which lies in an instance the run does not "
       "drive: it had no SetDims, assignments or count in this run (a reference linked to it while the models are "
       "counted comes too late)\n"},
      {faulty("latedomain"),
       "LATEDOMAIN: SetUpEquations: XDOMAIN.VALUE(0) lies outside the declared index set (none) of its dimension: no "
       "index set is bound to dimension 1 of XDOMAIN.VALUE, which lies in an instance that had no SetDims or "
       "assignments in this run (a reference linked to it after the models' SetDims comes too late)\n"},
  };
  for (const Case& c : cases) {
    Result r = RunHost(c.args, {.directory = kExampleFolder.c_str()});
    EXPECT_EQ(r.status, c.status) << c.err << "\n" << r.err;
    EXPECT_EQ(r.out, "") << c.err;
    EXPECT_EQ(r.err.rfind("vqhost: " + c.err, 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.back(), '\n');
  }
  unlink(fifo.c_str());
}

// Just inside the refusals above, a run goes on: a library cut after its
// loadable segments (its debug sections lost), a model's equation in the
// highest group there may be, with a model after it, a value on a
// connection a multiport has and on an element of an array over its
// connection names, and a library whose static constructor closes every
// descriptor it did not open.
TEST(WallProfile, AtTheEdgeOfARefusalTheRunGoesOn) {
  CutCopies cut;
  struct Case {
    std::vector<std::string> args;
    std::string shown;  // a line of the report
  } cases[] = {
      {{"wallprofile", "--library", cut.Make(BRANTEL_EXAMPLE_LIBRARY, kExampleLoadableEnd)},
       "\nVQ_Eqn1 [group 1] - T(8) + TSURFACE * GRADIENT XDOMAIN.VALUE(8)\n"},
      {{"groupbelowintmax", "--library", BRANTEL_FAULTY_LIBRARY}, "\nVQ_Eqn1 [group 2147483646] X\n"},
      {{"inletholder", "--library", BRANTEL_FAULTY_LIBRARY, "--set", "INLETS.CONNECTION(feed).ISLINKED=true"},
       "\n  INLETS.CONNECTION(feed).ISLINKED = true\n"},
      {{"flowperinlet", "--library", BRANTEL_FAULTY_LIBRARY, "--set", "FLOW(c\\d)=2"}, "\n  FLOW(c\\\\d) = 2.0\n"},
      {{"detached", "--library", BRANTEL_DETACHED_LIBRARY}, "type: Model DETACHED\\tV8.4\n"},
  };
  for (const Case& c : cases) {
    Result r = RunHost(c.args);
    EXPECT_EQ(r.status, 0) << c.args[0] << ": " << r.err;
    EXPECT_EQ(r.err, "") << c.args[0];
    EXPECT_NE(r.out.find(c.shown), std::string::npos) << r.out;
  }
}

// A multiport as a user of the host meets it: its set of connection names
// among the values, under its own path and ahead of its connections' values,
// in text and JSON; a value on a connection taken, one on a name that is no
// connection refused naming the set. The ports of CONNECTIONPORTS have no
// properties, and both of its connections are made as it is constructed;
// those of GENERICPORTS have ISLINKED, and its "b" is made by its
// assignments, after the value for it is given, and shown as spelt there.
// FLOWPERINLET's names hold a quote, a backslash and a line break, escaped
// wherever they are shown, and its array FLOW is laid over them: a value on
// an element FLOW has not is refused as one on a connection is.
// FLOWPERHELDINLET's FLOW is laid over the names of a multiport of a model
// it holds, named by its path.
TEST(WallProfile, AMultiportShowsItsConnectionNamesAndTakesValuesOnItsConnectionsAlone) {
  const auto run = [](const char* type, std::vector<std::string> more) {
    std::vector<std::string> args{type, "--library", BRANTEL_FAULTY_LIBRARY};
    args.insert(args.end(), more.begin(), more.end());
    return RunHost(args);
  };
  const std::string linkB = "INLETS.CONNECTION(b).ISLINKED=1";
  const std::string linkedB =
      "values:\n  USERNOTES = \"\"\n  COMPONENTLIST = \"\"\n  INLETS = {\"a\", \"b\"}\n"
      "  INLETS.CONNECTION(a).ISCONNECTED = false\n  INLETS.CONNECTION(a).ISLINKED = false\n"
      "  INLETS.CONNECTION(a).COMPONENTLIST = \"\"\n  INLETS.CONNECTION(b).ISCONNECTED = false\n"
      "  INLETS.CONNECTION(b).ISLINKED = true\n  INLETS.CONNECTION(b).COMPONENTLIST = \"\"\n";
  struct Shown {
    const char* type;
    std::vector<std::string> more;
    std::string values;  // the whole section, up to the next
  } shown[] = {
      {"connectionports", {},
       "values:\n  USERNOTES = \"\"\n  COMPONENTLIST = \"\"\n  INLETS = {\"a\", \"b\"}\n"},
      {"connectionports", {"--format", "json"},
       "  \"values\": {\n    \"USERNOTES\": \"\",\n    \"COMPONENTLIST\": \"\",\n    \"INLETS\": [\"a\", \"b\"]\n  },\n"},
      {"genericports", {"--set", linkB}, linkedB},
      // The port the value made before its name was connected takes the
      // name's spelling, not the user's.
      {"genericports", {"--set", "INLETS.CONNECTION(B).ISLINKED=1"}, linkedB},
      {"genericports", {"--set", linkB, "--format", "json"},
       "  \"values\": {\n    \"USERNOTES\": \"\",\n    \"COMPONENTLIST\": \"\",\n    \"INLETS\": [\"a\", \"b\"],\n"
       "    \"INLETS.CONNECTION(a).ISCONNECTED\": false,\n    \"INLETS.CONNECTION(a).ISLINKED\": false,\n"
       "    \"INLETS.CONNECTION(a).COMPONENTLIST\": \"\",\n    \"INLETS.CONNECTION(b).ISCONNECTED\": false,\n"
       "    \"INLETS.CONNECTION(b).ISLINKED\": true,\n    \"INLETS.CONNECTION(b).COMPONENTLIST\": \"\"\n  },\n"},
      {"flowperinlet", {},
       "values:\n  USERNOTES = \"\"\n  COMPONENTLIST = \"\"\n  INLETS = {\"a\\\"b\", \"c\\\\d\", \"e\\u2028f\"}\n"},
      {"flowperinlet", {"--format", "json"},
       "  \"values\": {\n    \"USERNOTES\": \"\",\n    \"COMPONENTLIST\": \"\",\n"
       "    \"INLETS\": [\"a\\\"b\", \"c\\\\d\", \"e\xe2\x80\xa8" "f\"]\n  },\n"},
  };
  for (const Shown& c : shown) {
    Result r = run(c.type, c.more);
    ASSERT_EQ(r.status, 0) << c.type << ": " << r.err;
    EXPECT_EQ(r.err, "");
    const bool json = std::find(c.more.begin(), c.more.end(), "json") != c.more.end();
    const size_t begin = r.out.find(json ? "  \"values\"" : "values:\n");
    const size_t end = r.out.find(json ? "  \"frames\"" : "equations:");
    ASSERT_LT(begin, end) << r.out;
    EXPECT_EQ(r.out.substr(begin, end - begin), c.values) << r.out;
  }
  struct Refused {
    const char* type;
    std::string set, err;
  } refused[] = {
      {"connectionports", "INLETS.CONNECTION(c).ISLINKED=1",
       "CONNECTIONPORTS.INLETS.CONNECTION(c) is no connection of INLETS, whose connection names are {\"a\", \"b\"}; "
       "the host makes no connection\n"},
      // A connection it has: its port has no such property.
      {"connectionports", "INLETS.CONNECTION(a).ISLINKED=1",
       "CONNECTIONPORTS.INLETS.CONNECTION(a) has no property \"ISLINKED\"; it has none\n"},
      // Its port has the property: judged by the names its assignments made.
      {"genericports", "INLETS.CONNECTION(c).ISLINKED=1",
       "GENERICPORTS.INLETS.CONNECTION(c).ISLINKED: true belongs to an element the model does not have: "
       "INLETS.CONNECTION has the elements {\"a\", \"b\"}, the connection names of INLETS, and no input gives it "
       "this one; clear the value\n"},
      {"flowperinlet", "INLETS.CONNECTION(x).ISLINKED=1",
       "FLOWPERINLET.INLETS.CONNECTION(x) is no connection of INLETS, whose connection names are {\"a\\\"b\", "
       "\"c\\\\d\", \"e\\u2028f\"}; the host makes no connection\n"},
      {"flowperinlet", "FLOW(x)=1",
       "FLOWPERINLET.FLOW(x): 1.0 belongs to an element the model does not have: FLOW has the elements "
       "{\"a\\\"b\", \"c\\\\d\", \"e\\u2028f\"}, the connection names of INLETS, and no input gives it this "
       "one; clear the value\n"},
      {"flowperheldinlet", "FLOW(x)=1",
       "FLOWPERHELDINLET.FLOW(x): 1.0 belongs to an element the model does not have: FLOW has the elements "
       "{\"feed\"}, the connection names of FLOWPERHELDINLET.HELD.INLETS, and no input gives it this one; clear the "
       "value\n"},
  };
  for (const Refused& c : refused) {
    Result r = run(c.type, {"--set", c.set});
    EXPECT_EQ(r.status, 2) << c.set;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "vqhost: " + c.err);
  }
}

// The paths of the values a report lists, in its order.
std::vector<std::string> ListedPaths(const std::string& out, bool json) {
  const size_t begin = out.find(json ? "\n  \"values\": {\n" : "\nvalues:\n");
  const size_t end = out.find(json ? "\n  },\n  \"frames\"" : "\nequations: ");
  std::vector<std::string> paths;
  if (begin == std::string::npos || end == std::string::npos || end < begin) return paths;
  std::istringstream lines(out.substr(begin, end - begin));
  for (std::string line; std::getline(lines, line);)
    if (json && line.rfind("    \"", 0) == 0) paths.push_back(line.substr(5, line.find("\": ") - 5));
    else if (!json && line.rfind("  ", 0) == 0) paths.push_back(line.substr(2, line.find(" = ") - 2));
  return paths;
}

// The text report and the JSON report list the same values, whatever grid
// a model counts: a section, node or member's instance the model does not
// hold is no part of it, and the text report's grid shows it as "?" rather
// than make it (and list it with a value nobody gave it). GRIDLIKE counts 2
// sections and nodes 0 to 4 and holds section 1, without its LOCATION, and
// nodes 0 to 2. FEWERNODES' own level states its base's nodes, 0 to 3,
// which the base computes: both formats refuse it alike.
TEST(WallProfile, TextAndJsonListTheSameValues) {
  struct Case {
    const char* type;
    std::string refusal;
    std::string grid;  // the whole of the text report's
  } cases[] = {
      {"gridlike", "",
       "\ngrid: BFD1, 2 section(s), end node 4, interior {1..3}\n"
       "  section 1: LOCATION ? LENGTH 1.0 BASE 0 NODECOUNT 0 NUMELEMENTS 0 ELEMENTLENGTH 0.0\n"
       "  section 2: LOCATION ? LENGTH ? BASE ? NODECOUNT ? NUMELEMENTS ? ELEMENTLENGTH ?\n"
       "  nodes: 0.0 0.5 1.0 ? ?\nvalues:\n"},
      {"fewernodes",
       "vqhost: FEWERNODES: AssignIndexSets of FEWERNODES states the index set FEWERNODES.VQ_VALUE_SET1 = {0..3}, "
       "which the levels FEWERNODES derives from compute; a level states only the index sets it registers itself\n",
       ""},
  };
  for (const Case& c : cases) {
    const Result text = RunHost({c.type, "--library", BRANTEL_FAULTY_LIBRARY});
    const Result json = RunHost({c.type, "--library", BRANTEL_FAULTY_LIBRARY, "--format", "json"});
    EXPECT_EQ(json.status, text.status) << c.type;
    EXPECT_EQ(json.err, text.err) << c.type;
    if (!c.refusal.empty()) {
      EXPECT_EQ(text.status, 2) << c.type;
      EXPECT_EQ(text.err, c.refusal);
      continue;
    }
    ASSERT_EQ(text.status, 0) << c.type << ": " << text.err;
    EXPECT_NE(text.out.find(c.grid), std::string::npos) << text.out;
    const std::vector<std::string> listed = ListedPaths(text.out, false);
    EXPECT_NE(std::find(listed.begin(), listed.end(), "VALUE(0)"), listed.end()) << text.out;
    EXPECT_EQ(ListedPaths(json.out, true), listed) << c.type;
  }
}

// A field of a report read back as what it stands for: its escapes of a
// backslash, a quote and a tab undone, as a user copying it would.
std::string Unescaped(const std::string& field) {
  std::string text;
  for (size_t k = 0; k < field.size(); ++k) {
    const bool escape = field[k] == '\\' && k + 1 < field.size();
    const char c = escape ? field[++k] : field[k];
    text += escape && c == 't' ? '\t' : c;
  }
  return text;
}

// Every connection name of ODDNAMES, whatever it holds, is set back through
// the path the report prints for it: its port's ISLINKED in the text report,
// its element of F in the JSON report's equation. The report then differs
// in that value alone, under the same path: no port or element is made or
// renamed.
TEST(WallProfile, APathTheReportPrintsThroughAConnectionNameSetsItsValue) {
  const auto run = [](std::vector<std::string> more) {
    std::vector<std::string> args{"oddnames", "--library", BRANTEL_FAULTY_LIBRARY};
    args.insert(args.end(), more.begin(), more.end());
    return RunHost(args);
  };
  const Result text = run({});
  ASSERT_EQ(text.status, 0) << text.err;
  const std::string port = "\n  INLETS.CONNECTION(", unlinked = ".ISLINKED = false\n";
  size_t ports = 0;
  for (size_t at = text.out.find(port); at != std::string::npos; at = text.out.find(port, at + 1)) {
    const size_t end = text.out.find('\n', at + 1);
    if (text.out.compare(end + 1 - unlinked.size(), unlinked.size(), unlinked) != 0) continue;
    ++ports;
    const std::string path = text.out.substr(at + 3, end + 1 - unlinked.size() - at - 3) + ".ISLINKED";
    const Result linked = run({"--set", Unescaped(path) + "=true"});
    ASSERT_EQ(linked.status, 0) << path << ": " << linked.err;
    std::string expected = text.out;
    expected.replace(at + 3, path.size() + 8, path + " = true");
    EXPECT_EQ(linked.out, expected) << path;
  }
  EXPECT_EQ(ports, 15u) << text.out;

  const Result json = run({"--format", "json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const std::string stream = "\"stream\": [";
  size_t at = json.out.find(stream);
  ASSERT_NE(at, std::string::npos) << json.out;
  size_t elements = 0;
  for (at += stream.size(); json.out[at] == '"'; at += 2) {
    // The token, quotes included, up to its closing quote.
    size_t end = at + 1;
    while (json.out[end] != '"') end += json.out[end] == '\\' ? 2 : 1;
    const std::string token = json.out.substr(at, end + 1 - at);
    at = end + 1;
    if (token.rfind("\"F(", 0) != 0) continue;
    ++elements;
    const Result given = run({"--format", "json", "--set", Unescaped(token.substr(1, token.size() - 2)) + "=3"});
    ASSERT_EQ(given.status, 0) << token << ": " << given.err;
    std::string expected = json.out;
    const std::string valuesEnd = "\n  },\n  \"frames\"";
    expected.insert(expected.find(valuesEnd), ",\n    " + token + ": 3.0");
    EXPECT_EQ(given.out, expected) << token;
  }
  EXPECT_EQ(elements, 15u) << json.out;
}

// The folder the build installs the package's libraries into, where the
// example finds the library it links.
const std::string kInstalledLibraries = BRANTEL_INSTALL_PREFIX "/lib";

// A loader that runs out of memory while it maps a model library, or a
// library the model library links, is out of memory, which says nothing of
// the library: room for a few pages beyond what the process holds (less
// than the library's segments take), room for the example but not for
// the library it links, more than 1 MB short of that one's, and room for
// 256 MB, more than the 64 MB any library is granted unseen, where a table
// of 512 MB is in the library or in one it links.
TEST(WallProfile, MemoryRunOutWhileALibraryIsLoadedIsOutOfMemory) {
  const uint64_t dependency = LoadableSpan(kInstalledLibraries + "/libBrantel300_1.so.30");
  const uint64_t exampleRoom = LoadableSpan(BRANTEL_EXAMPLE_LIBRARY) + (uint64_t{2} << 20);
  ASSERT_GT(dependency, exampleRoom + (uint64_t{1} << 20));
  ASSERT_GT(LoadableSpan(BRANTEL_LARGE_TABLE_LIBRARY), uint64_t{512} << 20);
  struct Case {
    const char* library;
    uint64_t room;
  } cases[] = {{BRANTEL_FAULTY_LIBRARY, 16 * 4096},
               {BRANTEL_EXAMPLE_LIBRARY, exampleRoom},
               {BRANTEL_LARGE_TABLE_LIBRARY, uint64_t{256} << 20},
               {BRANTEL_LARGE_TABLE_USER_LIBRARY, uint64_t{256} << 20}};
  for (const Case& c : cases) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The library it links, loaded already by a test before this one in
      // this process, would take no room.
      if (vq_rt::LoadedLibrary("libBrantel300_1.so.30") != nullptr) _exit(4);
      long pages = 0;
      FILE* statm = std::fopen("/proc/self/statm", "r");
      if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1) _exit(3);
      std::fclose(statm);
      const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + c.room;
      const rlimit space{limit, limit};
      if (setrlimit(RLIMIT_AS, &space) != 0) _exit(3);
      std::string error;
      try {
        void* library = vq_rt::OpenLibrary(c.library, error);
        _exit(library != nullptr ? 2 : 1);
      } catch (const std::bad_alloc&) {
        _exit(0);
      }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 4) {
      std::printf("skipped %s: the library it links is loaded in this process already\n", c.library);
      continue;
    }
    // 1: refused as a library that cannot be loaded; 2: loaded after all.
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.library;
  }
#if !defined(BRANTEL_ADDRESS_SANITIZER)
  // Through the host, as `ulimit -v 300000` leaves it (the sanitizer's
  // shadow memory would not fit).
  const Result host =
      RunHost({"--help", "--library", BRANTEL_LARGE_TABLE_USER_LIBRARY}, {.addressSpace = rlim_t{300000} * 1024});
  EXPECT_EQ(host.status, 1) << host.err;
  EXPECT_EQ(host.err, "vqhost: out of memory\n");
#endif
}

#if defined(BRANTEL_ADDRESS_SANITIZER)
#define SKIP_UNDER_ADDRESS_SANITIZER() \
  GTEST_SKIP() << "the address sanitizer serves malloc itself: a preloaded malloc cannot stand in for it"
#else
#define SKIP_UNDER_ADDRESS_SANITIZER() (void)0
#endif

// The failing malloc preloaded into the host, with what the test sets
// besides. LD_PRELOAD splits at blanks, which its folder may hold: it names
// the file alone, which the loader finds through LD_LIBRARY_PATH.
std::vector<std::pair<std::string, std::string>> PreloadFailingMalloc(const std::string& name,
                                                                      const std::string& value) {
  return {{"LD_PRELOAD", FAILING_MALLOC_NAME}, {"LD_LIBRARY_PATH", FAILING_MALLOC_DIR}, {name, value}};
}

// One failed allocation of the C library's heap, wherever it falls (the
// loader, the runtime heap's first block, the host's message), ends a run
// with its own outcome or with "out of memory", never by a signal nor as a
// refusal of sound input. Every allocation of each run fails in turn: the
// library and the one it links are loaded, and PARAMETERTABLE's first small
// object is its own element.
TEST(FailedAllocation, EachEndsTheRunAsItsOwnOutcomeOrOutOfMemory) {
  SKIP_UNDER_ADDRESS_SANITIZER();
  struct Case {
    std::vector<std::string> args;
    int status;       // without a failure
    std::string err;  // without a failure
  } cases[] = {
      {{"parametertable", "--library", BRANTEL_FAULTY_LIBRARY}, 0, ""},
      {kOversizedSetRun, 2,
       "vqhost: " + kOversizedSet + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 3 ? " " + c.args.back() : ""));
    Launch counting{.stdoutPath = "/dev/null",
                    .environment = PreloadFailingMalloc("BRANTEL_COUNT_ALLOCATIONS", "1")};
    const Result whole = RunHost(c.args, counting);
    ASSERT_EQ(whole.status, c.status) << whole.err;
    const std::string tally = "allocations: ";
    const size_t at = whole.err.rfind(tally);
    ASSERT_NE(at, std::string::npos) << whole.err;
    EXPECT_EQ(whole.err.substr(0, at), c.err);
    const long long allocations = std::atoll(whole.err.c_str() + at + tally.size());
    ASSERT_GT(allocations, 100);
    for (long long n = 1; n <= allocations; ++n) {
      Launch failing{.stdoutPath = "/dev/null",
                     .environment = PreloadFailingMalloc("BRANTEL_FAIL_ALLOCATION", std::to_string(n))};
      const Result r = RunHost(c.args, failing);
      if (r.status == 1) EXPECT_EQ(r.err, "vqhost: out of memory\n") << "allocation " << n;
      else EXPECT_TRUE(r.status == c.status && r.err == c.err) << "allocation " << n << ": " << r.status << " " << r.err;
    }
  }
}

// The run the README recommends to a library's author: memcheck finds
// nothing in the host, its trial load of the library in a child included.
TEST(WallProfile, ValgrindFindsNothingInTheHost) {
#if defined(BRANTEL_ADDRESS_SANITIZER)
  GTEST_SKIP() << "valgrind does not run a host built with AddressSanitizer";
#else
  std::string valgrind;
  std::istringstream folders(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "");
  for (std::string folder; valgrind.empty() && std::getline(folders, folder, ':');)
    if (access((folder + "/valgrind").c_str(), X_OK) == 0) valgrind = folder + "/valgrind";
  if (valgrind.empty()) GTEST_SKIP() << "valgrind is not installed (apt-get install valgrind)";
  Launch launch;
  launch.program = valgrind.c_str();
  Result r = RunHost({"-q", VQHOST, "wallprofile", "--library", BRANTEL_EXAMPLE_LIBRARY, "--set",
                      "XDOMAIN.SPACINGPREFERENCE=0.5"},
                     launch);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("type: Model WALLPROFILE", 0), 0u) << r.out;
#endif
}

// The loader's own table names the functions a library defines, not those
// of the libraries it links, nor its data.
TEST(WallProfile, ItsOwnExportsAreReadFromTheLoadedModule) {
  Loaded library;
  ASSERT_NE(library.Handle(), nullptr);
  const std::vector<std::string> functions = vq_rt::ExportedFunctions(library.Handle());
  auto has = [&](const char* name) { return std::find(functions.begin(), functions.end(), name) != functions.end(); };
  for (const char* name : {"SLABFactory", "WALLPROFILEFactory", "WALLPROFILEPropertyInfo"})
    EXPECT_TRUE(has(name)) << name;
  for (const char* name : {"DOMAINFactory", "_CompatibilityWALLPROFILE", "MyAllocate"}) EXPECT_FALSE(has(name)) << name;
}

// --help with a library lists the types it exports after the library's own;
// a library that cannot be loaded is refused, whatever else the line holds.
TEST(WallProfile, HelpListsTheTypesALibraryExports) {
  const Result plain = RunHost({"--help"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  const std::string own = "The types \"./libWallProfile.so\" exports:\n  SLAB\n  WALLPROFILE\n";
  struct Case {
    std::vector<std::string> args;
    std::string added;  // after the plain help
    std::string err;
  } cases[] = {
      {{"--help", "--library", "./libWallProfile.so"}, own, ""},
      {{"--library=./libWallProfile.so", "nosuchtype", "--bogus", "-h"}, own, ""},
      {{"--library", "./libNoSuch.so", "--library", "./libWallProfile.so", "--help"}, own, ""},
      {{"--help", "--library="}, "", ""},
      {{"--help", "--", "--library", "./libNoSuch.so"}, "", ""},
      {{"--help", "--library", "./libNoSuch.so"}, "",
       "vqhost: cannot load the model library \"./libNoSuch.so\": cannot open shared object file: No such file or "
       "directory; looked for in the folder " + QuotedFolder(std::filesystem::canonical(kExampleFolder)) + "\n"},
  };
  for (const Case& c : cases) {
    Result r = RunHost(c.args, {.directory = kExampleFolder.c_str()});
    EXPECT_EQ(r.status, c.err.empty() ? 0 : 2) << c.args[0];
    EXPECT_EQ(r.out, c.err.empty() ? plain.out + c.added : "") << c.args[0];
    EXPECT_EQ(r.err, c.err) << c.args[0];
  }
  Result faulty = RunHost({"--help", "--library", BRANTEL_FAULTY_LIBRARY});
  ASSERT_EQ(faulty.status, 0) << faulty.err;
  EXPECT_NE(faulty.out.find("\" exports:\n  BADALLOCCOUNT\n  CHAIN\n"), std::string::npos) << faulty.out;
  EXPECT_NE(faulty.out.find("\n  GROUPZERO\n  GROUPZEROBOTHPASSES\n"), std::string::npos) << faulty.out;
  EXPECT_NE(faulty.out.find("\n  UNREGISTERED\n  WITH_UNDERSCORE\n  WRONGNAME\n"), std::string::npos) << faulty.out;
  // DATAFactory is data: no type.
  EXPECT_EQ(faulty.out.find("\n  DATA\n"), std::string::npos) << faulty.out;
}

// A type that holds models of the library, one as a replaceable member and
// one as a member of its own: the host links each model's XDOMAIN as it
// links the root's, the user's values reach the domains through the paths,
// every model is driven and every grid reported.
TEST(WallProfile, TheDomainsOfTheModelsATypeHoldsAreLinked) {
  const std::vector<std::string> args = {"slab", "--library", BRANTEL_EXAMPLE_LIBRARY, "--set",
                                         "TEMPERATURE.XDOMAIN.SPACINGPREFERENCE=0.5", "--set",
                                         "MOISTURE.XDOMAIN.SPACINGPREFERENCE=0.25"};
  Result text = RunHost(args);
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.err, "");
  for (const char* line : {"\ngrid of TEMPERATURE.XDOMAIN: BFD1, 1 section(s), end node 2, interior {1}\n",
                           "\ngrid of MOISTURE.XDOMAIN: BFD1, 1 section(s), end node 4, interior {1..3}\n",
                           // The slab's two surface conditions, then 3 and 5 rows of DDX.
                           "\nequations: 10\n  group 1: 2\n  group 3: 3\n  group 5: 5\n",
                           "\nVQ_Eqn1 [group 1] - TEMPERATURE.VALUE(0) TSURFACE\n"
                           "VQ_Eqn1 [group 1] - MOISTURE.VALUE(0) MSURFACE\n",
                           "\nVQ_Eqn3 [group 5] + * MOISTURE.DDX(4) MOISTURE.XDOMAIN.SECTION(1).ELEMENTLENGTH - "
                           "MOISTURE.VALUE(3) MOISTURE.VALUE(4)\n"})
    EXPECT_NE(text.out.find(line), std::string::npos) << line << "\n" << text.out;
  std::vector<std::string> json = args;
  json.insert(json.end(), {"--format", "json"});
  Result r = RunHost(json);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\n    \"TEMPERATURE.XDOMAIN.ENDNODE\": 2,\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n    \"MOISTURE.XDOMAIN.ENDNODE\": 4,\n"), std::string::npos) << r.out;
}

// A refusal of the library's that names a held model's domain by its path,
// a text the runtime makes and the library frees, longer than a string
// keeps in place.
TEST(WallProfile, ARefusalNamesAHeldModelsDomainByItsPath) {
  Result r = RunHost({"slab", "--library", BRANTEL_EXAMPLE_LIBRARY, "--set", "TEMPERATURE.XDOMAIN.SECTION(1).NODECOUNT=0",
                      "--set", "TEMPERATURE.HIGHESTORDERXDERIVATIVE=1"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "vqhost: SLAB.TEMPERATURE.HIGHESTORDERXDERIVATIVE: 1 takes derivatives along x, where TEMPERATURE.XDOMAIN "
            "is flat (the single node 0, without a node interval): a flat axis takes order 0 only\n");
}

// A library reached through a long path, with characters a message
// escapes, is loaded through it, and a message names it by the whole path,
// and a missing one the whole folder it was looked for in.
TEST(WallProfile, ALibraryReachedThroughALongPathIsNamedWhole) {
  std::string top = testing::TempDir() + "wall-profile-XXXXXX";
  ASSERT_NE(mkdtemp(top.data()), nullptr) << top;
  // Three folders of 100 bytes and more, in a folder of the test's own.
  const std::vector<std::string> folders = {std::string(100, 'a'),
                                            "quote\"back\\slash\nline\xff" + std::string(90, 'b'),
                                            std::string(100, 'c')};
  std::string folder = top, relative = ".";
  for (const std::string& name : folders) {
    folder += "/" + name;
    relative += "/" + name;
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0) << folder;
  }
  ASSERT_EQ(symlink(BRANTEL_EXAMPLE_LIBRARY, (folder + "/libWallProfile.so").c_str()), 0);
  const std::string library = relative + "/libWallProfile.so";
  ASSERT_GE(library.size(), 300u);
  const std::string shown = "\"./" + std::string(100, 'a') + "/quote\\\"back\\\\slash\\nline\\xff" +
                            std::string(90, 'b') + "/" + std::string(100, 'c');
  const Launch launch{.directory = top.c_str()};

  Result made = RunHost({"wallprofile", "--library", library, "--set", "XDOMAIN.SPACINGPREFERENCE=0.5"}, launch);
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_NE(made.out.find("type: Model WALLPROFILE\\tV8.4\n"), std::string::npos) << made.out;
  struct Case {
    std::string library, err;
  } cases[] = {
      {library, "unknown type \"ROD\": " + shown +
                    "/libWallProfile.so\" exports no RODFactory; it exports SLAB, WALLPROFILE; of the library's types "
                    "it reaches " +
                    kReached},
      {relative + "/libNoSuch.so", "cannot load the model library " + shown +
                                       "/libNoSuch.so\": cannot open shared object file: No such file or directory; "
                                       "looked for in the folder \"" +
                                       vq_rt::QuotedText(std::filesystem::canonical(top).string()) +
                                       shown.substr(2) + "\""},
  };
  for (const Case& c : cases) {
    Result r = RunHost({"rod", "--library", c.library}, launch);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "vqhost: " + c.err + "\n");
  }
  unlink((folder + "/libWallProfile.so").c_str());
  for (size_t k = folders.size(); k > 0; --k) {
    rmdir(folder.c_str());
    folder.resize(folder.rfind('/'));
  }
  rmdir(top.c_str());
}

// A folder of the test's own in its temporary folder, named by its real
// path (the loader names files by theirs), removed with all it holds.
class TempFolder {
 public:
  explicit TempFolder(const std::string& name) {
    std::string pattern = testing::TempDir() + name + "-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) m_Path = std::filesystem::canonical(pattern).string();
    EXPECT_FALSE(m_Path.empty()) << pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!m_Path.empty()) std::filesystem::remove_all(m_Path, ignored);
  }
  const std::string& Path() const { return m_Path; }
  // Writes the file at `name`, inside the folder, and the folders it lies in.
  void Write(const std::string& name, const std::string& content) const {
    const std::filesystem::path path = m_Path + "/" + name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
  }

 private:
  std::string m_Path;
};

// The first `bytes` bytes of a file, or all of it.
std::string ReadFile(const std::string& path, size_t bytes = std::string::npos) {
  std::ifstream in(path, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(content.empty()) << path;
  return content.substr(0, bytes);
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// A library given by a bare name is the file of that name in the working
// directory, as any file a command line names: never one the loader finds
// on its own path in its place (LD_LIBRARY_PATH, which the installed host's
// loader searches before its own folder and the build's before the working
// directory), nor one missing from the working directory, which the
// refusal names with the folder looked in; a relative path may hold a
// blank. The build's host and the installed one alike.
TEST(LibraryFile, ABareNameIsTheFileInTheWorkingDirectory) {
  TempFolder top("library-forms");
  const std::string example = ReadFile(BRANTEL_EXAMPLE_LIBRARY);
  // The second under the runtime's own name, on the loader's path too.
  for (const char* name : {"libWallProfile.so", "libBrantel300_1.so", "my models/libWallProfile.so"})
    top.Write(name, example);
  const Result plain = RunHost({"--help"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  struct Host {
    const char* program;
    std::string libraries;  // the runtime's folder, put on LD_LIBRARY_PATH
  } hosts[] = {{VQHOST, FolderOf(VQHOST)}, {BRANTEL_INSTALL_PREFIX "/bin/vqhost", kInstalledLibraries}};
  struct Case {
    std::string library;
    std::string err;  // empty: it lists the example's types
  } cases[] = {
      {"libWallProfile.so", ""},
      {"libBrantel300_1.so", ""},
      {"my models/libWallProfile.so", ""},
      // On the loader's path alone: looked for here.
      {"libkyvexp.so",
       "vqhost: cannot load the model library \"libkyvexp.so\": cannot open shared object file: No such file or "
       "directory; looked for in the folder " + QuotedFolder(top.Path()) + "\n"},
      // A folder misspelt, and a file taken for one.
      {"my modles/libWallProfile.so",
       "vqhost: cannot load the model library \"my modles/libWallProfile.so\": cannot open shared object file: No "
       "such file or directory; looked for in the folder " + QuotedFolder(top.Path() + "/my modles") +
           ", which does not exist\n"},
      {"libWallProfile.so/libWallProfile.so",
       "vqhost: cannot load the model library \"libWallProfile.so/libWallProfile.so\": cannot open shared object "
       "file: Not a directory; looked for in the folder " + QuotedFolder(top.Path() + "/libWallProfile.so") +
           ", which is no folder\n"},
  };
  for (const Host& host : hosts)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(host.program) + " --library " + c.library);
      const Result r = RunHost({"--help", "--library", c.library},
                               {.directory = top.Path().c_str(),
                                .environment = {{"LD_LIBRARY_PATH", host.libraries}},
                                .program = host.program});
      EXPECT_EQ(r.status, c.err.empty() ? 0 : 2);
      EXPECT_EQ(r.err, c.err);
      EXPECT_EQ(r.out, c.err.empty() ? plain.out + "The types \"" + c.library + "\" exports:\n  SLAB\n  WALLPROFILE\n" : "");
    }
  // Run, not only listed.
  const Result run = RunHost({"wallprofile", "--library", "libBrantel300_1.so"},
                             {.directory = top.Path().c_str(), .environment = {{"LD_LIBRARY_PATH", FolderOf(VQHOST)}}});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.rfind("type: Model WALLPROFILE\\tV8.4\n", 0), 0u) << run.out;
}

// A library file that the loader would meet in a state it does not check,
// or whose static constructors end the load, is refused in one line that
// names it, with status 2, never by a signal: the library it links cut short
// and found first on LD_LIBRARY_PATH (the loader reads past its end:
// SIGBUS, in that file), its writable segment and all after it zeroed at
// full size, as an interrupted copy leaves it (the loader follows its
// zeroed tables: SIGSEGV), a file of another machine, a Windows DLL and
// program (which the loader calls an invalid ELF file), one whose writable
// segment is longer than any address space (no want of memory), a static
// constructor that throws (after it closed every descriptor it did not
// open, too), one that ends the process and one that stops it.
TEST(LibraryFile, DamagedFilesAreRefusedInOneLine) {
  TempFolder top("damaged-libraries");
  const std::string example = ReadFile(BRANTEL_EXAMPLE_LIBRARY);
  const std::string linked = kInstalledLibraries + "/libBrantel300_1.so.30";
  top.Write("cut/libBrantel300_1.so.30", ReadFile(linked, LoadableEnd(linked) / 2));
  top.Write("libWallProfile.so", example);
  Elf64_Ehdr header{};
  std::memcpy(&header, example.data(), sizeof header);
  uint64_t writable = example.size();
  size_t writableHeader = 0;
  for (int k = 0; k < header.e_phnum; ++k) {
    Elf64_Phdr segment{};
    std::memcpy(&segment, example.data() + header.e_phoff + k * sizeof segment, sizeof segment);
    if (segment.p_type == PT_LOAD && (segment.p_flags & PF_W) != 0 && segment.p_offset < writable) {
      writable = segment.p_offset;
      writableHeader = header.e_phoff + k * sizeof segment;
    }
  }
  ASSERT_LT(writable, example.size());
  top.Write("zeroed.so", example.substr(0, writable) + std::string(example.size() - writable, '\0'));
  // Its writable segment 2^60 bytes long in memory, more than any address
  // space holds.
  std::string vast = example;
  const uint64_t vastSize = uint64_t{1} << 60;
  std::memcpy(vast.data() + writableHeader + offsetof(Elf64_Phdr, p_memsz), &vastSize, sizeof vastSize);
  top.Write("vast.so", vast);
  // Of AArch64, or of x86-64 on AArch64; the field in the file's own byte
  // order, which is this machine's.
  const uint16_t foreign = header.e_machine == EM_AARCH64 ? EM_X86_64 : EM_AARCH64;
  std::string other = example;
  std::memcpy(other.data() + offsetof(Elf64_Ehdr, e_machine), &foreign, sizeof foreign);
  top.Write("other-machine.so", other);
  top.Write("libThrowingLoad.so", ReadFile(BRANTEL_THROWING_LIBRARY));
  // The first bytes of a Windows file, as the Windows build makes one: the
  // DOS header ("MZ") points at 0x3c to the PE signature and the file
  // header, for x86, whose characteristics tell a DLL from a program.
  const auto windows = [](uint16_t characteristics) {
    std::string file(0x40 + 24, '\0');
    file.replace(0, 2, "MZ");
    file[0x3c] = 0x40;
    file.replace(0x40, 6, std::string("PE\0\0\x4c\x01", 6));
    std::memcpy(file.data() + 0x40 + 22, &characteristics, sizeof characteristics);
    return file;
  };
  top.Write("Brantel300_1.dll", windows(0x2102));
  top.Write("vqhost.exe", windows(0x0102));

  auto refusal = [](const std::string& library) { return "vqhost: cannot load the model library \"" + library + "\": "; };
  const std::string damaged = "; the file or a library it links is damaged, or a static constructor is faulty\n";
  const std::string machines = foreign == EM_AARCH64 ? "AArch64, not x86-64\n" : "x86-64, not AArch64\n";
  const std::string notLinux = ", not a Linux shared library; a model library is built on Linux (a .so file)\n";
  struct Case {
    std::string library;
    std::vector<std::pair<std::string, std::string>> environment;
    std::string begins, ends;  // the message
  } cases[] = {
      {"libWallProfile.so",
       {{"LD_LIBRARY_PATH", top.Path() + "/cut"}},
       refusal("libWallProfile.so") + "loading it ends in SIGBUS (Bus error) at an address of \"" + top.Path() +
           "/cut/libBrantel300_1.so.30\"" + damaged,
       ""},
      {"zeroed.so", {}, refusal("zeroed.so") + "loading it ends in SIGSEGV (Segmentation fault)", damaged},
      {"other-machine.so", {}, refusal("other-machine.so") + "the file is built for " + machines, ""},
      {"Brantel300_1.dll", {}, refusal("Brantel300_1.dll") + "the file is a Windows DLL" + notLinux, ""},
      {"vqhost.exe", {}, refusal("vqhost.exe") + "the file is a Windows program" + notLinux, ""},
      {"vast.so", {}, refusal("vast.so"), ""},
      {"libThrowingLoad.so",
       {},
       refusal("libThrowingLoad.so") +
           "a static constructor run while it was loaded threw std::runtime_error: no table of coefficients beside "
           "the library\n",
       ""},
      {"libThrowingLoad.so",
       {{"BRANTEL_LOAD_CLOSE", "1"}},
       refusal("libThrowingLoad.so") +
           "a static constructor run while it was loaded threw std::runtime_error: no table of coefficients beside "
           "the library\n",
       ""},
      {"libThrowingLoad.so",
       {{"BRANTEL_LOAD_EXIT", "3"}},
       refusal("libThrowingLoad.so") + "a static constructor ended the process (exit status 3) while it was loaded\n",
       ""},
      {"libThrowingLoad.so",
       {{"BRANTEL_LOAD_STOP", "1"}},
       refusal("libThrowingLoad.so") + "a static constructor stopped the process with SIGSTOP (Stopped (signal)) "
                                       "while it was loaded\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library + (c.environment.empty() ? "" : " with " + c.environment[0].first));
    const Result r = RunHost({"wallprofile", "--library", c.library},
                             {.directory = top.Path().c_str(), .environment = c.environment});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind(c.begins, 0), 0u) << r.err;
    EXPECT_TRUE(r.err.ends_with(c.ends)) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

// The installed host without the library it loads by default, its own
// libBrantel300_1, is a broken installation, not bad input: one line that
// says so and names the file, status 1. With the file back, it runs. The
// host and the runtime are copied into a folder laid out as the prefix.
TEST(LibraryFile, TheHostsOwnLibraryMissingIsABrokenInstallation) {
  TempFolder top("installation");
  const std::string host = top.Path() + "/bin/vqhost";
  top.Write("bin/vqhost", ReadFile(BRANTEL_INSTALL_PREFIX "/bin/vqhost"));
  std::filesystem::permissions(host, std::filesystem::perms::owner_all);
  top.Write("lib/libkyvexp.so.30", ReadFile(kInstalledLibraries + "/libkyvexp.so.30"));
  // The runtime the host finds is the copy, whatever the environment holds.
  const Launch launch{.environment = {{"LD_LIBRARY_PATH", top.Path() + "/lib"}}, .program = host.c_str()};
  const Result missing = RunHost({"domain"}, launch);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "vqhost: the installation is broken: the host's own library \"" + top.Path() +
                             "/lib/libBrantel300_1.so.30\" cannot be loaded: cannot open shared object file: No such "
                             "file or directory; install the project again\n");
  top.Write("lib/libBrantel300_1.so.30", ReadFile(kInstalledLibraries + "/libBrantel300_1.so.30"));
  const Result restored = RunHost({"domain"}, launch);
  EXPECT_EQ(restored.status, 0) << restored.err;
  EXPECT_EQ(restored.out.rfind("type: Model DOMAIN\\tV8.4\n", 0), 0u) << restored.out;
}

// Values set through the host on the example's own array and parameters:
// an element of T that exists is taken once the derived level has laid its
// set, and shown with the values, as are the variable TSURFACE and the
// parameters; one outside it is refused, naming the elements there are.
TEST(WallProfile, UserValuesOnItsOwnArray) {
  struct Case {
    std::string set;
    std::string err;    // empty: taken
    std::string shown;  // the lines of the values, when taken
  } cases[] = {
      {"T(0)=5", "", "\n  VQ_T_SET1 = {0..4}\n  T(0) = 5.0\nequations: 5\n"},
      {"T(4)=300", "", "\n  VQ_T_SET1 = {0..4}\n  T(4) = 300.0\nequations: 5\n"},
      {"TSURFACE=290", "", "\n  TSURFACE = 290.0\n  GRADIENT = -25.0\n"},
      {"GRADIENT=-3", "", "\n  GRADIENT = -3.0\n  VQ_T_SET1 = {0..4}\nequations: 5\n"},
      {"XDOMAIN.SECTION(1).NODECOUNT=4", "", "\n  XDOMAIN.SECTION(1).NODECOUNT = 4\n"},
      {"T(5)=5",
       "WALLPROFILE.T(5): 5.0 belongs to an element the model does not have: T has the elements {0..4}; change what "
       "lays VQ_T_SET1, or clear the value",
       ""},
      {"XDOMAIN.SECTION(2).NODECOUNT=4",
       "XDOMAIN.SECTION(2).NODECOUNT: 4 belongs to an element the model does not have: SECTION has the elements {1}; "
       "raise NUMSECTIONS, or clear the value",
       ""},
  };
  for (const Case& c : cases) {
    Result r = RunHost({"wallprofile", "--library", BRANTEL_EXAMPLE_LIBRARY, "--set", "XDOMAIN.SPACINGPREFERENCE=0.25",
                        "--set", c.set});
    EXPECT_EQ(r.status, c.err.empty() ? 0 : 2) << c.set << ": " << r.err;
    EXPECT_EQ(r.err, c.err.empty() ? "" : "vqhost: " + c.err + "\n") << c.set;
    if (c.err.empty()) {
      EXPECT_NE(r.out.find(c.shown), std::string::npos) << c.set << "\n" << r.out;
    }
  }
}

// Driven in this process: each equation's residual and Jacobian row at a
// profile that satisfies it, and the heap before and after. A wall with a
// domain takes, beyond the domain alone, exactly one block for itself, one
// per node for T and one for TSURFACE's default instance, all from the
// runtime's heap, and gives every block back on release.
TEST(WallProfile, EquationsHoldOnTheProfileAndTheHeapComesBack) {
  Loaded library;
  ASSERT_NE(library.Handle(), nullptr);
  constexpr int kNodes = 5;  // spacing 0.25
  auto run = [&](bool withWall, const std::function<void(VQ_ModelType&, vq_rt::Driver&)>& check) {
    VQ_ModelType* domain = library.Make("DOMAIN");
    VQ_ModelType* wall = withWall ? library.Make("WALLPROFILE") : nullptr;
    ASSERT_NE(domain, nullptr);
    VQ_ModelType& root = withWall ? *wall : *domain;
    if (withWall) {
      ASSERT_NE(wall, nullptr);
      dynamic_cast<VQ_ExternalBase&>(vq_rt::ResolvePath(*wall, "XDOMAIN")).Link(domain);
    }
    const std::string spacing = withWall ? "XDOMAIN.SPACINGPREFERENCE" : "SPACINGPREFERENCE";
    vq_rt::SetUserValueFromText(vq_rt::ResolvePath(root, spacing), spacing, "0.25");
    {
      vq_rt::Driver driver(root);
      driver.Run();
      check(root, driver);
    }
    root.Release();
    if (withWall) domain->Release();
  };

  const vq_rt::HeapStats start = vq_rt::GetHeapStats();
  run(false, [](VQ_ModelType&, vq_rt::Driver&) {});
  const vq_rt::HeapStats afterDomain = vq_rt::GetHeapStats();
  EXPECT_EQ(afterDomain.liveBlocks, start.liveBlocks);

  run(true, [&](VQ_ModelType& wall, vq_rt::Driver& driver) {
    EXPECT_EQ(driver.EquationCount(), kNodes);
    const vq_rt::ContainerState& state = wall.State();
    ASSERT_EQ(state.emitted.size(), static_cast<size_t>(kNodes));
    for (int k = 0; k < kNodes; ++k) {
      const vq_rt::Evaluation first = vq_rt::Evaluate(state, state.emitted[static_cast<size_t>(k)]);
      ASSERT_EQ(first.references.size(), 4u);
      auto* temperature = dynamic_cast<VQ_REALVARIABLE*>(first.references[0]);
      auto* surface = dynamic_cast<VQ_REALVARIABLE*>(first.references[1]);
      ASSERT_NE(temperature, nullptr);
      ASSERT_NE(surface, nullptr);
      const double gradient = first.references[2]->Real();
      const double x = first.references[3]->Real();
      EXPECT_DOUBLE_EQ(gradient, -25.0);
      EXPECT_DOUBLE_EQ(x, 0.25 * k);
      surface->SetValue(300.0);
      temperature->SetValue(300.0 + gradient * x);
      const vq_rt::Evaluation held = vq_rt::Evaluate(state, state.emitted[static_cast<size_t>(k)]);
      EXPECT_NEAR(held.residual, 0.0, 1e-12) << "node " << k;
      const std::vector<double> row = {1.0, -1.0, -x, -gradient};
      EXPECT_EQ(held.partials, row) << "node " << k;
      temperature->SetValue(301.0 + gradient * x);
      EXPECT_NEAR(vq_rt::Evaluate(state, state.emitted[static_cast<size_t>(k)]).residual, 1.0, 1e-12);
    }
  });
  const vq_rt::HeapStats afterWall = vq_rt::GetHeapStats();
  EXPECT_EQ(afterWall.liveBlocks, start.liveBlocks);
  EXPECT_EQ(afterWall.allocations - afterDomain.allocations,
            (afterDomain.allocations - start.allocations) + 1 + kNodes + 1);
}

}  // namespace

namespace {

// The README's guide, copied from its code blocks alone and built against
// the package: each of its types runs under the host as the guide says, and
// a value outside an array of the derived level's own names the set that
// lays it, where one outside the distribution's names what gives it more.
// Second derivatives over a domain left at order 1 are laid at every node
// but the ends; a multiport's names are the type's to connect, not the
// host's.
TEST(Guide, ItsTypesRunAsItSays) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> lines;  // each a whole line of the report
  } cases[] = {
      {{"rod", "--set", "NODES=2", "--set", "THOT=350"},
       {"  VQ_U_SET1 = {0..2}", "equations: 3", "  group 1: 3", "VQ_Eqn1 [group 1] - U(0) - THOT * DROP 0"}},
      {{"heatflux", "--set", "XDOMAIN.SPACINGPREFERENCE=0.25", "--set", "K=2"},
       {"  VQ_Q_SET1 = {0..4}", "equations: 10", "  group 2: 5", "  group 3: 5",
        "VQ_Eqn2 [group 2] + * DDX(0) XDOMAIN.SECTION(1).ELEMENTLENGTH - VALUE(0) VALUE(1)",
        "VQ_Eqn1 [group 3] + Q(0) * K DDX(0)", "VQ_Eqn1 [group 3] + Q(4) * K DDX(4)"}},
      // Without a first derivative neither DDX nor Q is laid beyond node 0's
      // set: no equation of the level's own.
      {{"heatflux", "--set", "HIGHESTORDERXDERIVATIVEUSED=0"}, {"  VQ_Q_SET1 = {}", "equations: 0"}},
      {{"heatflux", "--set", "HIGHESTORDERXDERIVATIVE=2", "--set", "XDOMAIN.DISCRETIZATIONMETHOD=OCFE2", "--set",
        "XDOMAIN.NUMSECTIONS=2"},
       {"  VQ_D2DX2_SET1 = {1..15}"}},
      {{"heatflux", "--set", "XDOMAIN.HIGHESTORDERDERIVATIVE=2", "--set", "XDOMAIN.DISCRETIZATIONMETHOD=OCFE2", "--set",
        "XDOMAIN.NUMSECTIONS=2"},
       {"  HIGHESTORDERXDERIVATIVE = 2", "  VQ_D2DX2_SET1 = {1, 3, 5, 7, 9, 11, 13, 15}"}},
      // The distribution it reads is driven first, over its domain's nodes.
      {{"probe", "--set", "T.XDOMAIN.SPACINGPREFERENCE=0.25"},
       {"  T.VQ_VALUE_SET1 = {0..4}", "equations: 6", "  group 2: 5", "  group 3: 1",
        "VQ_Eqn2 [group 2] + * T.DDX(0) T.XDOMAIN.SECTION(1).ELEMENTLENGTH - T.VALUE(0) T.VALUE(1)",
        "VQ_Eqn1 [group 3] - R T.VALUE(4)"}},
      // A procedure equation: the procedure, its output, its row's references.
      {{"lookup"},
       {"  VQ_TABLE_SET1 = {1..4}", "equations: 1", "  group 1: 1",
        "INTERP_Y[1] [group 1] procedure INTERP, output 1: Y X XA(1) XA(2) XA(3) XA(4) YA(1) YA(2) YA(3) YA(4)"}},
      {{"lookup", "--set", "N=0"}, {"  VQ_TABLE_SET1 = {}", "INTERP_Y[1] [group 1] procedure INTERP, output 1: Y X"}},
      // The names it connected, in order, the ports' values and the array's.
      {{"mixer", "--set", "F(hot)=2", "--set", "INLETS.CONNECTION(hot).ISLINKED=true"},
       {"  INLETS  direction 4  \"The streams mixed\"", "  INLETS = {\"cold\", \"hot\"}",
        "  INLETS.CONNECTION(cold).ISLINKED = false", "  INLETS.CONNECTION(hot).ISLINKED = true", "  F(hot) = 2.0",
        "equations: 1", "VQ_Eqn1 [group 1] - - TOTAL F(cold) F(hot)"}},
      // A derived level's defaults lay the grid; a value of the user's own wins.
      {{"axis"}, {"grid: BFD1, 1 section(s), end node 4, interior {1..3}", "  nodes: 0.0 3.0 6.0 9.0 12.0"}},
      {{"axis", "--set", "LENGTH=6"}, {"  nodes: 0.0 3.0 6.0", "  SPACINGPREFERENCE = 3.0"}},
      // A holder's defaults lay the axis it holds, the distribution over it
      // is driven after it though registered first, and the holder's set
      // follows the nodes the axis lays; a value of the user's own wins.
      {{"hold"},
       {"  nodes: 0.0 3.0 6.0 9.0 12.0", "  TP.HIGHESTORDERXDERIVATIVEUSED = 2", "  VQ_Q_SET1 = {0..4}", "equations: 13",
        "VQ_Eqn1 [group 1] + Q(4) * K TP.DDX(4)",
        "VQ_Eqn4 [group 3] - * TP.D2DX2(3) sq AX.SECTION(1).ELEMENTLENGTH + - TP.VALUE(2) * 2 TP.VALUE(3) TP.VALUE(4)"}},
      {{"hold", "--set", "AX.LENGTH=6"}, {"  nodes: 0.0 3.0 6.0", "  VQ_Q_SET1 = {0..2}", "equations: 7"}},
      // An element is named as its set spells the name, not as the user did.
      {{"mixer", "--set", "F(HOT)=3"}, {"  F(hot) = 3.0", "VQ_Eqn1 [group 1] - - TOTAL F(cold) F(hot)"}},
      {{"mixer", "--set", "F(HOT)=3", "--format", "json"},
       {"    \"F(hot)\": 3.0",
        "    {\"name\": \"VQ_Eqn1\", \"group\": 1, \"stream\": [\"-\", \"-\", \"TOTAL\", \"F(cold)\", \"F(hot)\"], "
        "\"nonzeros\": [\"TOTAL\", \"F(cold)\", \"F(hot)\"]}"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--library", BRANTEL_GUIDE_LIBRARY});
    Result r = RunHost(args);
    ASSERT_EQ(r.status, 0) << c.args[0] << ": " << r.err;
    for (const std::string& line : c.lines)
      EXPECT_NE(("\n" + r.out).find("\n" + line + "\n"), std::string::npos) << c.args[0] << ": " << line;
  }
  struct Refusal {
    const char* type;
    const char* set;
    const char* err;
  } refusals[] = {
      {"heatflux", "Q(9)=1",
       "HEATFLUX.Q(9): 1.0 belongs to an element the model does not have: Q has the elements {0..8}; change what "
       "lays VQ_Q_SET1, or clear the value"},
      {"heatflux", "IDX(9)=1",
       "HEATFLUX.IDX(9): 1.0 belongs to an element the model does not have: IDX has the elements {}; request the "
       "integral in INTEGRALS or lay more nodes in the distribution's domains, or clear the value"},
      // A call described wrongly is refused by the counting pass.
      {"lookup", "N=-2", "LOOKUP: INTERP: argument 2 has the negative dimension size -2"},
      {"mixer", "INLETS=warm", "MIXER.INLETS holds no value that can be set"},
      // An element of an array over names is named by one.
      {"mixer", "F=1", "MIXER.F: \"1\" cannot be given to the whole array; F takes a value per element, as F(\"name\")"},
      {"mixer", "INLETS.CONNECTION(warm).ISLINKED=true",
       "MIXER.INLETS.CONNECTION(warm).ISLINKED: true belongs to an element the model does not have: INLETS.CONNECTION "
       "has the elements {\"cold\", \"hot\"}, the connection names of INLETS, and no input gives it this one; clear "
       "the value"},
      // An array over the connection names is told as the ports are.
      {"mixer", "F(warm)=1",
       "MIXER.F(warm): 1.0 belongs to an element the model does not have: F has the elements {\"cold\", \"hot\"}, "
       "the connection names of INLETS, and no input gives it this one; clear the value"},
  };
  for (const Refusal& refusal : refusals) {
    Result r = RunHost({refusal.type, "--library", BRANTEL_GUIDE_LIBRARY, "--set", refusal.set});
    EXPECT_EQ(r.status, 2) << refusal.set;
    EXPECT_EQ(r.err, std::string("vqhost: ") + refusal.err + "\n");
  }
}

// The guide's AXIS, whose level gives its length and spacing defaults,
// reports the grid, the values and the equations that LENGTHDOMAIN reports
// when the user gives the same values, in text and in JSON.
TEST(Guide, ADomainsDerivedDefaultsLayWhatTheSameUserValuesLay) {
  // From the grid (or the values) to the frame calls, which tell the levels.
  const auto model = [](const std::string& out, const char* from, const char* to) {
    const size_t start = out.find(from);
    return start == std::string::npos ? "(no " + std::string(from) + ")" : out.substr(start, out.find(to) - start);
  };
  for (const char* format : {"text", "json"}) {
    const Result axis = RunHost({"axis", "--library", BRANTEL_GUIDE_LIBRARY, "--format", format});
    const Result given = RunHost({"lengthdomain", "--set", "LENGTH=12", "--set", "SPACINGPREFERENCE=3", "--format", format});
    ASSERT_EQ(axis.status, 0) << axis.err;
    ASSERT_EQ(given.status, 0) << given.err;
    const bool text = std::string(format) == "text";
    const char* from = text ? "grid:" : "\"values\"";
    const char* to = text ? "frame calls:" : "\"frames\"";
    EXPECT_EQ(model(axis.out, from, to), model(given.out, from, to)) << format;
  }
}

// The guide's LOOKUP in JSON, and driven in this process: its procedure
// equation's residual, which the routine gives, vanishes where Y is the
// table's value at X (at a table point and between two) and not elsewhere.
TEST(Guide, ItsInterpCallRunsInTheHostAndHoldsOnTheTable) {
  Result r = RunHost({"lookup", "--library", BRANTEL_GUIDE_LIBRARY, "--format", "json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string references = 
      R"row("Y", "X", "XA(1)", "XA(2)", "XA(3)", "XA(4)", "YA(1)", "YA(2)", "YA(3)", "YA(4)")row";
  EXPECT_NE(r.out.find("  \"equations\": [\n    {\"name\": \"INTERP_Y[1]\", \"group\": 1, \"procedure\": {\"name\": "
                       "\"INTERP\", \"output\": 1}, \"stream\": [" +
                       references + "], \"nonzeros\": [" + references + "]}\n  ]\n}\n"),
            std::string::npos)
      << r.out;

  Loaded library(BRANTEL_GUIDE_LIBRARY);
  ASSERT_NE(library.Handle(), nullptr);
  VQ_ModelType* lookup = library.Make("LOOKUP");
  ASSERT_NE(lookup, nullptr);
  {
    vq_rt::Driver driver(*lookup);
    driver.Run();
    const vq_rt::ContainerState& state = lookup->State();
    ASSERT_EQ(state.emitted.size(), 1u);
    auto set = [&](const std::string& path, double value) {
      dynamic_cast<VQ_REALVARIABLE&>(vq_rt::ResolvePath(*lookup, path)).SetValue(value);
    };
    const double xs[] = {0.0, 1.0, 3.0, 4.0}, ys[] = {1.0, 3.0, 2.0, 6.0};
    for (int k = 0; k < 4; ++k) {
      set("XA(" + std::to_string(k + 1) + ")", xs[k]);
      set("YA(" + std::to_string(k + 1) + ")", ys[k]);
    }
    struct Point {
      double x, y, residual;
    } points[] = {{3.0, 2.0, 0.0}, {2.0, 2.5, 0.0}, {3.0, 3.0, 1.0}};
    for (const Point& point : points) {
      set("Y", point.y);
      set("X", point.x);
      const vq_rt::Evaluation evaluation = vq_rt::Evaluate(state, state.emitted[0]);
      EXPECT_NEAR(evaluation.residual, point.residual, 1e-12) << point.x;
      EXPECT_EQ(evaluation.references.size(), 10u);
    }
  }
  lookup->Release();
}

// The guide's LOOKUP driven again as a runtime drives it, N lowered (the
// elements its call was bound to let go of), raised and set back: each run's
// equation, residual and row are those of a LOOKUP made afresh with the same
// N and values.
TEST(Guide, ItsInterpCallFollowsEachRerun) {
  Loaded library(BRANTEL_GUIDE_LIBRARY);
  ASSERT_NE(library.Handle(), nullptr);
  // Drives `lookup` at N points, evaluated at a rising table and X within it.
  const auto run = [](VQ_ModelType& lookup, int points) {
    vq_rt::SetUserValueAtPath(lookup, "N", std::to_string(points));
    vq_rt::Driver driver(lookup);
    driver.Run();
    const auto set = [&](const std::string& path, double value) {
      dynamic_cast<VQ_REALVARIABLE&>(vq_rt::ResolvePath(lookup, path)).SetValue(value);
    };
    for (int k = 1; k <= points; ++k) {
      set("XA(" + std::to_string(k) + ")", k + 0.25 * k * k);
      set("YA(" + std::to_string(k) + ")", k % 3 - 0.5 * k);
    }
    set("X", 2.75);
    set("Y", 1.0);
    const vq_rt::ContainerState& state = lookup.State();
    if (state.emitted.size() != 1) return std::string("not one equation");
    vq_rt::PathNamer namer(lookup);
    return state.EquationName(state.emitted[0]) +
           EvaluatedRow(vq_rt::Evaluate(state, state.emitted[0]), [&](const VQ_VarParam& v) { return namer.Path(v); });
  };
  VQ_ModelType* lookup = library.Make("LOOKUP");
  ASSERT_NE(lookup, nullptr);
  for (const int points : {4, 2, 6, 4}) {
    VQ_ModelType* fresh = library.Make("LOOKUP");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(run(*lookup, points), run(*fresh, points)) << "N = " << points;
    fresh->Release();
  }
  lookup->Release();
}

}  // namespace

namespace {

// What a text report gives one distribution: its values and its equations,
// named as a plain distribution's own (its path and its domain's taken off,
// the domain called XDOMAIN) and their groups counted from 1 as they first
// appear.
struct DistributionReport {
  std::map<std::string, std::string> values;
  std::vector<std::string> equations;
};

DistributionReport Distribution(const std::string& report, const std::string& path, const std::string& domain) {
  // A name of the distribution's or its domain's, relative; else empty.
  auto relative = [&](const std::string& name) -> std::string {
    if (name.starts_with(domain + ".")) return "XDOMAIN" + name.substr(domain.size());
    if (path.empty()) return name;
    return name.starts_with(path + ".") ? name.substr(path.size() + 1) : "";
  };
  auto isReference = [](const std::string& token) {
    static const std::set<std::string> kOperators = {"+", "-", "*", "/", "sq", "op1"};
    return !kOperators.contains(token) && !std::isdigit(static_cast<unsigned char>(token[0])) && token[0] != '-';
  };
  DistributionReport out;
  std::map<std::string, int> groups;
  std::istringstream lines(report);
  enum { Before, Values, Equations } part = Before;
  for (std::string line; std::getline(lines, line);) {
    if (line == "values:" || line.starts_with("equations: ") || line == "frame calls:") {
      part = line == "values:" ? Values : line.starts_with("equations: ") ? Equations : Before;
    } else if (part == Values) {
      const size_t equals = line.find(" = ");
      const std::string name = relative(line.substr(2, equals - 2));
      if (!name.empty()) out.values[name] = line.substr(equals + 3);
    } else if (part == Equations && line.starts_with("VQ_Eqn")) {
      std::istringstream tokens(line);
      std::string name, group, token, equation;
      tokens >> name >> group >> token;
      group += " " + token;
      bool own = true;
      while (tokens >> token) {
        if (isReference(token)) token = relative(token);
        own = own && !token.empty();
        equation += " " + token;
      }
      if (!own) continue;
      groups.emplace(group, static_cast<int>(groups.size()) + 1);
      out.equations.push_back(name + " [" + std::to_string(groups[group]) + "]" + equation);
    }
  }
  return out;
}

// Each distribution a type reaches, through references at any depth or as a
// model it holds, is driven after its domain: its index sets, values and
// equations are those of a plain DISTRIBUTION1D over the same domain, also
// where two distributions share the domain.
TEST(ReferenceShapes, EachDistributionIsDrivenAsAPlainOne) {
  struct Reached {
    std::string path, domain;  // of the distribution and of its domain, from the root
  };
  struct Case {
    const char* shape;
    std::string type, library;
    std::vector<Reached> distributions;
  } cases[] = {
      {"a distribution of its own over the domain it refers to", "profile", BRANTEL_SHAPES_LIBRARY,
       {{"", "XDOMAIN"}}},
      {"a reference to a distribution that refers to a domain", "reader", BRANTEL_SHAPES_LIBRARY,
       {{"T", "T.XDOMAIN"}}},
      {"two references to distributions sharing one domain", "shareddomain", BRANTEL_SHAPES_LIBRARY,
       {{"T1", "T1.XDOMAIN"}, {"T2", "T1.XDOMAIN"}}},
      {"a reference to a type that refers to a distribution", "outerreader", BRANTEL_SHAPES_LIBRARY,
       {{"INNER.T", "INNER.T.XDOMAIN"}}},
      {"a distribution held as a replaceable member and one as a member", "slab", BRANTEL_EXAMPLE_LIBRARY,
       {{"TEMPERATURE", "TEMPERATURE.XDOMAIN"}, {"MOISTURE", "MOISTURE.XDOMAIN"}}},
  };
  const std::string domainSetting = "SPACINGPREFERENCE=0.25";
  // The distribution's defaults, which its domain gives, and settings of
  // its own that a flat domain would refuse.
  const std::vector<std::string> ownSettings[] = {{}, {"HIGHESTORDERXDERIVATIVE=2", "INTEGRALS=idx"}};
  for (const std::vector<std::string>& own : ownSettings) {
    std::vector<std::string> plainArgs = {"distribution1d", "--set", "XDOMAIN." + domainSetting};
    for (const std::string& setting : own) plainArgs.insert(plainArgs.end(), {"--set", setting});
    const Result plainRun = RunHost(plainArgs);
    ASSERT_EQ(plainRun.status, 0) << plainRun.err;
    const DistributionReport plain = Distribution(plainRun.out, "", "XDOMAIN");
    ASSERT_EQ(plain.values.at("VQ_VALUE_SET1"), "{0..4}");
    ASSERT_GE(plain.equations.size(), 5u);
    for (const Case& c : cases) {
      std::vector<std::string> args = {c.type, "--library", c.library};
      std::set<std::string> domains;
      for (const Reached& reached : c.distributions) {
        const std::string prefix = reached.path.empty() ? "" : reached.path + ".";
        for (const std::string& setting : own) args.insert(args.end(), {"--set", prefix + setting});
        if (domains.insert(reached.domain).second)
          args.insert(args.end(), {"--set", reached.domain + "." + domainSetting});
      }
      const Result r = RunHost(args);
      EXPECT_EQ(r.status, 0) << c.shape << ": " << r.err;
      if (r.status != 0) continue;
      for (const Reached& reached : c.distributions) {
        const DistributionReport got = Distribution(r.out, reached.path, reached.domain);
        EXPECT_EQ(got.values, plain.values) << c.shape << ": " << reached.path;
        EXPECT_EQ(got.equations, plain.equations) << c.shape << ": " << reached.path;
      }
    }
  }
}

// Types that make what they use: a hook that links the reference R, which
// the host linked, to an instance of its own making in one pass lets go of
// the instance the run listed, which the run drives on to the report (under
// its type's name, once no reference names it); the next run lists the new
// one. A type that publishes its member S by name, which its reference
// reads in its counting pass, and withdraws it in its destructor, is held
// by the name to the end.
TEST(OwnInstances, WhatTheRunUsesLivesUntilTheReportIsWritten) {
  const std::string relinked = "equations: 2\n  group 1: 1\n  group 2: 1\nVQ_Eqn1 [group 1] - ";
  struct Case {
    std::vector<std::string> args;
    std::string shown;
  } cases[] = {
      {{"relinkinassignments"}, relinked + "R.X 7\nVQ_Eqn1 [group 2] Y\nframe calls:\n"},
      {{"relinkincount"}, relinked + "MADE.X 7\nVQ_Eqn1 [group 2] Y\nframe calls:\n"},
      {{"relinkinemission"}, relinked + "MADE.X 7\nVQ_Eqn1 [group 2] Y\nframe calls:\n"},
      {{"publisher", "--set", "GREF=SHARED"}, "\n  GREF = \"SHARED\"\nequations: 0\nframe calls:\n"},
  };
  for (Case& c : cases) {
    c.args.insert(c.args.begin() + 1, {"--library", BRANTEL_FAULTY_LIBRARY});
    const Result r = RunHost(c.args);
    EXPECT_EQ(r.status, 0) << c.args[0] << ": " << r.err;
    EXPECT_EQ(r.err, "") << c.args[0];
    EXPECT_NE(r.out.find(c.shown), std::string::npos) << r.out;
  }
}

}  // namespace

namespace {

// A model library's hooks may use the standard library as any code does:
// texts grown, cut, swapped, streamed, kept in maps and vectors, carried by
// exceptions, and a static one freed at exit, each block given back to the
// heap it came from, whichever build type decided what the module compiles
// in. The hooks check their texts and report the work done before the
// defaults; the equation shows both passes ran it too.
TEST(StringWork, EveryHookMayUseTheStandardLibrary) {
  for (const char* type : {"Debug", "Release", "RelWithDebInfo"}) {
    const Result r =
        RunHost({"stringwork", "--library", std::string(BRANTEL_STRING_WORK_BUILD) + "/" + type + "/libStringWork.so"});
    EXPECT_EQ(r.status, 0) << type << ": " << r.err;
    EXPECT_EQ(r.err, "") << type;
    for (const char* line :
         {"  REPORT = \"14 kinds of work in BindArrays, CheckAssignments, AssignIndexSets, AssignDefaults\"",
          "equations: 1", "VQ_Eqn1 [group 1] - X 1"})
      EXPECT_NE(("\n" + r.out).find("\n" + std::string(line) + "\n"), std::string::npos) << type << ": " << line;
  }
}

}  // namespace
