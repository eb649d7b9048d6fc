// The string-table script: returns the table that the build embedded in it.
// Every run parses a fresh copy, so each caller owns its own table.
#include <cstddef>
#include <memory>

#include "game/StringTable.hpp"
#include "game/globals.hpp"
#include "game/script.hpp"

namespace {

const unsigned char kTable[] = {
#include "string_table_bytes.inc"
};

}  // namespace

SCRIPT_MAIN(G) {
  return std::make_shared<game::StringTable>(
      nlohmann::ordered_json::parse(kTable, kTable + sizeof(kTable)));
}
