// The XML reader: a parsed document as a tree of nodes. A node gives its
// child elements by element name (one child of a name is the node itself,
// several are a list in document order; children(name) iterates both alike),
// its attributes by name as text (a missing attribute is unset, not ""), and
// its text. Character references and the five predefined entities are
// decoded. Names are case-sensitive. A document type declaration is skipped
// whole: no entity that it declares is ever expanded (a reference to one
// stays as written) and nothing that it names outside is read, so a
// document from outside can neither grow in memory nor reach a file.
//
// Loading gives nothing when the file cannot be read or the parser rejects
// the text (malformed, or no element at all). The parser is lenient about
// what follows the first element: several top-level elements are all
// children of the document node. Nodes are light handles into their document: they stay
// valid while the document lives. Backed by pugixml.
//
// Layer: codec (with storage for loading files). Knows nothing of display,
// scenes or the game.
#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/storage.hpp"

namespace pugi {
struct xml_node_struct;
}

namespace engine {

class XmlNodes;

class XmlNode {
 public:
  XmlNode() = default;
  explicit XmlNode(pugi::xml_node_struct* n) : n_(n) {}

  explicit operator bool() const { return n_ != nullptr; }
  std::string_view name() const;
  // The attribute's text; unset when the element has no such attribute.
  std::optional<std::string> attribute(std::string_view name) const;
  // The same without a copy, valid while the document lives.
  std::optional<std::string_view> attributeView(std::string_view name) const;
  // Several attributes in one pass over the element's attributes (for hot
  // loops): values[i] := the text of names[i], unset when missing. Both
  // spans have the same length.
  void attributeViews(std::span<const std::string_view> names,
                      std::span<std::optional<std::string_view>> values) const;
  // The element's text (its first text or CDATA child); "" when none.
  std::string text() const;
  // The child elements named `name`, in document order (maybe none).
  XmlNodes children(std::string_view name) const;
  // The child element named `name` when there is exactly one, else nothing.
  XmlNode child(std::string_view name) const;

  bool operator==(const XmlNode& o) const { return n_ == o.n_; }

 private:
  friend class XmlNodes;
  pugi::xml_node_struct* n_ = nullptr;
};

// The child elements of one parent that carry one name: the node itself when
// there is one, a list in document order when there are several.
class XmlNodes {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = XmlNode;
    using difference_type = std::ptrdiff_t;
    using pointer = const XmlNode*;
    using reference = XmlNode;

    iterator() = default;
    iterator(pugi::xml_node_struct* n, const std::string* name) : n_(n), name_(name) {}
    XmlNode operator*() const { return XmlNode(n_); }
    iterator& operator++();
    iterator operator++(int) {
      iterator t = *this;
      ++*this;
      return t;
    }
    bool operator==(const iterator& o) const { return n_ == o.n_; }

   private:
    pugi::xml_node_struct* n_ = nullptr;
    const std::string* name_ = nullptr;
  };

  XmlNodes(XmlNode first, std::string name) : first_(first), name_(std::move(name)) {}

  iterator begin() const;
  iterator end() const { return {}; }
  bool empty() const { return !first_; }
  std::size_t size() const;
  // True when the name occurs more than once: a list rather than one node.
  bool isList() const;
  // The node itself when the name occurs exactly once, else nothing.
  XmlNode single() const { return isList() ? XmlNode() : first_; }
  XmlNode front() const { return first_; }

 private:
  XmlNode first_;
  std::string name_;
};

class XmlDocument {
 public:
  ~XmlDocument();
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;

  // Nothing when the parser rejects the text or it has no element.
  static std::unique_ptr<XmlDocument> parse(std::string_view text);
  // Nothing when the file cannot be read or parsed.
  static std::unique_ptr<XmlDocument> load(const Storage& storage, BaseDir dir, std::string_view relative);

  // The document node: its child is the document element.
  XmlNode node() const;
  XmlNodes children(std::string_view name) const { return node().children(name); }
  XmlNode child(std::string_view name) const { return node().child(name); }

 private:
  struct Impl;
  explicit XmlDocument(std::unique_ptr<Impl> impl);
  static std::unique_ptr<XmlDocument> accept(std::unique_ptr<Impl> impl, bool parsed);
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
