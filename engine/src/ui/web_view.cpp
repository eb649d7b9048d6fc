// Web views: a request through the installed fetch function, the page's
// text on a white box, and the request events.
#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "engine/ui.hpp"

namespace engine {

namespace {

bool isBlockTag(const std::string& name) {
  static const char* kBlocks[] = {"p",  "div", "br", "h1",    "h2", "h3", "h4",      "h5",     "h6",     "li",
                                  "tr", "ul",  "ol", "table", "hr", "title", "section", "article", "header",
                                  "footer", "nav", "blockquote", "pre", "dd", "dt"};
  return std::any_of(std::begin(kBlocks), std::end(kBlocks), [&](const char* b) { return name == b; });
}

void appendUtf8(std::string& out, unsigned long cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x110000) {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes the entity at html[i] ('&'); returns the index after it, or i
// when it is not one.
std::size_t entity(const std::string& html, std::size_t i, std::string& out) {
  std::size_t semi = html.find(';', i);
  if (semi == std::string::npos || semi - i > 10) return i;
  std::string name = html.substr(i + 1, semi - i - 1);
  static const std::pair<const char*, const char*> kNamed[] = {
      {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}};
  for (auto [n, v] : kNamed)
    if (name == n) {
      out += v;
      return semi + 1;
    }
  if (name.size() > 1 && name[0] == '#') {
    bool hex = name[1] == 'x' || name[1] == 'X';
    char* end = nullptr;
    unsigned long cp = std::strtoul(name.c_str() + (hex ? 2 : 1), &end, hex ? 16 : 10);
    if (end && *end == '\0' && cp > 0) {
      appendUtf8(out, cp);
      return semi + 1;
    }
  }
  return i;
}

}  // namespace

std::string htmlToText(const std::string& html) {
  std::string raw;
  std::size_t i = 0, n = html.size();
  while (i < n) {
    char ch = html[i];
    if (ch == '<') {
      if (html.compare(i, 4, "<!--") == 0) {
        std::size_t end = html.find("-->", i + 4);
        i = end == std::string::npos ? n : end + 3;
        continue;
      }
      std::size_t end = html.find('>', i);
      if (end == std::string::npos) break;
      std::size_t p = i + 1;
      if (p < end && html[p] == '/') ++p;
      std::string name;
      while (p < end && std::isalnum(static_cast<unsigned char>(html[p])))
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(html[p++])));
      bool closing = html[i + 1] == '/';
      i = end + 1;
      if (!closing && (name == "script" || name == "style")) {
        std::size_t close = html.find("</" + name, i);
        if (close == std::string::npos) close = n;
        std::size_t gt = html.find('>', close);
        i = gt == std::string::npos ? n : gt + 1;
        continue;
      }
      if (isBlockTag(name)) raw += '\n';
      continue;
    }
    if (ch == '&') {
      std::size_t next = entity(html, i, raw);
      if (next != i) {
        i = next;
        continue;
      }
    }
    raw += ch;
    ++i;
  }
  // Fold blanks; one line break between blocks; no blanks at line ends.
  std::string out;
  bool blank = false, newline = false;
  for (char ch : raw) {
    if (ch == '\n') {
      newline = true;
      blank = false;
    } else if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\f' || ch == '\v') {
      blank = true;
    } else {
      if (newline && !out.empty()) out += '\n';
      else if (blank && !out.empty() && !newline) out += ' ';
      newline = blank = false;
      out += ch;
    }
  }
  return out;
}

WebView::WebView(Guarded<NativeUi> ui, double width, double height)
    : ui_(std::move(ui)), width_(width), height_(height) {
  auto bg = newRect(this, 0, 0, width, height);
  bg->fill = {1, 1, 1, 1};
  bg->isHitTestable = true;
  const double pad = 24;
  page_ = newText(this, {"", -width / 2 + pad, -height / 2 + pad, std::max(1.0, width - 2 * pad),
                         std::max(1.0, height - 2 * pad), "", 34, "left"});
  page_->anchorX = 0;
  page_->anchorY = 0;
  page_->fill = {0, 0, 0, 1};
  Bounds clip;
  clip.add(Point{-width / 2, -height / 2});
  clip.add(Point{width / 2, height / 2});
  setClip(clip);
}

void WebView::report(UrlRequestEvent e) {
  auto* ui = ui_.get();
  if (!ui) return;
  auto self = std::static_pointer_cast<WebView>(shared_from_this());
  e.target = self;
  ui->loop().post([self, e] {
    auto fn = self->urlRequest;
    if (fn) fn(e);
  });
}

void WebView::request(const std::string& url) {
  auto* ui = ui_.get();
  if (!ui) return;
  url_ = url;
  loading_ = true;
  request_.renew();
  report({url, "other", 0, "", nullptr});
  Guarded<WebView> self(this, request_.token());
  Guarded<NativeUi> guardedUi = ui_;
  // The reply is taken on a later pass of the loop, even from a fetch that
  // answers at once.
  auto done = [self, guardedUi, url](WebFetchResult r) {
    auto* u = guardedUi.get();
    if (!u) return;
    u->loop().post([self, url, r = std::move(r)] {
      auto* view = self.get();
      if (!view) return;
      view->loading_ = false;
      if (r.ok) {
        bool html = r.contentType.find("html") != std::string::npos ||
                    (r.contentType.empty() && r.body.find('<') != std::string::npos);
        view->pageText_ = html ? htmlToText(r.body) : r.body;
        view->page_->text = view->pageText_;
        view->report({url, "loaded", 0, "", nullptr});
      } else {
        view->report({url, "", r.errorCode ? r.errorCode : -1,
                      r.errorMessage.empty() ? "the page could not be loaded" : r.errorMessage, nullptr});
      }
    });
  };
  const WebFetch& fetch = ui->webFetch();
  if (!fetch) {
    done(WebFetchResult{false, 0, "", "", -1, "no HTTP client for the web view"});
    return;
  }
  fetch(url, std::move(done));
}

WebFetch httpWebFetch(Http& http) {
  return [&http](const std::string& url, std::function<void(WebFetchResult)> done) {
    HttpRequest req;
    req.url = url;
    http.request(std::move(req), [done = std::move(done)](const HttpEvent& e) {
      if (e.phase != HttpEvent::Phase::Ended) return;
      WebFetchResult r;
      r.ok = !e.isError;
      r.status = e.status;
      r.body = e.response;
      if (const std::string* type = findHeader(e.responseHeaders, "Content-Type")) r.contentType = *type;
      if (e.isError) {
        r.errorCode = -1;
        r.errorMessage = e.errorMessage;
      }
      done(std::move(r));
    });
  };
}

void WebView::teardown() {
  stop();
  urlRequest = nullptr;
  Group::teardown();
}

void WebView::stop() {
  request_.renew();
  loading_ = false;
}

}  // namespace engine
