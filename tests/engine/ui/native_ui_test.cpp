/*
 * Drives alerts, the activity indicator, text fields and web views through the display fixture and
 * checks what they report to their listeners. Touches and key presses go in directly, while alert
 * results and web view events arrive on the loop, so a test calls loop.settle() before it reads
 * what a listener recorded. Listeners write into locals of the test by reference, which works
 * because they run before the test body ends. The last test needs no fixture and feeds htmlToText,
 * the markup-to-text step, directly.
 */
#include "engine/fake_http.hpp"
#include "engine/ui.hpp"

#include <gtest/gtest.h>

#include "engine/scene.hpp"
#include "support/display_fixture.hpp"

using namespace engine;

namespace {

struct NativeUiTest : ::testing::Test, testsupport::DisplayFixture {
  std::vector<std::string> touched;
  // Centred on (540, 960) at 1080 by 1920, the rectangle spans x 0 to 1080 and y 0 to 1920, so a
  // tap at (100, 100) lands on it unless something above takes the touch. Callers may drop the
  // returned pointer: the stage keeps the rectangle alive.
  std::shared_ptr<Rect> sceneButton() {
    auto r = newRect(&stage(), 540, 960, 1080, 1920);
    r->touchListener = [this](TouchEvent& e) {
      touched.push_back(e.phaseName());
      return true;
    };
    return r;
  }
  // The button label's text object of the alert on screen.
  std::shared_ptr<DisplayObject> alertButton(const std::string& label) {
    // Depth-first search that returns the first match. It is a std::function because the lambda
    // has to call itself by name, and the return type is spelled out because the returns differ in
    // type (a Text, a DisplayObject, nullptr).
    std::function<std::shared_ptr<DisplayObject>(const Group&)> find = [&](const Group& g) -> std::shared_ptr<DisplayObject> {
      for (const auto& c : g.children()) {
        // The match is on the exact text, so a label used by an alert must not also be the text of
        // an object that comes earlier in the tree.
        if (auto t = std::dynamic_pointer_cast<Text>(c); t && t->text == label) return t;
        if (c->isGroup())
          if (auto hit = find(static_cast<const Group&>(*c))) return hit;
      }
      // Null when no text matches; a caller has to check before it dereferences the result.
      return nullptr;
    };
    return find(display.root());
  }
};

}  // namespace

// Both alerts are queued at once, but a press acts on the first one only. Button numbers count
// from one, so 2 is the second label of the first alert.
TEST_F(NativeUiTest, AlertsQueueAndReportThePressedButtonFromOne) {
  std::vector<int> pressed;
  ui.showAlert("עידכון נכשל", "Try again?", {"נסה שנית", "יציאה"}, [&](const AlertEvent& e) {
    EXPECT_EQ(e.action, "clicked");
    pressed.push_back(e.index);
  });
  ui.showAlert("ERROR", "Not Ready for this type of event", {"OK"}, [&](const AlertEvent& e) {
    // The 10 tells the two listeners apart in one vector: button 1 of this alert is recorded as
    // 11.
    pressed.push_back(10 + e.index);
  });
  auto shown = ui.alerts();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].title, "עידכון נכשל");
  EXPECT_EQ(shown[0].buttons, (std::vector<std::string>{"נסה שנית", "יציאה"}));
  // A refused press leaves the alert up, which is why the next press still finds it.
  EXPECT_FALSE(ui.pressAlertButton(3));  // no such button
  EXPECT_TRUE(ui.pressAlertButton(2));
  EXPECT_TRUE(pressed.empty());  // reported later, on the loop
  loop.settle();
  EXPECT_EQ(pressed, (std::vector<int>{2}));
  ASSERT_EQ(ui.alerts().size(), 1u);
  EXPECT_EQ(ui.alerts()[0].message, "Not Ready for this type of event");
  // The drawn button works like the call.
  auto ok = alertButton("OK");
  // Stops the test here if the second alert was not drawn, before the null pointer is
  // dereferenced.
  ASSERT_TRUE(ok);
  tapOn(*ok);
  loop.settle();
  EXPECT_EQ(pressed, (std::vector<int>{2, 11}));
  EXPECT_TRUE(ui.alerts().empty());
  EXPECT_FALSE(ui.pressAlertButton(1));
}

// The same tap is tried three times: under an alert, under the indicator, and with neither. Only
// the last may reach the scene button, and its arrival shows that the first two were blocked and
// did not simply miss.
TEST_F(NativeUiTest, AnAlertOrTheIndicatorKeepsTouchesFromWhatIsBelow) {
  sceneButton();
  ui.showAlert("title", "FAILED", {"OK"});
  tapAt(100, 100);
  EXPECT_TRUE(touched.empty());
  // This alert was shown without a listener, so pressing its button only closes it.
  ui.pressAlertButton(1);
  ui.setActivityIndicator(true);
  EXPECT_TRUE(ui.activityIndicator());
  tapAt(100, 100);
  EXPECT_TRUE(touched.empty());
  ui.setActivityIndicator(false);
  tapAt(100, 100);
  EXPECT_EQ(touched, (std::vector<std::string>{"began", "ended"}));
  // The indicator must not leave a timer behind on the loop once it is off.
  EXPECT_EQ(loop.activeTimerCount(), 0u);
}

TEST_F(NativeUiTest, FieldsTakeTheKeyboardByTouchAndReportTheirInput) {
  auto phone = ui.newTextField(540, 800, 600, 90);
  phone->setPlaceholder("phone");
  phone->setInputType("phone");
  phone->setAlign("right");
  auto email = ui.newTextField(540, 950, 600, 90);
  email->setText("a@b.c");
  std::vector<std::string> events;
  // Builds a listener that logs "who phase text", plus the new characters while editing. It copies
  // who, since the parameter is gone by the time the listener runs, and refers to events, which
  // outlives it.
  auto record = [&](const std::string& who) {
    return [&events, who](const TextInputEvent& e) {
      events.push_back(who + " " + e.phase + " " + e.text + (e.phase == "editing" ? " +" + e.newCharacters : ""));
    };
  };
  phone->userInput = record("phone");
  email->userInput = record("email");

  // The tap alone gives the focus. The field is still empty, so its first record, "phone began ",
  // ends in a space.
  tapOn(*phone);
  EXPECT_EQ(ui.keyboardFocus(), phone.get());
  EXPECT_TRUE(phone->hasKeyboardFocus());
  ui.typeText("05x4");  // a phone pad has no letters
  // Deleting is an editing event with no new characters: "054" becomes "05" and the record ends in
  // a bare "+".
  ui.pressKey("backspace");
  ui.pressKey("return");
  tapOn(*email);
  ui.typeText("m");
  ui.setKeyboardFocus(nullptr);
  ui.typeText("lost");  // no focus: nowhere to go
  loop.settle();
  EXPECT_EQ(events, (std::vector<std::string>{"phone began ", "phone editing 054 +054", "phone editing 05 +",
                                              "phone submitted 05", "phone ended 05", "email began a@b.c",
                                              "email editing a@b.cm +m", "email ended a@b.cm"}));
  EXPECT_EQ(phone->text(), "05");
  EXPECT_EQ(email->text(), "a@b.cm");
  EXPECT_EQ(ui.keyboardFocus(), nullptr);
  // Setting the text from code reports nothing.
  events.clear();
  phone->setText("");
  loop.settle();
  EXPECT_TRUE(events.empty());
  // A removed field gives the keyboard up.
  ui.setKeyboardFocus(email.get());
  // The test still holds the email pointer here, so it is the removal that clears the focus, not
  // the destruction of the field.
  email->removeSelf();
  EXPECT_EQ(ui.keyboardFocus(), nullptr);
}

TEST_F(NativeUiTest, NativeObjectsStayPutWhileASceneSlides) {
  struct S : Scene {};
  SceneManager scenes(loop, transitions, display.stage());
  scenes.registerScene("a", [] { return std::make_shared<S>(); });
  scenes.registerScene("b", [] { return std::make_shared<S>(); });
  scenes.gotoScene("a");
  auto field = ui.newTextField(540, 500, 600, 90);
  Bounds before = field->contentBounds();
  SceneOptions o;
  o.effect = "slideRight";
  o.time = 400;
  scenes.gotoScene("b", o);
  loop.advance(200);
  // Halfway through the 400 ms slide the new scene's view is still off its place. Without this
  // check an unmoved field would prove nothing.
  EXPECT_NE(scenes.getScene("b")->view->x, 0);
  EXPECT_DOUBLE_EQ(field->contentBounds().xMin, before.xMin);
}

TEST_F(NativeUiTest, AWebViewLoadsThroughTheFetchFunctionAndShowsThePageText) {
  std::vector<std::string> asked;
  // The stub calls done before it returns, yet the events list stays empty until the loop runs:
  // even an immediate reply is reported later.
  ui.setWebFetch([&](const std::string& url, std::function<void(WebFetchResult)> done) {
    asked.push_back(url);
    if (url == "https://terms.example/down") {
      done({false, 0, "", "", 6, "Couldn't resolve host name"});
      return;
    }
    done({true, 200, "<html><head><title>Terms</title><style>p{}</style></head><body><p>Rule&nbsp;1 &amp; 2</p>"
                     "<script>alert(1)</script><p>Be   kind</p></body></html>",
          "text/html; charset=utf-8", 0, ""});
  });
  auto web = ui.newWebView(540, 960, 1000, 1200);
  std::vector<std::string> events;
  // A failed load has an empty type, so its record starts with a space. Capturing web by reference
  // matters: a copied shared_ptr inside the view's own listener would keep the view alive for
  // good.
  web->urlRequest = [&](const UrlRequestEvent& e) {
    events.push_back(e.type + " " + e.url + (e.errorCode ? " error " + std::to_string(e.errorCode) + " " + e.errorMessage : ""));
    EXPECT_EQ(e.target, web);
  };
  web->request("https://terms.example/");
  EXPECT_TRUE(web->isLoading());
  EXPECT_TRUE(events.empty());
  loop.settle();
  EXPECT_FALSE(web->isLoading());
  // The title gets a line of its own, style and script contents vanish, and the run of spaces in
  // "Be   kind" shrinks to one.
  EXPECT_EQ(web->pageText(), "Terms\nRule 1 & 2\nBe kind");
  web->request("https://terms.example/down");
  loop.settle();
  EXPECT_EQ(events, (std::vector<std::string>{"other https://terms.example/", "loaded https://terms.example/",
                                              "other https://terms.example/down",
                                              " https://terms.example/down error 6 Couldn't resolve host name"}));
}

TEST_F(NativeUiTest, AWebViewDropsRepliesItNoLongerWaitsFor) {
  // Holding the done callbacks lets the test pick when each request is answered.
  std::vector<std::function<void(WebFetchResult)>> pending;
  ui.setWebFetch([&](const std::string&, std::function<void(WebFetchResult)> done) { pending.push_back(done); });
  auto web = ui.newWebView(540, 960, 1000, 1200);
  int loaded = 0;
  web->urlRequest = [&](const UrlRequestEvent& e) { loaded += e.type == "loaded"; };
  web->request("https://a.example/");
  web->request("https://b.example/");
  // The second request has replaced the first, so this reply must change neither the page nor the
  // loaded count.
  pending[0]({true, 200, "old page", "text/plain", 0, ""});
  pending[1]({true, 200, "new page", "text/plain", 0, ""});
  loop.settle();
  EXPECT_EQ(web->pageText(), "new page");
  EXPECT_EQ(loaded, 1);
  // Removed before its reply: nothing happens.
  web->request("https://c.example/");
  std::weak_ptr<WebView> weak = web;
  web->removeSelf();
  web.reset();
  pending[2]({true, 200, "late", "text/plain", 0, ""});
  loop.settle();
  // pending still holds the callbacks at this point, so the view can only have expired if they do
  // not own it.
  EXPECT_TRUE(weak.expired());
}

TEST_F(NativeUiTest, WithoutAFetchFunctionARequestReportsAnError) {
  auto web = ui.newWebView(540, 960, 1000, 1200);
  int errors = 0;
  web->urlRequest = [&](const UrlRequestEvent& e) { errors += e.errorCode != 0 && !e.errorMessage.empty(); };
  web->request("https://x.example/");
  loop.settle();
  EXPECT_EQ(errors, 1);
}

TEST_F(NativeUiTest, TheHttpClientServesAWebView) {
  FakeHttp http(loop, storage);
  ui.setWebFetch(httpWebFetch(http));
  auto web = ui.newWebView(540, 960, 1000, 1200);
  std::vector<std::string> events;
  web->urlRequest = [&](const UrlRequestEvent& e) { events.push_back(e.type + (e.errorCode ? " " + e.errorMessage : "")); };
  web->request("https://terms.example/");
  // The request reaches the client at once, without a turn of the loop.
  ASSERT_EQ(http.exchanges().size(), 1u);
  EXPECT_EQ(http.exchanges()[0].request.method, "GET");
  EXPECT_EQ(http.exchanges()[0].request.url, "https://terms.example/");
  // A reply is a page whatever its status.
  http.reply(http.exchanges()[0].id, 404, "<p>not here</p>", {{"content-type", "text/html"}});
  loop.settle();
  EXPECT_EQ(web->pageText(), "not here");
  web->request("https://down.example/");
  http.fail(http.exchanges()[1].id, "Couldn't connect to server");
  loop.settle();
  EXPECT_EQ(events, (std::vector<std::string>{"other", "loaded", "other", " Couldn't connect to server"}));
}

TEST(HtmlToText, StripsMarkupAndKeepsBlocksOnTheirLines) {
  struct Case {
    const char* html;
    const char* text;
  };
  // Both forms of br break the line, neighbouring blocks get one break and lose their outer
  // spaces. Numeric references decode (65 and hex 42 give "AB"), while an unknown entity, or one
  // without its semicolon such as "&amp 6", stays as written.
  for (Case c : {Case{"plain", "plain"}, Case{"<b>bold</b> and <i>it</i>", "bold and it"},
                 Case{"a<br>b<br/>c", "a\nb\nc"}, Case{"<!-- hidden --><div> x </div><div>y</div>", "x\ny"},
                 Case{"&lt;tag&gt; &quot;q&quot; &#65;&#x42; &unknown; 5 &amp 6", "<tag> \"q\" AB &unknown; 5 &amp 6"},
                 Case{"<p>שלום&nbsp;עולם</p>", "שלום עולם"}, Case{"<p>unclosed", "unclosed"}}) {
    EXPECT_EQ(htmlToText(c.html), c.text) << c.html;
  }
}
