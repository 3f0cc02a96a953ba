// The browser's reading of a decimal number, for the page's text_to_double
// (platform/core/convert.cpp checks the text's form and the result's range).
#include <emscripten/emscripten.h>

// NOLINTNEXTLINE: the JavaScript body is the macro's argument.
EM_JS(double, swivlet_page_number, (const char* text), { return Number(UTF8ToString(text)); });
