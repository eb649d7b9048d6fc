// The XML reader over pugixml: nodes are pugixml's node pointers, so the tree
// is never copied; names and attributes are looked up in place.
#include "engine/xml.hpp"

#include <algorithm>
#include <cstring>

#include <pugixml.hpp>

namespace engine {

namespace {

pugi::xml_node wrap(pugi::xml_node_struct* n) { return pugi::xml_node(n); }

// The next sibling element after n with that name (pugixml compares exactly).
pugi::xml_node_struct* nextNamed(pugi::xml_node_struct* n, const std::string& name) {
  return wrap(n).next_sibling(name.c_str()).internal_object();
}

// Whether the zero-ended name an has exactly want's characters.
bool sameName(const char* an, std::string_view want) {
  return std::strncmp(an, want.data(), want.size()) == 0 && an[want.size()] == '\0';
}

}  // namespace

std::string_view XmlNode::name() const { return n_ ? wrap(n_).name() : ""; }

std::optional<std::string_view> XmlNode::attributeView(std::string_view name) const {
  if (!n_ || name.find('\0') != std::string_view::npos) return std::nullopt;
  // pugixml looks names up in one call when they end in a zero: short names
  // are copied into a zero-ended key, longer ones are compared in place.
  char key[64];
  if (name.size() < sizeof key) {
    name.copy(key, name.size());
    key[name.size()] = '\0';
    pugi::xml_attribute a = wrap(n_).attribute(key);
    if (!a) return std::nullopt;
    return std::string_view(a.value());
  }
  for (pugi::xml_attribute a = wrap(n_).first_attribute(); a; a = a.next_attribute())
    if (sameName(a.name(), name)) return std::string_view(a.value());
  return std::nullopt;
}

void XmlNode::attributeViews(std::span<const std::string_view> names,
                             std::span<std::optional<std::string_view>> values) const {
  const std::size_t count = std::min(names.size(), values.size());
  for (std::size_t i = 0; i < count; ++i) values[i].reset();
  if (!n_ || count == 0) return;
  std::size_t left = count;
  std::size_t start = 0;  // attributes mostly come in the order asked for: try that name first
  for (pugi::xml_attribute a = wrap(n_).first_attribute(); a && left; a = a.next_attribute()) {
    const char* an = a.name();
    std::size_t last = count;
    for (std::size_t step = 0; step < count; ++step) {  // every name: one may be asked for twice
      std::size_t i = start + step < count ? start + step : start + step - count;
      std::string_view want = names[i];
      if (values[i] || want.empty() || an[0] != want[0]) continue;
      if (sameName(an, want)) {
        values[i] = std::string_view(a.value());
        --left;
        last = i;
      }
    }
    if (last != count) start = last + 1 < count ? last + 1 : 0;
  }
}

std::optional<std::string> XmlNode::attribute(std::string_view name) const {
  auto v = attributeView(name);
  if (!v) return std::nullopt;
  return std::string(*v);
}

std::string XmlNode::text() const { return n_ ? wrap(n_).text().get() : ""; }

XmlNodes XmlNode::children(std::string_view name) const {
  std::string key(name);
  pugi::xml_node_struct* first = n_ ? wrap(n_).child(key.c_str()).internal_object() : nullptr;
  return XmlNodes(XmlNode(first), std::move(key));
}

XmlNode XmlNode::child(std::string_view name) const { return children(name).single(); }

XmlNodes::iterator& XmlNodes::iterator::operator++() {
  n_ = nextNamed(n_, *name_);
  return *this;
}

XmlNodes::iterator XmlNodes::begin() const { return iterator(first_.n_, &name_); }

std::size_t XmlNodes::size() const {
  std::size_t n = 0;
  for (auto it = begin(); it != end(); ++it) ++n;
  return n;
}

bool XmlNodes::isList() const { return first_ && nextNamed(first_.n_, name_) != nullptr; }

struct XmlDocument::Impl {
  pugi::xml_document doc;
};

XmlDocument::XmlDocument(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
XmlDocument::~XmlDocument() = default;

std::unique_ptr<XmlDocument> XmlDocument::accept(std::unique_ptr<Impl> impl, bool parsed) {
  // A document without any element (empty or only a declaration) is no tree.
  if (!parsed || !impl->doc.document_element()) return nullptr;
  return std::unique_ptr<XmlDocument>(new XmlDocument(std::move(impl)));
}

std::unique_ptr<XmlDocument> XmlDocument::parse(std::string_view text) {
  auto impl = std::make_unique<Impl>();
  bool parsed = impl->doc.load_buffer(text.data(), text.size());
  return accept(std::move(impl), parsed);
}

std::unique_ptr<XmlDocument> XmlDocument::load(const Storage& storage, BaseDir dir,
                                               std::string_view relative) {
  // pugixml reads the file itself (one buffer, no copies); it sizes the buffer
  // by seeking to the end, which only a regular file has.
  std::optional<std::filesystem::path> path = storage.pathFor(dir, relative);
  std::error_code ec;
  if (!path || !std::filesystem::is_regular_file(*path, ec)) return nullptr;
  auto impl = std::make_unique<Impl>();
  bool parsed = impl->doc.load_file(path->c_str());
  return accept(std::move(impl), parsed);
}

XmlNode XmlDocument::node() const { return XmlNode(impl_->doc.internal_object()); }

}  // namespace engine
