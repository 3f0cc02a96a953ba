// Form1's window as designed: its settings and its controls, with their places and looks.
#pragma once

#include "platform/core/form.h"

namespace ui {

// The controls are declared in the window's listing order, which is also their stacking
// order from front to back; the constructor adds them to the form in that order.
class Form1Design : public platform::Form {
 public:
  Form1Design();

  platform::Timer Timer5, Timer4, Timer3, Timer2, Timer1;
  platform::Image Image3, Image2, rot2, rot1;
  platform::Label Label10;
  platform::Shape Shape1;
  platform::Label Label9, Label8, Label7, Label6, Label5, Label4, Label3, Label2, Label1;
};

}  // namespace ui
