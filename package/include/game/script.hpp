// The script boundary. A script (bootstrap, module, screen, string table) is
// a shared object that exports two C entry points:
//   script_abi()  -> the ABI it was built for (version and layout sizes),
//   script_main() -> runs the script: builds and returns a fresh object.
// The runner checks script_abi() before it calls script_main(). Bump
// SCRIPT_ABI_VERSION whenever a layout shared across the boundary changes.
//
// A script keeps no mutable state at file scope (no writable globals, no
// function-local statics that change): the runner reuses the loaded image of
// an unchanged file, so two loads that must give independent instances share
// every such variable. What a script builds belongs to the object that
// script_main returns; the few process-wide flags shared by all instances
// (such as isGuest_AlertShown) live in Globals.
#pragma once

#include <cstddef>
#include <memory>

#include "engine/object.hpp"

struct Globals;

#define SCRIPT_ABI_VERSION 8

struct ScriptAbi {
  int version;
  std::size_t globalsSize;
  std::size_t objectSize;
};

using ScriptAbiFn = const ScriptAbi* (*)();
using ScriptMainFn = void (*)(Globals& G, std::shared_ptr<engine::Object>* out);

inline constexpr const char* kScriptAbiSymbol = "script_abi";
inline constexpr const char* kScriptMainSymbol = "script_main";

// Defines a script's entry points. The body that follows returns what the
// script hands back (nullptr for nothing):
//   SCRIPT_MAIN(G) { return std::make_shared<MyModule>(G); }
#define SCRIPT_MAIN(G)                                                                        \
  static std::shared_ptr<engine::Object> script_body(Globals& G);                            \
  extern "C" __attribute__((visibility("default"))) const ScriptAbi* script_abi() {          \
    static const ScriptAbi abi{SCRIPT_ABI_VERSION, sizeof(Globals), sizeof(engine::Object)}; \
    return &abi;                                                                              \
  }                                                                                           \
  extern "C" __attribute__((visibility("default"))) void script_main(                        \
      Globals& G, std::shared_ptr<engine::Object>* out) {                                     \
    *out = script_body(G);                                                                    \
  }                                                                                           \
  static std::shared_ptr<engine::Object> script_body(Globals& G)
