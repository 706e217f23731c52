#include "vq_dynlib.h"

#include <cerrno>
#include <cstring>
#include <new>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <link.h>

#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <utility>
#endif

namespace vq_rt {

namespace {

#if defined(_WIN32)
constexpr const char* kSeparators = "/\\";
#else
constexpr const char* kSeparators = "/";
#endif

std::string DirectoryOf(const std::string& path) {
  size_t separator = path.find_last_of(kSeparators);
  return separator == std::string::npos ? std::string(".") : path.substr(0, separator);
}

}  // namespace

// An object of internal linkage: its address is the runtime's own, never a
// copy the program holds.
std::string RuntimeDirectory() {
  static const char marker = 0;
  return ModuleDirectory(&marker);
}

bool HasDirectory(const std::string& text) { return text.find_first_of(kSeparators) != std::string::npos; }

#if defined(_WIN32)

namespace {

std::string LastErrorText() {
  DWORD code = GetLastError();
  char* text = nullptr;
  DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = length > 0 && text != nullptr ? std::string(text, length) : "error " + std::to_string(code);
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
    message.pop_back();
  return message;
}

}  // namespace

// One try of the loader; std::bad_alloc where it ran out of memory.
static void* OpenOnce(const std::string& path, std::string& error) {
  // The altered search order finds the library's own dependencies beside
  // it; it wants backslashes.
  std::string native = path;
  for (char& c : native)
    if (c == '/') c = '\\';
  DWORD previous = 0;
  SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous);
  HMODULE module = LoadLibraryExA(native.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  const DWORD code = module == nullptr ? GetLastError() : 0;
  if (module == nullptr) error = LastErrorText();
  SetThreadErrorMode(previous, nullptr);
  if (code == ERROR_NOT_ENOUGH_MEMORY || code == ERROR_OUTOFMEMORY) throw std::bad_alloc();
  return reinterpret_cast<void*>(module);
}

void* LoadedLibrary(const std::string& fileName) {
  HMODULE module = nullptr;
  return GetModuleHandleExA(0, fileName.c_str(), &module) ? reinterpret_cast<void*>(module) : nullptr;
}

void* FindSymbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

// The export directory of the mapped image, names whose address lies in
// code; a forwarded export (its address inside the directory) is another
// library's.
namespace {
const IMAGE_NT_HEADERS& Headers(const unsigned char* base) {
  return *reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
}

// Whether the address (relative to the image) lies in a section of code.
bool InCode(const IMAGE_NT_HEADERS& nt, DWORD address) {
  const IMAGE_SECTION_HEADER* sections = IMAGE_FIRST_SECTION(&nt);
  for (WORD s = 0; s < nt.FileHeader.NumberOfSections; ++s)
    if (address >= sections[s].VirtualAddress && address - sections[s].VirtualAddress < sections[s].Misc.VirtualSize)
      return (sections[s].Characteristics & IMAGE_SCN_MEM_EXECUTE) != 0;
  return false;
}
}  // namespace

void* FindFunction(void* library, const char* name) {
  void* symbol = FindSymbol(library, name);
  if (symbol == nullptr) return nullptr;
  const auto* base = static_cast<const unsigned char*>(library);
  const auto offset = static_cast<const unsigned char*>(symbol) - base;
  return offset >= 0 && InCode(Headers(base), static_cast<DWORD>(offset)) ? symbol : nullptr;
}

std::vector<std::string> ExportedFunctions(void* library) {
  const auto* base = static_cast<const unsigned char*>(library);
  if (base == nullptr) return {};
  const IMAGE_NT_HEADERS& nt = Headers(base);
  const IMAGE_DATA_DIRECTORY& directory = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  if (directory.VirtualAddress == 0 || directory.Size == 0) return {};
  const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
  const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  const auto* ordinals = reinterpret_cast<const WORD*>(base + exports->AddressOfNameOrdinals);
  const auto* addresses = reinterpret_cast<const DWORD*>(base + exports->AddressOfFunctions);
  std::vector<std::string> functions;
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
    const DWORD address = addresses[ordinals[i]];
    const bool forwarded = address >= directory.VirtualAddress && address - directory.VirtualAddress < directory.Size;
    if (!forwarded && InCode(nt, address)) functions.emplace_back(reinterpret_cast<const char*>(base + names[i]));
  }
  return functions;
}

std::string ModuleDirectory(const void* address) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<const char*>(address), &module))
    return "";
  char file[MAX_PATH + 1] = {};
  DWORD length = GetModuleFileNameA(module, file, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return "";
  return DirectoryOf(std::string(file, length));
}

const void* ModuleOf(const void* address) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<const char*>(address), &module))
    return nullptr;
  return module;
}

std::string LibraryFileName(const std::string& name) { return name + ".dll"; }

#else

namespace {
// The end of `size` bytes from `offset`; a sum past 64 bits reaches past any
// file.
uint64_t Reach(uint64_t offset, uint64_t size) { return size > UINT64_MAX - offset ? UINT64_MAX : offset + size; }

// The program headers of an ELF file of this machine's class, as many as
// the file holds; false where it is no such file, which the loader refuses
// itself.
bool ProgramHeaders(int file, ElfW(Ehdr)& header, std::vector<ElfW(Phdr)>& segments) {
  if (pread(file, &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header) ||
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != (__ELF_NATIVE_CLASS == 64 ? ELFCLASS64 : ELFCLASS32) ||
      header.e_phentsize != sizeof(ElfW(Phdr)))
    return false;
  for (uint64_t k = 0; k < header.e_phnum; ++k) {
    ElfW(Phdr) segment{};
    const uint64_t at = Reach(header.e_phoff, k * sizeof segment);
    if (at > static_cast<uint64_t>(std::numeric_limits<off_t>::max()) ||
        pread(file, &segment, sizeof segment, static_cast<off_t>(at)) != static_cast<ssize_t>(sizeof segment))
      break;  // the headers' own end lies past the file's
    segments.push_back(segment);
  }
  return true;
}

// Where an ELF file's program headers and loadable segments end in the
// file; 0 where it is no ELF file of this machine's class. A segment the
// file does not back in full would be mapped past the file's end, and the
// first read of it there ends the process with SIGBUS.
uint64_t LoadableEnd(int file) {
  ElfW(Ehdr) header{};
  std::vector<ElfW(Phdr)> segments;
  if (!ProgramHeaders(file, header, segments)) return 0;
  uint64_t end = Reach(header.e_phoff, uint64_t{header.e_phnum} * sizeof(ElfW(Phdr)));
  for (const ElfW(Phdr)& segment : segments)
    if (segment.p_type == PT_LOAD) end = std::max(end, Reach(segment.p_offset, segment.p_filesz));
  return end;
}

#if defined(__x86_64__)
constexpr unsigned kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr unsigned kMachine = EM_386;
#elif defined(__arm__)
constexpr unsigned kMachine = EM_ARM;
#elif defined(__riscv)
constexpr unsigned kMachine = EM_RISCV;
#elif defined(__powerpc64__)
constexpr unsigned kMachine = EM_PPC64;
#elif defined(__s390x__)
constexpr unsigned kMachine = EM_S390;
#else
constexpr unsigned kMachine = EM_NONE;  // not told apart here: the loader judges
#endif

std::string MachineName(unsigned machine) {
  switch (machine) {
    case EM_X86_64: return "x86-64";
    case EM_386: return "x86 (32-bit)";
    case EM_AARCH64: return "AArch64";
    case EM_ARM: return "ARM (32-bit)";
    case EM_RISCV: return "RISC-V";
    case EM_PPC64: return "PowerPC 64";
    case EM_PPC: return "PowerPC (32-bit)";
    case EM_S390: return "IBM Z (s390)";
    case EM_MIPS: return "MIPS";
    case EM_SPARCV9: return "SPARC V9";
    case EM_IA_64: return "IA-64";
    case EM_LOONGARCH: return "LoongArch";
    default: return "machine " + std::to_string(machine);
  }
}

// The machine of an ELF file of another machine than this one, which the
// loader passes over as if there were no file; empty where it is of this
// machine or no ELF file. Its class and byte order are its own, so the
// field is read by them.
std::string OtherMachine(int file) {
  unsigned char header[EI_NIDENT + 4] = {};
  if (kMachine == EM_NONE || pread(file, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header) ||
      std::memcmp(header, ELFMAG, SELFMAG) != 0)
    return "";
  const unsigned char* field = header + EI_NIDENT + 2;  // e_machine, after e_type
  const unsigned machine = header[EI_DATA] == ELFDATA2MSB ? (field[0] << 8) | field[1] : field[0] | (field[1] << 8);
  return machine == kMachine ? "" : MachineName(machine);
}

// What a Windows file is ("a Windows DLL"), which the loader would call an
// invalid ELF header; empty where it is none. It begins "MZ", and where its
// DOS header points (e_lfanew) the PE signature and the file header follow,
// whose characteristics tell a DLL.
std::string WindowsFile(int file) {
  unsigned char dos[64] = {};
  if (pread(file, dos, sizeof dos, 0) != static_cast<ssize_t>(sizeof dos) || dos[0] != 'M' || dos[1] != 'Z')
    return "";
  const uint32_t at = dos[60] | dos[61] << 8 | dos[62] << 16 | static_cast<uint32_t>(dos[63]) << 24;
  unsigned char pe[24] = {};  // the signature and the 20 bytes of the file header
  if (pread(file, pe, sizeof pe, static_cast<off_t>(at)) != static_cast<ssize_t>(sizeof pe) ||
      std::memcmp(pe, "PE\0\0", 4) != 0)
    return "";
  constexpr unsigned kDll = 0x2000;  // IMAGE_FILE_DLL
  return ((pe[22] | pe[23] << 8) & kDll) != 0 ? "a Windows DLL" : "a Windows program";
}

// Why the file at `path` cannot be loaded as it stands, or empty: a Windows
// file, a file of another machine, or one cut short. A bare name is the
// loader's to search for; what is no regular file the loader refuses
// (non-blocking: a FIFO would wait for a writer).
std::string Unloadable(const std::string& path) {
  if (!HasDirectory(path)) return "";
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (file < 0) return "";
  struct stat status {};
  const bool regular = fstat(file, &status) == 0 && S_ISREG(status.st_mode);
  const std::string windows = regular ? WindowsFile(file) : "";
  const std::string machine = regular ? OtherMachine(file) : "";
  const uint64_t end = regular && machine.empty() ? LoadableEnd(file) : 0;
  close(file);
  if (!windows.empty())
    return "the file is " + windows + ", not a Linux shared library; a model library is built on Linux (a .so file)";
  if (!machine.empty()) return "the file is built for " + machine + ", not " + MachineName(kMachine);
  if (end <= static_cast<uint64_t>(status.st_size)) return "";
  return "the file is cut short: it holds " + std::to_string(status.st_size) +
         " bytes, where its loadable segments reach to byte " + std::to_string(end);
}

// What the loader reads of a library before it maps it: the room its
// segments take, and the libraries it links with the folders it gives for
// them ($ORIGIN put in).
struct LinkedFile {
  dev_t device = 0;
  ino_t inode = 0;
  uint64_t span = 0;
  std::vector<std::string> needed, rpath, runpath;
};

// The folders of a search path, as the loader splits it.
void AppendFolders(std::vector<std::string>& folders, const std::string& list, const char* separators,
                   const std::string& origin = ".") {
  for (size_t begin = 0; begin <= list.size();) {
    size_t end = list.find_first_of(separators, begin);
    if (end == std::string::npos) end = list.size();
    std::string folder = list.substr(begin, end - begin);
    for (const char* token : {"${ORIGIN}", "$ORIGIN"})
      for (size_t at; (at = folder.find(token)) != std::string::npos;)
        folder.replace(at, std::strlen(token), origin);
    folders.push_back(folder.empty() ? "." : folder);
    begin = end + 1;
  }
}

// The library file at `path`, what it links only with `links`; false where
// it is none of this machine.
bool ReadLinkedFile(const std::string& path, LinkedFile& linked, bool links) {
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (file < 0) return false;
  struct stat status {};
  ElfW(Ehdr) header{};
  std::vector<ElfW(Phdr)> segments;
  const bool library = fstat(file, &status) == 0 && S_ISREG(status.st_mode) && OtherMachine(file).empty() &&
                       ProgramHeaders(file, header, segments);
  linked = LinkedFile();
  linked.device = status.st_dev;
  linked.inode = status.st_ino;
  // The loader reserves from the first segment's page to the last one's end.
  const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  uint64_t low = UINT64_MAX, high = 0;
  const ElfW(Phdr)* dynamic = nullptr;
  for (const ElfW(Phdr)& segment : segments) {
    if (segment.p_type == PT_LOAD) {
      low = std::min<uint64_t>(low, segment.p_vaddr / page * page);
      high = std::max(high, Reach(segment.p_vaddr, segment.p_memsz));
    }
    if (segment.p_type == PT_DYNAMIC) dynamic = &segment;
  }
  if (high > low) linked.span = high - low;
  if (!library || dynamic == nullptr || !links) {
    close(file);
    return library;
  }
  // Read in small pieces, an entry or a string at a time: memory may have
  // run out. Its strings lie where the file holds the address its dynamic
  // section gives them.
  auto offsetOf = [&](uint64_t address) -> uint64_t {
    for (const ElfW(Phdr)& segment : segments)
      if (segment.p_type == PT_LOAD && address >= segment.p_vaddr && address - segment.p_vaddr < segment.p_filesz)
        return segment.p_offset + (address - segment.p_vaddr);
    return UINT64_MAX;
  };
  constexpr uint64_t kLastOffset = static_cast<uint64_t>(std::numeric_limits<off_t>::max());
  uint64_t strings = UINT64_MAX, size = 0;
  std::vector<ElfW(Dyn)> texts;
  for (uint64_t k = 0; k < dynamic->p_filesz / sizeof(ElfW(Dyn)); ++k) {
    ElfW(Dyn) entry{};
    const uint64_t at = Reach(dynamic->p_offset, k * sizeof entry);
    if (at > kLastOffset ||
        pread(file, &entry, sizeof entry, static_cast<off_t>(at)) != static_cast<ssize_t>(sizeof entry) ||
        entry.d_tag == DT_NULL)
      break;
    if (entry.d_tag == DT_STRTAB) strings = offsetOf(entry.d_un.d_ptr);
    if (entry.d_tag == DT_STRSZ) size = entry.d_un.d_val;
    if (entry.d_tag == DT_NEEDED || entry.d_tag == DT_RPATH || entry.d_tag == DT_RUNPATH) texts.push_back(entry);
  }
  const std::string origin = DirectoryOf(path);
  for (const ElfW(Dyn)& entry : texts) {
    char text[PATH_MAX] = {};
    const uint64_t at = Reach(strings, entry.d_un.d_val);
    if (entry.d_un.d_val >= size || at > kLastOffset || pread(file, text, sizeof text - 1, static_cast<off_t>(at)) <= 0)
      continue;
    if (entry.d_tag == DT_NEEDED) linked.needed.emplace_back(text);
    else AppendFolders(entry.d_tag == DT_RPATH ? linked.rpath : linked.runpath, text, ":", origin);
  }
  close(file);
  return true;
}

// The folders the loader searches for every library, after those the
// library gives: LD_LIBRARY_PATH and the system's.
std::vector<std::string> LoaderFolders() {
  std::vector<std::string> folders;
  void* program = dlopen(nullptr, RTLD_LAZY);
  Dl_serinfo size{};
  if (program != nullptr && dlinfo(program, RTLD_DI_SERINFOSIZE, &size) == 0) {
    std::vector<std::max_align_t> buffer((size.dls_size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t));
    auto* info = reinterpret_cast<Dl_serinfo*>(buffer.data());
    if (dlinfo(program, RTLD_DI_SERINFOSIZE, info) == 0 && dlinfo(program, RTLD_DI_SERINFO, info) == 0)
      for (unsigned k = 0; k < info->dls_cnt; ++k) folders.emplace_back(info->dls_serpath[k].dls_name);
  }
  if (program != nullptr) dlclose(program);
  return folders;
}

bool AlreadyLoaded(const std::string& name) {
  void* library = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (library != nullptr) dlclose(library);
  return library != nullptr;
}

// The room the loader had taken when it failed to map the library it
// names `named`, while it loaded the one at `path`: the spans of those it
// maps before, in its order (breadth first, each library's links in turn),
// and that one's. 0 where the walk does not meet it: a library the loader
// finds through its cache alone.
uint64_t RoomAsked(const std::string& path, const std::string& named) {
  struct Pending {
    LinkedFile file;
    std::vector<std::string> rpath;  // its own and its loaders'
  };
  std::vector<Pending> queue(1);
  if (!ReadLinkedFile(path, queue[0].file, named != path)) return 0;
  uint64_t room = queue[0].file.span;
  if (named == path) return room;
  std::vector<std::string> library;  // LD_LIBRARY_PATH's
  const char* given = getauxval(AT_SECURE) == 0 ? std::getenv("LD_LIBRARY_PATH") : nullptr;
  if (given != nullptr) AppendFolders(library, given, ":;");
  const std::vector<std::string> loader = LoaderFolders();
  std::vector<std::string> seen;
  std::vector<std::pair<dev_t, ino_t>> files{{queue[0].file.device, queue[0].file.inode}};
  // A bound on a walk that costs a read of each file.
  constexpr size_t kMostFiles = 1000;
  for (size_t next = 0; next < queue.size() && queue.size() < kMostFiles; ++next) {
    const Pending object = queue[next];
    std::vector<std::string> rpath = object.file.rpath;
    rpath.insert(rpath.end(), object.rpath.begin(), object.rpath.end());
    for (const std::string& name : object.file.needed) {
      if (std::find(seen.begin(), seen.end(), name) != seen.end() || AlreadyLoaded(name)) continue;
      seen.push_back(name);
      std::vector<std::string> folders = object.file.runpath.empty() ? rpath : std::vector<std::string>();
      const auto append = [&folders](const std::vector<std::string>& more) {
        folders.insert(folders.end(), more.begin(), more.end());
      };
      append(library);
      append(object.file.runpath);
      append(loader);
      if (HasDirectory(name)) folders.assign(1, "");
      LinkedFile linked;
      const auto found = std::find_if(folders.begin(), folders.end(), [&](const std::string& folder) {
        return ReadLinkedFile(folder.empty() ? name : folder + "/" + name, linked, name != named);
      });
      if (found == folders.end()) {
        if (name == named) return 0;
        continue;
      }
      if (std::find(files.begin(), files.end(), std::pair(linked.device, linked.inode)) != files.end()) continue;
      files.emplace_back(linked.device, linked.inode);
      room = Reach(room, linked.span);
      if (name == named) return room;
      queue.push_back({linked, rpath});
    }
  }
  return 0;
}

// What the loader says where a mapping or an allocation of its own failed.
constexpr const char* kMemoryReasons[] = {"failed to map segment", "cannot map zero-fill pages",
                                          "cannot allocate memory", "Cannot allocate memory", "out of memory"};

// Whether the loader failed for want of memory. Its reason says that a
// mapping or an allocation failed, not always why (a mount without exec
// refuses mappings too): the address space that has no room left for what
// the loader had asked when it failed tells, and for no less than 64 MB,
// where the walk cannot tell (libraries of the usual sizes fit in that
// floor, so an address space with less room left would not have held them
// either). The reason begins with the file it failed on: the path, or the
// name a library links it by.
bool OutOfMemory(const std::string& path, const std::string& reason) {
  const bool mapping = std::any_of(std::begin(kMemoryReasons), std::end(kMemoryReasons),
                                   [&](const char* text) { return reason.find(text) != std::string::npos; });
  if (!mapping) return false;
  const std::string named =
      reason.compare(0, path.size() + 2, path + ": ") == 0 ? path : reason.substr(0, reason.find(": "));
  const uint64_t room = std::max(RoomAsked(path, named), uint64_t{64} << 20);
  // More than a process's whole address space (x86-64's 128 TiB) is the
  // size of a damaged file, not a want of memory.
  if (room > std::min<uint64_t>(uint64_t{1} << 47, SIZE_MAX)) return false;
  void* probe = mmap(nullptr, static_cast<size_t>(room), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (probe == MAP_FAILED) return errno == ENOMEM;
  munmap(probe, static_cast<size_t>(room));
  return false;
}
}  // namespace

// One try of the loader; std::bad_alloc where a mapping failed for want of
// memory.
static void* OpenOnce(const std::string& path, std::string& error) {
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    error = why != nullptr ? why : "unknown reason";
    if (OutOfMemory(path, error)) throw std::bad_alloc();
  }
  return library;
}

void* LoadedLibrary(const std::string& fileName) { return dlopen(fileName.c_str(), RTLD_NOW | RTLD_NOLOAD); }

void* FindSymbol(void* library, const char* name) {
  dlerror();
  return dlsym(library, name);
}

void CloseLibrary(void* library) { dlclose(library); }

void* FindFunction(void* library, const char* name) {
  void* symbol = FindSymbol(library, name);
  Dl_info info{};
  void* entry = nullptr;
  if (symbol == nullptr || dladdr1(symbol, &info, &entry, RTLD_DL_SYMENT) == 0 || entry == nullptr) return nullptr;
  const unsigned type = ELF64_ST_TYPE(static_cast<const ElfW(Sym)*>(entry)->st_info);
  return type == STT_FUNC || type == STT_GNU_IFUNC ? symbol : nullptr;
}

namespace {

// The number of entries of a dynamic symbol table, which the table does not
// state: the chain count of its SysV hash table, or past the last chain of
// its GNU hash table (the chain's end is marked by the low bit).
size_t SymbolCount(const ElfW(Word)* sysvHash, const std::uint32_t* gnuHash) {
  if (sysvHash != nullptr) return sysvHash[1];
  if (gnuHash == nullptr) return 0;
  const std::uint32_t buckets = gnuHash[0], first = gnuHash[1], bloomWords = gnuHash[2];
  const auto* bloom = reinterpret_cast<const ElfW(Addr)*>(gnuHash + 4);
  const auto* bucket = reinterpret_cast<const std::uint32_t*>(bloom + bloomWords);
  const std::uint32_t* chain = bucket + buckets;
  std::uint32_t last = 0;
  for (std::uint32_t b = 0; b < buckets; ++b) last = std::max(last, bucket[b]);
  if (last < first) return first;
  while ((chain[last - first] & 1u) == 0) ++last;
  return size_t{last} + 1;
}

}  // namespace

// The loaded module's own dynamic symbol table, found through its dynamic
// section: what the loader itself resolves names in.
std::vector<std::string> ExportedFunctions(void* library) {
  struct link_map* map = nullptr;
  if (library == nullptr || dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_ld == nullptr)
    return {};
  // The loader rewrites these addresses in place where the dynamic section
  // is writable and leaves them as offsets where it is not: a module lies
  // above its base, so an address below it is an offset.
  const ElfW(Addr) base = map->l_addr;
  auto at = [base](ElfW(Addr) address) { return address < base ? address + base : address; };
  const ElfW(Sym)* symbols = nullptr;
  const char* names = nullptr;
  size_t namesSize = 0;
  const ElfW(Word)* sysvHash = nullptr;
  const std::uint32_t* gnuHash = nullptr;
  for (const ElfW(Dyn)* entry = map->l_ld; entry->d_tag != DT_NULL; ++entry) {
    switch (entry->d_tag) {
      case DT_SYMTAB: symbols = reinterpret_cast<const ElfW(Sym)*>(at(entry->d_un.d_ptr)); break;
      case DT_STRTAB: names = reinterpret_cast<const char*>(at(entry->d_un.d_ptr)); break;
      case DT_STRSZ: namesSize = entry->d_un.d_val; break;
      case DT_HASH: sysvHash = reinterpret_cast<const ElfW(Word)*>(at(entry->d_un.d_ptr)); break;
      case DT_GNU_HASH: gnuHash = reinterpret_cast<const std::uint32_t*>(at(entry->d_un.d_ptr)); break;
      default: break;
    }
  }
  if (symbols == nullptr || names == nullptr) return {};
  std::vector<std::string> functions;
  const size_t count = SymbolCount(sysvHash, gnuHash);
  for (size_t i = 1; i < count; ++i) {
    const ElfW(Sym)& symbol = symbols[i];
    const unsigned binding = ELF64_ST_BIND(symbol.st_info);
    if (symbol.st_shndx == SHN_UNDEF || ELF64_ST_TYPE(symbol.st_info) != STT_FUNC ||
        (binding != STB_GLOBAL && binding != STB_WEAK) || ELF64_ST_VISIBILITY(symbol.st_other) != STV_DEFAULT ||
        symbol.st_name >= namesSize)
      continue;
    functions.emplace_back(names + symbol.st_name);
  }
  return functions;
}

std::string ModuleDirectory(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return "";
  return DirectoryOf(info.dli_fname);
}

const void* ModuleOf(const void* address) {
  Dl_info info{};
  return dladdr(address, &info) != 0 ? info.dli_fbase : nullptr;
}

std::string LibraryFileName(const std::string& name) { return "lib" + name + ".so"; }

#endif

namespace {
// Whether the loader says it failed for want of memory, or failed to make
// the library's descriptor, which only memory stops.
bool SaysOutOfMemory(const std::string& error) {
  return error.find(std::strerror(ENOMEM)) != std::string::npos ||
         error.find("cannot create shared object descriptor") != std::string::npos;
}
}  // namespace

void* OpenLibrary(const std::string& path, std::string& error) {
#if !defined(_WIN32)
  error = Unloadable(path);
  if (!error.empty()) return nullptr;
#endif
  void* library = OpenOnce(path, error);
  // An allocation that fails while the loader searches loses its reason (a
  // file it could not open reads as missing): a second try tells.
  if (library == nullptr && !SaysOutOfMemory(error)) {
    error.clear();
    library = OpenOnce(path, error);
  }
  if (library == nullptr && SaysOutOfMemory(error)) throw std::bad_alloc();
  return library;
}

}  // namespace vq_rt
