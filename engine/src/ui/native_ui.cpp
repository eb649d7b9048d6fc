// The native UI service: layers over the stage, alerts, the activity
// indicator, the keyboard focus, and the factories of fields, web views and
// widgets.
#include <algorithm>

#include "engine/ui.hpp"
#include "engine/widget.hpp"

namespace engine {

namespace {
// Keeps three display layers, for native objects, the indicator and alerts, and fills them on
// request. Alerts wait in a queue of which only the front one has a view; answering it removes it
// and shows the next. Listeners for alerts and text input are posted to the loop instead of being
// called in place, so they do not run in the middle of a state change. Fields, web views and
// widgets reach the service through a guard tied to a life token, which the destructor ends.
constexpr Color kBlack{0, 0, 0, 1};
constexpr Color kButtonText{0, 0.48, 1, 1};
constexpr Color kPressed{0.85, 0.85, 0.85, 1};

Point centreOf(const VisibleArea& a) { return {(a.left + a.right) / 2, (a.top + a.bottom) / 2}; }

// The posted closure owns the field, so the field lives until its event is delivered. userInput is
// read only then: a listener set or cleared in the meantime is the one that counts.
void postInput(Loop& loop, const std::shared_ptr<TextField>& field, TextInputEvent event) {
  event.target = field;
  loop.post([field, event] {
    // Calling a copy lets the listener replace userInput without destroying the function that is
    // running.
    auto fn = field->userInput;
    if (fn) fn(event);
  });
}
}  // namespace

NativeUi::NativeUi(Loop& loop, Display& display, Transitions& transitions)
    : loop_(loop), display_(display), transitions_(transitions) {
  nativeLayer_ = display_.addLayer();
  indicatorLayer_ = display_.addLayer();
  alertLayer_ = display_.addLayer();
}

NativeUi::~NativeUi() {
  if (spinTimer_) loop_.cancel(spinTimer_);
  life_.end();  // fields and widgets left behind find no service
  for (auto* layer : {&nativeLayer_, &indicatorLayer_, &alertLayer_}) (*layer)->removeSelf();
}

// Covers the visible area, as it is at the time of the call, with a transparent rectangle whose
// listeners claim touches and taps. showFrontAlert recolours it to dim the stage; the indicator
// leaves it clear.
std::shared_ptr<Rect> NativeUi::blocker(Group& layer) {
  const auto& a = display_.visibleArea();
  Point c = centreOf(a);
  auto r = newRect(&layer, c.x, c.y, a.width, a.height);
  r->fill = {0, 0, 0, 0};
  r->isHitTestable = true;
  r->touchListener = [](TouchEvent&) { return true; };
  r->tapListener = [](TapEvent&) { return true; };
  return r;
}

// --- alerts ---

AlertId NativeUi::showAlert(std::string title, std::string message, std::vector<std::string> buttons,
                            AlertListener listener) {
  AlertId id = nextAlert_++;
  alerts_.push_back({AlertInfo{id, std::move(title), std::move(message), std::move(buttons)}, std::move(listener)});
  // Only an alert that finds the queue empty is drawn at once; a later one waits until
  // pressAlertButton has removed those before it.
  if (alerts_.size() == 1) showFrontAlert();
  return id;
}

std::vector<AlertInfo> NativeUi::alerts() const {
  std::vector<AlertInfo> out;
  for (const auto& a : alerts_) out.push_back(a.info);
  return out;
}

bool NativeUi::pressAlertButton(int index) {
  if (alerts_.empty()) return false;
  // The index counts from 1: with two buttons, 1 and 2 pass while 0 and 3 return false.
  if (index < 1 || index > static_cast<int>(alerts_.front().info.buttons.size())) return false;
  // Moved out first, because the erase destroys the queue entry that holds it.
  auto listener = std::move(alerts_.front().listener);
  alerts_.erase(alerts_.begin());
  if (alertView_) {
    alertView_->removeSelf();
    alertView_.reset();
  }
  if (listener) loop_.post([listener, index] { listener(AlertEvent{"clicked", index}); });
  if (!alerts_.empty()) showFrontAlert();
  return true;
}

// Needs a non-empty queue. The box starts with height 0, since the wrapped title and message must
// exist before their heights can decide its own; everything is then placed downwards from its top
// edge.
void NativeUi::showFrontAlert() {
  const AlertInfo& info = alerts_.front().info;
  const auto& area = display_.visibleArea();
  Point c = centreOf(area);
  const double boxW = 820, pad = 50, inner = boxW - 2 * pad, buttonH = 130;

  alertView_ = newGroup(alertLayer_.get());
  auto dim = blocker(*alertView_);
  dim->fill = {0, 0, 0, 0.4};
  auto box = newRect(alertView_.get(), c.x, c.y, boxW, 0);
  box->fill = {1, 1, 1, 1};
  auto title = newText(alertView_.get(), {info.title, c.x, 0, inner, 0, "", 50, "center"});
  title->fill = kBlack;
  title->anchorY = 0;
  std::shared_ptr<Text> message;
  if (!info.message.empty()) {
    message = newText(alertView_.get(), {info.message, c.x, 0, inner, 0, "", 40, "center"});
    message->fill = {0.2, 0.2, 0.2, 1};
    message->anchorY = 0;
  }
  const int n = static_cast<int>(info.buttons.size());
  const bool sideBySide = n <= 2;
  // One or two buttons share a single row of 130; three are stacked and need 3 * 130 = 390.
  const double buttonsH = sideBySide ? (n ? buttonH : 0) : buttonH * n;
  // A title 60 high, a message 100 high and two buttons give 50 + 60 + 20 + 100 + 50 + 130 = 410.
  box->height = pad + title->height() + (message ? 20 + message->height() : 0) + pad + buttonsH;
  double y = c.y - box->height / 2 + pad;
  title->y = y;
  y += title->height() + 20;
  if (message) message->y = y;

  const double top = c.y + box->height / 2 - buttonsH;
  if (n) {
    auto line = newLine(alertView_.get(), c.x - boxW / 2, top, c.x + boxW / 2, top);
    line->stroke = {0.8, 0.8, 0.8, 1};
    line->strokeWidth = 2;
  }
  const AlertId id = info.id;
  for (int i = 0; i < n; ++i) {
    double w = sideBySide ? boxW / n : boxW;
    // Two buttons are 820 / 2 = 410 wide each, so their centres lie 205 to the left and 205 to the
    // right of c.x.
    double bx = sideBySide ? c.x - boxW / 2 + w * (i + 0.5) : c.x;
    double by = sideBySide ? top + buttonH / 2 : top + buttonH * (i + 0.5);
    auto button = newRect(alertView_.get(), bx, by, w - 4, buttonH - 4);
    button->fill = {1, 1, 1, 1};
    auto label = newText(alertView_.get(), {info.buttons[static_cast<std::size_t>(i)], bx, by, 0, 0, "", 44, "center"});
    label->fill = kButtonText;
    // The listener is stored in the button itself, so a strong pointer in it would be a cycle that
    // keeps the button alive.
    std::weak_ptr<Rect> weak = button;
    button->touchListener = [this, weak, id, i](TouchEvent& e) {
      auto b = weak.lock();
      if (!b) return true;
      switch (e.phase) {
        case TouchPhase::Began:
          display_.setFocus(b.get(), e.id);
          b->fill = kPressed;
          break;
        case TouchPhase::Moved:
          break;
        case TouchPhase::Ended:
          b->fill = {1, 1, 1, 1};
          // A release counts only inside the button, and only while the alert it was built for is
          // still in front; otherwise the press would answer the next alert in the queue.
          if (b->hitsLocal(b->contentToLocal(e.x, e.y)) && !alerts_.empty() && alerts_.front().info.id == id)
            pressAlertButton(i + 1);
          break;
        case TouchPhase::Cancelled:
          b->fill = {1, 1, 1, 1};
          break;
      }
      return true;
    };
  }
}

// --- activity indicator ---

void NativeUi::setActivityIndicator(bool on) {
  // A repeated value changes nothing, so there is at most one indicator view and one timer at a
  // time.
  if (on == indicatorOn_) return;
  indicatorOn_ = on;
  if (!on) {
    if (spinTimer_) loop_.cancel(spinTimer_);
    // 0 stands for no timer; the destructor checks for it too.
    spinTimer_ = 0;
    if (indicatorView_) indicatorView_->removeSelf();
    indicatorView_.reset();
    return;
  }
  Point c = centreOf(display_.visibleArea());
  indicatorView_ = newGroup(indicatorLayer_.get());
  blocker(*indicatorView_);
  auto box = newRect(indicatorView_.get(), c.x, c.y, 220, 220);
  box->fill = {0, 0, 0, 0.65};
  auto wheel = newGroup(indicatorView_.get());
  wheel->x = c.x;
  wheel->y = c.y;
  for (int i = 0; i < 12; ++i) {
    auto spoke = std::make_shared<Group>();
    spoke->rotation = i * 30;
    wheel->insert(spoke);
    // Each bar reaches from 35 to 75 units above the centre of its spoke, and the spoke's rotation
    // carries it round the wheel.
    auto bar = newRect(spoke.get(), 0, -55, 12, 40);
    // The opacity climbs from 0.25 for the first bar to 1 for the twelfth, which gives the wheel
    // its fading tail.
    bar->fill = {1, 1, 1, 0.25 + 0.75 * i / 11.0};
  }
  // The turning is for eyes only: a virtual clock has none watching, and a
  // timer there would keep a run from ever running dry.
  if (!loop_.isVirtual()) {
    std::weak_ptr<Group> weak = wheel;
    spinTimer_ = loop_.timer(
        83,
        [weak](const TimerEvent&) {
          // Twelve steps of 30 degrees make a full turn; after 330 the modulo gives 360 % 360 = 0,
          // so the angle never grows beyond one turn.
          if (auto w = weak.lock()) w->rotation = static_cast<double>((static_cast<int>(w->rotation) + 30) % 360);
        },
        0);
  }
}

// --- keyboard ---

template <class T>
std::shared_ptr<T> NativeUi::placeNative(double x, double y, double width, double height) {
  auto o = std::make_shared<T>(Guarded<NativeUi>(this, life_.token()), width, height);
  o->x = x;
  o->y = y;
  nativeLayer_->insert(o);
  return o;
}

std::shared_ptr<TextField> NativeUi::newTextField(double x, double y, double width, double height) {
  return placeNative<TextField>(x, y, width, height);
}

// The pointer is not owning, and is null when no field has the keyboard or the one that had it is
// gone.
TextField* NativeUi::keyboardFocus() const { return keyboardFocus_.lock().get(); }

void NativeUi::setKeyboardFocus(TextField* field) {
  auto old = keyboardFocus_.lock();
  if (old.get() == field) return;
  // The field that loses the keyboard hears "ended", the one that gets it "began".
  auto change = [this](const std::shared_ptr<TextField>& f, bool focused) {
    f->focused_ = focused;
    f->refresh();
    TextInputEvent e;
    e.phase = focused ? "began" : "ended";
    e.text = f->text_;
    postInput(loop_, f, e);
  };
  if (old) change(old, false);
  // Cleared before the null check, so passing nullptr just takes the keyboard away from the old
  // field.
  keyboardFocus_.reset();
  if (!field) return;
  // The field must already be owned by a shared_ptr, since the focus is kept as a weak reference
  // to that owner.
  auto f = std::static_pointer_cast<TextField>(field->shared_from_this());
  keyboardFocus_ = f;
  change(f, true);
}

void NativeUi::typeText(const std::string& utf8) {
  auto f = keyboardFocus_.lock();
  if (!f) return;
  // What accepted returns is appended at the end of the text; an empty result leaves the field
  // untouched and sends no event.
  std::string add = f->accepted(utf8);
  if (add.empty()) return;
  TextInputEvent e;
  e.phase = "editing";
  e.oldText = f->text_;
  e.newCharacters = add;
  f->text_ += add;
  e.text = f->text_;
  f->refresh();
  postInput(loop_, f, e);
}

void NativeUi::pressKey(const std::string& keyName) {
  auto f = keyboardFocus_.lock();
  if (!f) return;
  TextInputEvent e;
  // Submitting changes neither the text nor the focus. Other key names, and backspace in an empty
  // field, do nothing.
  if (keyName == "return" || keyName == "enter") {
    e.phase = "submitted";
    e.text = f->text_;
    postInput(loop_, f, e);
  } else if (keyName == "backspace" && !f->text_.empty()) {
    e.phase = "editing";
    e.oldText = f->text_;
    // UTF-8 continuation bytes have the form 10xxxxxx. For the bytes 61 C3 A9, cut starts at 2,
    // steps back over A9 to the lead byte at 1, and the erase leaves 61.
    std::size_t cut = f->text_.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(f->text_[cut]) & 0xC0) == 0x80) --cut;  // a whole character
    f->text_.erase(cut);
    e.text = f->text_;
    f->refresh();
    postInput(loop_, f, e);
  }
}

// --- web views and widgets ---

std::shared_ptr<WebView> NativeUi::newWebView(double x, double y, double width, double height) {
  return placeNative<WebView>(x, y, width, height);
}

std::shared_ptr<ScrollView> NativeUi::newScrollView(const ScrollViewOptions& options) {
  // Unlike a field or web view, the widget is not put into the native layer: it is returned
  // without a parent, for the caller to place.
  return std::make_shared<ScrollView>(Guarded<NativeUi>(this, life_.token()), options);
}

std::shared_ptr<TableView> NativeUi::newTableView(const TableViewOptions& options) {
  return std::make_shared<TableView>(Guarded<NativeUi>(this, life_.token()), options);
}

}  // namespace engine
