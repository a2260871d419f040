#pragma once

// The windows' rectangles were drawn for one font. Under a taller one, a control's text may need
// more height than its rectangle has: these make room for it row by row, and change nothing where
// the font fits.

class QWidget;

namespace picmove::ui {

// The height a label, check box or radio button needs for every glyph of its text to show whole,
// laid out as the control lays it out (wrapped to its width, or on one line) and placed as it
// aligns it; 0 for a control that shows no text of its own.
int text_height_needed(const QWidget* control);

// Each control of the container that needs more height for its text grows by what it needs, and
// whatever lies wholly below it moves down as far; the plain frames the container holds are
// fitted the same way inside and grow with their content, and a control along a frame's foot
// grows with its frame. Returns how much the container's content grew: the caller makes the
// container that much taller.
int fit_rows_to_font(QWidget* container);

}  // namespace picmove::ui
