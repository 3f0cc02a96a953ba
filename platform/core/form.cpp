// The form and its controls.
#include "platform/core/form.h"

#include <cstdlib>
#include <stdexcept>

namespace platform {

// Setters here store a new value in the control's design and ask for a repaint only when the
// window would look different. The request runs from the control through its form, which notes it
// and tells the host if there is one. A control gets its form from Form::add, so before that a
// change is merely stored. Message boxes, beeps, random numbers and the program's end need a host
// and throw without one.
void Label::changed(bool visible_change) const {
  if (visible_change && form_ != nullptr && form_->inside_client(design_.place))
    form_->invalidate();
}

void Label::Caption(std::string text) noexcept {
  if (text == design_.Caption) return;
  design_.Caption = std::move(text);
  changed(true);
}

void Label::ForeColor(Colour colour) {
  if (colour == design_.ForeColor) return;
  design_.ForeColor = colour;
  // With an empty caption the text colour shows nowhere, so the new value is kept without a
  // repaint.
  changed(!design_.Caption.empty());
}

void Label::BackColor(Colour colour) {
  if (colour == design_.BackColor) return;
  design_.BackColor = colour;
  changed(design_.backStyle == BackStyle::opaque);
}

void Shape::Left(Single twips) {
  if (twips == design_.place.Left) return;
  design_.place.Left = twips;
  if (form_ != nullptr) form_->invalidate();
}

void Shape::Top(Single twips) {
  if (twips == design_.place.Top) return;
  design_.place.Top = twips;
  if (form_ != nullptr) form_->invalidate();
}

// The flag is stored before the host is told, and switching to the present state tells it nothing.
void Timer::Enabled(bool enabled) {
  if (enabled == design_.Enabled) return;
  design_.Enabled = enabled;
  if (form_ != nullptr && form_->host_ != nullptr) form_->host_->timer_switched(*this);
}

void Form::design(const Design& design) {
  design_ = design;
  picture_ = design.Picture;
}

// The form keeps the control's address and does not own it, so the control must stay where it is
// while the form uses it.
void Form::add(Label& label, Label::Design design) {
  label.form_ = this;
  label.design_ = std::move(design);
  controls_.emplace_back(&label);
}

void Form::add(Shape& shape, Shape::Design design) {
  shape.form_ = this;
  shape.design_ = design;
  controls_.emplace_back(&shape);
}

void Form::add(Image& image, Image::Design design) {
  image.design_ = design;
  controls_.emplace_back(&image);
}

void Form::add(Timer& timer, Timer::Design design) {
  timer.form_ = this;
  timer.design_ = design;
  controls_.emplace_back(&timer);
  timers_.push_back(&timer);
}

void Form::Picture(platform::Picture picture) {
  if (picture == picture_) return;
  picture_ = picture;
  invalidate();
}

bool Form::inside_client(const Place& place) const {
  // The comparisons are strict, so a control that only touches an edge is outside: in a client
  // 1500 wide, Left = 1500 fails, as does Left = -1050 with Width = 1050.
  return place.Left < static_cast<Single>(design_.ClientWidth) &&
         place.Top < static_cast<Single>(design_.ClientHeight) && place.Left + place.Width > 0 &&
         place.Top + place.Height > 0;
}

void Form::invalidate() {
  // The flag is set even without a host, so a change made before loading is not lost.
  repaint_ = true;
  if (host_ != nullptr) host_->visible_change();
}

// Either of a form and its host may go first: each lets go of the other.
Form::~Form() {
  if (host_ != nullptr) host_->form_gone();
}

FormHost& Form::host() const {
  if (host_ == nullptr) throw std::logic_error("the form has not been loaded by a runtime");
  return *host_;
}

void Form::message_box(const std::string& text) {
  host().message_box(text);
}
void Form::beep() {
  host().beep();
}
void Form::end() {
  host().end();
  std::abort();  // the host's end never returns, which a call through its interface cannot say
}
Single Form::rnd() {
  return host().rnd();
}

}  // namespace platform
