// A small reader of ELF files, enough for the runner to look inside a script
// before it loads it: is it a shared object for this machine, and what does
// one named section hold. It reads only the bytes it is given (the file's
// whole text) and checks every offset against them.
#pragma once

#include <string>
#include <string_view>

namespace game {

struct ElfSectionLookup {
  enum class Status {
    Found,
    NotElf,             // no ELF magic
    OtherMachine,       // an ELF file of another class, byte order or machine
    NotSharedObject,    // an executable, an object file, a core file...
    Malformed,          // headers or the section table outside the file
    NoSuchSection,
  };
  Status status = Status::NotElf;
  std::string_view bytes;  // the section's contents when Found
  std::string detail;      // what was wrong, for the error message
};

// The named section of the shared object held in `file`.
ElfSectionLookup findElfSection(std::string_view file, std::string_view name);

}  // namespace game
