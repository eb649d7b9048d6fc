// The ELF reader.
#include "elf.hpp"

#include <elf.h>

#include <bit>
#include <cstdint>
#include <cstring>

namespace game {

namespace {

#if UINTPTR_MAX == 0xffffffffffffffffu
using Ehdr = Elf64_Ehdr;
using Shdr = Elf64_Shdr;
constexpr unsigned char kClass = ELFCLASS64;
#else
using Ehdr = Elf32_Ehdr;
using Shdr = Elf32_Shdr;
constexpr unsigned char kClass = ELFCLASS32;
#endif
constexpr unsigned char kData = std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;

#if defined(__x86_64__)
constexpr int kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr int kMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr int kMachine = EM_386;
#elif defined(__arm__)
constexpr int kMachine = EM_ARM;
#elif defined(__riscv)
constexpr int kMachine = EM_RISCV;
#else
#error "the script runner does not know this machine's ELF code"
#endif

// [offset, offset + size) lies inside a file of `total` bytes.
bool inside(std::uint64_t offset, std::uint64_t size, std::size_t total) {
  return offset <= total && size <= total - offset;
}

template <class T>
T readAt(std::string_view file, std::uint64_t offset) {
  T v;
  std::memcpy(&v, file.data() + offset, sizeof v);
  return v;
}

}  // namespace

ElfSectionLookup findElfSection(std::string_view file, std::string_view name) {
  using S = ElfSectionLookup::Status;
  ElfSectionLookup out;
  auto fail = [&](S status, std::string detail) {
    out.status = status;
    out.detail = std::move(detail);
    return out;
  };
  if (file.size() < SELFMAG || std::memcmp(file.data(), ELFMAG, SELFMAG) != 0) return fail(S::NotElf, "not ELF");
  if (file.size() < sizeof(Ehdr)) return fail(S::Malformed, "ELF header cut short");
  const auto eh = readAt<Ehdr>(file, 0);
  if (eh.e_ident[EI_CLASS] != kClass || eh.e_ident[EI_DATA] != kData || eh.e_machine != kMachine)
    return fail(S::OtherMachine, "ELF file for another machine (class " + std::to_string(eh.e_ident[EI_CLASS]) +
                                     ", machine " + std::to_string(eh.e_machine) + ")");
  if (eh.e_type != ET_DYN) return fail(S::NotSharedObject, "ELF file of type " + std::to_string(eh.e_type));
  if (eh.e_shentsize != sizeof(Shdr) || eh.e_shnum == 0 || eh.e_shstrndx >= eh.e_shnum ||
      !inside(eh.e_shoff, std::uint64_t{eh.e_shnum} * sizeof(Shdr), file.size()))
    return fail(S::Malformed, "section table outside the file");
  auto section = [&](std::size_t i) { return readAt<Shdr>(file, eh.e_shoff + i * sizeof(Shdr)); };
  const Shdr names = section(eh.e_shstrndx);
  if (names.sh_type != SHT_STRTAB || !inside(names.sh_offset, names.sh_size, file.size()))
    return fail(S::Malformed, "section names outside the file");
  const std::string_view table(file.data() + names.sh_offset, names.sh_size);
  for (std::size_t i = 0; i < eh.e_shnum; ++i) {
    const Shdr sh = section(i);
    if (sh.sh_name >= table.size()) return fail(S::Malformed, "a section name outside its table");
    std::string_view rest = table.substr(sh.sh_name);
    std::string_view sectionName = rest.substr(0, rest.find('\0'));
    if (sectionName != name) continue;
    if (sh.sh_type == SHT_NOBITS || !inside(sh.sh_offset, sh.sh_size, file.size()))
      return fail(S::Malformed, "section " + std::string(name) + " outside the file");
    out.status = S::Found;
    out.bytes = file.substr(sh.sh_offset, sh.sh_size);
    return out;
  }
  return fail(S::NoSuchSection, "no section " + std::string(name));
}

}  // namespace game
