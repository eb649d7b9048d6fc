// Native user interface, drawn by the engine above the scenes: alerts with a
// title, a text and buttons; single-line text fields with a keyboard focus;
// the activity indicator; web views that load an address and show the
// page's text. The scroll and table views (engine/widget.hpp) are made here
// too but live in the scenes' groups and move with them.
//
// Everything is made of display objects in layers over the stage (fields
// and web views, then the indicator, then alerts), so it works the same
// headless: tests read the alert queue and press its buttons, type into the
// focused field and press keys. While an alert or the indicator is up, no
// touch reaches anything below it.
//
// Callbacks (alert buttons, field input, web view requests) come later, on
// the loop, at its uncaught-error edge; never inside the call that caused
// them.
//
// The web view fetches through a function the host installs (setWebFetch;
// httpWebFetch adapts the engine's HTTP client). Without one every request
// reports an error.
//
// Layer: native UI, on top of display, transitions and the HTTP client.
// Knows nothing of scenes or the game.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/display.hpp"
#include "engine/http.hpp"
#include "engine/lifetime.hpp"
#include "engine/loop.hpp"
#include "engine/transition.hpp"

namespace engine {

class NativeUi;
class ScrollView;
class TableView;
struct ScrollViewOptions;
struct TableViewOptions;

// --- alerts ---

struct AlertEvent {
  std::string action = "clicked";
  int index = 0;  // the pressed button, 1 for the first
};
using AlertListener = std::function<void(const AlertEvent&)>;
using AlertId = std::uint64_t;

struct AlertInfo {
  AlertId id = 0;
  std::string title, message;
  std::vector<std::string> buttons;
};

// --- text fields ---

class TextField;

struct TextInputEvent {
  std::string phase;          // "began", "editing", "submitted", "ended"
  std::string text;           // the field's text now
  std::string oldText;        // "editing": the text before
  std::string newCharacters;  // "editing": what was typed ("" for a deletion)
  std::shared_ptr<TextField> target;
};

// A single-line field, centred on its x, y. The text is set by the app or
// typed while the field has the keyboard focus (a touch on it gives the
// focus). Setting the text from code reports nothing.
class TextField : public Group {
 public:
  TextField(Guarded<NativeUi> ui, double width, double height);

  const std::string& text() const { return text_; }
  void setText(std::string text);
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(std::string text);
  // "default", "number", "decimal", "phone", "url", "email": what the
  // keyboard can type ("number" digits only, "decimal" digits and a point,
  // "phone" digits and + * # , ;).
  const std::string& inputType() const { return inputType_; }
  void setInputType(std::string type);
  const std::string& align() const { return align_; }  // "left", "center", "right"
  void setAlign(std::string align);
  bool hasBackground() const { return hasBackground_; }
  void setHasBackground(bool on);
  // size 0: fitted to the field's height.
  void setFont(std::string font, double size = 0);
  double fontSize() const;
  double fieldWidth() const { return width_; }
  double fieldHeight() const { return height_; }
  bool hasKeyboardFocus() const { return focused_; }

  std::function<void(const TextInputEvent&)> userInput;

  bool hasTouchHandler() const override { return true; }
  bool handleTouch(TouchEvent& e) override;

 protected:
  // A removed field gives the keyboard up and drops its listener.
  void teardown() override;

 private:
  friend class NativeUi;
  void refresh();
  std::string accepted(const std::string& typed) const;

  Guarded<NativeUi> ui_;
  double width_, height_;
  std::string text_, placeholder_, inputType_ = "default", align_ = "left", font_;
  double fontSize_ = 0;
  bool hasBackground_ = true;
  bool focused_ = false;
  std::shared_ptr<Rect> background_;
  std::shared_ptr<Text> label_;
  std::shared_ptr<Rect> caret_;
};

// --- web views ---

class WebView;

struct UrlRequestEvent {
  std::string url;
  // "other" when a request starts, "loaded" when its page is in; "" with an
  // error.
  std::string type;
  int errorCode = 0;  // 0: no error
  std::string errorMessage;
  std::shared_ptr<WebView> target;
};

struct WebFetchResult {
  bool ok = false;  // a reply came (whatever its status)
  int status = 0;
  std::string body;
  std::string contentType;
  int errorCode = 0;  // when !ok
  std::string errorMessage;
};
// Fetches an address; calls done once, on the loop's thread.
using WebFetch = std::function<void(const std::string& url, std::function<void(WebFetchResult)> done)>;

// GETs the address with the HTTP client: a transport error is an error
// (code -1 and the client's message); any reply, whatever its status, a page.
WebFetch httpWebFetch(Http& http);

// A page box centred on its x, y that shows the text of the page it loaded
// (markup stripped, blocks on lines of their own).
class WebView : public Group {
 public:
  WebView(Guarded<NativeUi> ui, double width, double height);

  void request(const std::string& url);
  // Forgets the request in flight: its reply is dropped.
  void stop();
  const std::string& url() const { return url_; }
  const std::string& pageText() const { return pageText_; }
  bool isLoading() const { return loading_; }

  std::function<void(const UrlRequestEvent&)> urlRequest;

  bool hasTouchHandler() const override { return true; }
  bool handleTouch(TouchEvent&) override { return true; }  // the page takes what lands on it

 protected:
  void teardown() override;

 private:
  void report(UrlRequestEvent e);

  Guarded<NativeUi> ui_;
  double width_, height_;
  std::string url_, pageText_;
  bool loading_ = false;
  Lifetime request_;  // the request in flight; stop() and the next request end it
  std::shared_ptr<Text> page_;
};

// The text of an HTML page: scripts, styles and tags dropped, entities
// decoded, blanks folded, block elements on lines of their own.
std::string htmlToText(const std::string& html);

// --- the service ---

class NativeUi {
 public:
  NativeUi(Loop& loop, Display& display, Transitions& transitions);
  ~NativeUi();
  NativeUi(const NativeUi&) = delete;
  NativeUi& operator=(const NativeUi&) = delete;

  Loop& loop() { return loop_; }
  Display& display() { return display_; }
  Transitions& transitions() { return transitions_; }

  // --- alerts: shown one at a time, in the order asked ---
  AlertId showAlert(std::string title, std::string message, std::vector<std::string> buttons,
                    AlertListener listener = {});
  // Waiting alerts, the one on screen first.
  std::vector<AlertInfo> alerts() const;
  // Presses a button (1 for the first) of the alert on screen; false when
  // there is none or no such button.
  bool pressAlertButton(int index);

  // --- activity indicator ---
  void setActivityIndicator(bool on);
  bool activityIndicator() const { return indicatorOn_; }

  // --- text fields ---
  // In the native layer, over the scenes; removeSelf takes it away.
  std::shared_ptr<TextField> newTextField(double x, double y, double width, double height);
  // nullptr dismisses the keyboard.
  void setKeyboardFocus(TextField* field);
  TextField* keyboardFocus() const;
  // Into the focused field, as the keyboard would (nothing without a focus).
  void typeText(const std::string& utf8);
  // "return" (or "enter") submits; "backspace" deletes the last character.
  void pressKey(const std::string& keyName);

  // --- web views ---
  std::shared_ptr<WebView> newWebView(double x, double y, double width, double height);
  void setWebFetch(WebFetch fetch) { fetch_ = std::move(fetch); }
  const WebFetch& webFetch() const { return fetch_; }

  // --- widgets (engine/widget.hpp) ---
  std::shared_ptr<ScrollView> newScrollView(const ScrollViewOptions& options);
  std::shared_ptr<TableView> newTableView(const TableViewOptions& options);

  Group& nativeLayer() { return *nativeLayer_; }

 private:
  struct PendingAlert {
    AlertInfo info;
    AlertListener listener;
  };
  void showFrontAlert();
  std::shared_ptr<Rect> blocker(Group& layer);
  template <class T>
  std::shared_ptr<T> placeNative(double x, double y, double width, double height);

  Loop& loop_;
  Display& display_;
  Transitions& transitions_;
  Lifetime life_;  // fields and widgets left behind check it
  std::shared_ptr<Group> nativeLayer_, indicatorLayer_, alertLayer_;
  std::vector<PendingAlert> alerts_;
  AlertId nextAlert_ = 1;
  std::shared_ptr<Group> alertView_;
  bool indicatorOn_ = false;
  std::shared_ptr<Group> indicatorView_;
  TimerId spinTimer_ = 0;
  std::weak_ptr<TextField> keyboardFocus_;
  WebFetch fetch_;
};

}  // namespace engine
