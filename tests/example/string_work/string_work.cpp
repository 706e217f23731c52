// A type whose every hook does the standard library's everyday work with
// text and containers, and checks what it got: texts longer than a string
// keeps in place, grown, cut, copied, swapped and freed partly by the code
// the module compiles in and partly by the standard library's own. A text
// other than expected is thrown, so the run fails naming the hook and the
// work; a block freed into the wrong heap ends the host.
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "vq_module_frame.h"

namespace {

// Its 40 characters are more than a string holds in place, so every text built from it lives in
// blocks of the heap, and each work below allocates, grows and frees.
constexpr const char* kLong = "a literal longer than fifteen characters";

// Thrown by value and derived from nothing, so a heap string crosses a throw outside the
// std::exception hierarchy.
struct Refusal {
  std::string text;
};

// The name appears in the failure message; `make` is a captureless lambda turned into a function
// pointer; `expected` is compared with the built text by ==.
struct Work {
  const char* name;
  std::string (*make)();
  const char* expected;
};

// There are 14 entries, the count AssignDefaults reports. Each lambda builds its text afresh on
// every call, so every hook redoes every allocation.
const Work kWork[] = {
    {"append",
     [] {
       std::string s = kLong;
       s.append(std::string(30, 'y'));
       return s;
     },
     "a literal longer than fifteen charactersyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy"},
    {"substr, concatenation, push_back, shrink_to_fit",
     [] {
       const std::string s = kLong;
       // substr(2, 30) gives "literal longer than fifteen ch", and the "a" that starts s joins it
       // as "cha literal".
       std::string t = s.substr(2, 30) + s;
       t.push_back('!');
       t.shrink_to_fit();
       return t;
     },
     "literal longer than fifteen cha literal longer than fifteen characters!"},
    {"insert, replace",
     [] {
       std::string s = kLong;
       s.insert(0, "very ");
       // "fifteen" is seven characters, and all seven are replaced by the longer text, which grows
       // the string in the middle.
       s.replace(s.find("fifteen"), 7, "sixteen and more");
       return s;
     },
     "very a literal longer than sixteen and more characters"},
    {"resize",
     [] {
       std::string s = kLong;
       s.resize(60, '.');
       const std::string grown = s;
       // After padding to 60 with 20 dots, cutting back to 20 keeps "a literal longer tha".
       s.resize(20);
       s.shrink_to_fit();
       return grown + "|" + s;
     },
     "a literal longer than fifteen characters....................|a literal longer tha"},
    {"+= in a loop",
     [] {
       std::string s;
       // i % 26 wraps after z: 26 letters, then a to n for the last 14.
       for (int i = 0; i < 40; ++i) s += static_cast<char>('a' + i % 26);
       return s;
     },
     "abcdefghijklmnopqrstuvwxyzabcdefghijklmn"},
    {"to_string",
     [] { return "node " + std::to_string(123456789) + " of " + std::to_string(-42) + " in " + kLong; },
     "node 123456789 of -42 in a literal longer than fifteen characters"},
    {"ostringstream",
     [] {
       std::ostringstream out;
       out << kLong << ' ' << 3.5 << ' ' << 1234567;
       return out.str();
     },
     "a literal longer than fifteen characters 3.5 1234567"},
    {"getline",
     [] {
       std::istringstream in(std::string(kLong) + "\nsecond line, longer than sixteen");
       std::string first, second;
       std::getline(in, first);
       std::getline(in, second);
       return first + "|" + second;
     },
     "a literal longer than fifteen characters|second line, longer than sixteen"},
    {"map",
     [] {
       std::map<std::string, std::string> values;
       values[kLong] = "the first value, long enough for the heap";
       values.emplace("second key, long enough for the heap", kLong);
       values[kLong] += "!";
       std::string all;
       for (const auto& [key, value] : values) all += key + "=" + value + ";";
       return all;
     },
     "a literal longer than fifteen characters=the first value, long enough for the heap!;"
     "second key, long enough for the heap=a literal longer than fifteen characters;"},
    {"swap",
     [] {
       std::string a = kLong, b = "short";
       // After the member swap a is "short" and b the long text; b then gains "short", and
       // std::swap moves it back into a.
       a.swap(b);
       b += a;
       std::swap(a, b);
       return a + "|" + b;
     },
     "a literal longer than fifteen charactersshort|short"},
    {"vector",
     [] {
       std::vector<std::string> texts;
       // Lengths 16 to 35 of letters a to t. Erasing the first leaves 19, with 17 b's in front and
       // 35 t's at the back.
       for (int i = 0; i < 20; ++i) texts.push_back(std::string(static_cast<size_t>(16 + i), static_cast<char>('a' + i)));
       texts.erase(texts.begin());
       texts.shrink_to_fit();
       return std::to_string(texts.size()) + ":" + texts.front() + "," + texts.back();
     },
     "19:bbbbbbbbbbbbbbbbb,ttttttttttttttttttttttttttttttttttt"},
    {"erase",
     [] {
       std::string s = std::string(kLong) + kLong;
       // In the 80-character text, offset 55 is offset 15 of the second copy, so "a lit" joins "r
       // than fifteen characters".
       s.erase(5, 50);
       return s;
     },
     "a litr than fifteen characters"},
    {"assign",
     [] {
       const std::string a(kLong);
       std::string b;
       b = a;
       // Twenty characters from offset 2 give "literal longer than " with its trailing blank,
       // replacing the copy made just before.
       b.assign(a, 2, 20);
       b += a;
       return b;
     },
     "literal longer than a literal longer than fifteen characters"},
    {"exceptions carrying text",
     [] {
       std::string caught;
       try {
         throw std::runtime_error(std::string("refused: ") + kLong);
       } catch (const std::exception& e) {
         caught = e.what();
       }
       try {
         throw Refusal{caught + " again"};
       } catch (const Refusal& r) {
         caught = r.text;
       }
       return caught;
     },
     "refused: a literal longer than fifteen characters again"},
};

// The hooks that did the work, in order: grown by each, freed at exit.
std::string g_Hooks;

void DoTheWork(const char* hook) {
  // The hook is recorded before the checks, so a failing hook is already listed in g_Hooks. Every
  // work runs even after a mismatch, and the names of all that differ are collected,
  // comma-separated.
  if (!g_Hooks.empty()) g_Hooks += ", ";
  g_Hooks += hook;
  std::string wrong;
  for (const Work& work : kWork)
    if (work.make() != work.expected) wrong += std::string(wrong.empty() ? "" : ", ") + work.name;
  if (!wrong.empty()) throw std::runtime_error(std::string(hook) + ": other text from " + wrong);
}

}  // namespace

class VQ_STRINGWORK : public VQ_GeneratedLevel<VQ_STRINGWORK, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model STRINGWORK\tV8.4"; }
  explicit VQ_STRINGWORK(bool bConstruct = true) {
    if (bConstruct) Construct();
  }
  VQ_STRINGWORK& operator*() { return *this; }

  void Construct() {
    VQ_GENERICMODEL::Construct();
    Register(REPORT, "REPORT");
    Register(X, "X");
  }

  void BindArrays() { DoTheWork("BindArrays"); }
  void CheckAssignments(int, int) { DoTheWork("CheckAssignments"); }
  void AssignIndexSets(int, int, int) { DoTheWork("AssignIndexSets"); }
  // What the work so far gave, built by a stream.
  void AssignDefaults(int a, int b) {
    DoTheWork("AssignDefaults");
    std::ostringstream report;
    // g_Hooks holds this hook and those called before it. The counting and emission hooks run
    // later, so they are never listed.
    report << std::size(kWork) << " kinds of work in " << g_Hooks;
    // The pointer from c_str() lives only until the end of this full expression, which is when
    // Assign takes it.
    brantel::AssignmentStatements(*this, a, b).Assign(REPORT, report.str().c_str(), 1);
  }
  // One equation, X = 1, so that both passes run.
  int CountOwnEquations(int& count) {
    DoTheWork("CountOwnEquations");
    SetGroupLimits(m_GroupBase + 1);
    ++count;
    AddNonZero(X);
    return 0;
  }
  void EmitOwnEquations(int& counter, int*& p, int*& q) {
    DoTheWork("EmitOwnEquations");
    VQ_ModelExtensions& stream = *this;
    AddEquation("VQ_Eqn1", counter, m_GroupBase + 1);
    // AddEquation has advanced the counter past the new equation, so counter - 1 numbers it.
    const int equation = counter - 1;
    // The terms are in prefix order, "- X 1", that is X - 1 = 0.
    stream.AddOp(EOp_Subtract, equation);
    stream.AddTerm(X, p, q, equation);
    stream.AddTerm(1, equation);
  }

  VQ_STRINGPARAMETER REPORT;
  VQ_REALVARIABLE X;
};

BRANTEL_EXPORT_TYPE(STRINGWORK)
