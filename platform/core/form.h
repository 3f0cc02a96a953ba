// The form and its controls: labels, a shape, image holders and timers, with properties.
//
// A form is created in two steps: its design (ui/) adds every control with its design-time
// properties, in the window's listing order, front to back; then the runtime delivers its
// events. Places and sizes are in twips. A property write that changes nothing the player
// can see (the same value again, a label outside the client area, the back colour of a
// transparent label) asks for no repaint.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/picture.h"
#include "platform/core/types.h"

namespace platform {

class Form;
class Timer;

// What a form is attached to while it runs: the runtime (runtime.h). The form and its timers
// tell it what changes; handlers reach its services through the form.
class FormHost {
 public:
  // A timer was enabled or disabled.
  virtual void timer_switched(Timer& timer) = 0;
  // Something the player sees has changed: the form must be drawn again.
  virtual void visible_change() = 0;
  // The form is being destroyed: the host lets go of it.
  virtual void form_gone() = 0;
  // The services (runtime.h).
  virtual void message_box(const std::string& text) = 0;
  virtual void beep() = 0;
  [[noreturn]] virtual void end() = 0;
  [[nodiscard]] virtual Single rnd() = 0;

 protected:
  ~FormHost() = default;
};

struct Font {
  std::string Name = "MS Sans Serif";
  Single Size = 8.25F;  // points
  bool Bold = false;
};

enum class BackStyle { transparent = 0, opaque = 1 };

// A place on the form, in twips from the client area's top-left corner.
struct Place {
  Single Left = 0;
  Single Top = 0;
  Single Width = 0;
  Single Height = 0;
};

class Label {
 public:
  struct Design {
    Place place;
    std::string Caption;
    Font font;
    BackStyle backStyle = BackStyle::opaque;
    Colour ForeColor = system_colour::button_text;
    Colour BackColor = system_colour::button_face;
  };

  [[nodiscard]] const std::string& Caption() const { return design_.Caption; }
  // Raises nothing: the caller's text needs no guard (a tick sets Label10's every 10 ms).
  void Caption(std::string text) noexcept;
  [[nodiscard]] Colour ForeColor() const { return design_.ForeColor; }
  void ForeColor(Colour colour);
  [[nodiscard]] Colour BackColor() const { return design_.BackColor; }
  void BackColor(Colour colour);

  [[nodiscard]] const Place& place() const { return design_.place; }
  [[nodiscard]] const Font& font() const { return design_.font; }
  [[nodiscard]] BackStyle backStyle() const { return design_.backStyle; }

 private:
  friend class Form;
  void changed(bool visible_change) const;

  Form* form_ = nullptr;
  Design design_;  // the design's properties, as the program has set them since
};

// A rectangle drawn as a one-pixel solid outline in the window-text colour, inside
// transparent. Left and Top read back exactly what was written.
class Shape {
 public:
  struct Design {
    Place place;
  };

  [[nodiscard]] Single Left() const { return design_.place.Left; }
  void Left(Single twips);
  [[nodiscard]] Single Top() const { return design_.place.Top; }
  void Top(Single twips);

  [[nodiscard]] const Place& place() const { return design_.place; }
  [[nodiscard]] Colour borderColor() const { return system_colour::window_text; }

 private:
  friend class Form;
  Form* form_ = nullptr;
  Design design_;
};

// An image holder. Hidden holders only carry a picture for others to read.
class Image {
 public:
  struct Design {
    Place place;
    platform::Picture Picture;
    bool Visible = true;
    bool Stretch = false;
  };

  [[nodiscard]] platform::Picture Picture() const { return design_.Picture; }

  [[nodiscard]] const Place& place() const { return design_.place; }
  [[nodiscard]] bool Visible() const { return design_.Visible; }
  [[nodiscard]] bool Stretch() const { return design_.Stretch; }

 private:
  friend class Form;
  Design design_;
};

// A timer ticks every Interval milliseconds while Enabled (never faster than the runtime's
// finest spacing, see runtime.h), on the runtime's schedule: switching it on or off tells the
// runtime. Enabling a timer that is already enabled leaves its schedule unchanged. Its Tolerance is
// how late its ticks may come while the window is quiet (runtime.h): 0 for a timer the player can
// see or hear at once, more for one whose ticks change nothing visible.
class Timer {
 public:
  struct Design {
    int Interval = 0;  // milliseconds
    bool Enabled = true;
    int Tolerance = 0;  // milliseconds
  };

  [[nodiscard]] bool Enabled() const { return design_.Enabled; }
  void Enabled(bool enabled);
  [[nodiscard]] int Interval() const { return design_.Interval; }
  [[nodiscard]] int Tolerance() const { return design_.Tolerance; }
  // Set by the design; tests set it to compare a game with and without tolerances.
  void Tolerance(int ms) { design_.Tolerance = ms; }

  std::function<void()> Tick;  // the tick handler

 private:
  friend class Form;
  Form* form_ = nullptr;
  Design design_{.Enabled = false};  // off until the design says otherwise
};

class Form {
 public:
  struct Design {
    int ClientWidth = 0;  // twips
    int ClientHeight = 0;
    Colour BackColor = system_colour::button_face;
    platform::Picture Picture;
    platform::Picture Icon;
    bool KeyPreview = false;
  };
  using Control = std::variant<Label*, Shape*, Image*, Timer*>;

  Form() = default;
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;
  virtual ~Form();  // lets go of its host, if that outlives it

  // Design time: the form's settings, and each control in listing order, front to back.
  void design(const Design& design);
  void add(Label& label, Label::Design design);
  void add(Shape& shape, Shape::Design design);
  void add(Image& image, Image::Design design);
  void add(Timer& timer, Timer::Design design);

  // Properties.
  [[nodiscard]] platform::Picture Picture() const { return picture_; }
  void Picture(platform::Picture picture);
  [[nodiscard]] Colour BackColor() const { return design_.BackColor; }
  [[nodiscard]] platform::Picture Icon() const { return design_.Icon; }
  [[nodiscard]] int ClientWidth() const { return design_.ClientWidth; }
  [[nodiscard]] int ClientHeight() const { return design_.ClientHeight; }

  // Events, bound by the form's code.
  std::function<void()> Load;
  std::function<void(Integer& KeyCode, Integer Shift)> KeyDown;

  // Controls in listing order (front to back); timers in the order they were added.
  [[nodiscard]] const std::vector<Control>& controls() const { return controls_; }
  [[nodiscard]] const std::vector<Timer*>& timers() const { return timers_; }

  // Whether the player would see a change in a box of this place: it overlaps the client.
  [[nodiscard]] bool inside_client(const Place& place) const;

  // Repaints: a visible change marks the form and tells its host; the driver takes the mark
  // when it presents a frame.
  void invalidate();
  [[nodiscard]] bool take_repaint() { return std::exchange(repaint_, false); }

  // The host the form runs in (null: none); the runtime attaches itself when it loads the
  // form and lets go when it ends.
  void attach(FormHost* host) { host_ = host; }

  // The runtime's services, for event handlers (runtime.h describes them). Using them on a
  // form that no runtime has loaded is a programming error (std::logic_error).
  void message_box(const std::string& text);
  void beep();
  [[noreturn]] void end();
  [[nodiscard]] Single rnd();

 private:
  friend class Timer;
  FormHost& host() const;

  FormHost* host_ = nullptr;
  Design design_;
  platform::Picture picture_;
  std::vector<Control> controls_;
  std::vector<Timer*> timers_;
  bool repaint_ = false;
};

}  // namespace platform
