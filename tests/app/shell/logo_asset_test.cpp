// The onboarding logo is an image of its own at 256×256; the tray and
// window icon stays the small one.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <utility>

#include "app/platform/glib_ptr.h"
#include "app/shell/assets.h"

namespace orlisk::shell {
namespace {

// Width and height of the embedded PNG at path; (0, 0) when it is missing
// or does not decode.
std::pair<int, int> png_size(const char* path) {
  std::optional<std::string> bytes = asset_bytes(path);
  if (!bytes) return {0, 0};
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
  std::pair<int, int> size{0, 0};
  if (gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes->data()),
                              bytes->size(), nullptr) &&
      gdk_pixbuf_loader_close(loader.get(), nullptr)) {
    if (GdkPixbuf* pb = gdk_pixbuf_loader_get_pixbuf(loader.get())) {
      size = {gdk_pixbuf_get_width(pb), gdk_pixbuf_get_height(pb)};
    }
  } else {
    gdk_pixbuf_loader_close(loader.get(), nullptr);
  }
  return size;
}

TEST(LogoAsset, TheOnboardingLogoIsLargeAndTheIconStaysSmall) {
  EXPECT_EQ(png_size("/orlisk-logo.png"), std::make_pair(256, 256));
  EXPECT_EQ(png_size("/orlisk-icon.png"), std::make_pair(32, 32));
  EXPECT_EQ(mime_type_for("/orlisk-logo.png"), "image/png");
}

}  // namespace
}  // namespace orlisk::shell
