// The one guard for work that may outlive its owner. An owner keeps a
// Lifetime; a callback that may run after the owner has gone (a posted task,
// a timer, a reply, a widget left behind) captures a LifeToken and does
// nothing once the token has ended. A Lifetime ends when it is destroyed or
// end() is called; renew() ends every token given so far and starts a fresh
// lifetime, for owners whose work belongs to a phase (a game, a request)
// rather than to the whole object.
//
// Guarded<T> is a token with the owner's address: get() is the owner while it
// lives and nullptr afterwards, so late work never holds a dangling pointer.
//
// Single-threaded, like everything the loop runs. Layer: core; knows nothing
// of the rest.
#pragma once

#include <memory>

namespace engine {

class LifeToken {
 public:
  LifeToken() = default;  // already ended
  bool alive() const { return !cell_.expired(); }
  explicit operator bool() const { return alive(); }

 private:
  friend class Lifetime;
  explicit LifeToken(std::weak_ptr<const void> cell) : cell_(std::move(cell)) {}
  std::weak_ptr<const void> cell_;
};

class Lifetime {
 public:
  Lifetime() = default;
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;

  LifeToken token() const { return LifeToken(cell_); }
  bool ended() const { return !cell_; }
  // Every token given so far reads ended; so do later ones until renew().
  void end() { cell_.reset(); }
  // Ends the tokens given so far; tokens given from now on are alive.
  void renew() { cell_ = std::make_shared<const char>(0); }

 private:
  std::shared_ptr<const void> cell_ = std::make_shared<const char>(0);
};

template <class T>
class Guarded {
 public:
  Guarded() = default;
  Guarded(T* owner, LifeToken token) : owner_(owner), token_(std::move(token)) {}
  T* get() const { return token_ ? owner_ : nullptr; }
  explicit operator bool() const { return get() != nullptr; }

 private:
  T* owner_ = nullptr;
  LifeToken token_;
};

}  // namespace engine
