// The process-wide globals that the launcher, the bootstrap, the modules and
// the screens share: one plain struct of named fields, handed to every script
// run. Field names are the system's own. The engine's services are reached
// through `svc`; each is a separate object with a narrow interface, whose
// header the code that uses it includes. Every script compiles this header:
// it holds declarations only, no service's header.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/base_dir.hpp"

namespace engine {
class Object;
class Loop;
class Storage;
class Http;
class Settings;
class Transitions;
class SceneManager;
class Display;
class NativeUi;
class Audio;
class Device;
class ObjectStore;
class DisplayObject;
class Social;
class Analytics;
class XmlDocument;
class Ads;
class Push;
}  // namespace engine

namespace game {
class DeployApi;
class SceneRouterApi;
class StringTable;
class UserHandlerApi;
class SoundsApi;
class VisualHelperApi;
class GameManagerApi;
class EventsManagerApi;
class AppodealApi;

// Values of appState.
inline constexpr int APP_STATE_MENU = 0;
inline constexpr int APP_STATE_GAME = 1;
}  // namespace game

// The scripts' file extension.
inline constexpr const char* SCRIPT_EXT = ".so";

// The engine's services as the app's code reaches them. Later services are
// added here (the script ABI fingerprint follows by itself).
struct Services {
  engine::Loop* loop = nullptr;
  engine::Storage* storage = nullptr;
  engine::Http* http = nullptr;
  const engine::Settings* settings = nullptr;
  engine::Transitions* transitions = nullptr;
  engine::SceneManager* scenes = nullptr;
  engine::Display* display = nullptr;  // the display tree, pictures, touch, metrics
  engine::NativeUi* ui = nullptr;      // alerts, text fields, web views, indicator, widgets
  engine::Audio* audio = nullptr;
  engine::Device* device = nullptr;
  engine::ObjectStore* objectStore = nullptr;  // the bucket, as the launcher configured it
  engine::Social* social = nullptr;   // social sign-in and graph requests
  engine::Analytics* analytics = nullptr;  // named events of the screens and modules
  engine::Push* push = nullptr;            // the push client
  engine::Ads* ads = nullptr;              // the advertising client
  bool isSimulator = false;
};

// A friend in the user record.
struct FriendInfo {
  std::string id;
  std::string name;
};

// The legacy user record (`USER_INFO` global).
struct LegacyUserInfo {
  std::string fbID, full_name, email, phone;
  std::vector<FriendInfo> friends;
};

// One question of a tournament as the riddle requests give it; every value
// as text.
struct QuestionInfo {
  std::string questionTime, id, rightAnswer, duration;
};

// The running score: a number at start, the decimal text of the total after
// any addition; every reader takes either form.
using ScoreValue = std::variant<double, std::string>;
double scoreNumber(const ScoreValue& v);
// A number as the running score's text ("50", "1234", "12.5"); the score in that form.
std::string numberText(double v);
std::string scoreText(const ScoreValue& v);

struct Globals {
  Services svc;

  // Set by the launcher.
  std::string APP_VERSION = "v1.0";
  bool IS_DEBUG = false;
  bool IS_QA = false;
  std::shared_ptr<const nlohmann::json> LAUNCH_PARAMS;  // nullptr when cleared
  std::shared_ptr<engine::Object> SPLASH_GROUP_and_TRANS;

  // Set when the bootstrap is loaded.
  std::string REGION;
  bool TURN_ADS_OFF = true;
  std::string CODE_VERSION = "v0.2";
  std::string RESOURCES_VERSION = "v0.2";
  std::string hostName;
  std::string TERMS_and_CONDITIONS_Link;
  std::optional<std::string> PP_Link;
  double TIME_ZONE_CORRECTION = 0;
  std::string DEFAULT_REGION = "IL";
  std::vector<std::vector<std::string>> Regions;
  std::shared_ptr<game::DeployApi> deploy;
  engine::BaseDir ROOT_DIR = engine::BaseDir::Documents;
  std::string ROOT_PATH;

  // Set by the module start.
  bool IS_APP_FIRST_RUN = false;
  std::shared_ptr<engine::Object> LIFECYCLE_and_BACK;
  std::shared_ptr<game::StringTable> STRINGS;
  std::shared_ptr<game::UserHandlerApi> USER;
  std::shared_ptr<game::SoundsApi> SOUNDS;
  double _CX = 540, _CY = 960;
  double _Actual_W = 1080, _Actual_H = 1920;
  double _Actual_Left = 0, _Actual_Right = 1080, _Actual_Top = 0, _Actual_Bottom = 1920;
  std::function<double(double)> SIZE = [](double x) { return x; };
  std::function<double(double)> SIZE_H = [](double x) { return x * 1080.0 / 1920.0; };
  std::shared_ptr<game::VisualHelperApi> VISUAL_HELPER;
  std::shared_ptr<engine::Object> analytics;
  bool isGuest = true;
  LegacyUserInfo USER_INFO;
  std::function<void(const std::string& message, const nlohmann::json& additionalData, bool isActive)>
      ONE_SIGNAL_LISTENER;
  std::function<void(const std::string& playerId, const std::string& pushToken)> IdsAvailable;
  int appState = game::APP_STATE_MENU;
  ScoreValue userMainScore = 0.0;
  std::string EVENTS_FILE_NAME = "events.xml";
  // The event types and EVENT_XML_RECENTLY_LOADED_TIME: game/events.hpp.
  std::shared_ptr<game::GameManagerApi> gameManager;
  std::shared_ptr<game::EventsManagerApi> eventsManager;

  // Set by the first scene.
  std::shared_ptr<game::SceneRouterApi> SceneRouter;

  // The advertising wrapper, set only where advertising is on.
  std::shared_ptr<game::AppodealApi> APPODEAL;

  // The waiting screen's progress ring over the countdown and its handle
  // picture, which the mini-game dims and restores; nothing builds them yet.
  std::shared_ptr<engine::DisplayObject> RING, Handle;

  // Shared by every game-server client instance.
  bool isGuest_AlertShown = false;

  // The older versus mode and configuration: read by the game-server
  // client's further operations; nothing in the app sets them.
  std::shared_ptr<const engine::XmlDocument> EXTERNAL_XML, VERSUS_XML;
  std::vector<QuestionInfo> questions;  // the riddles of one tournament
  // Tells the user the network is gone, then runs the callback it is given.
  std::function<void(std::function<void()> then)> GLOBAL_NO_INTERNET_SHOW_MESSAGE;
};
