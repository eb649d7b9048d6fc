// Root of everything a script run can hand back: a module's table of
// operations, a screen's scene object or a string table. Results cross the
// boundary between the launcher and the scripts as shared_ptr<Object> and are
// recovered with dynamic_pointer_cast.
#pragma once

namespace engine {

class Object {
 public:
  virtual ~Object();
};

}  // namespace engine
