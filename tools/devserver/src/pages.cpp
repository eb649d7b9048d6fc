// The terms pages of the local stack: one short HTML page per region, in the
// region's language.
#include "pages.hpp"

#include <map>
#include <string>

#include <httplib.h>

namespace devserver {

namespace {

// The pointers refer to string literals, which live as long as the program, so a Page can be
// copied freely.
struct Page {
  const char* lang;
  const char* dir;
  const char* title;
  const char* body;
};

// Built on the first call and constant afterwards, so request threads can read it without a lock.
const std::map<std::string, Page>& pages() {
  static const std::map<std::string, Page> all = {
      {"IL", {"he", "rtl", "תקנון המשחק",
              "ההשתתפות במשחק מותנית בקבלת התקנון. הניקוד נשמר בשרת המשחק של האזור בלבד."}},
      {"AR", {"es", "ltr", "Términos y condiciones",
              "Participar en el juego implica aceptar estos términos. Los puntos se guardan en el servidor de la "
              "región."}},
      {"BR", {"pt", "ltr", "Termos e condições",
              "Participar do jogo implica aceitar estes termos. Os pontos ficam no servidor da região."}},
  };
  return all;
}

// Puts the texts in as they stand, so a table entry must already be valid HTML, with "&" written
// as an entity.
std::string html(const Page& p) {
  return std::string("<!DOCTYPE html><html lang=\"") + p.lang + "\" dir=\"" + p.dir +
         "\"><head><meta charset=\"utf-8\"></head><body><h1>" + p.title +
         "</h1><p>" + p.body + "</p></body></html>";
}

}  // namespace

void installPages(httplib::Server& http) {
  // Exactly two capitals match: "/terms/AR" finds its page, "/terms/MX" reaches the 404 below, and
  // "/terms/ar" does not match this route.
  http.Get(R"(/terms/([A-Z]{2}))", [](const httplib::Request& req, httplib::Response& res) {
    const auto& all = pages();
    auto it = all.find(req.matches[1].str());
    if (it == all.end()) {
      res.status = 404;
      res.set_content("no terms page for this region\n", "text/plain");
      return;
    }
    res.set_content(html(it->second), "text/html; charset=utf-8");
  });
}

}  // namespace devserver
