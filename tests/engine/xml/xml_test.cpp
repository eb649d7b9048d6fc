/*
 * Checks the XML reader on short inline texts and on files in a temporary folder: finding
 * children, reading attributes and text, and refusing bad input. A document comes from parse or
 * load and tests false when there is none, so a test asserts it before walking down from it
 * through child and children. A lookup that finds nothing gives an empty node, an empty list or an
 * unset value, and an empty node can itself be asked again.
 */
#include "engine/xml.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "support/temp_dir.hpp"

namespace {

// Collects one attribute over the nodes in order. A node without it adds "-", so a gap shows in
// the comparison and does not shorten the list.
std::vector<std::string> attrs(const engine::XmlNodes& nodes, const char* name) {
  std::vector<std::string> out;
  for (engine::XmlNode n : nodes) out.push_back(n.attribute(name).value_or("-"));
  return out;
}

}  // namespace

TEST(XmlReader, ChildrenOfANameIterateAlikeForOneAndSeveral) {
  auto doc = engine::XmlDocument::parse(R"(<root><Game Id="1">
      <Event N="a"/><GameOptions N="g"/><Event N="b"/><event N="lower"/><Event N="c"/>
      <Only N="o"/></Game></root>)");
  ASSERT_TRUE(doc);
  engine::XmlNode game = doc->child("root").child("Game");
  ASSERT_TRUE(game);

  // Matches keep document order although other elements stand between them, and "event" in lower
  // case is not among them.
  engine::XmlNodes events = game.children("Event");
  EXPECT_TRUE(events.isList());
  EXPECT_EQ(events.size(), 3u);
  EXPECT_FALSE(events.single());  // several: a list, not one node
  EXPECT_EQ(attrs(events, "N"), (std::vector<std::string>{"a", "b", "c"}));

  engine::XmlNodes only = game.children("Only");
  EXPECT_FALSE(only.isList());
  EXPECT_EQ(only.size(), 1u);
  EXPECT_EQ(only.single().attribute("N"), "o");
  EXPECT_EQ(attrs(only, "N"), std::vector<std::string>{"o"});
  EXPECT_EQ(game.child("Only"), only.single());
  // child() gives a node only for exactly one match; with the three Event elements it is empty,
  // and children() is the way to reach them.
  EXPECT_FALSE(game.child("Event"));  // not exactly one

  engine::XmlNodes none = game.children("Missing");
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.size(), 0u);
  // An empty list must still be fit for a range-for loop.
  EXPECT_EQ(none.begin(), none.end());
  EXPECT_FALSE(engine::XmlNode().children("Event").front());  // an empty node has no children
}

TEST(XmlReader, AttributesAreTextAndAMissingOneIsUnset) {
  auto doc = engine::XmlDocument::parse(
      R"(<a Empty="" Ref="x &amp; &lt;y&gt; &#65;&#x42;" Lead="007" name="lower">text &amp; more<b/>tail</a>)");
  ASSERT_TRUE(doc);
  engine::XmlNode a = doc->child("a");
  EXPECT_EQ(a.name(), "a");
  // Present but empty is "", which differs from the unset value of a missing attribute.
  EXPECT_EQ(a.attribute("Empty"), "");
  EXPECT_EQ(a.attribute("Ref"), "x & <y> AB");
  // The leading zeros survive because a value is not turned into a number.
  EXPECT_EQ(a.attribute("Lead"), "007");
  EXPECT_EQ(a.attribute("Missing"), std::nullopt);
  EXPECT_EQ(a.attribute("Name"), std::nullopt);  // names are case-sensitive
  EXPECT_EQ(a.attributeView("Lead"), "007");
  // Only the text ahead of the first child element counts: "tail", after b, is left out.
  EXPECT_EQ(a.text(), "text & more");
  EXPECT_EQ(a.child("b").text(), "");
}

TEST(XmlReader, SeveralAttributesInOnePassMatchTheOneByOneLookup) {
  auto doc = engine::XmlDocument::parse(R"(<a Type="5" Id="007" Ide="x" I="i" Empty=""/>)");
  ASSERT_TRUE(doc);
  engine::XmlNode a = doc->child("a");
  // The list mixes the awkward cases: a repeated name (Id, first and last), an absent one, an
  // empty one, a wrong case (id), and I, which is a prefix of Id and Ide.
  const std::string_view names[] = {"Id", "Type", "Missing", "", "I", "Empty", "id", "Id"};
  std::optional<std::string_view> values[std::size(names)];
  values[2] = "stale";  // every slot is written, found or not
  a.attributeViews(names, values);
  // attributeView is the reference here: each slot must agree with a single lookup of the same
  // name.
  for (std::size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(values[i], a.attributeView(names[i])) << names[i];
  EXPECT_EQ(values[0], "007");
  EXPECT_EQ(values[1], "5");
  EXPECT_EQ(values[2], std::nullopt);
  EXPECT_EQ(values[4], "i");
  EXPECT_EQ(values[5], "");

  std::optional<std::string_view> none[2] = {"x", "y"};
  // An empty node must clear the slots too, not leave "x" and "y" in them.
  engine::XmlNode().attributeViews(std::span(names, 2), none);
  EXPECT_FALSE(none[0] || none[1]);
}

TEST(XmlReader, AnAttributeIsFoundWhateverTheLengthOfItsName) {
  // 63, 64 and 65 straddle one length, and 300 is far beyond it; the result must not depend on the
  // length.
  for (std::size_t length : {63u, 64u, 65u, 300u}) {
    SCOPED_TRACE(length);
    const std::string name(length, 'n');
    const std::string longer = name + "x";
    // The longer name comes first, so a lookup that compared only the first length characters
    // would stop there and return "other".
    auto doc = engine::XmlDocument::parse("<a " + longer + "=\"other\" " + name + "=\"v\"/>");
    ASSERT_TRUE(doc);
    engine::XmlNode a = doc->child("a");
    EXPECT_EQ(a.attribute(name), "v");
    // All characters are alike, so dropping the first one leaves a name one shorter that is a
    // prefix of both attributes.
    EXPECT_EQ(a.attribute(name.substr(1)), std::nullopt);  // a prefix of a name is not that name
    const std::string_view names[] = {name};
    std::optional<std::string_view> values[1];
    a.attributeViews(names, values);
    EXPECT_EQ(values[0], a.attributeView(name));
  }
}

TEST(XmlReader, RejectedTextGivesNothing) {
  // In order: nothing at all, no markup, an unclosed element, a mismatched end tag, a declaration
  // without an element, and an unquoted value.
  for (const char* text : {"", "not xml", "<a>", "<a></b>", "<?xml version=\"1.0\"?>", "<a x=1/>"}) {
    EXPECT_FALSE(engine::XmlDocument::parse(text)) << text;
  }
}

TEST(XmlReader, LoadsAFileOfABaseFolderAndNothingWhenMissingOrBroken) {
  testsupport::TempDir dir;
  engine::Storage storage({dir / "res", dir / "docs", dir / "tmp"});
  ASSERT_TRUE(storage.write(engine::BaseDir::Documents, "events.xml", "<root><Game Id=\"5\"/></root>"));
  ASSERT_TRUE(storage.write(engine::BaseDir::Documents, "broken.xml", "<root><Game>"));

  auto doc = engine::XmlDocument::load(storage, engine::BaseDir::Documents, "events.xml");
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->child("root").child("Game").attribute("Id"), "5");
  EXPECT_FALSE(engine::XmlDocument::load(storage, engine::BaseDir::Documents, "broken.xml"));
  EXPECT_FALSE(engine::XmlDocument::load(storage, engine::BaseDir::Documents, "missing.xml"));
  // The same name exists under Documents only; load does not look in another base folder.
  EXPECT_FALSE(engine::XmlDocument::load(storage, engine::BaseDir::Temporary, "events.xml"));
  // This path leads back to the file that loaded above, yet it gives nothing: a name that climbs
  // out of its base folder is refused.
  EXPECT_FALSE(engine::XmlDocument::load(storage, engine::BaseDir::Documents, "../docs/events.xml"));
  EXPECT_FALSE(engine::XmlDocument::load(storage, engine::BaseDir::Documents, ""));  // the folder itself
}

TEST(XmlReader, ADocumentTypeIsSkippedAndItsEntitiesAreNeverExpanded) {
  testsupport::TempDir dir;
  engine::Storage storage({dir / "res", dir / "docs", dir / "tmp"});
  ASSERT_TRUE(storage.write(engine::BaseDir::Documents, "secret.txt", "SECRET"));
  const std::string secret = (dir / "docs/secret.txt").string();
  // An external entity naming a file, and a chain that would grow to about
  // a gigabyte if it were expanded.
  std::string text = "<!DOCTYPE root [\n<!ENTITY ext SYSTEM \"file://" + secret + "\">\n<!ENTITY a0 \"xxxxxxxxxx\">\n";
  // Each level names the one before it ten times: a0 is 10 characters, a1 would be 100, and a8
  // would be 10 times 10 to the 8th, a thousand million.
  for (int i = 1; i <= 8; ++i) {
    text += "<!ENTITY a" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) text += "&a" + std::to_string(i - 1) + ";";
    text += "\">\n";
  }
  text += "]>\n<root><Game StartTime=\"&a8;\" From=\"&ext;\">&ext;&amp;&#65;&lt;</Game></root>";
  ASSERT_TRUE(storage.write(engine::BaseDir::Documents, "events.xml", text));

  // Text in memory and a file on disk must be treated alike, so both go through the same checks.
  for (const auto& doc : {engine::XmlDocument::parse(text),
                          engine::XmlDocument::load(storage, engine::BaseDir::Documents, "events.xml")}) {
    ASSERT_TRUE(doc);
    engine::XmlNode game = doc->child("root").child("Game");
    ASSERT_TRUE(game);
    // The reference stays as its own four characters; a declared entity is not looked up.
    EXPECT_EQ(game.attribute("StartTime"), "&a8;");
    EXPECT_EQ(game.attribute("From"), "&ext;");
    EXPECT_EQ(game.text(), "&ext;&A<");  // only the predefined entities and character references
    // The document type leaves no node behind.
    EXPECT_FALSE(doc->child("DOCTYPE"));
  }
}
