// Drawing a form into pixels.
#include "platform/render.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cmath>
#include <type_traits>

#include "platform/font.h"
#include "platform/platform_error.h"

namespace platform {

namespace {

constexpr SDL_Color border_colour{0, 0, 0, 255};

Uint32 map(const SDL_Surface* target, SDL_Color colour) {
  return SDL_MapRGB(target->format, colour.r, colour.g, colour.b);
}

// A rectangle's outline, `width` pixels thick, inside the rectangle.
void outline(SDL_Surface* target, const SDL_Rect& rect, int width, Uint32 colour) {
  const SDL_Rect edges[] = {
      {rect.x, rect.y, rect.w, width},
      {rect.x, rect.y + rect.h - width, rect.w, width},
      {rect.x, rect.y, width, rect.h},
      {rect.x + rect.w - width, rect.y, width, rect.h},
  };
  for (const SDL_Rect& edge : edges) SDL_FillRect(target, &edge, colour);
}

}  // namespace

Renderer::Renderer(int scale) : scale_(scale < 1 ? 1 : scale) {
  if (TTF_Init() != 0)
    throw PlatformError(std::string("cannot start the font library: ") + TTF_GetError());
}

Renderer::~Renderer() {
  fonts_.clear();
  TTF_Quit();
}

int Renderer::px(Single twips) const {
  // Rounded at 96 dpi first, so that scale k is exactly k times the 96-dpi window.
  return scale_ *
         static_cast<int>(std::floor(static_cast<double>(twips) / twips_per_pixel + 0.5));
}

int Renderer::window_width(const Form& form) const {
  return px(static_cast<Single>(form.ClientWidth())) + 2 * scale_;
}

int Renderer::window_height(const Form& form) const {
  return px(static_cast<Single>(form.ClientHeight())) + 2 * scale_;
}

SDL_Rect Renderer::client_rect(const Form& form) const {
  return {scale_, scale_, px(static_cast<Single>(form.ClientWidth())),
          px(static_cast<Single>(form.ClientHeight()))};
}

SDL_Rect Renderer::box(const Form& form, const Place& place) const {
  const SDL_Rect client = client_rect(form);
  const int left = px(place.Left);
  const int top = px(place.Top);
  return {client.x + left, client.y + top, px(place.Left + place.Width) - left,
          px(place.Top + place.Height) - top};
}

SDL_Color Renderer::resolve(Colour colour) {
  if ((colour & 0x80000000U) != 0) {
    switch (colour & 0xFFU) {
      case 0x0F:  // button face
        return {192, 192, 192, 255};
      case 0x12:  // button text
      case 0x08:  // window text
      default:
        return {0, 0, 0, 255};
    }
  }
  return {static_cast<Uint8>(colour & 0xFFU), static_cast<Uint8>((colour >> 8) & 0xFFU),
          static_cast<Uint8>((colour >> 16) & 0xFFU), 255};
}

TTF_Font* Renderer::font(const Font& spec) {
  // Points at 96 dots per inch: 8.25 pt is 11 px. SDL_ttf counts 72 dpi points, so the
  // pixel size is the size it is given.
  const int pixels = static_cast<int>(std::lround(spec.Size * 96.0 / 72.0)) * scale_;
  const FontKey key{spec.Name, pixels, spec.Bold};
  if (auto found = fonts_.find(key); found != fonts_.end()) return found->second.get();

  const FontFile file = find_font(spec);
  FontPtr opened{TTF_OpenFont(file.path.c_str(), pixels)};
  if (!opened) {
    throw PlatformError("no usable font: cannot open " + file.path + ": " + TTF_GetError());
  }
  if (spec.Bold && !file.bold) TTF_SetFontStyle(opened.get(), TTF_STYLE_BOLD);
  TTF_SetFontHinting(opened.get(), TTF_HINTING_NORMAL);
  return fonts_.emplace(key, std::move(opened)).first->second.get();
}

SDL_Surface* Renderer::picture(const Picture& picture) {
  const std::uint8_t* id = picture.file().data();
  if (auto found = pictures_.find(id); found != pictures_.end()) return found->second.get();

  SDL_RWops* stream =
      SDL_RWFromConstMem(picture.file().data(), static_cast<int>(picture.file().size()));
  SurfacePtr decoded{IMG_Load_RW(stream, 1)};
  if (!decoded) throw PlatformError(std::string("cannot decode a picture: ") + IMG_GetError());
  SurfacePtr converted{SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_ARGB8888, 0)};
  if (!converted) throw PlatformError(std::string("cannot convert a picture: ") + SDL_GetError());
  if (scale_ > 1) {
    SurfacePtr scaled{SDL_CreateRGBSurfaceWithFormat(
        0, converted->w * scale_, converted->h * scale_, 32, SDL_PIXELFORMAT_ARGB8888)};
    if (!scaled) throw PlatformError(std::string("cannot scale a picture: ") + SDL_GetError());
    SDL_BlitScaled(converted.get(), nullptr, scaled.get(), nullptr);  // nearest neighbour
    converted = std::move(scaled);
  }
  SDL_SetSurfaceBlendMode(converted.get(), SDL_BLENDMODE_NONE);
  return pictures_.emplace(id, std::move(converted)).first->second.get();
}

void Renderer::prepare(const Form& form) {
  for (const Form::Control& control : form.controls()) {
    if (const auto* label = std::get_if<Label*>(&control)) {
      if (form.inside_client((*label)->place())) font((*label)->font());
    }
  }
}

void Renderer::draw_label(const Form& form, const Label& label, SDL_Surface* target) {
  if (!form.inside_client(label.place())) return;
  SDL_Rect rect = box(form, label.place());
  SDL_Rect clip;
  const SDL_Rect client = client_rect(form);
  if (!SDL_IntersectRect(&rect, &client, &clip)) return;
  SDL_SetClipRect(target, &clip);
  if (label.backStyle() == BackStyle::opaque) {
    SDL_FillRect(target, &rect, map(target, resolve(label.BackColor())));
  }
  if (!label.Caption().empty()) {
    SurfacePtr glyphs{TTF_RenderUTF8_Blended(font(label.font()), label.Caption().c_str(),
                                             resolve(label.ForeColor()))};
    if (glyphs) SDL_BlitSurface(glyphs.get(), nullptr, target, &rect);
  }
  SDL_SetClipRect(target, nullptr);
}

void Renderer::draw_shape(const Form& form, const Shape& shape, SDL_Surface* target) {
  const SDL_Rect client = client_rect(form);
  SDL_SetClipRect(target, &client);
  outline(target, box(form, shape.place()), scale_, map(target, resolve(shape.borderColor())));
  SDL_SetClipRect(target, nullptr);
}

void Renderer::draw_image(const Form& form, const Image& image, SDL_Surface* target) {
  if (!image.Visible() || image.Picture().empty()) return;
  const SDL_Rect client = client_rect(form);
  SDL_SetClipRect(target, &client);
  SDL_Rect rect = box(form, image.place());
  SDL_Surface* source = picture(image.Picture());
  if (image.Stretch()) {
    SDL_BlitScaled(source, nullptr, target, &rect);
  } else {
    SDL_Rect from{0, 0, rect.w, rect.h};
    SDL_BlitSurface(source, &from, target, &rect);
  }
  SDL_SetClipRect(target, nullptr);
}

void Renderer::draw(const Form& form, SDL_Surface* target) {
  const SDL_Rect client = client_rect(form);
  SDL_FillRect(target, &client, map(target, resolve(form.BackColor())));
  if (!form.Picture().empty()) {
    SDL_SetClipRect(target, &client);
    SDL_Rect at = client;
    SDL_BlitSurface(picture(form.Picture()), nullptr, target, &at);
    SDL_SetClipRect(target, nullptr);
  }
  const auto& controls = form.controls();
  for (auto control = controls.rbegin(); control != controls.rend(); ++control) {
    std::visit(
        [&](auto* item) {
          using Kind = std::remove_pointer_t<decltype(item)>;
          if constexpr (std::is_same_v<Kind, Label>) draw_label(form, *item, target);
          if constexpr (std::is_same_v<Kind, Shape>) draw_shape(form, *item, target);
          if constexpr (std::is_same_v<Kind, Image>) draw_image(form, *item, target);
        },
        *control);
  }
  SDL_Rect whole{0, 0, target->w, target->h};
  outline(target, whole, scale_, map(target, border_colour));
}

}  // namespace platform
