#include "session.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <typeinfo>
#include <unordered_set>

#include "escape.h"
#include "trial_load.h"
#include "vq_dynlib.h"
#include "vq_error.h"
#include "vq_inspect.h"
#include "vq_links.h"
#include "vq_matrix.h"
#include "vq_memory.h"
#include "vq_recorder.h"

namespace vqhost {

namespace {

constexpr const char* kDefaultType = "DISTRIBUTION1D";

using Factory = VQ_ModelType* (*)();

// A model library's own types: the functions it exports as NAMEFactory,
// NAME of upper-case letters, digits and underscores (the host upper-cases
// the names it looks up; a class is VQ_NAME), in alphabetical order.
std::vector<std::string> OwnTypes(void* library) {
  static const std::string kSuffix = "Factory";
  auto named = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; };
  std::vector<std::string> types;
  for (const std::string& function : vq_rt::ExportedFunctions(library)) {
    if (function.size() <= kSuffix.size() || !function.ends_with(kSuffix)) continue;
    std::string name = function.substr(0, function.size() - kSuffix.size());
    if (std::all_of(name.begin(), name.end(), named)) types.push_back(std::move(name));
  }
  std::sort(types.begin(), types.end());
  types.erase(std::unique(types.begin(), types.end()), types.end());
  return types;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
  return joined;
}

// "; the nearest is NAME", or are, where a name is near the type given.
std::string Nearest(const std::vector<std::string>& names, const std::string& type) {
  const std::vector<std::string> nearest = vq_rt::NearestNames(names, type);
  if (nearest.empty()) return "";
  return (nearest.size() == 1 ? "; the nearest is " : "; the nearest are ") + Joined(nearest);
}

// The file name of the library, as the host loads it.
std::string LibraryFile() {
#ifdef BRANTEL_LIBRARY_FILE
  return BRANTEL_LIBRARY_FILE;
#else
  return vq_rt::LibraryFileName("Brantel300_1");
#endif
}

// Names the types there are: the library's own fourteen, or for a model
// library of one's own the types it exports and those of the fourteen it
// reaches beside them; and those nearest the type given, as a misspelt
// property gets them.
std::string UnknownType(void* library, const std::string& type, const Options& options) {
  std::string message = "unknown type \"" + vq_rt::UserText(type) + "\"";
  if (options.library.empty()) {
    std::vector<std::string> known;
    for (const TypeInfo& info : TopLevelTypes()) known.emplace_back(info.name);
    const std::string nearest = Nearest(known, type);
    return message + (nearest.empty() ? "; the types are " + TypeNames() : nearest) +
           "; a model library's own types need --library FILE";
  }
  const std::string factory = vq_rt::UserText(type) + "Factory";
  message += ": " + QuotedPath(options.library) +
             (vq_rt::FindSymbol(library, (type + "Factory").c_str()) != nullptr
                  ? " exports " + factory + " as data, not as a function"
                  : " exports no " + factory);
  const std::vector<std::string> own = OwnTypes(library);
  message += own.empty() ? "; it exports no type" : "; it exports " + Joined(own);
  std::vector<std::string> reached;
  bool linksLibrary = false;
  for (const TypeInfo& known : TopLevelTypes()) {
    if (vq_rt::FindFunction(library, (std::string(known.name) + "Factory").c_str()) == nullptr) continue;
    linksLibrary = true;
    if (!std::binary_search(own.begin(), own.end(), known.name)) reached.emplace_back(known.name);
  }
  if (!reached.empty()) message += "; of the library's types it reaches " + Joined(reached);
  // A file that does not link the library (a procedure library, say)
  // reaches none of the types the help lists.
  if (!linksLibrary)
    message += "; it does not link " + LibraryFile() + ", so the library's types are not reached from it";
  std::vector<std::string> all = own;
  all.insert(all.end(), reached.begin(), reached.end());
  return message + Nearest(all, type);
}

std::string DefaultLibrary() {
  const std::string directory = vq_rt::RuntimeDirectory();
  const std::string file = LibraryFile();
  return directory.empty() ? file : directory + "/" + file;
}

Factory FindFactory(void* library, const std::string& type) {
  void* symbol = vq_rt::FindFunction(library, (type + "Factory").c_str());
  if (symbol == nullptr) throw VQ_Error("unknown type \"" + vq_rt::UserText(type) + "\"");
  return reinterpret_cast<Factory>(symbol);
}

// A call into the model library for an instance of `type`: a foreign throw
// names the type. The driver does the same for each model's hooks.
template <class Call>
decltype(auto) IntoLibrary(const std::string& type, const char* what, Call call) {
  return vq_rt::RefuseForeignThrows([&] { return type; }, what, call);
}

// Whether a signature has the form "KIND NAME\tV8.4", of a kind that
// a port (`port`) or another model has.
bool WellFormedSignature(const std::string& signature, bool port) {
  const size_t blank = signature.find(' ');
  if (blank == std::string::npos) return false;
  const std::string kind = signature.substr(0, blank);
  const bool kindFits = port ? kind == "Port" : kind == "Model" || kind == "Stream" || kind == "Structure";
  const size_t tab = signature.find('\t');
  return kindFits && tab != std::string::npos && tab > blank + 1 &&
         signature.compare(tab, std::string::npos, "\tV8.4") == 0 &&
         signature.find(' ', blank + 1) == std::string::npos;
}

// How a refusal of what `type`'s factory made begins.
std::string FactoryMakes(const std::string& type) {
  const std::string shown = vq_rt::UserText(type, false);
  return shown + ": " + shown + "Factory makes an instance ";
}

// What is wrong with the signature of a new instance of `type`, or empty:
// one that is not of the form or that names another type than the
// factory's would be reported, linked and looked up under something else.
std::string SignatureFault(const std::string& type, const VQ_ModelType& instance) {
  const char* signature = instance.VQ_DefaultDESCRIPTION();
  const std::string shown = vq_rt::UserText(type, false);
  const std::string maker = FactoryMakes(type) + "whose signature ";
  const bool port = dynamic_cast<const VQ_PortType*>(&instance) != nullptr;
  const std::string form = "\"" + std::string(port ? "Port " : "Model ") + shown + "\\tV8.4\" (the kind, " +
                           (port ? "Port" : "Model, Stream or Structure") + ", a space, the name, a tab, V8.4)";
  if (signature == nullptr || *signature == '\0')
    return maker + "is " + (signature == nullptr ? "missing (null)" : "empty") +
           "; a type's signature is of the form " + form;
  if (!WellFormedSignature(signature, port))
    return maker + "\"" + vq_rt::UserText(signature) + "\" is not of the form " + form;
  const std::string named = vq_rt::SignatureName(signature);
  if (XUValue::CompareCI(named.c_str(), type.c_str()) != 0)
    return maker + "\"" + vq_rt::UserText(signature) + "\" names the type " + vq_rt::UserText(named, false) +
           ", not " + shown + "; a type's signature names the type it is exported as";
  return "";
}

// A new instance of the type from its factory; null where the factory made
// none for a reason other than memory, which runs out as std::bad_alloc.
// An instance without the reference a factory hands over (the host's, which
// it releases) or with a faulty signature is refused.
HeldInstance Make(void* library, const std::string& type) {
  const Factory factory = FindFactory(library, type);
  VQ_ModelType* instance =
      vq_rt::MadeOrOutOfMemory([&] { return IntoLibrary(type, "the factory", [&] { return factory(); }); });
  if (instance == nullptr) return nullptr;
  if (instance->RefCount() == 0) {
    // Taken and given back, which destroys it.
    instance->AddRef();
    instance->Release();
    throw VQ_Error(FactoryMakes(type) +
                   "that holds no reference; a factory hands over its instance with one reference (AddRef), which "
                   "the host releases");
  }
  HeldInstance made(instance);
  const std::string fault =
      IntoLibrary(type, "the signature function (VQ_ContainerId)", [&] { return SignatureFault(type, *made); });
  if (!fault.empty()) throw VQ_Error(fault);
  return made;
}

// Whether instances of a signature's type are models, which may hold
// references of their own ("Model ...", "Stream ...", "Structure ..."), rather
// than parameters, variables or ports.
bool IsModelSignature(const char* signature) {
  const std::string text = signature != nullptr ? signature : "";
  for (const char* kind : {"Model ", "Stream ", "Structure "})
    if (text.rfind(kind, 0) == 0) return true;
  return false;
}

// Creates an instance for every reference to a type of the library, at
// every depth (the root's own, and those of the models it holds, of the
// default instances of its replaceable members and of the instances linked
// to it), and links it, as a model would hold it. A reference to a runtime
// type (a section's MINNODECOUNT) is nothing the library reads; it stays
// unlinked, and so does one already linked. An instance made for a
// reference has the reference's type: one of a type the walk is already
// inside would hold the same reference again, without end.
class Linker {
 public:
  explicit Linker(void* library) : m_Library(library) {}
  void Walk(VQ_Containable& object) {
    if (!m_Seen.insert(&object).second) return;
    auto* container = dynamic_cast<VQ_Container*>(&object);
    if (container != nullptr) m_Inside.push_back(vq_rt::SignatureName(container->VQ_DefaultDESCRIPTION()));
    if (container != nullptr)
      for (int i = 0; i < container->PropertyCount(); ++i) Walk(*container->PropertyAt(i));
    if (auto* array = dynamic_cast<VQ_Matrix*>(&object)) WalkElements(*array);
    if (auto* member = dynamic_cast<VQ_VirtualBase*>(&object)) {
      if (VQ_Type* linked = member->LinkedIfAny() != nullptr ? member->LinkedIfAny() : MakeDefault(*member))
        Walk(*linked);
    }
    if (auto* reference = dynamic_cast<VQ_ExternalBase*>(&object)) {
      if (reference->LinkedIfAny() == nullptr) Link(*reference);
      if (VQ_Containable* linked = reference->LinkedIfAny()) Walk(*linked);
    }
    if (container != nullptr) m_Inside.pop_back();
  }

 private:
  bool Inside(const std::string& type) const {
    return std::any_of(m_Inside.begin(), m_Inside.end(),
                       [&](const std::string& outer) { return XUValue::CompareCI(outer.c_str(), type.c_str()) == 0; });
  }

  // Elements made before the passes (the passes make most of them): only
  // those that may hold references are walked, which the first one tells.
  void WalkElements(VQ_Matrix& array) {
    for (int slot = 0; slot < array.ElementSlots(); ++slot)
      if (VQ_Type* element = array.ElementAtSlot(slot)) {
        if (dynamic_cast<VQ_Container*>(element) == nullptr && dynamic_cast<VQ_Matrix*>(element) == nullptr &&
            dynamic_cast<VQ_VirtualBase*>(element) == nullptr && dynamic_cast<VQ_ExternalBase*>(element) == nullptr)
          return;
        Walk(*element);
      }
  }

  // The default instance of a member of a model type, made now so that its
  // references are linked before the passes; a member of a parameter type
  // is left to be made on first use, as the model would have it.
  VQ_Type* MakeDefault(VQ_VirtualBase& member) {
    const char* signature = member.VirtualBaseType();
    if (!IsModelSignature(signature) || Inside(vq_rt::SignatureName(signature))) return nullptr;
    return IntoLibrary(member.DisplayName(), "the default instance's constructor", [&] { return member.VirtualLink(); });
  }

  void Link(VQ_ExternalBase& reference) {
    const std::string type = vq_rt::SignatureName(reference.ExternalTypeName());
    if (vq_rt::FindFunction(m_Library, (type + "Factory").c_str()) == nullptr) return;
    if (Inside(type))
      throw VQ_Error(reference.DisplayName() + " refers to a " + type +
                     ", the type of an instance it lies in: an instance made for it would hold the same reference, "
                     "without end; the host links references to other types only");
    HeldInstance target = Make(m_Library, type);
    if (target == nullptr) throw VQ_Error("no instance could be made for " + reference.DisplayName());
    reference.Link(target.get());
  }

  void* m_Library;
  std::unordered_set<const void*> m_Seen;
  std::vector<std::string> m_Inside;  // the types of the instances the walk is in, outermost first
};

// As a shell names it: "SIGBUS (Bus error)".
std::string SignalName(int signal) {
  const char* abbreviation = sigabbrev_np(signal);
  const char* description = strsignal(signal);
  std::string name = abbreviation != nullptr ? "SIG" + std::string(abbreviation) : "signal " + std::to_string(signal);
  return description != nullptr ? name + " (" + description + ")" : name;
}

// What ended a trial load other than a load or the loader's own refusal,
// which the load here tells.
void RefuseFailedTrial(const Trial& trial, const std::string& refusal) {
  switch (trial.ending) {
    case Trial::Ending::Threw:
      throw VQ_Error(!trial.text.empty() ? trial.text : refusal + ": a static constructor threw while it was loaded");
    case Trial::Ending::Signal:
      throw VQ_Error(refusal + ": loading it ends in " + SignalName(trial.number) +
                     (trial.text.empty() ? "" : " at an address of " + QuotedPath(trial.text)) +
                     "; the file or a library it links is damaged, or a static constructor is faulty");
    case Trial::Ending::Exited:
      throw VQ_Error(refusal + ": a static constructor ended the process (exit status " +
                     std::to_string(trial.number) + ") while it was loaded");
    case Trial::Ending::Stopped:
      throw VQ_Error(refusal + ": a static constructor stopped the process with " + SignalName(trial.number) +
                     " while it was loaded");
    default: return;
  }
}

// For a file that is not there, the folder it was looked for in, whole:
// a path misspelt, or relative to another folder than the working one,
// shows there. Nothing for a file that is.
std::string WhereMissing(const std::string& path) {
  using Type = std::filesystem::file_type;
  std::error_code status;
  if (std::filesystem::status(path, status).type() != Type::not_found) return "";
  const std::filesystem::path folder = std::filesystem::absolute(path, status).lexically_normal().parent_path();
  if (status) return "";
  std::string where = "; looked for in the folder " + QuotedPath(folder.string());
  // What stands in the folder's place, where it can be told.
  const Type type = std::filesystem::status(folder, status).type();
  if (type == Type::not_found) return where + ", which does not exist";
  if (type != Type::directory && type != Type::none && type != Type::unknown) return where + ", which is no folder";
  return where;
}

// The library at `given`. A model library is a file: a bare name is the
// one in the working directory, never one the loader would find on its
// path in its place; it is tried in a child process first, so that what the
// loader or its static constructors meet there refuses it in one line. The
// runtime's own library, loaded by the host unless one is given, is found
// as the loader finds it where the runtime cannot tell its own directory.
void* Load(const std::string& given, bool own = false) {
  const std::string path = own || vq_rt::HasDirectory(given) ? given : "./" + given;
  const std::string refusal = own ? "the installation is broken: the host's own library " + QuotedPath(given) +
                                        " cannot be loaded"
                                  : "cannot load the model library " + QuotedPath(given);
  // Not the user's input: what the host was installed with.
  const auto refuse = [&](const std::string& why) {
    if (own) throw BrokenInstallation(refusal + ": " + why + "; install the project again");
    throw VQ_Error(refusal + ": " + why);
  };
  // The loader would wait on a FIFO for ever and reads a device for what it
  // gives: only a regular file is loaded.
  std::error_code status;
  const std::filesystem::file_status file =
      vq_rt::HasDirectory(path) ? std::filesystem::status(path, status) : std::filesystem::file_status();
  if (!status && std::filesystem::exists(file) && !std::filesystem::is_regular_file(file))
    refuse("it is not a regular file");
  if (!own) RefuseFailedTrial(TrialLoad(path, refusal), refusal);
  std::string error;
  void* library = OpenModelLibrary(path, refusal, error);
  if (library == nullptr) {
    // The loader's reason begins with the path it was given, which the
    // message already quotes as the user gave it.
    if (error.compare(0, path.size() + 2, path + ": ") == 0) error.erase(0, path.size() + 2);
    refuse(vq_rt::OneLine(error) + (own ? "" : WhereMissing(path)));
  }
  return library;
}

// The place, from 1 among the references of the tokens from `first` up to
// `end`, of the first that refers to a variable registered in no model; 0
// where none does.
size_t UnregisteredReference(const vq_rt::Stream& stream, size_t first, size_t end) {
  size_t place = 0;
  vq_rt::StreamToken token;
  for (vq_rt::Stream::Reader read(stream, first, end); read.Next(token);) {
    if (token.kind() != vq_rt::StreamToken::Kind::Reference) continue;
    ++place;
    if (token.reference() != nullptr && token.reference()->RegisteredNowhere()) [[unlikely]]
      return place;
  }
  return 0;
}

// An index set registered in no model is laid, and refused, under no name:
// a model's arrays are bound to sets it registers. Run once the arrays are
// bound, before the assignments lay them.
void RefuseUnregisteredIndexSets(const vq_rt::Driver& driver) {
  for (VQ_ModelType* model : driver.Models())
    for (int i = 0; i < model->PropertyCount(); ++i)
      if (const auto* array = dynamic_cast<const VQ_Matrix*>(model->PropertyAt(i)))
        for (int d = 0; d < array->Dimensions(); ++d)
          if (const VQ_Set* set = array->DeclaredSet(d); set != nullptr && set->RegisteredNowhere()) [[unlikely]]
            vq_rt::Raise("%s: the array %s is bound to an index set registered in no model; a model registers each "
                         "index set it binds an array to (Register)",
                         model->DisplayName().c_str(), array->Name());
}

// An equation that refers to a variable registered in no model would be
// reported under a name the variable does not have. The report reads every
// reference anyway; this reads them once before it, where a refusal still
// leaves the report unwritten: each model's stream whole, and its equations
// one by one only where it holds such a reference. The models of the
// library's own types are passed over: their tests pair every reference
// with a registered array, and on a large grid their streams are most of
// the run's. `own` is the module of those types.
void RefuseUnregisteredReferences(const vq_rt::Driver& driver, const void* own) {
  for (VQ_ModelType* model : driver.Models()) {
    if (own != nullptr && vq_rt::ModuleOf(&typeid(*model)) == own) continue;
    const vq_rt::ContainerState& state = model->State();
    if (UnregisteredReference(state.stream, 0, state.stream.Size()) == 0) continue;
    for (size_t k = 0; k < state.emitted.size(); ++k) {
      const vq_rt::EmittedEquation equation = state.emitted[k];
      const size_t first = equation.firstToken;
      if (const size_t place = UnregisteredReference(state.stream, first, first + state.StreamLength(equation)))
        vq_rt::Raise("%s: equation %s (number %zu of the emission pass) refers to a variable registered in no "
                     "model (reference %zu of the equation); a model registers each variable it refers to (Register)",
                     model->DisplayName().c_str(), state.EquationName(equation), k + 1, place);
    }
  }
}

// Runs the driver, refusing index sets registered nowhere once the arrays
// are bound, and returns the frame calls the runtime received from the root
// itself, in order; a derived type shows those of each class level.
// Only these kinds are kept, so the log stays small for models with many
// equations.
std::vector<std::string> RunRecordingFrames(vq_rt::Driver& driver, const VQ_ModelType& root) {
  using vq_rt::EventKind;
  struct Recording {
    Recording() {
      vq_rt::Recorder::KeepOnly({EventKind::SetDims, EventKind::ExecuteAssignments, EventKind::SetUpEquations,
                                 EventKind::SetLocalEqnCount, EventKind::JacPattern, EventKind::ResetExpressions});
      vq_rt::Recorder::Clear();
      vq_rt::Recorder::Enable(true);
    }
    ~Recording() {
      vq_rt::Recorder::Enable(false);
      vq_rt::Recorder::KeepOnly({});
      vq_rt::Recorder::Clear();
    }
  } recording;
  driver.SetDims();
  RefuseUnregisteredIndexSets(driver);
  driver.ExecuteAssignments();
  driver.SetUpEquations();
  driver.JacPattern();
  std::vector<std::string> frames;
  for (const vq_rt::Event& event : vq_rt::Recorder::Events())
    if (event.subject == static_cast<const VQ_Container*>(&root)) frames.push_back(vq_rt::Describe(event));
  return frames;
}

// The module of the library's own types, which a model library links;
// null where the loader cannot tell.
const void* OwnTypesModule(void* library) {
  void* factory = vq_rt::FindFunction(library, (std::string(kDefaultType) + "Factory").c_str());
  return factory != nullptr ? vq_rt::ModuleOf(factory) : nullptr;
}

}  // namespace

void ReleaseInstance::operator()(VQ_ModelType* instance) const { instance->Release(); }

Session::Session(const Options& options) {
  // The library lies beside the runtime, in the build tree and installed alike.
  void* library = options.library.empty() ? Load(DefaultLibrary(), true) : Load(options.library);
  std::string type = options.type.empty() ? kDefaultType : options.type;
  if (vq_rt::FindFunction(library, (type + "Factory").c_str()) == nullptr)
    throw VQ_Error(UnknownType(library, type, options));
  m_Root = Make(library, type);
  if (m_Root == nullptr) throw VQ_Error("no instance of " + type + " could be made");
  Linker(library).Walk(*m_Root);
  IntoLibrary(type, "a hook called for a user value", [&] {
    for (const auto& [propertyPath, text] : options.sets) vq_rt::SetUserValueAtPath(*m_Root, propertyPath, text);
  });
  m_Driver = std::make_unique<vq_rt::Driver>(*m_Root);
  m_Frames = RunRecordingFrames(*m_Driver, *m_Root);
  RefuseUnregisteredReferences(*m_Driver, OwnTypesModule(library));
}

Session::~Session() = default;

std::string LibraryUsage(const std::string& path) {
  const std::vector<std::string> types = OwnTypes(Load(path));
  if (types.empty()) return QuotedPath(path) + " exports no type (no function NAMEFactory)\n";
  std::string text = "The types " + QuotedPath(path) + " exports:\n";
  for (const std::string& type : types) text += "  " + type + "\n";
  return text;
}

}  // namespace vqhost
