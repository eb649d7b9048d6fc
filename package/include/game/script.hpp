// The script boundary. A script (bootstrap, module, screen, string table) is
// a shared object that carries:
//   the section ".script_abi" (also the exported symbol script_abi): the ABI
//     fingerprint it was built with, as text (64 hexadecimal digits and a NUL),
//   script_main(): runs the script: builds and returns a fresh object.
// The runner reads the fingerprint from the file and compares it with its
// own before it loads the file, so a script built for another ABI runs no
// code at all, not even its static constructors. The build computes the
// fingerprint from every header that crosses the boundary and the compiler's
// ABI identity (game/fingerprint.hpp is generated); nothing here is edited
// by hand when a layout changes.
//
// A script keeps no mutable state at file scope (no writable globals, no
// function-local statics that change): the runner reuses the loaded image of
// an unchanged file, so two loads that must give independent instances share
// every such variable. What a script builds belongs to the object that
// script_main returns; the few process-wide flags shared by all instances
// (such as isGuest_AlertShown) live in Globals.
#pragma once

#include <memory>

#include "engine/object.hpp"
#include "game/fingerprint.hpp"

struct Globals;

using ScriptMainFn = void (*)(Globals& G, std::shared_ptr<engine::Object>* out);

inline constexpr const char* kScriptAbiSection = ".script_abi";
inline constexpr const char* kScriptMainSymbol = "script_main";

// The fingerprint record alone (SCRIPT_MAIN includes it).
#define SCRIPT_ABI_RECORD                                                                \
  extern "C" __attribute__((visibility("default"), used, section(".script_abi"))) const char \
      script_abi[] = SCRIPT_ABI_FINGERPRINT

// Defines a script's entry points. The body that follows returns what the
// script hands back (nullptr for nothing):
//   SCRIPT_MAIN(G) { return std::make_shared<MyModule>(G); }
#define SCRIPT_MAIN(G)                                                    \
  SCRIPT_ABI_RECORD;                                                      \
  static std::shared_ptr<engine::Object> script_body(Globals& G);        \
  extern "C" __attribute__((visibility("default"))) void script_main(    \
      Globals& G, std::shared_ptr<engine::Object>* out) {                 \
    *out = script_body(G);                                                \
  }                                                                       \
  static std::shared_ptr<engine::Object> script_body(Globals& G)
