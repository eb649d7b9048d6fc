// The XML reader over pugixml: nodes are pugixml's node pointers, so the tree
// is never copied; names and attributes are looked up in place.
#include "engine/xml.hpp"

#include <pugixml.hpp>

namespace engine {

namespace {

pugi::xml_node wrap(pugi::xml_node_struct* n) { return pugi::xml_node(n); }

// The next sibling element after n with that name (pugixml compares exactly).
pugi::xml_node_struct* nextNamed(pugi::xml_node_struct* n, const std::string& name) {
  return wrap(n).next_sibling(name.c_str()).internal_object();
}

}  // namespace

std::string_view XmlNode::name() const { return n_ ? wrap(n_).name() : ""; }

std::optional<std::string_view> XmlNode::attributeView(std::string_view name) const {
  if (!n_) return std::nullopt;
  for (pugi::xml_attribute a = wrap(n_).first_attribute(); a; a = a.next_attribute()) {
    if (name == a.name()) return std::string_view(a.value());
  }
  return std::nullopt;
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

std::unique_ptr<XmlDocument> XmlDocument::parse(std::string_view text) {
  auto impl = std::make_unique<Impl>();
  pugi::xml_parse_result r = impl->doc.load_buffer(text.data(), text.size());
  // A document without any element (empty or only a declaration) is no tree.
  if (!r || !impl->doc.document_element()) return nullptr;
  return std::unique_ptr<XmlDocument>(new XmlDocument(std::move(impl)));
}

std::unique_ptr<XmlDocument> XmlDocument::load(const Storage& storage, BaseDir dir,
                                               std::string_view relative) {
  std::optional<std::string> data = storage.read(dir, relative);
  if (!data) return nullptr;
  return parse(*data);
}

XmlNode XmlDocument::node() const { return XmlNode(impl_->doc.internal_object()); }

}  // namespace engine
