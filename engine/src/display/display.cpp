// The Display service: letterbox metrics, layers, picture loading and the
// hash of what is drawn. Pictures are decoded with SDL_image (PNG, JPEG),
// which needs no video subsystem, so headless runs read them too.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>

#include "engine/display.hpp"
#include "engine/log.hpp"

namespace engine {

namespace {

// Turns encoded file bytes into a Pixmap with tightly packed rows. On failure it returns null and
// always leaves a non-empty reason in *error when the load itself failed, since loadPixmap puts
// that text in its log line.
std::shared_ptr<Pixmap> decodePicture(const std::string& bytes, std::string* error) {
  // The stream reads the string's memory in place without copying it, so bytes has to stay alive
  // until the load below is done.
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  // The 1 hands the stream over to IMG_Load_RW, which closes it on success and on failure alike;
  // closing it here again would be a double free.
  SDL_Surface* loaded = rw ? IMG_Load_RW(rw, 1) : nullptr;
  if (!loaded) {
    *error = IMG_GetError();
    if (error->empty()) *error = "not a picture";
    return nullptr;
  }
  // RGBA32 means the byte order R, G, B, A in memory on both little and big endian machines, so
  // the rows can be copied byte by byte.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) {
    *error = SDL_GetError();
    return nullptr;
  }
  auto pix = Pixmap::make(rgba->w, rgba->h);
  SDL_LockSurface(rgba);
  const auto* src = static_cast<const std::uint8_t*>(rgba->pixels);
  // A surface row may be padded, so the source advances by pitch while the target advances by
  // width * 4. Copying the whole block at once would skew the picture whenever the two differ.
  std::size_t row = static_cast<std::size_t>(rgba->w) * 4;
  for (int yy = 0; yy < rgba->h; ++yy)
    std::copy_n(src + static_cast<std::size_t>(yy) * static_cast<std::size_t>(rgba->pitch), row,
                pix->rgba.data() + static_cast<std::size_t>(yy) * row);
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return pix;
}

}  // namespace

Display::Display(Loop& loop, Storage& storage, double contentWidth, double contentHeight)
    : loop_(loop), storage_(storage), contentW_(contentWidth), contentH_(contentHeight) {
  root_ = newGroup();
  stage_ = newGroup(root_.get());
  setWindowSize(static_cast<int>(contentWidth), static_cast<int>(contentHeight));
}

Display::~Display() {
  // Listeners may hold objects of the tree: break those cycles.
  root_->removeSelf();
}

// Fits the whole content area into the window at one uniform scale and extends the visible area
// evenly on both sides of the other axis. With 320 x 480 content and a 640 x 1136 window, sx is 2
// and sy about 2.37, so the scale is 2, the visible height 568, top -44 and bottom 524.
void Display::setWindowSize(int pixelWidth, int pixelHeight) {
  // A size of zero would make the scale zero, and both the visible area and pixelToContent divide
  // by it.
  pixelWidth = std::max(1, pixelWidth);
  pixelHeight = std::max(1, pixelHeight);
  double sx = pixelWidth / contentW_, sy = pixelHeight / contentH_;
  VisibleArea a;
  a.pixelWidth = pixelWidth;
  a.pixelHeight = pixelHeight;
  if (sx <= sy) {  // the width fits exactly; the height may reach beyond
    a.scale = sx;
    a.width = contentW_;
    a.height = pixelHeight / sx;
  } else {
    a.scale = sy;
    a.height = contentH_;
    a.width = pixelWidth / sy;
  }
  a.left = (contentW_ - a.width) / 2;
  a.right = a.left + a.width;
  a.top = (contentH_ - a.height) / 2;
  a.bottom = a.top + a.height;
  area_ = a;
}

// Exact counterpart of pixelToContent: subtract the visible corner first, then scale. In the 640 x
// 1136 example content point (0, 0) lands on pixel (0, 88).
Point Display::contentToPixel(Point p) const {
  return {(p.x - area_.left) * area_.scale, (p.y - area_.top) * area_.scale};
}

Point Display::pixelToContent(Point p) const {
  return {p.x / area_.scale + area_.left, p.y / area_.scale + area_.top};
}

std::shared_ptr<Group> Display::addLayer() { return newGroup(root_.get()); }

std::shared_ptr<const Pixmap> Display::loadPixmap(const std::string& path, BaseDir base, std::string* error) {
  std::string why;
  auto fail = [&](std::string reason) -> std::shared_ptr<const Pixmap> {
    // The reason is logged before it is moved into *error; callers that pass no error pointer
    // still get the log line.
    log("display: cannot load image \"" + path + "\" (" + baseDirName(base) + "): " + reason);
    if (error) *error = std::move(reason);
    return nullptr;
  };
  auto attrs = storage_.attributes(base, path);
  if (!attrs || attrs->mode != FileAttributes::Mode::File) return fail("no such file");
  std::string key = std::string(baseDirName(base)) + ":" + path;
  // The reference is the map entry itself, so the assignment after decoding updates the cache. A
  // failed read or decode leaves the entry as it was.
  auto& slot = pixmaps_[key];
  // The cache holds pictures weakly: one is shared while somebody uses it and freed with its last
  // user. Size, modification time and file id must all match, otherwise the file is decoded again
  // into a new Pixmap, and objects made earlier keep the old one.
  if (auto cached = slot.pixmap.lock();
      cached && slot.size == attrs->size && slot.mtime == attrs->modificationNs && slot.fileId == attrs->fileId)
    return cached;
  auto bytes = storage_.read(base, path);
  if (!bytes) return fail("cannot read the file");
  auto pix = decodePicture(*bytes, &why);
  if (!pix) return fail(why);
  slot = {pix, attrs->size, attrs->modificationNs, attrs->fileId};
  return pix;
}

std::shared_ptr<Image> Display::newImage(Group* parent, const std::string& path, BaseDir base) {
  // Loaded here to learn the natural size. Keeping pix alive lets the second lookup in
  // newImageRect hit the weak cache instead of decoding again, as long as the file has not
  // changed.
  auto pix = loadPixmap(path, base);
  if (!pix) return nullptr;
  return newImageRect(parent, path, base, pix->w, pix->h);
}

std::shared_ptr<Image> Display::newImageRect(Group* parent, const std::string& path, BaseDir base, double width,
                                             double height) {
  auto pix = loadPixmap(path, base);
  if (!pix) return nullptr;
  auto img = std::make_shared<Image>();
  img->pixmap = std::move(pix);
  img->width = width;
  img->height = height;
  img->path = path;
  if (parent) parent->insert(img);
  return img;
}

std::shared_ptr<Mask> Display::newMask(const std::string& path, BaseDir base) {
  auto pix = loadPixmap(path, base);
  if (!pix) return nullptr;
  auto m = std::make_shared<Mask>();
  m->image = std::move(pix);
  m->path = path;
  return m;
}

std::uint64_t Display::signature() const {
  Hasher h;
  h.add(static_cast<std::uint64_t>(area_.pixelWidth));
  h.add(static_cast<std::uint64_t>(area_.pixelHeight));
  root_->hashInto(h);
  return h.value();
}

}  // namespace engine
